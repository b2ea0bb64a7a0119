/*
 * Paints a horizontal grey ramp into the first plane. Up to 1024 levels are packed once into a
 * table, and each row copies table entries out two pixels per level, starting from level 0 at the
 * left.
 */
#include <algorithm>

#include "pattern_painters.h"

namespace {

constexpr unsigned gradient_levels = 1024;

// Spreads the 10-bit level over 16 bits: half-float layouts take level << 6, while others also
// repeat the top bits below, so level 1023 becomes 0xffff and 512 becomes 0x8020.
uint64_t level_pixel(const util_format_info& info, unsigned level) {
    if (info.family == format_family::rgb_half) {
        const uint16_t v = static_cast<uint16_t>(level << 6);
        return pack_half16(info.rgb, {v, v, v, 0});
    }
    const uint16_t widened = static_cast<uint16_t>((level << 6) | (level >> 4));
    return pack_rgb16(info.rgb, {widened, widened, widened, 0});
}

// Pixel values are kept in little-endian byte order so each pair is two plain copies.
template <unsigned Bytes>
void paint_levels(const paint_target& t, const uint64_t (&pixels)[gradient_levels]) {
    const unsigned pairs = t.width / 2;
    for (unsigned y = 0; y < t.height; ++y) {
        // The lower half steps in fours: the same ramp at two bits less precision.
        const unsigned mask = y < t.height / 2 ? 0x3ff : 0x3fc;
        uint8_t* row = t.planes[0] + size_t{y} * t.stride;
        for (unsigned j = 0; j < pairs; ++j) {
            // j & mask stays below 1024, so rows wider than 2048 pixels repeat the ramp from level
            // 0.
            const uint64_t& pixel = pixels[j & mask];
            std::memcpy(row + size_t{j} * 2 * Bytes, &pixel, Bytes);
            std::memcpy(row + size_t{j} * 2 * Bytes + Bytes, &pixel, Bytes);
        }
    }
}

uint64_t little_endian(uint64_t value, unsigned bytes) {
    uint8_t b[8] = {};
    // Bytes are stored least significant first, so copying the first Bytes bytes of the result
    // writes the pixel in little-endian order on any host.
    for (unsigned i = 0; i < bytes; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
    uint64_t stored;
    std::memcpy(&stored, b, sizeof(stored));
    return stored;
}

}  // namespace

void paint_gradient_rgb(const paint_target& t) {
    uint64_t pixels[gradient_levels];
    const unsigned used = std::min(t.width / 2, gradient_levels);
    const unsigned bytes = format_bits_per_pixel(t.info->family) / 8;
    for (unsigned level = 0; level < used; ++level)
        pixels[level] = little_endian(level_pixel(*t.info, level), bytes);
    if (bytes == 8) {
        paint_levels<8>(t, pixels);
    } else {
        paint_levels<4>(t, pixels);
    }
}
