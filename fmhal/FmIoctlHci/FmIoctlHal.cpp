// Front of the ioctl path: initialisation, the pending-command slot and closing.
#include "FmIoctlHal.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <new>
#include <system_error>

#include "../death_link.h"
#include "../hal_log.h"

namespace vendor::zenk::hardware::fm::V1_0::implementation {

char SocName[16];
fm_hal_state_t* FmIoctlHal::fmhal = nullptr;
sp<IFmHciCallbacks> FmIoctlHal::event_cb;

bool socIs(const char* prefix) { return strncmp(SocName, prefix, strlen(prefix)) == 0; }

namespace {
// Puts a copy of `bytes` into the slot, replacing a command the worker has not taken.
// Called with cmd_lock held.
bool postCommand(fm_hal_state_t* hal, const uint8_t* bytes, size_t len, const char* caller) {
    free(hal->pending_cmd);
    hal->pending_cmd = nullptr;
    hal->pending_len = 0;
    auto* copy = static_cast<uint8_t*>(malloc(len));
    if (copy == nullptr) {
        FMLOGE("%s hdr allocation failed", caller);
        return false;
    }
    memcpy(copy, bytes, len);
    hal->pending_cmd = copy;
    hal->pending_len = len;
    hal->cmd_cond.notify_one();
    return true;
}
}  // namespace

void FmIoctlDeathRecipient::serviceDied(uint64_t /*cookie*/,
                                        const wp<::android::hidl::base::V1_0::IBase>& /*who*/) {
    FMLOGE("FmIoctlDeathRecipient::serviceDied - Fm service died");
    setHasDied(true);
    sp<FmIoctlHal> hal = front();
    if (hal != nullptr) hal->close();
}

FmIoctlHal::FmIoctlHal(const char* soc)
    : death_recipient_(new FmIoctlDeathRecipient(wp<FmIoctlHal>(this))) {
    strncpy(SocName, soc, sizeof(SocName) - 1);
    SocName[sizeof(SocName) - 1] = '\0';
}

Return<void> FmIoctlHal::initialize(const sp<IFmHciCallbacks>& cb) {
    FMLOGD("%s:", "initialize");
    if (cb == nullptr) {
        FMLOGE("%s Callback is Null", "initialize");
        return Return<void>();
    }
    if (fmhal != nullptr) {
        FMLOGE("%s already initialized, close first", "initialize");
        return Return<void>();
    }
    event_cb = cb;
    fmhal = new (std::nothrow) fm_hal_state_t();
    if (fmhal == nullptr) {
        FMLOGE("%s fmhal allocation failed", "initialize");
        return Return<void>();
    }
    try {
        fmhal->ioctl_thread = std::thread(fmDoIoctlThread);
    } catch (const std::system_error&) {
        __android_log_assert(nullptr, FM_LOG_TAG, "thread constructor failed");
    }
    death_recipient_->setHasDied(false);
    cb->linkToDeath(death_recipient_, 0);
    unlink_cb_ = makeUnlinkAction<FmIoctlDeathRecipient>(cb, ANDROID_LOG_DEBUG);
    return Return<void>();
}

int FmIoctlHal::initializationCompleteCallBack(int status) {
    if (status == 0) {
        // A close that came before the worker got going has already told it to stop: the
        // worker then ends instead of waiting for commands.
        if (!fmhal->closing) fmhal->hal_state = FM_HAL_READY;
        if (!event_cb->initializationComplete(Status::SUCCESS).isOk()) {
            FMLOGE("%s:Unable to call initializationComplete()", "initializationCompleteCallBack");
        }
        return 0;
    }
    if (!event_cb->initializationComplete(Status::INITIALIZATION_ERROR).isOk()) {
        FMLOGE("%s:Unable to call initializationComplete(ERR)", "initializationCompleteCallBack");
    }
    return -1;
}

Return<void> FmIoctlHal::sendHciCommand(const hidl_vec<uint8_t>& packet) {
    FMLOGD("%s:", "sendHciCommand");
    if (fmhal == nullptr || fmhal->hal_state == FM_HAL_NOT_READY) {
        FMLOGE("%s fmhal is not initialized, Igonre the command", "sendHciCommand");
        return Return<void>();
    }
    if (packet.size() < FM_CMD_HEADER_SIZE) {
        FMLOGE("%s command of %zu bytes is shorter than its header, dropped", "sendHciCommand",
               packet.size());
        return Return<void>();
    }
    std::lock_guard<std::mutex> guard(fmhal->cmd_lock);
    postCommand(fmhal, packet.data(), packet.size(), "sendHciCommand");
    return Return<void>();
}

Return<void> FmIoctlHal::close() {
    FMLOGD("%s:", "close");
    if (fmhal == nullptr) {
        FMLOGE("fmhal in null");
        return Return<void>();
    }
    // A radio still on keeps the event reader waiting for the driver: turn it off, whether
    // the client died or simply closed without doing so.
    if (death_recipient_->getHasDied() || fmhal->reader_running) {
        const uint8_t fm_off[] = {FM_OPCODE_DISABLE & 0xFF, FM_OPCODE_DISABLE >> 8, 0x00};
        std::lock_guard<std::mutex> guard(fmhal->cmd_lock);
        postCommand(fmhal, fm_off, sizeof(fm_off), "close");
    }
    if (fmhal->reader_thread.joinable()) fmhal->reader_thread.join();
    {
        // Taken only while the worker waits (or has ended), so it sees the state change.
        std::lock_guard<std::mutex> guard(fmhal->cmd_lock);
        fmhal->closing = true;
        fmhal->hal_state = FM_HAL_NOT_READY;
        fmhal->cmd_cond.notify_one();
    }
    if (fmhal->ioctl_thread.joinable()) fmhal->ioctl_thread.join();
    if (fmhal->radio_fd >= 0) ::close(fmhal->radio_fd);
    if (unlink_cb_) {
        unlink_cb_(death_recipient_);
        unlink_cb_ = nullptr;
    }
    free(fmhal->pending_cmd);
    delete fmhal;
    fmhal = nullptr;
    event_cb.clear();
    FMLOGD("close done for ioctl based hal");
    return Return<void>();
}

}  // namespace vendor::zenk::hardware::fm::V1_0::implementation
