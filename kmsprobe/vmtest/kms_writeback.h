// One composed frame of the virtual KMS device, captured through its writeback connector.
#pragma once

#include <xf86drmMode.h>

#include <cstdint>
#include <string>

// The objects a writeback frame needs. The writeback connector is only listed to a client
// that asked for it (find_writeback_pipe does).
struct writeback_pipe {
    uint32_t crtc = 0;
    uint32_t display_connector = 0;  // Virtual-1: detached for the frame
    uint32_t writeback_connector = 0;
    uint32_t primary_plane = 0;
    uint32_t overlay_plane = 0;
    drmModeModeInfo mode{};  // the smallest mode of the display connector
};

// Fills `pipe`; on failure returns false with the reason in `error`.
bool find_writeback_pipe(int fd, writeback_pipe& pipe, std::string& error);

// A zero-filled dumb buffer, mapped, with a framebuffer on it.
class dumb_framebuffer {
  public:
    dumb_framebuffer(int fd, uint32_t fourcc, unsigned bits_per_pixel, unsigned width,
                     unsigned height);
    ~dumb_framebuffer();
    dumb_framebuffer(const dumb_framebuffer&) = delete;
    dumb_framebuffer& operator=(const dumb_framebuffer&) = delete;

    bool ok() const { return fb_ != 0 && map_ != nullptr; }
    const std::string& error() const { return error_; }
    uint32_t fb() const { return fb_; }
    uint32_t pitch() const { return pitch_; }
    uint8_t* pixels() const { return map_; }
    uint64_t size() const { return size_; }

  private:
    int fd_;
    uint32_t handle_ = 0;
    uint32_t pitch_ = 0;
    uint64_t size_ = 0;
    uint32_t fb_ = 0;
    uint8_t* map_ = nullptr;
    std::string error_;
};

// Shows `top_fb` on the overlay plane above `primary_fb` (or `primary_fb` alone when
// `top_fb` is 0) at the pipe's mode, with the display connector detached and the writeback
// connector attached to `writeback_fb`, and waits for the writeback to complete.
bool capture_frame(int fd, const writeback_pipe& pipe, uint32_t primary_fb, uint32_t top_fb,
                   uint32_t writeback_fb, std::string& error);

// Captures what the pipe's CRTC shows now, as another program set it up: the display
// connector is detached and the writeback connector attached; planes and mode stay as they
// are.
bool capture_shown_frame(int fd, const writeback_pipe& pipe, uint32_t writeback_fb,
                         std::string& error);
