// Starting and ending the event reader.
#include "reader_lifetime.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <system_error>

#include "../hal_log.h"
#include "FmIoctlHal.h"

namespace vendor::zenk::hardware::fm::V1_0::implementation {

void startReader(fm_hal_state_t* hal) {
    // Without the descriptor the reader still serves; only an early end is impossible.
    hal->reader_stop_fd = eventfd(0, EFD_CLOEXEC);
    if (hal->reader_stop_fd < 0) FMLOGE("%s: eventfd failed (%d)", "startReader", errno);
    // Set before the thread exists, so an endReader called right after start waits instead of
    // finding the reader already ended.
    hal->reader_running = true;
    try {
        hal->reader_thread = std::thread(FmIoctlHal::fmReaderThread, hal->radio_fd);
    } catch (const std::system_error&) {
        __android_log_assert(nullptr, FM_LOG_TAG, "thread constructor failed");
    }
}

void endReader(fm_hal_state_t* hal, std::chrono::milliseconds bound) {
    if (!hal->reader_thread.joinable()) return;
    {
        std::unique_lock<std::mutex> lock(hal->reader_lock);
        // The wait returns false only when the bound passed with the reader still running; the
        // eventfd write then wakes the reader's poll.
        if (!hal->reader_ended.wait_for(lock, bound, [hal] { return !hal->reader_running; })) {
            FMLOGE("%s: the radio did not report disabled, ending the reader", "endReader");
            if (hal->reader_stop_fd >= 0) eventfd_write(hal->reader_stop_fd, 1);
        }
    }
    // Joined only after reader_lock is released: the reader takes that lock in readerEnded on its
    // way out, so joining while holding it could block both threads.
    hal->reader_thread.join();
    if (hal->reader_stop_fd >= 0) ::close(hal->reader_stop_fd);
    hal->reader_stop_fd = -1;
}

void readerEnded(fm_hal_state_t* hal) {
    std::lock_guard<std::mutex> guard(hal->reader_lock);
    hal->reader_running = false;
    hal->reader_ended.notify_all();
}

bool waitForRadio(int radio_fd, int stop_fd) {
    pollfd fds[2] = {{radio_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    for (;;) {
        // poll ignores a negative stop_fd, so without the eventfd only the radio can wake the
        // reader.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return true;  // the read that follows reports the failure
        }
        // The stop request is checked first, so it wins even when radio data is also pending;
        // errors and hang-ups on the radio count as readable.
        if (fds[1].revents & POLLIN) return false;
        if (fds[0].revents != 0) return true;
    }
}

}  // namespace vendor::zenk::hardware::fm::V1_0::implementation
