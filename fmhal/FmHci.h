#pragma once

// The transport path: FM HCI packets travel unchanged over the Bluetooth HAL's transport.
#include <vendor/zenk/hardware/fm/1.0/IFmHci.h>

#include <atomic>
#include <functional>

namespace vendor {
namespace zenk {
namespace hardware {
namespace fm {
namespace V1_0 {
namespace implementation {

using ::android::sp;
using ::android::wp;
using ::android::hardware::hidl_death_recipient;
using ::android::hardware::hidl_vec;
using ::android::hardware::Return;

class FmHci;

class FmDeathRecipient : public hidl_death_recipient {
  public:
    explicit FmDeathRecipient(const wp<FmHci>& fm_hci) : fm_hci_(fm_hci) {}

    void serviceDied(uint64_t cookie, const wp<::android::hidl::base::V1_0::IBase>& who) override;

    bool getHasDied() const { return has_died_; }
    void setHasDied(bool died) { has_died_ = died; }

  private:
    // Weak: the front object owns its recipient, which must not keep it alive in turn.
    wp<FmHci> fm_hci_;
    std::atomic<bool> has_died_{false};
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
    std::function<void(sp<FmDeathRecipient>&)> unlink_cb_;
};

}  // namespace implementation
}  // namespace V1_0
}  // namespace fm
}  // namespace hardware
}  // namespace zenk
}  // namespace vendor
