#pragma once

#include <cstddef>
#include <string>

// Storage roots live in 64-byte buffers including the terminating NUL.
constexpr std::size_t kRootPathCapacity = 64;

// Checks a storage root that came from outside the daemon. The root decides where the
// daemon writes and what a clear deletes, so it must be absolute, hold no ".." component,
// not be the file-system root, hold no control characters and fit the root buffer once
// it ends in '/'. On success `root` is the path with the final '/' added when missing.
bool checkRootPath(const std::string& path, std::string& root);
