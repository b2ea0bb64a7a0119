// The command worker: opens the device, reports initialisation and runs one pending command
// per wake-up; and the event packets it and the reader send.
#include <stdlib.h>
#include <string.h>

#include "../hal_log.h"
#include "FmIoctlHal.h"
#include "commands.h"

namespace vendor::zenk::hardware::fm::V1_0::implementation {

void FmIoctlHal::fmDoIoctlThread() {
    FMLOGD("%s:Starting", "fmDoIoctlThread");
    std::unique_lock<std::mutex> lock(fmhal->cmd_lock);
    const int ret = fmDeviceNodeInit();
    if (ret == -1) {
        FMLOGE("%s: failed to intialize radio device node", "fmDoIoctlThread");
        if (!event_cb->initializationComplete(Status::INITIALIZATION_ERROR).isOk()) {
            FMLOGE("%s:Unable to call initializationComplete(ERR)",
                   "initializationCompleteCallBack");
        }
        return;
    }
    if (initializationCompleteCallBack(ret) != 0) return;
    while (fmhal->hal_state == FM_HAL_READY) {
        fmhal->cmd_cond.wait(lock);
        DoFmIoctl();
    }
    FMLOGE("Exiting fmDoIoctlThread Worker thread");
}

void FmIoctlHal::DoFmIoctl() {
    if (fmhal->pending_cmd == nullptr || fmhal->radio_fd < 0) {
        FMLOGE("%s: No more FM CMDs are available ", "DoFmIoctl");
        return;
    }
    const uint16_t opcode = fm_le16(fmhal->pending_cmd);
    const size_t param_bytes = fmhal->pending_len - FM_CMD_HEADER_SIZE;
    const FmCommand* command = findFmCommand(opcode);
    int ret = 0;
    if (command == nullptr) {
        FMLOGE("default case opcode 0x%x", opcode);
        commandCompleteEvent(opcode, FM_STATUS_OK);
    } else if (param_bytes < command->param_bytes) {
        // Too short for its handler: answered as failed without touching the device.
        FMLOGE("opcode 0x%x needs %zu parameter bytes, got %zu", opcode, command->param_bytes,
               param_bytes);
        if (command->short_answer == ShortAnswer::CommandStatus) {
            commandStatusEvent(opcode, FM_STATUS_FAILED);
        } else {
            commandCompleteEvent(opcode, FM_STATUS_FAILED);
        }
        ret = -1;
    } else {
        ret = command->handler();
    }
    if (ret != 0) FMLOGE("ioctl opcode 0x%x failed ret %d", opcode, ret);
    free(fmhal->pending_cmd);
    fmhal->pending_cmd = nullptr;
    fmhal->pending_len = 0;
}

void FmIoctlHal::sendHciEvent(const fm_event_header_t* hdr, size_t len) {
    sp<IFmHciCallbacks> cb = event_cb;
    if (cb == nullptr) {
        FMLOGD("%s: fmHci is NULL", "sendHciEvent");
        return;
    }
    hidl_vec<uint8_t> event;
    event.setTo(reinterpret_cast<const uint8_t*>(hdr), len);
    if (!cb->hciEventReceived(event).isOk()) FMLOGE(" Unable to call hciEventReceived()");
}

namespace {
// Builds an event of `len` bytes on the heap, lets `fill` write it and sends it.
template <typename Fill>
void sendBuilt(size_t len, const char* failure, Fill fill) {
    auto* bytes = static_cast<uint8_t*>(calloc(1, len));
    if (bytes == nullptr) {
        FMLOGE("%s", failure);
        return;
    }
    fill(bytes);
    FmIoctlHal::sendHciEvent(reinterpret_cast<const fm_event_header_t*>(bytes), len);
    free(bytes);
}
}  // namespace

void FmIoctlHal::commandCompleteEvent(uint16_t opcode, uint8_t status) {
    commandCompleteReply(opcode, &status, 1);
}

void FmIoctlHal::commandStatusEvent(uint16_t opcode, uint8_t status) {
    sendBuilt(6, "event_hdr allocation failed", [&](uint8_t* e) {
        const uint8_t bytes[] = {FM_EVT_CMD_STATUS,
                                 0x04,
                                 status,
                                 0x01,
                                 static_cast<uint8_t>(opcode & 0xFF),
                                 static_cast<uint8_t>(opcode >> 8)};
        memcpy(e, bytes, sizeof(bytes));
    });
}

void FmIoctlHal::commandCompleteReply(uint16_t opcode, const uint8_t* params, size_t count) {
    const size_t len = 5 + count;
    sendBuilt(len, "event_hdr allocation failed", [&](uint8_t* e) {
        e[0] = FM_EVT_CMD_COMPLETE;
        e[1] = static_cast<uint8_t>(len - 2);
        e[2] = 0x01;
        e[3] = static_cast<uint8_t>(opcode & 0xFF);
        e[4] = static_cast<uint8_t>(opcode >> 8);
        memcpy(e + 5, params, count);
    });
}

}  // namespace vendor::zenk::hardware::fm::V1_0::implementation
