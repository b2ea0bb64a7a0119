// The command worker: opens the device, reports initialisation and runs one pending command
// per wake-up; and the event packets it and the reader send.
#include <stdlib.h>
#include <string.h>

#include "../hal_log.h"
#include "FmIoctlHal.h"
#include "commands.h"

namespace vendor::zenk::hardware::fm::V1_0::implementation {

namespace {

// Moves the pending command out of the slot: from then on a newer command waits in the slot
// instead of replacing the one being executed. Called with cmd_lock held.
void takePendingCommand(fm_hal_state_t* hal) {
    hal->running_cmd = hal->pending_cmd;
    hal->running_len = hal->pending_len;
    hal->pending_cmd = nullptr;
    hal->pending_len = 0;
}

// Executes the command taken from the slot, if any, and frees it.
void executeRunningCommand(fm_hal_state_t* hal) {
    if (hal->running_cmd == nullptr || hal->radio_fd < 0) {
        FMLOGE("%s: No more FM CMDs are available ", "DoFmIoctl");
        return;
    }
    const uint16_t opcode = fm_le16(hal->running_cmd);
    const size_t param_bytes = hal->running_len - FM_CMD_HEADER_SIZE;
    const FmCommand* command = findFmCommand(opcode);
    int ret = 0;
    if (command == nullptr) {
        FMLOGE("default case opcode 0x%x", opcode);
        FmIoctlHal::commandCompleteEvent(opcode, FM_STATUS_OK);
    } else if (param_bytes < command->param_bytes) {
        // Too short for its handler: answered as failed without touching the device.
        FMLOGE("opcode 0x%x needs %zu parameter bytes, got %zu", opcode, command->param_bytes,
               param_bytes);
        if (command->short_answer == ShortAnswer::CommandComplete) {
            FmIoctlHal::commandCompleteEvent(opcode, FM_STATUS_FAILED);
        } else {
            FmIoctlHal::commandStatusEvent(opcode, FM_STATUS_FAILED);
        }
        if (command->short_answer == ShortAnswer::FailedSearch) {
            FmIoctlHal::fmSeekCompleteEvent(hal->radio_fd);
        }
        ret = -1;
    } else {
        ret = command->handler();
    }
    if (ret != 0) FMLOGE("ioctl opcode 0x%x failed ret %d", opcode, ret);
    free(hal->running_cmd);
    hal->running_cmd = nullptr;
    hal->running_len = 0;
}

// On its way out the worker turns the radio off when the client left it on or died: the
// radio's "disabled" report then ends the reader.
void turnRadioOffForClose(fm_hal_state_t* hal) {
    if (hal->radio_fd < 0 || !(hal->radio_on || hal->off_at_close)) return;
    const int ret = FmIoctlHal::FmTurnOff();
    if (ret != 0) FMLOGE("ioctl opcode 0x%x failed ret %d", FM_OPCODE_DISABLE, ret);
}

}  // namespace

void FmIoctlHal::fmDoIoctlThread() {
    FMLOGD("%s:Starting", "fmDoIoctlThread");
    fm_hal_state_t* hal = fmhal;
    std::unique_lock<std::mutex> lock(hal->cmd_lock);
    const int ret = fmDeviceNodeInit();
    // The client hears of the outcome without the lock: it may answer with a command.
    lock.unlock();
    if (ret == -1) {
        FMLOGE("%s: failed to intialize radio device node", "fmDoIoctlThread");
        if (!event_cb->initializationComplete(Status::INITIALIZATION_ERROR).isOk()) {
            FMLOGE("%s:Unable to call initializationComplete(ERR)",
                   "initializationCompleteCallBack");
        }
        return;
    }
    if (initializationCompleteCallBack(ret) != 0) return;
    lock.lock();
    while (hal->hal_state == FM_HAL_READY) {
        hal->cmd_cond.wait(lock, [hal] { return hal->pending_cmd != nullptr || hal->closing; });
        if (hal->closing) break;
        takePendingCommand(hal);
        // Handlers run without the lock: a client that answers an event with a command (on
        // this thread or another) posts it into the slot, and it runs next, in order.
        lock.unlock();
        executeRunningCommand(hal);
        lock.lock();
    }
    lock.unlock();
    turnRadioOffForClose(hal);
    FMLOGE("Exiting fmDoIoctlThread Worker thread");
}

void FmIoctlHal::DoFmIoctl() {
    takePendingCommand(fmhal);
    executeRunningCommand(fmhal);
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
