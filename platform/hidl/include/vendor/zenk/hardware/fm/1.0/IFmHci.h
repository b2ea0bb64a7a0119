#pragma once

// The FM controller interface the FM service talks to: one command packet at a time.
#include <android/hidl/base/1.0/IBase.h>
#include <vendor/zenk/hardware/fm/1.0/IFmHciCallbacks.h>

namespace vendor {
namespace zenk {
namespace hardware {
namespace fm {
namespace V1_0 {

struct IFmHci : public ::android::hidl::base::V1_0::IBase {
    static const char* descriptor;

    virtual ::android::hardware::Return<void> initialize(
        const ::android::sp<IFmHciCallbacks>& callback) = 0;
    virtual ::android::hardware::Return<void> sendHciCommand(
        const ::android::hardware::hidl_vec<uint8_t>& command) = 0;
    virtual ::android::hardware::Return<void> close() = 0;
};

}  // namespace V1_0
}  // namespace fm
}  // namespace hardware
}  // namespace zenk
}  // namespace vendor
