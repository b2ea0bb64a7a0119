// Vsynced page flipping: the legacy flip test with its event loop, and the frame-rate report
// it shares with the atomic flip loop.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <cstdio>

#include "options.h"
#include "resources.h"

constexpr unsigned swaps_per_report = 60;

// The calls the flip handler makes, replaceable by tests.
struct page_flip_hooks {
    int (*page_flip)(int fd, uint32_t crtc_id, uint32_t fb_id, uint32_t flags, void* data);
    void (*now)(timeval* tv);
    FILE* err;
};
extern page_flip_hooks g_page_flip_hooks;

// Starts a pipe's frame-rate window at the current time.
void start_frame_window(pipe_request* pipe);
// Counts one swap; every 60th prints "freq: …Hz" and starts the next window.
void count_swap(pipe_request* pipe);

// drmHandleEvent's page-flip handler: flips the pipe to its other framebuffer.
void page_flip_handler(int fd, unsigned frame, unsigned sec, unsigned usec, void* data);

// Waits for flip events and hands them to page_flip_handler until standard input is
// readable, select fails other than by an interruption, or no pipe flips any more; the
// descriptor set and the 3-second time-out are set afresh on every pass.
void flip_event_loop(int fd, const kms_options& options);

// The legacy flip test: flips every pipe with a mode between the mode-set framebuffer and a
// second one until standard input has something to read.
void test_page_flip(kms_device* dev, kms_options* options);
