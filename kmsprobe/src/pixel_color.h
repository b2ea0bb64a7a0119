// Colours of the test patterns and their packing into pixels of each format family.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats.h"

struct rgba8 {
    uint8_t r, g, b, a;
};

struct yuv8 {
    uint8_t y, cb, cr;
};

// BT.601 studio range, integer arithmetic with flooring shifts.
yuv8 rgb_to_yuv(rgba8 color);

// IEEE 754 binary16 of v / 65536, mantissa truncated.
uint16_t half_from_u16(uint16_t v);

// Packs 16-bit component values (red, green, blue, alpha) into one pixel value of an
// integer RGB layout: each value keeps its top `length` bits at `offset`.
uint64_t pack_rgb16(const util_rgb_info& rgb, const uint16_t (&components)[4]);
// Half-float layouts: each 16-bit value becomes binary16 of value / 65536 at its offset.
uint64_t pack_half16(const util_rgb_info& rgb, const uint16_t (&components)[4]);

// An 8-bit colour packed for any RGB family (c * 257 for integer layouts, c * 256 for
// half-float ones).
uint64_t pack_color(const util_format_info& info, rgba8 color);

// Colour word of the tiles pattern at x + y = q * width + r, given q / 64 and r / 64.
rgba8 tiles_color(uint32_t q_tile, uint32_t r_tile, uint8_t alpha);

// The SMPTE colour rows. The 22-entry numbering (top 0-6, middle 7-13, bottom 14-21) is also
// the C8 index and the gamma table order.
extern const rgba8 smpte_top[7];
extern const rgba8 smpte_middle[7];
extern const rgba8 smpte_bottom[8];
constexpr unsigned smpte_c8_middle_base = 7;
constexpr unsigned smpte_c8_bottom_base = 14;
constexpr unsigned smpte_c8_colors = 22;
