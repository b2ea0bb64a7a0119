// Feeds each input as one command packet to a ready ioctl-path HAL on the radio stand-in and
// runs the worker's step for it; every packet must be answered (or, for radio on and off,
// left to the radio's report) or dropped with its line, without reading past its end.
#include <android/log.h>
#include <fcntl.h>
#include <fm_radio/radio_control.h>
#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "FmIoctlHci/FmIoctlHal.h"
#include "FmIoctlHci/reader_lifetime.h"

namespace {

using vendor::zenk::hardware::fm::V1_0::IFmHciCallbacks;
using vendor::zenk::hardware::fm::V1_0::Status;
using vendor::zenk::hardware::fm::V1_0::implementation::endReader;
using vendor::zenk::hardware::fm::V1_0::implementation::FmIoctlHal;

std::atomic<uint64_t> g_worker_events{0};
std::atomic<uint64_t> g_drops{0};
std::atomic<bool> g_on_worker{false};

class Counter : public IFmHciCallbacks {
  public:
    android::hardware::Return<void> initializationComplete(Status) override {
        return android::hardware::Return<void>();
    }
    android::hardware::Return<void> hciEventReceived(
        const android::hardware::hidl_vec<uint8_t>&) override {
        if (g_on_worker) ++g_worker_events;
        return android::hardware::Return<void>();
    }
};

void countDrops(const struct __android_logger_data* data, const char* message) {
    if (data->priority >= ANDROID_LOG_ERROR && message != nullptr &&
        std::strstr(message, "shorter than its header") != nullptr) {
        ++g_drops;
    }
}

android::sp<FmIoctlHal> g_hal;

// Before the statics go: the radio's reader (if a packet turned the radio on) is told to end
// and joined, so nothing sends events while the client is released.
void stopReader() {
    endReader(FmIoctlHal::fmhal, std::chrono::milliseconds(0));
    FmIoctlHal::event_cb.clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __android_log_set_logger(countDrops);
    __android_log_set_minimum_priority(ANDROID_LOG_ERROR);
    g_hal = new FmIoctlHal("kestrel");
    // Ready, with no worker thread: the fuzzer runs the worker's step itself.
    auto* state = new fm_hal_state_t();
    state->radio_fd = open("/dev/radio0", O_RDONLY);
    state->hal_state = FM_HAL_READY;
    FmIoctlHal::fmhal = state;
    FmIoctlHal::event_cb = new Counter();
    atexit(stopReader);
    return state->radio_fd >= 0 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fm_radio::clearRequests();  // the stand-in's record would only grow
    const uint64_t events = g_worker_events, drops = g_drops;
    android::hardware::hidl_vec<uint8_t> packet;
    packet.setTo(data, size);
    g_on_worker = true;  // the radio's reader sends nothing that counts
    g_hal->sendHciCommand(packet);
    const bool queued = FmIoctlHal::fmhal->pending_cmd != nullptr;
    {
        std::lock_guard<std::mutex> guard(FmIoctlHal::fmhal->cmd_lock);
        FmIoctlHal::DoFmIoctl();
    }
    g_on_worker = false;
    const uint16_t opcode = size >= 2 ? static_cast<uint16_t>(data[0] | (data[1] << 8)) : 0;
    const bool radio_reports = opcode == FM_OPCODE_ENABLE || opcode == FM_OPCODE_DISABLE;
    if (queued ? (!radio_reports && g_worker_events == events) : g_drops == drops) {
        __builtin_trap();  // neither answered nor dropped with its line
    }
    return 0;
}
