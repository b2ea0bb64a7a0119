#pragma once

// The root of every HIDL interface: reference counting and death notification.
#include <hidl/HidlSupport.h>

#include <mutex>
#include <utility>
#include <vector>

namespace android {
namespace hidl {
namespace base {
namespace V1_0 {

struct IBase : virtual public RefBase {
    using DeathLink = std::pair<sp<hardware::hidl_death_recipient>, uint64_t>;

    static const char* descriptor;

    virtual ~IBase();

    // Registers `recipient` to be told with `cookie` when this object's process dies.
    virtual hardware::Return<bool> linkToDeath(const sp<hardware::hidl_death_recipient>& recipient,
                                               uint64_t cookie);
    // Forgets every registration of `recipient`; false when there was none.
    virtual hardware::Return<bool> unlinkToDeath(
        const sp<hardware::hidl_death_recipient>& recipient);

    // The registrations, removed from the object: what the runtime notifies on death.
    std::vector<DeathLink> takeDeathLinks();
    size_t deathLinkCount() const;

  private:
    mutable std::mutex links_lock_;
    std::vector<DeathLink> links_;
};

}  // namespace V1_0
}  // namespace base
}  // namespace hidl

namespace hardware {
// Runs the death recipients registered on `object` as the runtime does when the process that
// serves it dies; returns how many were told.
size_t notifyObjectDied(const sp<hidl::base::V1_0::IBase>& object);
}  // namespace hardware
}  // namespace android
