#pragma once

#include <atomic>
#include <cstddef>
#include <string>

// Storage root and configuration file. Both are 64-byte texts; the root ends in "/" and
// every log path is formed by plain concatenation. Other threads read them while the
// command thread may change them: read through vesk_root() / vesk_config_path() and
// change them only through set_vesk_root().
constexpr std::size_t kVeskPathSize = 64;
extern char g_vesk_path[kVeskPathSize];
extern char g_vesk_config_path[kVeskPathSize];

// Name of the settings file under the root; deletions always spare it.
constexpr const char* kVeskConfigName = "log_config.json";

// Sub-folders created under the root, in creation order.
constexpr std::size_t kVeskSubFoldCount = 9;
extern const char* const g_vesk_sub_fold[kVeskSubFoldCount];

// Collector folders under the root.
extern const char* const g_fold_logcat;
extern const char* const g_fold_dmesg;
extern const char* const g_fold_tomestone;
extern const char* const g_fold_anr;
extern const char* const g_fold_bugreport;
extern const char* const g_fold_modem;
extern const char* const g_fold_network;
extern const char* const g_fold_other;

// Major platform release; selects the bug report format.
extern std::atomic<int> g_android_version;

// Retention period in days for the space manager; 0 keeps logs regardless of age.
extern std::atomic<int> g_retention_days;

// Copies of the current root and configuration path, taken under the root lock.
std::string vesk_root();
std::string vesk_config_path();

// Whether `root` and its configuration path both fit their 64-byte texts.
bool vesk_root_fits(const char* root);

// Makes `root` the storage root and rebuilds the configuration path. Returns 0, or 1 when
// the root or its configuration path does not fit its 64-byte text (nothing changes then).
int set_vesk_root(const char* root);

// Reads "ro.system.build.version.release" (default "10") into g_android_version: its
// leading decimal number; a value without one leaves the release at 10.
void init_android_version();

// The leading decimal number of a text, or `fallback` when it has none or it overflows.
int leading_number(const char* text, int fallback);
