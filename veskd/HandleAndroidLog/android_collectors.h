#pragma once

#include <atomic>
#include <cstdint>

// Collectors of the Android log module. Each runs on a pool worker and returns 0 unless
// stated; the watching and reading ones keep their worker until stopped.

extern const char* const logcat_arg;
extern const char* const logcat_arg_not_clear;
extern const char* const dmesg_arg;
extern const char* const tombstones_arg;
extern const char* const anr_arg;
extern const char* const bugreport_arg;
extern const char* const bugreportz_arg;

constexpr const char* kKernelLogDevice = "/dev/kmsg";
constexpr const char* kTombstoneDir = "/data/tombstones/";
constexpr const char* kAnrDir = "/data/anr/";

// Kernel log files roll after this many bytes.
constexpr uint64_t kDmesgRollBytes = 52428800;
// Test seam: a smaller roll limit; 0 restores kDmesgRollBytes.
void set_dmesg_roll_limit_for_testing(uint64_t bytes);

extern std::atomic<int> pid_logcat;
extern std::atomic<bool> g_dmesg_running;
extern std::atomic<bool> g_tombstone_running;
extern std::atomic<bool> g_anr_running;

int start_logcat();
int stop_logcat();
int start_logcat_not_clear();
int stop_logcat_not_clear();
// 1 when the kernel log or an output file cannot be opened.
int start_dmesg();
int stop_dmesg();
// 1 when the directory cannot be watched.
int start_tombstone();
int stop_tombstone();
int start_anr();
int stop_anr();
int start_bugreport();
int stop_bugreport();
