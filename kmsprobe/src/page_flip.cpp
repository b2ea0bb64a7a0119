/*
 * Runs the legacy page-flip test and measures the flip rate, a measurement the atomic loop also
 * uses. test_page_flip adds a second framebuffer and starts one flip on each pipe that has a mode.
 * Each completed flip's event reaches page_flip_handler, which queues the flip back to the other
 * buffer. The pipes keep alternating until a key press, a failed flip or a select error. Flips,
 * the clock and messages go through g_page_flip_hooks.
 */
#include "page_flip.h"

#include <sys/select.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <cerrno>
#include <cstring>

#include "buffer_object.h"

namespace {

void now_of_day(timeval* tv) { gettimeofday(tv, nullptr); }

// The pipe is passed as the event's user data, so page_flip_handler gets it back.
int flip_to(pipe_request* pipe, int fd, uint32_t fb_id) {
    const crtc_entry& crtc = *pipe->crtc;
    return g_page_flip_hooks.page_flip(fd, crtc.crtc->crtc_id, fb_id, DRM_MODE_PAGE_FLIP_EVENT,
                                       pipe);
}

bool any_flipping(const kms_options& options) {
    for (const pipe_request& pipe : options.pipes) {
        if (pipe.flipping) return true;
    }
    return false;
}

}  // namespace

void flip_event_loop(int fd, const kms_options& options) {
    drmEventContext events{};
    events.version = 4;
    events.page_flip_handler = page_flip_handler;
    // Ends once no pipe has a flip pending; page_flip_handler clears the flag when a re-flip
    // fails.
    while (any_flipping(options)) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(STDIN_FILENO, &readable);
        FD_SET(fd, &readable);
        timeval timeout{3, 0};
        const int ret = select(fd + 1, &readable, nullptr, nullptr, &timeout);
        // Saved before fprintf can change errno.
        const int error = errno;
        if (ret <= 0) {
            std::fprintf(stderr, "select timed out or error (ret %d)\n", ret);
            // A time-out or an interrupted wait waits again; any other error would come back
            // on every pass.
            if (ret == 0 || error == EINTR) continue;
            std::fprintf(stderr, "page flip test stopped: %s\n", std::strerror(error));
            return;
        }
        // Any input on stdin ends the test; the input is not read here.
        if (FD_ISSET(STDIN_FILENO, &readable)) return;
        drmHandleEvent(fd, &events);
    }
}

page_flip_hooks g_page_flip_hooks = {drmModePageFlip, now_of_day, stderr};

void start_frame_window(pipe_request* pipe) {
    g_page_flip_hooks.now(&pipe->start);
    pipe->swap_count = 0;
}

void count_swap(pipe_request* pipe) {
    if (++pipe->swap_count < swaps_per_report) return;
    timeval end{};
    g_page_flip_hooks.now(&end);
    // Seconds and microseconds are subtracted separately and then summed, so a negative
    // microsecond part is handled: start 10.900000 and end 12.100000 give 2 + (-0.8) = 1.2 s.
    const double elapsed = static_cast<double>(end.tv_sec - pipe->start.tv_sec) +
                           static_cast<double>(end.tv_usec - pipe->start.tv_usec) * 1e-6;
    std::fprintf(g_page_flip_hooks.err, "freq: %.02fHz\n", pipe->swap_count / elapsed);
    pipe->swap_count = 0;
    // The next window starts where this one ended, so no time goes uncounted between reports.
    pipe->start = end;
}

void page_flip_handler(int fd, unsigned, unsigned, unsigned, void* data) {
    auto* pipe = static_cast<pipe_request*>(data);
    // From fb_id[1] the flip goes to fb_id[0], and from any other buffer to fb_id[1].
    const uint32_t next = pipe->current_fb_id == pipe->fb_id[1] ? pipe->fb_id[0] : pipe->fb_id[1];
    if (flip_to(pipe, fd, next) < 0) {
        std::fprintf(g_page_flip_hooks.err, "failed to page flip: %s\n", std::strerror(errno));
        pipe->flipping = false;
        return;
    }
    pipe->current_fb_id = next;
    count_swap(pipe);
}

void test_page_flip(kms_device* dev, kms_options* options) {
    // Needs the mode-set framebuffer; its size and the first pipe's format shape the second
    // buffer.
    if (options->pipes.empty() || dev->mode_fb_id == 0) return;
    const pipe_request& first = options->pipes[0];
    uint32_t handles[4] = {}, pitches[4] = {}, offsets[4] = {};
    buffer_object* other = bo_create(dev->fd, first.fourcc, dev->mode_width, dev->mode_height,
                                     handles, pitches, offsets, 1);
    if (other == nullptr) return;
    uint32_t other_fb_id = 0;
    if (drmModeAddFB2(dev->fd, dev->mode_width, dev->mode_height, first.fourcc, handles, pitches,
                      offsets, &other_fb_id, 0) != 0) {
        std::fprintf(stderr, "failed to add fb: %s\n", std::strerror(errno));
        bo_destroy(other);
        return;
    }

    bool failed = false;
    for (pipe_request& pipe : options->pipes) {
        if (pipe.mode == nullptr) continue;
        if (flip_to(&pipe, dev->fd, other_fb_id) < 0) {
            std::fprintf(stderr, "failed to page flip: %s\n", std::strerror(errno));
            failed = true;
            break;
        }
        start_frame_window(&pipe);
        // Every pipe flips between the same two framebuffers: the mode-set one and the new one.
        pipe.fb_id[0] = dev->mode_fb_id;
        pipe.fb_id[1] = other_fb_id;
        pipe.current_fb_id = other_fb_id;
        pipe.flipping = true;
    }
    // After a failed flip the event loop is skipped; the flags are cleared below either way.
    if (!failed) flip_event_loop(dev->fd, *options);

    for (pipe_request& pipe : options->pipes) pipe.flipping = false;
    // The framebuffer is removed before the buffer object whose handle it uses.
    drmModeRmFB(dev->fd, other_fb_id);
    bo_destroy(other);
}
