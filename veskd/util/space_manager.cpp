#include <ftw.h>
#include <poll.h>
#include <sys/statfs.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "util/file_watcher.h"
#include "util/log.h"
#include "util/root_folder.h"
#include "util/tree_ops.h"
#include "util/vesk_paths.h"

namespace {

constexpr int kSecondsPerDay = 86400;
// The first pass waits 5 s and 100 ns: a zero value would disarm the timer.
constexpr long kFirstPassNanoseconds = 100;

// Filled by sumDirectory; each walking thread has its own.
thread_local int64_t t_vesk_size = 0;

std::mutex& queryLock() {
    static std::mutex lock;
    return lock;
}

FileWatcher::AvailableBytesQuery& availableQuery() {
    static FileWatcher::AvailableBytesQuery query;
    return query;
}

int64_t statfsAvailable(const char* root) {
    struct statfs fs {};
    if (statfs(root, &fs) != 0) return -1;
    return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_bsize);
}

bool olderFirst(const TreeFile& a, const TreeFile& b) {
    if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec < b.modified.tv_sec;
    return a.modified.tv_nsec < b.modified.tv_nsec;
}

int sumEntry(const char* path, const struct stat* st, int type, struct FTW* /*ftw*/) {
    return FileWatcher::sumDirectory(path, st, type);
}

}  // namespace

int FileWatcher::sumDirectory(const char* /*path*/, const struct stat* st, int type) {
    // An entry that vanished during the walk (a rotated log) has no valid status.
    if (type != FTW_NS) t_vesk_size += st->st_size;
    return 0;
}

int64_t FileWatcher::measureTree(const char* root) {
    t_vesk_size = 0;
    if (access(root, R_OK) != 0) return -1;
    // Links are counted as links, never followed: the deletion list does not follow them
    // either, and a link to a large folder must not make every log look deletable.
    if (nftw(root, sumEntry, 1, FTW_PHYS) != 0) return -2;
    return t_vesk_size;
}

void FileWatcher::setAvailableBytesQuery(AvailableBytesQuery query) {
    std::lock_guard<std::mutex> guard(queryLock());
    availableQuery() = std::move(query);
}

int64_t FileWatcher::availableBytes(const char* root) {
    AvailableBytesQuery query;
    {
        std::lock_guard<std::mutex> guard(queryLock());
        query = availableQuery();
    }
    return query ? query(root) : statfsAvailable(root);
}

int FileWatcher::removeExpired(const char* root, int days, std::time_t now) {
    if (days <= 0) return 0;
    const int rootFd = openStorageRoot(root);
    if (rootFd < 0) return 0;
    int removed = 0;
    for (const TreeFile& file : listRegularFiles(rootFd, kVeskConfigName)) {
        std::time_t age = now - file.modified.tv_sec;
        // Age in whole days, as a file-age test "+days" counts it.
        if (age < 0 || age / kSecondsPerDay <= days) continue;
        if (unlinkBeneath(rootFd, file.relative)) ++removed;
    }
    close(rootFd);
    return removed;
}

int FileWatcher::freeSpace(const char* root) {
    int removed = 0;
    int64_t available = availableBytes(root);
    if (available < 0 || available >= kMinFreeBytes) return 0;
    int64_t treeBytes = measureTree(root);
    if (treeBytes == -2) perror("ftw");
    if (treeBytes <= kMaxTreeBytes) return 0;

    const int rootFd = openStorageRoot(root);
    if (rootFd < 0) return 0;
    // One listing serves every step; each step's deletions are taken off the measured size
    // instead of walking the whole tree again.
    std::vector<TreeFile> files = listRegularFiles(rootFd, kVeskConfigName);
    std::sort(files.begin(), files.end(), olderFirst);
    size_t next = 0;
    while (available < kMinFreeBytes && treeBytes > kMaxTreeBytes && next < files.size()) {
        VLOGE(kTagUtil, "out of memory, delete old log");
        size_t stepEnd = std::min(files.size(), next + kDeleteBatch);
        for (; next < stepEnd; ++next) {
            if (unlinkBeneath(rootFd, files[next].relative)) {
                treeBytes -= files[next].size;
                ++removed;
            }
        }
        available = availableBytes(root);
        if (available < 0) break;
    }
    close(rootFd);
    return removed;
}

void FileWatcher::runPass() {
    std::string root = vesk_root();
    removeExpired(root.c_str(), g_retention_days.load(), std::time(nullptr));
    freeSpace(root.c_str());
    if (Log::enabled(Log::Priority::Debug)) {
        VLOGD(kTagUtil, "vesk size %lld  availableDisk %lld",
              static_cast<long long>(measureTree(root.c_str())),
              static_cast<long long>(availableBytes(root.c_str())));
    }
}

void FileWatcher::timer_remove_if_need() {
    int timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd < 0) {
        VLOGE(kTagUtil, "timerfd_create failed");
        return;
    }
    struct itimerspec schedule {};
    schedule.it_value.tv_sec = kFirstPassSeconds;
    schedule.it_value.tv_nsec = kFirstPassNanoseconds;
    schedule.it_interval.tv_sec = kIntervalSeconds;
    timerfd_settime(timerFd, 0, &schedule, nullptr);
    for (;;) {
        struct pollfd waitFor {};
        waitFor.fd = timerFd;
        waitFor.events = POLLIN | POLLERR | POLLHUP;
        if (poll(&waitFor, 1, -1) <= 0 || (waitFor.revents & POLLIN) == 0) continue;
        uint64_t expiries = 0;
        ssize_t n = read(timerFd, &expiries, sizeof(expiries));
        if (n != static_cast<ssize_t>(sizeof(expiries))) {
            VLOGE(kTagUtil, "read %d bytes instead of 8 frome timerfd", static_cast<int>(n));
            continue;
        }
        runPass();
    }
}
