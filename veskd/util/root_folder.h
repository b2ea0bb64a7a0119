#pragma once

#include <string>

// The storage root is named by clients and lies in shared storage, where anyone may swap a
// folder for a symbolic link at any moment. Whatever deletes or creates under it works
// from descriptors opened here, never from path names.

// True for the system's own folders and the user's shared storage: "/", "/data/",
// "/data/vendor/", "/data/media/", "/data/media/0/", "/storage/", "/storage/emulated/",
// "/storage/emulated/0/", "/sdcard/", "/system/", "/vendor/", "/mnt/", "/proc/", "/sys/",
// "/dev/", "/etc/" and "/tmp/", however written (repeated '/', "." components, a missing
// final '/') or reached through a symbolic link. A folder below them is not reserved.
bool isReservedFolder(const std::string& path);

// Opens the storage root: its real path is checked against the reserved folders, then
// opened one component at a time without following links, so a link swapped in after the
// check redirects nothing. Returns the folder descriptor (close-on-exec), or -1 when the
// root is missing, reserved, or changed under the check.
int openStorageRoot(const std::string& root);

// Opens the folder `relative` ("a/b/", "" for `base` itself) beneath `base`, one
// component at a time without following links; with `create`, missing folders are
// created (mode 0777). Returns a new descriptor or -1.
int openFolderBeneath(int base, const std::string& relative, bool create = false);

// Creates the file `relative` beneath the storage root for writing, truncated, with every
// component opened without following links. Returns the descriptor or -1.
int createFileBeneathRoot(const std::string& root, const std::string& relative);
