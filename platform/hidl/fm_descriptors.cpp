// Names of the FM HCI interfaces.
#include <vendor/zenk/hardware/fm/1.0/IFmHci.h>
#include <vendor/zenk/hardware/fm/1.0/IFmHciCallbacks.h>

namespace vendor {
namespace zenk {
namespace hardware {
namespace fm {
namespace V1_0 {

const char* IFmHci::descriptor = "vendor.zenk.hardware.fm@1.0::IFmHci";
const char* IFmHciCallbacks::descriptor = "vendor.zenk.hardware.fm@1.0::IFmHciCallbacks";

}  // namespace V1_0
}  // namespace fm
}  // namespace hardware
}  // namespace zenk
}  // namespace vendor
