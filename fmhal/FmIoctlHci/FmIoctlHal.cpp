// Front of the ioctl path: initialisation, the pending-command slot and closing.
#include "FmIoctlHal.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <new>
#include <system_error>

#include "../death_link.h"
#include "../hal_log.h"
#include "reader_lifetime.h"

namespace vendor::zenk::hardware::fm::V1_0::implementation {

char SocName[16];
fm_hal_state_t* FmIoctlHal::fmhal = nullptr;
sp<IFmHciCallbacks> FmIoctlHal::event_cb;

bool socIs(const char* prefix) { return strncmp(SocName, prefix, strlen(prefix)) == 0; }

namespace {
// Serialises initialize and close, which may come from the service and the client's death
// at once.
std::mutex g_lifecycle_lock;
// Guards the record pointer against a command call still in flight while close frees it.
std::mutex g_record_lock;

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
    std::unique_lock<std::mutex> lifecycle(g_lifecycle_lock);
    if (fmhal != nullptr) {
        FMLOGE("%s already initialized, close first", "initialize");
        lifecycle.unlock();
        // The client waits for a completion: tell it that this one failed.
        if (!cb->initializationComplete(Status::INITIALIZATION_ERROR).isOk()) {
            FMLOGE("%s:Unable to call initializationComplete(ERR)", "initialize");
        }
        return Return<void>();
    }
    event_cb = cb;
    auto* hal = new (std::nothrow) fm_hal_state_t();
    if (hal == nullptr) {
        FMLOGE("%s fmhal allocation failed", "initialize");
        return Return<void>();
    }
    {
        std::lock_guard<std::mutex> record(g_record_lock);
        fmhal = hal;
    }
    try {
        hal->ioctl_thread = std::thread(fmDoIoctlThread);
    } catch (const std::system_error&) {
        __android_log_assert(nullptr, FM_LOG_TAG, "thread constructor failed");
    }
    death_recipient_->hold(this);
    death_recipient_->setHasDied(false);
    cb->linkToDeath(death_recipient_, 0);
    unlink_cb_ = makeUnlinkAction<FmIoctlDeathRecipient>(cb, ANDROID_LOG_DEBUG);
    return Return<void>();
}

int FmIoctlHal::initializationCompleteCallBack(int status) {
    if (status == 0) {
        // A close that came before the worker got going has already told it to stop: the
        // worker then ends instead of waiting for commands.
        {
            std::lock_guard<std::mutex> guard(fmhal->cmd_lock);
            if (!fmhal->closing) fmhal->hal_state = FM_HAL_READY;
        }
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
    // Held for the whole call: close cannot free the record under a call still in flight.
    std::lock_guard<std::mutex> record(g_record_lock);
    fm_hal_state_t* hal = fmhal;
    if (hal == nullptr || hal->hal_state == FM_HAL_NOT_READY) {
        FMLOGE("%s fmhal is not initialized, Igonre the command", "sendHciCommand");
        return Return<void>();
    }
    if (packet.size() < FM_CMD_HEADER_SIZE) {
        FMLOGE("%s command of %zu bytes is shorter than its header, dropped", "sendHciCommand",
               packet.size());
        return Return<void>();
    }
    std::lock_guard<std::mutex> guard(hal->cmd_lock);
    if (hal->closing) {
        // Too late: close decides alone how the radio is left.
        FMLOGE("%s fmhal is not initialized, Igonre the command", "sendHciCommand");
        return Return<void>();
    }
    postCommand(hal, packet.data(), packet.size(), "sendHciCommand");
    return Return<void>();
}

Return<void> FmIoctlHal::close() {
    FMLOGD("%s:", "close");
    const sp<FmIoctlHal> keep = death_recipient_->release();  // alive until close returns
    // One close at a time: the client's death may come while the service closes.
    std::lock_guard<std::mutex> lifecycle(g_lifecycle_lock);
    fm_hal_state_t* hal = nullptr;
    {
        std::lock_guard<std::mutex> record(g_record_lock);
        hal = fmhal;
        if (hal == nullptr) {
            FMLOGE("fmhal in null");
            return Return<void>();
        }
        // In one step: no command runs after this one, whatever was pending; the worker
        // turns the radio off on its way out if it is on or the client died.
        std::lock_guard<std::mutex> guard(hal->cmd_lock);
        hal->closing = true;
        hal->off_at_close = death_recipient_->getHasDied();
        free(hal->pending_cmd);
        hal->pending_cmd = nullptr;
        hal->pending_len = 0;
        hal->hal_state = FM_HAL_NOT_READY;
        hal->cmd_cond.notify_one();
    }
    if (hal->ioctl_thread.joinable()) hal->ioctl_thread.join();
    // The radio's "disabled" report normally ends the reader; a radio that refuses to turn
    // off or never reports must not hold close up.
    endReader(hal, kReaderEndWait);
    if (hal->radio_fd >= 0) ::close(hal->radio_fd);
    if (unlink_cb_) {
        unlink_cb_(death_recipient_);
        unlink_cb_ = nullptr;
    }
    {
        std::lock_guard<std::mutex> record(g_record_lock);
        fmhal = nullptr;
    }
    free(hal->running_cmd);
    delete hal;
    event_cb.clear();
    FMLOGD("close done for ioctl based hal");
    return Return<void>();
}

}  // namespace vendor::zenk::hardware::fm::V1_0::implementation
