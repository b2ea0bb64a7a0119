#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

// Directory watching and the storage space manager.
class FileWatcher {
  public:
    // Space rules: deletion starts only when the file system has less than kMinFreeBytes
    // available and the tree holds more than kMaxTreeBytes; kDeleteBatch oldest files go
    // per step.
    static constexpr int64_t kMinFreeBytes = 5242880000LL;
    static constexpr int64_t kMaxTreeBytes = 524288000LL;
    static constexpr int kDeleteBatch = 5;
    static constexpr int kFirstPassSeconds = 5;
    static constexpr int kIntervalSeconds = 10;

    // Calls onChange once for every named create or modify event in `path` while `running`
    // is true; notices a cleared flag within about half a second. Returns 0, or 1 when the
    // directory cannot be watched.
    static int watch(const char* path, const std::function<int()>& onChange,
                     std::atomic<bool>& running);

    // Directory-walk callback: adds the entry's size to the walking thread's accumulator.
    static int sumDirectory(const char* path, const struct stat* st, int type);

    // Bytes under `root`, directories included, symbolic links counted as links and not
    // followed; -1 when the root is not readable, -2 when the walk fails.
    static int64_t measureTree(const char* root);

    // Available bytes of the file system holding `root`, or -1 when unknown.
    using AvailableBytesQuery = std::function<int64_t(const char* root)>;
    // Test seam: replaces the file-system query; an empty function restores statfs.
    static void setAvailableBytesQuery(AvailableBytesQuery query);
    static int64_t availableBytes(const char* root);

    // Deletes every regular file under `root` other than the settings file whose last
    // modification lies more than `days` whole days before `now`. Returns the count.
    static int removeExpired(const char* root, int days, std::time_t now);

    // While space is short and the tree too large, deletes the oldest files (settings file
    // spared) five at a time. Returns the number of files deleted.
    static int freeSpace(const char* root);

    // One pass of the space manager over the current root and retention period.
    static void runPass();

    // The space manager thread's body: a pass 5 s after the start, then every 10 s.
    // Never returns.
    static void timer_remove_if_need();
};
