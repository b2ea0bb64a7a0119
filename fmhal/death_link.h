#pragma once

// What both front objects share about the client's death: a recipient that knows whether
// the client died and refers back to its front object (which owns it), and the action
// that close() runs to unlink it from the client unless the client has died.
#include <vendor/zenk/hardware/fm/1.0/IFmHciCallbacks.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

#include "hal_log.h"

namespace vendor::zenk::hardware::fm::V1_0::implementation {

template <typename Front>
class FrontDeathRecipient : public ::android::hardware::hidl_death_recipient {
  public:
    explicit FrontDeathRecipient(const ::android::wp<Front>& front) : front_(front) {}

    bool getHasDied() const { return has_died_; }
    void setHasDied(bool died) { has_died_ = died; }

    // From initialize to close the recipient keeps its front object alive, so that a client
    // death still closes a HAL that the service let go of without closing it. Between
    // sessions the reference is weak and nothing keeps the pair alive.
    void hold(const ::android::sp<Front>& front) {
        std::lock_guard<std::mutex> guard(lock_);
        held_ = front;
    }
    // The reference given up; the caller keeps it until it is done with its front object.
    ::android::sp<Front> release() {
        std::lock_guard<std::mutex> guard(lock_);
        return std::exchange(held_, nullptr);
    }

  protected:
    // The front object, unless it is gone already.
    ::android::sp<Front> front() const { return front_.promote(); }

  private:
    ::android::wp<Front> front_;
    std::mutex lock_;
    ::android::sp<Front> held_;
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
