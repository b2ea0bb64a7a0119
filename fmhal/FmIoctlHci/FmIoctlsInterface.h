#pragma once

// Thin wrapper over the radio device's Video4Linux requests. Frequencies cross it in kHz;
// results are 0 or -1 unless stated.
#include <linux/videodev2.h>
#include <stddef.h>
#include <stdint.h>

class FmIoctlsInterface {
  public:
    static const char* const LOGTAG;

    static int get_cur_freq(int fd, long& freq);
    static int set_freq(int fd, long freq);
    // Up to three attempts.
    static int set_control(int fd, uint32_t id, long value);
    static int get_control(int fd, uint32_t id, long& value);
    static int start_search(int fd, uint32_t dir);
    static int set_band(int fd, uint32_t low, uint32_t high);
    static int get_rmssi(int fd, long& rmssi);
    static int get_upperband_limit(int fd, uint32_t& freq);
    static int get_lowerband_limit(int fd, uint32_t& freq);
    static int set_audio_mode(int fd, uint32_t mode);
    // Reads numbered driver buffer `index` into `buf` (at least 256 bytes): bytes read or -1.
    static int get_buffer(int fd, uint8_t* buf, size_t len, unsigned index);
    static int set_ext_control(int fd, struct v4l2_ext_controls* ext_ctl);
    static int set_calibration(int fd);
    static int do_selk_calibration();

    FmIoctlsInterface() = delete;
};

// Private control id of the radio driver.
constexpr uint32_t fm_private_control(uint32_t offset) { return V4L2_CID_PRIVATE_BASE + offset; }

constexpr const char* FM_RADIO_NODE = "/dev/radio0";
constexpr const char* FM_CALIBRATION_FILE = "/data/vendor/fm/Selk_fm_cal";
constexpr size_t FM_CALIBRATION_SIZE = 23;
constexpr size_t FM_DRIVER_BUFFER_SIZE = 256;
