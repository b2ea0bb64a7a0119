#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

// Direct file-tree operations of the storage manager. Every walk and deletion works from
// folder descriptors: names are never split or interpreted, so entries with blanks or
// newlines are handled like any other, and symbolic links are removed, never followed,
// even when one replaces a folder between the listing and the deletion.

// One regular file under a folder.
struct TreeFile {
    std::string relative;  // below the folder listed, '/'-separated
    struct timespec modified;
    int64_t size;
};

// Every regular file beneath the folder `root`, at any depth, except those named `spared`.
std::vector<TreeFile> listRegularFiles(int root, const char* spared);

// Unlinks `relative` beneath `root`; a folder on the way that is now a link fails it.
// Returns true when the entry is gone.
bool unlinkBeneath(int root, const std::string& relative);

// Removes every entry directly under the folder `folder` except the one named `spared`
// (nullptr spares nothing). Returns the number of entries that could not be removed.
int removeEntriesExcept(int folder, const char* spared);

// Removes a file, link or whole folder. Returns true when nothing is left of it.
bool removeTree(const std::string& path);
