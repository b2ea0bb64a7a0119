#include <cstring>

#include "pattern_painters.h"

void paint_plain(const paint_target& target) {
    // 0x38 in every byte of a half-float pixel is 0.5 in each component.
    const int value = target.info->family == format_family::rgb_half ? 0x38 : 0x77;
    std::memset(target.planes[0], value, size_t{target.height} * target.stride);
}
