/*
 * Watches one directory for created and modified entries with inotify. It waits on inotify through
 * edge-triggered epoll with a 500 ms timeout, so the loop notices when the running flag is
 * cleared. Each readiness drains the non-blocking inotify descriptor completely, and each complete
 * record that carries a name calls onChange once. Both descriptors live only for one watch call
 * and are closed on every exit path.
 */
#include "util/file_watcher.h"

#include <sys/epoll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "util/log.h"

namespace {

constexpr int kMaxEvents = 20;
constexpr int kWaitMs = 500;
constexpr size_t kReadBytes = 32768;

// Hands every named record of one inotify read to onChange.
void dispatchRecords(const char* path, const char* data, size_t length,
                     const std::function<int()>& onChange) {
    size_t offset = 0;
    // Each record is a fixed header followed by event->len name bytes. A header or name that would
    // run past the bytes read ends the loop instead of being read beyond the buffer.
    while (offset + sizeof(struct inotify_event) <= length) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(data + offset);
        size_t recordLength = sizeof(struct inotify_event) + event->len;
        if (offset + recordLength > length) break;
        // Events about the watched directory itself carry no name and are skipped.
        if (event->len > 0 && event->name[0] != '\0') {
            VLOGD(kTagUtil, "The file %s/%s was changed.\n", path, event->name);
            onChange();
        }
        offset += recordLength;
    }
}

// Reads until the queue is empty: with edge triggering a record left behind would
// wait for the next change.
void drainEvents(int inotifyFd, const char* path, const std::function<int()>& onChange) {
    // Aligned so the records can be read in place through inotify_event pointers.
    alignas(struct inotify_event) char buffer[kReadBytes];
    for (;;) {
        ssize_t n = read(inotifyFd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        if (n < 0) {
            perror("read");
            return;
        }
        if (n == 0) return;
        dispatchRecords(path, buffer, static_cast<size_t>(n), onChange);
    }
}

}  // namespace

int FileWatcher::watch(const char* path, const std::function<int()>& onChange,
                       std::atomic<bool>& running) {
    int inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd < 0) {
        VLOGE(kTagUtil, "inotify for %s failed", path);
        return 1;
    }
    int watchId = inotify_add_watch(inotifyFd, path, IN_CREATE | IN_MODIFY);
    // Close-on-exec: the commands run on every change must not inherit it.
    int epollFd = epoll_create1(EPOLL_CLOEXEC);
    struct epoll_event registration {};
    registration.events = EPOLLIN | EPOLLET;
    registration.data.fd = inotifyFd;
    // A failed watch is checked together with the epoll setup, so one error path closes whatever
    // was opened.
    if (watchId < 0 || epollFd < 0 ||
        epoll_ctl(epollFd, EPOLL_CTL_ADD, inotifyFd, &registration) != 0) {
        VLOGE(kTagUtil, "cannot watch %s", path);
        if (epollFd >= 0) close(epollFd);
        close(inotifyFd);
        return 1;
    }
    VLOGD(kTagUtil, "start watch %s ...  %d", path, running.load() ? 1 : 0);
    struct epoll_event events[kMaxEvents];
    while (running.load()) {
        // The timeout bounds how long a cleared running flag goes unnoticed. An interrupted or
        // failed wait returns -1, which the inner loop treats as no events.
        int ready = epoll_wait(epollFd, events, kMaxEvents, kWaitMs);
        for (int i = 0; i < ready; ++i) {
            if (events[i].data.fd == inotifyFd) drainEvents(inotifyFd, path, onChange);
        }
    }
    VLOGD(kTagUtil, "stop watch %s ...", path);
    inotify_rm_watch(inotifyFd, watchId);
    close(epollFd);
    close(inotifyFd);
    return 0;
}
