#pragma once

// State of the ioctl path shared by the HIDL callers, the command worker and the event
// reader, and the FM HCI packet layouts.
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

enum fm_hal_readiness : int32_t { FM_HAL_NOT_READY = 0, FM_HAL_READY = 2 };

struct fm_hal_state_t {
    int32_t radio_fd = -1;              // radio device node; negative until opened
    std::atomic<int32_t> hal_state{0};  // FM_HAL_NOT_READY or FM_HAL_READY
    std::condition_variable cmd_cond;   // wakes the command worker
    std::mutex cmd_lock;                // guards pending_cmd, pairs with cmd_cond
    std::thread ioctl_thread;           // the command worker
    std::thread reader_thread;          // the event reader, started by FM on
    uint8_t* pending_cmd = nullptr;     // the one command not yet executed, or null
    size_t pending_len = 0;             // its length in bytes
    bool closing = false;               // close has begun; set and read under cmd_lock
    bool off_at_close = false;          // the client died: FM off whatever it did last
    // The worker's own: the command it executes (taken from the slot) and whether it last
    // turned the radio on rather than off.
    uint8_t* running_cmd = nullptr;
    size_t running_len = 0;
    bool radio_on = false;
    // The event reader: running until it ends; told to end early through the event
    // descriptor (written by whoever joins it), and reporting its end under reader_lock.
    std::atomic<bool> reader_running{false};
    int reader_stop_fd = -1;
    std::mutex reader_lock;
    std::condition_variable reader_ended;
};

// Command packet: le16 opcode, parameter length byte, parameters.
constexpr size_t FM_CMD_HEADER_SIZE = 3;

// Event packet: event code, parameter length, parameters.
struct fm_event_header_t {
    uint8_t evt_code;
    uint8_t evt_len;
};

constexpr uint8_t FM_EVT_CMD_COMPLETE = 0x0F;
constexpr uint8_t FM_EVT_CMD_STATUS = 0x10;
constexpr uint8_t FM_STATUS_OK = 0x00;
constexpr uint8_t FM_STATUS_FAILED = 0xFF;

constexpr uint16_t FM_OPCODE_ENABLE = 0x4C01;
constexpr uint16_t FM_OPCODE_DISABLE = 0x4C02;

inline uint16_t fm_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t fm_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
