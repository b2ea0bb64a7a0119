#pragma once

// Creates `path` (mode 0777) unless it exists. Returns 0 when it exists or was created,
// 1 when creating it failed.
int create_folder(const char* path);

// Creates the storage root and its sub-folders in order, stopping at the first failure
// (returns 1), then records the root as "log_path" in the settings file. Returns 0.
int create_vesk_folder();

// Deletes every entry under the storage root except the settings file, then recreates
// the empty sub-folders. Returns 0.
int clear_all_vesk();
