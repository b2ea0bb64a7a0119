#pragma once

// Creates `path` (mode 0777) unless it exists. Returns 0 when it exists or was created,
// 1 when creating it failed.
int create_folder(const char* path);

// Creates the storage root and its sub-folders in order, stopping at the first failure
// (returns 1), then records the root as "log_path" in the settings file. Returns 0. A root
// whose real path is a reserved folder (isReservedFolder) gets no folders: returns 1.
int create_vesk_folder();

// Deletes every entry under the storage root except the settings file, then recreates
// the empty sub-folders. Returns 0, or 1 when the root cannot be opened safely (missing,
// reserved, or reached through a link swapped in) or the folders cannot be made again.
int clear_all_vesk();
