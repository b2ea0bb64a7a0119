// Death-link bookkeeping of the HIDL base interface.
#include <android/hidl/base/1.0/IBase.h>

#include <algorithm>

namespace android {
namespace hidl {
namespace base {
namespace V1_0 {

const char* IBase::descriptor = "android.hidl.base@1.0::IBase";

IBase::~IBase() = default;

hardware::Return<bool> IBase::linkToDeath(const sp<hardware::hidl_death_recipient>& recipient,
                                          uint64_t cookie) {
    // A null recipient is refused with false. Duplicates are kept, so a recipient linked twice is
    // notified twice.
    if (recipient == nullptr) return false;
    std::lock_guard<std::mutex> guard(links_lock_);
    links_.emplace_back(recipient, cookie);
    return true;
}

hardware::Return<bool> IBase::unlinkToDeath(const sp<hardware::hidl_death_recipient>& recipient) {
    std::lock_guard<std::mutex> guard(links_lock_);
    const auto before = links_.size();
    // Every entry for the recipient is removed, whatever its cookie. The result is true only if at
    // least one entry was removed.
    links_.erase(std::remove_if(links_.begin(), links_.end(),
                                [&](const DeathLink& link) { return link.first == recipient; }),
                 links_.end());
    return links_.size() != before;
}

std::vector<IBase::DeathLink> IBase::takeDeathLinks() {
    std::lock_guard<std::mutex> guard(links_lock_);
    // The list is left empty, so a second death notification for the same object tells nobody.
    return std::exchange(links_, {});
}

size_t IBase::deathLinkCount() const {
    std::lock_guard<std::mutex> guard(links_lock_);
    return links_.size();
}

}  // namespace V1_0
}  // namespace base
}  // namespace hidl

namespace hardware {
size_t notifyObjectDied(const sp<hidl::base::V1_0::IBase>& object) {
    if (object == nullptr) return 0;
    const auto links = object->takeDeathLinks();
    // The recipients run after takeDeathLinks has released the lock, so a recipient can link or
    // unlink on the same object without deadlocking. A null object tells nobody and returns 0.
    for (const auto& link : links) link.first->serviceDied(link.second, object);
    return links.size();
}
}  // namespace hardware
}  // namespace android
