#pragma once

// Client side of the FM HCI interface: told when the HAL is ready and of every event packet.
#include <android/hidl/base/1.0/IBase.h>
#include <vendor/zenk/hardware/fm/1.0/types.h>

namespace vendor {
namespace zenk {
namespace hardware {
namespace fm {
namespace V1_0 {

struct IFmHciCallbacks : public ::android::hidl::base::V1_0::IBase {
    static const char* descriptor;

    virtual ::android::hardware::Return<void> initializationComplete(Status status) = 0;
    virtual ::android::hardware::Return<void> hciEventReceived(
        const ::android::hardware::hidl_vec<uint8_t>& event) = 0;
};

}  // namespace V1_0
}  // namespace fm
}  // namespace hardware
}  // namespace zenk
}  // namespace vendor
