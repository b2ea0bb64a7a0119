#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

// Direct file-tree operations of the storage manager. Names are never split or
// interpreted, so entries with blanks or newlines are handled like any other. Symbolic
// links are removed, never followed.

// One regular file under the storage root.
struct TreeFile {
    std::string path;
    struct timespec modified;
    int64_t size;
};

// Every regular file under `root`, at any depth, except those named `spared`.
std::vector<TreeFile> listRegularFiles(const std::string& root, const char* spared);

// Removes a file, link or whole folder. Returns true when nothing is left of it.
bool removeTree(const std::string& path);

// Removes every entry directly under `folder` except the one named `spared`.
// Returns the number of entries that could not be removed.
int removeEntriesExcept(const std::string& folder, const char* spared);

// `folder` joined with `name`, with exactly one "/" between them.
std::string joinPath(const std::string& folder, const std::string& name);
