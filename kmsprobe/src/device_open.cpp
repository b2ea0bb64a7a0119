/*
 * Opens a DRM device through libdrm's drmOpen, either by the one module name given or by trying
 * each entry of util_open_modules in table order until one opens. Success returns the descriptor;
 * failure returns a negated errno, with -ENODEV when no module in the list opened.
 */
#include "device_open.h"

#include <xf86drm.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// The order of these names is the order util_open tries them in when no module is given.
const char* const util_open_modules[] = {
    "i915",     "amdgpu",      "radeon",      "nouveau",   "vmwgfx",     "omapdrm",
    "exynos",   "tilcdc",      "zmx",         "sti",       "tegra",      "imx-drm",
    "rockchip", "atmel-hlcdc", "fsl-dcu-drm", "vc4",       "virtio_gpu", "mediatek",
    "meson",    "pl111",       "stm",         "sun4i-drm", "armada-drm",
};
const size_t util_open_module_count = sizeof(util_open_modules) / sizeof(util_open_modules[0]);

int util_open(const char* device, const char* module) {
    if (module != nullptr) {
        int fd = drmOpen(module, device);
        if (fd < 0) {
            // A negated errno of 0 would read as a valid descriptor.
            int error = errno != 0 ? errno : ENODEV;
            std::fprintf(stderr, "failed to open device '%s': %s\n", module, std::strerror(error));
            return -error;
        }
        return fd;
    }

    // With no module named, the first entry that opens wins, so table order sets the preference;
    // each attempt reports its progress on stdout.
    for (size_t i = 0; i < util_open_module_count; ++i) {
        std::printf("trying to open device '%s'...", util_open_modules[i]);
        std::fflush(stdout);
        int fd = drmOpen(util_open_modules[i], device);
        if (fd >= 0) {
            std::printf("done");
            return fd;
        }
        std::printf("failed");
    }
    std::fprintf(stderr, "no device found\n");
    return -ENODEV;
}
