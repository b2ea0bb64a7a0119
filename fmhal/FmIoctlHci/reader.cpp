// The event reader: turns the radio's event codes and data buffers into FM HCI events.
#include <stdlib.h>
#include <string.h>

#include "../hal_log.h"
#include "FmIoctlHal.h"
#include "FmIoctlsInterface.h"
#include "reader_lifetime.h"

namespace vendor::zenk::hardware::fm::V1_0::implementation {

namespace {

// Indices of the driver buffers passed to get_buffer; the event codes themselves come from buffer
// kBufEvents.
constexpr unsigned kBufSearchList = 0, kBufEvents = 1, kBufRadioText = 2, kBufPs = 3,
                   kBufRawRds = 4, kBufAfList = 5, kBufRtPlus = 11, kBufErt = 12;

// Sends `len` bytes built by `fill`; `failure` is logged when the packet cannot be allocated.
// False when nothing was sent for lack of memory.
template <typename Fill>
bool sendEvent(size_t len, const char* name, Fill fill) {
    // calloc zero-fills, so every byte that `fill` leaves untouched goes out as zero.
    auto* bytes = static_cast<uint8_t*>(calloc(1, len));
    if (bytes == nullptr) {
        FMLOGE("%s hdr allocation failed", name);
        return false;
    }
    fill(bytes);
    FmIoctlHal::sendHciEvent(reinterpret_cast<const fm_event_header_t*>(bytes), len);
    free(bytes);
    return true;
}

// The event length is the array's full size, padding included: fmEnableEvent's 21-byte array sends
// 21 bytes, and only its first 6 are set.
template <size_t N>
bool sendFixed(const uint8_t (&bytes)[N], const char* name) {
    return sendEvent(N, name, [&](uint8_t* e) { memcpy(e, bytes, N); });
}

// A 256-byte driver buffer, after `prefix`, then `suffix` bytes of zero.
void sendDataEvent(int fd, const char* name, const char* arrival, unsigned index,
                   std::initializer_list<uint8_t> prefix, size_t suffix) {
    FMLOGD("%s: %s", name, arrival);
    uint8_t buf[FM_DRIVER_BUFFER_SIZE] = {};
    // When the buffer cannot be read, nothing is sent and the failure is only logged.
    if (FmIoctlsInterface::get_buffer(fd, buf, sizeof(buf), index) == -1) {
        FMLOGE("%s:%s failed", FM_LOG_TAG, name);
        return;
    }
    // The length is the prefix, then the whole driver buffer, then `suffix` zero bytes. RT's
    // three-byte prefix, and RT plus's two-byte prefix with one trailing zero, therefore give
    // packets of equal size.
    sendEvent(prefix.size() + sizeof(buf) + suffix, name, [&](uint8_t* e) {
        memcpy(e, prefix.begin(), prefix.size());
        memcpy(e + prefix.size(), buf, sizeof(buf));
    });
}

// Tune and seek-complete events: the current frequency in kHz.
bool sendFrequencyEvent(int fd, uint8_t code, bool send_unknown, const char* name) {
    long freq = 0;
    // When the frequency cannot be read, tune still reports frequency 0, while seek complete sends
    // nothing and returns false.
    if (FmIoctlsInterface::get_cur_freq(fd, freq) != 0) {
        FMLOGE("get freq failed\n");
        if (!send_unknown) return false;
        freq = 0;
    }
    // Split little-endian into bytes 3 to 6: 98500 is 0x000180C4 and goes out as C4 80 01 00,
    // while bytes 7 to 13 stay zero.
    const auto f = static_cast<uint32_t>(freq);
    // The length byte 0x0C counts the 12 bytes that follow the two header bytes.
    const uint8_t bytes[14] = {code,
                               0x0C,
                               0x00,
                               static_cast<uint8_t>(f),
                               static_cast<uint8_t>(f >> 8),
                               static_cast<uint8_t>(f >> 16),
                               static_cast<uint8_t>(f >> 24)};
    return sendFixed(bytes, name);
}

}  // namespace

void FmIoctlHal::fmEnableEvent() {
    FMLOGD("%s: Got READY_EVENT", "fmEnableEvent");
    // Command complete for FM_OPCODE_ENABLE, opcode low byte first. The length 0x13 counts the 19
    // bytes after the header; only 4 of them are set, and the other 15 are zero padding.
    const uint8_t bytes[21] = {FM_EVT_CMD_COMPLETE, 0x13, 0x01, 0x01, 0x4C, FM_STATUS_OK};
    sendFixed(bytes, "fmEnableEvent");
}

void FmIoctlHal::fmTuneEvent(int fd) {
    FMLOGD("%s: Got TUNE_EVENT", "fmTuneEvent");
    sendFrequencyEvent(fd, 0x01, true, "fmTuneEvent");
}

void FmIoctlHal::fmSeekCompleteEvent(int fd) {
    FMLOGD("%s: Got SEEK_COMPLETE_EVENT", "fmSeekCompleteEvent");
    sendFrequencyEvent(fd, 0x12, false, "fmSeekCompleteEvent");
}

void FmIoctlHal::fmScanNextEvent() {
    FMLOGD("%s: Got SCAN_NEXT_EVENT", "fmScanNextEvent");
    // Event code 0x05 with a parameter length of 0, so the packet is only the two header bytes.
    const uint8_t bytes[] = {0x05, 0x00};
    sendFixed(bytes, "fmScanNextEvent");
}

void FmIoctlHal::fmRawRdsEvent(int fd) {
    sendDataEvent(fd, "fmRawRdsEvent", "Got RAW_RDS_EVENT", kBufRawRds, {0x08, 0xFF}, 0);
}

void FmIoctlHal::fmRtEvent(int fd) {
    sendDataEvent(fd, "fmRtEvent", "Got RT_EVENT", kBufRadioText, {0x1B, 0xFF, 0x0A}, 0);
}

void FmIoctlHal::fmPsEvent(int fd) {
    sendDataEvent(fd, "fmPsEvent", "Got PS_EVENT", kBufPs, {0x1B, 0xFF, 0x09}, 0);
}

void FmIoctlHal::fmNewAFList(int fd) {
    sendDataEvent(fd, "fmNewAFList", "Got NEW_AF_LIST", kBufAfList, {0x1B, 0xFF, 0x0B}, 0);
}

void FmIoctlHal::fmRTPlusEvent(int fd) {
    sendDataEvent(fd, "fmRTPlusEvent", "got RT plus event", kBufRtPlus, {0x1B, 0xFF}, 1);
}

void FmIoctlHal::fmNewErtEvent(int fd) {
    sendDataEvent(fd, "fmNewErtEvent", "got eRT event", kBufErt, {0x1B, 0xFF}, 1);
}

void FmIoctlHal::fmSrchStListComplEvent(int fd) {
    const char* name = "fmSrchStListComplEvent";
    FMLOGD("%s: Got NEW_SRCH_LIST", name);
    uint8_t buf[FM_DRIVER_BUFFER_SIZE] = {};
    if (FmIoctlsInterface::get_buffer(fd, buf, sizeof(buf), kBufSearchList) == -1) {
        FMLOGE("%s:%s failed", FM_LOG_TAG, name);
        return;
    }
    sendEvent(258, name, [&](uint8_t* e) {
        e[0] = 0x14;
        e[1] = 0xFF;
        e[2] = 0x00;
        e[3] = buf[0];
    });
}

void FmIoctlHal::fmHwErrorEvent() {
    FMLOGD("%s: Got ERROR_EVENT", "fmHwErrorEvent");
    const uint8_t bytes[] = {0x1A, 0x00};
    sendFixed(bytes, "fmHwErrorEvent");
}

void FmIoctlHal::fmStereoMonoEvent(bool stereo) {
    FMLOGD(stereo ? "%s: Got STEREO_EVENT" : "%s: Got MONO_EVENT", "fmReaderThread");
    const uint8_t bytes[] = {0x03, 0x01, static_cast<uint8_t>(stereo ? 1 : 0)};
    sendFixed(bytes, "fmStereoMonoEvent");
}

void FmIoctlHal::fmRdsStatusEvent(int status) {
    FMLOGD(status ? "%s: Got RDS_AVAL_EVENT" : "%s: Got RDS_NOT_AVAL_EVENT", "fmReaderThread");
    const uint8_t bytes[] = {0x02, 0x01, static_cast<uint8_t>(status ? 1 : 0)};
    sendFixed(bytes, "fmRdsStatusEvent");
}

void FmIoctlHal::fmDisableEvent(int /*fd*/) {
    FMLOGD("%s: Got RADIO_DISABLED", "fmDisableEvent");
    // Command complete for FM_OPCODE_DISABLE; the length 4 counts the bytes after the two header
    // bytes, and the descriptor is not used.
    const uint8_t bytes[] = {FM_EVT_CMD_COMPLETE, 0x04, 0x01, 0x02, 0x4C, FM_STATUS_OK};
    sendFixed(bytes, "fmDisableEvent");
}

namespace {
void spurTableEvent() {
    FMLOGD("%s: got EVT_SPUR_TBL event", "fmReaderThread");
    // Command complete for opcode 0x0008, in the same layout as the disable report.
    const uint8_t bytes[] = {FM_EVT_CMD_COMPLETE, 0x04, 0x01, 0x08, 0x00, FM_STATUS_OK};
    sendFixed(bytes, "fmReaderThread");
}

// Hardware error and radio disabled end the reader after their batch.
bool endsReader(uint8_t code) { return code == 0x07 || code == 0x12; }

// What each driver event code sends; codes listed without a builder are ignored.
struct EventCode {
    uint8_t code;
    void (*build)(int fd);
};
// Searched in order and the first match wins. 0x08, 0x09 and 0x13 are known but send nothing;
// 0x10, 0x11 and any code above 0x16 are logged as unknown.
const EventCode kEventCodes[] = {
    {0x00, [](int) { FmIoctlHal::fmEnableEvent(); }},
    {0x01, FmIoctlHal::fmTuneEvent},
    {0x02, FmIoctlHal::fmSeekCompleteEvent},
    {0x03, [](int) { FmIoctlHal::fmScanNextEvent(); }},
    {0x04, FmIoctlHal::fmRawRdsEvent},
    {0x05, FmIoctlHal::fmRtEvent},
    {0x06, FmIoctlHal::fmPsEvent},
    {0x07, [](int) { FmIoctlHal::fmHwErrorEvent(); }},
    {0x08, nullptr},
    {0x09, nullptr},
    {0x0A, [](int) { FmIoctlHal::fmStereoMonoEvent(true); }},
    {0x0B, [](int) { FmIoctlHal::fmStereoMonoEvent(false); }},
    {0x0C, [](int) { FmIoctlHal::fmRdsStatusEvent(1); }},
    {0x0D, [](int) { FmIoctlHal::fmRdsStatusEvent(0); }},
    {0x0E, FmIoctlHal::fmSrchStListComplEvent},
    {0x0F, FmIoctlHal::fmNewAFList},
    {0x12, FmIoctlHal::fmDisableEvent},
    {0x13, nullptr},
    {0x14, FmIoctlHal::fmRTPlusEvent},
    {0x15, FmIoctlHal::fmNewErtEvent},
    {0x16, [](int) { spurTableEvent(); }},
};

void handleEventCode(uint8_t code, int fd) {
    for (const auto& entry : kEventCodes) {
        if (entry.code != code) continue;
        if (entry.build != nullptr) entry.build(fd);
        return;
    }
    FMLOGD("%s: Unknown event", "fmReaderThread");
}

}  // namespace

// Each wake-up reads one batch of event codes and handles all of them, even after a code that ends
// the reader. A batch of 0x12 then 0x01 still sends the tune event before the loop stops.
void FmIoctlHal::fmReaderThread(int fd) {
    FMLOGD("%s:Starting fmReaderThread:", "fmReaderThread");
    fm_hal_state_t* hal = fmhal;
    bool done = false;
    // `done` is tested first, so the reader does not block again once an ending code was seen;
    // waitForRadio returns false when endReader asks the reader to stop.
    while (!done && waitForRadio(fd, hal->reader_stop_fd)) {
        uint8_t codes[FM_DRIVER_BUFFER_SIZE] = {};
        const int count = FmIoctlsInterface::get_buffer(fd, codes, sizeof(codes), kBufEvents);
        if (count == -1) {
            FMLOGE("%s get_buffer returned failure", "fmReaderThread");
            break;
        }
        // The loop is also bounded by the buffer size, so a driver count larger than the buffer
        // reads no further than its end.
        for (int i = 0; i < count && i < static_cast<int>(sizeof(codes)); ++i) {
            handleEventCode(codes[i], fd);
            done = done || endsReader(codes[i]);
        }
    }
    FMLOGE("Exiting fmReaderThread Worker thread");
    // Reached on every exit path, so endReader's bounded wait ends as soon as the reader does.
    readerEnded(hal);
}

}  // namespace vendor::zenk::hardware::fm::V1_0::implementation
