#pragma once

// What both front objects share about the client's death: a recipient that knows whether
// the client died and refers weakly back to its front object (which owns it), and the action
// that close() runs to unlink it from the client unless the client has died.
#include <vendor/zenk/hardware/fm/1.0/IFmHciCallbacks.h>

#include <atomic>
#include <functional>

#include "hal_log.h"

namespace vendor::zenk::hardware::fm::V1_0::implementation {

template <typename Front>
class FrontDeathRecipient : public ::android::hardware::hidl_death_recipient {
  public:
    explicit FrontDeathRecipient(const ::android::wp<Front>& front) : front_(front) {}

    bool getHasDied() const { return has_died_; }
    void setHasDied(bool died) { has_died_ = died; }

  protected:
    // The front object, unless it is gone already.
    ::android::sp<Front> front() const { return front_.promote(); }

  private:
    // Weak: the front object owns its recipient, which must not keep it alive in turn.
    ::android::wp<Front> front_;
    std::atomic<bool> has_died_{false};
};

template <typename Recipient>
std::function<void(::android::sp<Recipient>&)> makeUnlinkAction(
    const ::android::sp<IFmHciCallbacks>& cb, android_LogPriority priority) {
    return [cb, priority](::android::sp<Recipient>& death_recipient) {
        if (death_recipient->getHasDied()) {
            __android_log_print(priority, FM_LOG_TAG, "Skipping unlink call, service died.");
        } else {
            cb->unlinkToDeath(death_recipient);
            __android_log_print(priority, FM_LOG_TAG, " unlink  to death recipient ");
        }
    };
}

}  // namespace vendor::zenk::hardware::fm::V1_0::implementation
