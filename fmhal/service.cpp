// Entry point of the passthrough HAL: picks the transport or the ioctl path by chip family.
#include <cutils/properties.h>
#include <string.h>

#include "FmHci.h"
#include "FmIoctlHci/FmIoctlHal.h"
#include "hal_log.h"

using vendor::zenk::hardware::fm::V1_0::IFmHci;
using vendor::zenk::hardware::fm::V1_0::implementation::FmHci;
using vendor::zenk::hardware::fm::V1_0::implementation::FmIoctlHal;

extern "C" __attribute__((visibility("default"))) IFmHci* HIDL_FETCH_IFmHci(const char* /*name*/) {
    char soc[PROPERTY_VALUE_MAX] = {};
    property_get("persist.vendor.marl.bluetooth.soc", soc, "lisset");
    FMLOGI("%s: persist.vendor.marl.bluetooth.soc prop: %s", "HIDL_FETCH_IFmHci", soc);
    static const char kTransportFamily[] = "vandrel";
    if (strncmp(soc, kTransportFamily, strlen(kTransportFamily)) == 0) return new FmHci();
    return new FmIoctlHal(soc);
}
