#pragma once

#include <cstddef>
#include <string>

// Storage roots live in 64-byte buffers including the terminating NUL.
constexpr std::size_t kRootPathCapacity = 64;

// Checks a storage root that came from outside the daemon. The root decides where the
// daemon writes and what a clear deletes, so it must be absolute, hold no ".." component,
// hold no control characters, not be one of the system's or the user's shared folders
// themselves (isReservedRoot) and fit the root buffer once it ends in '/'. On success
// `root` is the path with the final '/' added when missing.
bool checkRootPath(const std::string& path, std::string& root);

// The reserved folders of isReservedFolder; checked again at every clear and space
// manager pass, since the root may have been swapped for a link since it was accepted.
bool isReservedRoot(const std::string& path);
