/*
 * Animates hardware cursors on a background thread by walking a fixed table of steps. Each step
 * either shows or hides every cursor, or moves every cursor. It runs its repeat count plus one
 * time, waiting its period after each run, and then moves on to the next step. Cursors are
 * registered with cursor_init before cursor_start, cursor_stop joins the thread, and cursor_reset
 * clears the table and the step state. The driver calls go through g_cursor_ops.
 */
#include "cursor.h"

#include <xf86drmMode.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

const cursor_step cursor_steps[cursor_step_count] = {
    {cursor_action::set, 10, 0, 1},    {cursor_action::move, 1, 100, 1},
    {cursor_action::move, 1, 10, 10},  {cursor_action::set, 1, 100, 0},
    {cursor_action::move, 1, 10, 10},  {cursor_action::move, 9, 100, 1},
    {cursor_action::move, 11, 100, 5}, {cursor_action::set, 17, 10, 0},
    {cursor_action::move, 9, 100, 1},  {cursor_action::set, 13, 10, 0},
    {cursor_action::move, 9, 100, 1},  {cursor_action::set, 13, 10, 0},
    {cursor_action::set, 10, 0, 0},
};

// The set and move calls made by every step go through these two pointers.
cursor_ops g_cursor_ops = {drmModeSetCursor, drmModeMoveCursor};

namespace {

// Written by the main thread before the animation starts and after it stops; the thread
// reads the table and owns the step state while it runs.
cursor cursors[cursor_max];
size_t ncursors = 0;
std::atomic<bool> running{false};
std::thread animation;
size_t step_index = 0;
unsigned repeat_counter = 0;

void cursor_thread_func() {
    while (running.load()) {
        // A step whose period is 0 runs again with no pause.
        const unsigned period = cursor_run_step();
        std::this_thread::sleep_for(std::chrono::milliseconds(period));
    }
}

// A position that leaves the CRTC turns back at the edge.
void bounce(int32_t* pos, int32_t* dir, uint32_t limit) {
    // With limit 1920, a position of 1925 becomes 1919 and turns back. A position exactly equal to
    // the limit is left where it is.
    if (*pos < 0) {
        *pos = 0;
        *dir = 1;
    } else if (*pos > static_cast<int64_t>(limit)) {
        *pos = static_cast<int32_t>(limit) - 1;
        *dir = -1;
    }
}

}  // namespace

int cursor_init(int fd, uint32_t bo_handle, uint32_t crtc_id, uint32_t crtc_w, uint32_t crtc_h,
                uint32_t w, uint32_t h) {
    // Once cursor_max cursors are registered, further ones get -ENOSPC and are not added.
    if (ncursors >= cursor_max) return -ENOSPC;
    cursor& c = cursors[ncursors++];
    c.fd = fd;
    c.bo_handle = bo_handle;
    c.crtc_id = crtc_id;
    c.crtc_w = crtc_w;
    c.crtc_h = crtc_h;
    c.w = w;
    c.h = h;
    c.enabled = false;
    // The start is half the cursor's own size, not the middle of the CRTC.
    c.x = static_cast<int32_t>(w / 2);
    c.y = static_cast<int32_t>(h / 2);
    c.dx = 1;
    c.dy = 1;
    return 0;
}

void set_cursor(cursor* c, const cursor_step& step) {
    // The cursor is shown when the low bit of arg differs from the low bit of repeat_counter. With
    // arg 1 it is on at counts 0 and 2 and off at count 1, so a repeated set step blinks, while
    // arg 0 starts hidden.
    const bool enabled = ((static_cast<unsigned>(step.arg) ^ repeat_counter) & 1) != 0;
    g_cursor_ops.set(c->fd, c->crtc_id, enabled ? c->bo_handle : 0, c->w, c->h);
    c->enabled = enabled;
}

void move_cursor(cursor* c, const cursor_step& step) {
    // A hidden cursor is shown before it moves, without changing its recorded state.
    if (!c->enabled) g_cursor_ops.set(c->fd, c->crtc_id, c->bo_handle, c->w, c->h);
    // 64-bit sums: a long run on a huge CRTC cannot wrap the position.
    int64_t x = int64_t{c->x} + int64_t{c->dx} * step.arg;
    int64_t y = int64_t{c->y} + int64_t{c->dy} * step.arg;
    // Clamping to the int32_t range before the cast keeps a far step from wrapping.
    c->x = static_cast<int32_t>(x < INT32_MIN ? INT32_MIN : x > INT32_MAX ? INT32_MAX : x);
    c->y = static_cast<int32_t>(y < INT32_MIN ? INT32_MIN : y > INT32_MAX ? INT32_MAX : y);
    bounce(&c->x, &c->dx, c->crtc_w);
    bounce(&c->y, &c->dy, c->crtc_h);
    g_cursor_ops.move(c->fd, c->crtc_id, c->x, c->y);
}

unsigned cursor_run_step() {
    const cursor_step& step = cursor_steps[step_index % cursor_step_count];
    for (size_t i = 0; i < ncursors; ++i) {
        if (step.action == cursor_action::set) {
            set_cursor(&cursors[i], step);
        } else {
            move_cursor(&cursors[i], step);
        }
    }
    // A step with repeat r runs r + 1 times, as the counter goes from 0 to r. The table wraps
    // around after its last step.
    if (repeat_counter >= step.repeat) {
        repeat_counter = 0;
        step_index = (step_index + 1) % cursor_step_count;
    } else {
        ++repeat_counter;
    }
    return step.period_ms;
}

int cursor_start() {
    // The flag is set before the thread starts so that its loop does not exit at once.
    running.store(true);
    try {
        animation = std::thread(cursor_thread_func);
    } catch (const std::system_error& e) {
        running.store(false);
        std::fprintf(stderr, "failed to start cursor thread: %s\n", e.what());
        return -1;
    }
    std::printf("starting cursor");
    return 0;
}

int cursor_stop() {
    running.store(false);
    // The join waits for the step in progress and its sleep to finish.
    if (animation.joinable()) animation.join();
    std::printf("cursor stopped");
    return 0;
}

const cursor* cursor_table(size_t* count) {
    *count = ncursors;
    return cursors;
}

// Does not stop the thread, so it belongs after cursor_stop.
void cursor_reset() {
    ncursors = 0;
    step_index = 0;
    repeat_counter = 0;
}
