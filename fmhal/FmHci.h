/*
 * Declares the FM HCI service that passes packets unchanged between its client and the Bluetooth
 * HAL's DataHandler, and the death recipient that turns FM off and closes the held service when
 * the client dies.
 */
#pragma once

// The transport path: FM HCI packets travel unchanged over the Bluetooth HAL's transport.
#include <vendor/zenk/hardware/fm/1.0/IFmHci.h>

#include <atomic>
#include <functional>

#include "death_link.h"

namespace vendor::zenk::hardware::fm::V1_0::implementation {

using ::android::sp;
using ::android::wp;
using ::android::hardware::hidl_death_recipient;
using ::android::hardware::hidl_vec;
using ::android::hardware::Return;

class FmHci;

class FmDeathRecipient : public FrontDeathRecipient<FmHci> {
  public:
    using FrontDeathRecipient::FrontDeathRecipient;
    void serviceDied(uint64_t cookie, const wp<::android::hidl::base::V1_0::IBase>& who) override;
};

class FmHci : public IFmHci {
  public:
    FmHci();
    Return<void> initialize(const sp<IFmHciCallbacks>& cb) override;
    Return<void> sendHciCommand(const hidl_vec<uint8_t>& packet) override;
    Return<void> close() override;

    // As sendHciCommand, with the caller's packet type.
    void sendDataToController(int type, const hidl_vec<uint8_t>& packet);

  private:
    sp<IFmHciCallbacks> event_cb_;
    sp<FmDeathRecipient> death_recipient_;
    // Set by initialize and called by close to unlink the recipient from the client's callbacks.
    std::function<void(sp<FmDeathRecipient>&)> unlink_cb_;
};

}  // namespace vendor::zenk::hardware::fm::V1_0::implementation
