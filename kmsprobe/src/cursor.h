// The hardware cursor test: up to 8 cursors, one per pipe, animated by a thread through a
// cycle of 13 steps that switch the cursor on and off and move it about, bouncing off the
// edges of the CRTC.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t cursor_max = 8;

struct cursor {
    int fd;
    uint32_t bo_handle;
    uint32_t crtc_id;
    uint32_t crtc_w, crtc_h;
    uint32_t w, h;
    bool enabled;
    int32_t x, y;
    int32_t dx, dy;
};

enum class cursor_action : uint8_t { set, move };

struct cursor_step {
    cursor_action action;
    unsigned period_ms;
    unsigned repeat;  // the step runs repeat + 1 times
    int32_t arg;
};

constexpr size_t cursor_step_count = 13;
extern const cursor_step cursor_steps[cursor_step_count];

// The cursor calls, replaceable by tests.
struct cursor_ops {
    int (*set)(int fd, uint32_t crtc_id, uint32_t bo_handle, uint32_t w, uint32_t h);
    int (*move)(int fd, uint32_t crtc_id, int x, int y);
};
extern cursor_ops g_cursor_ops;

// Adds a cursor to the table; -ENOSPC when all 8 are taken.
int cursor_init(int fd, uint32_t bo_handle, uint32_t crtc_id, uint32_t crtc_w, uint32_t crtc_h,
                uint32_t w, uint32_t h);
// Starts the animation thread ("starting cursor"); stop joins it ("cursor stopped").
int cursor_start();
int cursor_stop();

void set_cursor(cursor* c, const cursor_step& step);
void move_cursor(cursor* c, const cursor_step& step);

// One pass of the animation thread: runs the current step on every cursor and advances the
// repeat counter or the step. Returns the step's period in milliseconds.
unsigned cursor_run_step();

// The table, for inspection; cursor_reset empties it and rewinds the animation (never while
// the thread runs).
const cursor* cursor_table(size_t* count);
void cursor_reset();
