/*
 * Works out the packed pixel value each test pattern should have at a point, from the pattern's
 * rules and a format's channel layout only. Names become a reference_format and a pattern index,
 * and reference_pixel switches on that index: tiles and smpte give 8-bit RGBA colours that pack8
 * places into the channel bits, gradient builds 10-bit levels widened to 16 bits, and plain
 * repeats one byte.
 */
#include "reference_pixels.h"

#include <drm_fourcc.h>

namespace {

struct rgba {
    unsigned r, g, b, a;
};

constexpr rgba smpte_top[7] = {{192, 192, 192, 255}, {192, 192, 0, 255}, {0, 192, 192, 255},
                               {0, 192, 0, 255},     {192, 0, 192, 255}, {192, 0, 0, 255},
                               {0, 0, 192, 255}};
// The middle band has alpha 127, which only a format with an alpha length keeps.
constexpr rgba smpte_middle[7] = {{0, 0, 192, 127},    {19, 19, 19, 127},  {192, 0, 192, 127},
                                  {19, 19, 19, 127},   {0, 192, 192, 127}, {19, 19, 19, 127},
                                  {192, 192, 192, 127}};
constexpr rgba smpte_bottom[8] = {{0, 33, 76, 255},  {255, 255, 255, 255}, {50, 0, 106, 255},
                                  {19, 19, 19, 255}, {9, 9, 9, 255},       {19, 19, 19, 255},
                                  {29, 29, 29, 255}, {19, 19, 19, 255}};

// An 8-bit value widened to 16 bits (c in both bytes) and cut to `length` bits.
uint64_t place8(unsigned c, unsigned length, unsigned offset) {
    if (length == 0) return 0;
    // c * 257 puts c in both bytes and the top `length` bits stay: c = 192 gives 0xC0C0, and a
    // 5-bit channel gets 0xC0C0 >> 11 = 24, the top five bits of 192.
    return static_cast<uint64_t>((c * 257u) >> (16 - length)) << offset;
}

uint64_t place16(unsigned v, unsigned length, unsigned offset) {
    if (length == 0) return 0;
    // Keeps the top `length` bits of a 16-bit value: 0x8020 on an 8-bit channel gives 0x80.
    return static_cast<uint64_t>(v >> (16 - length)) << offset;
}

uint64_t pack8(const reference_format& f, const rgba& c) {
    return place8(c.r, f.length[0], f.offset[0]) | place8(c.g, f.length[1], f.offset[1]) |
           place8(c.b, f.length[2], f.offset[2]) | place8(c.a, f.length[3], f.offset[3]);
}

rgba tiles_color(const reference_format& f, unsigned x, unsigned y, unsigned w, unsigned h) {
    const uint32_t q = (x + y) / w;
    const uint32_t r = (x + y) % w;
    // The colour steps every 64 of r and every 64 of q: with w = 1024, x = 100, y = 30, q = 0 and
    // r = 130, so c = 2 * 0x0A1120 = 0x142240, giving red 0x14, green 0x22, blue 0x40.
    const uint32_t c = 0x130502u * (q >> 6) + 0x0A1120u * (r >> 6);
    // Only the top-left quarter of a 32-bit image is translucent; XR24 has alpha length 0, so the
    // 127 is dropped there.
    const bool translucent = f.bytes_per_pixel == 4 && x < w / 2 && y < h / 2;
    return {(c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff, translucent ? 127u : 255u};
}

rgba smpte_color(unsigned x, unsigned y, unsigned w, unsigned h) {
    if (y < h * 6 / 9) return smpte_top[x * 7 / w];
    if (y < h * 7 / 9) return smpte_middle[x * 7 / w];
    const unsigned first = w * 5 / 7;
    if (x < first) return smpte_bottom[x * 4 / first];
    if (x < w * 6 / 7) {
        const unsigned seventh = w / 7;
        // With w = 700, first = 500 and seventh = 100, x = 550 picks 50 * 3 / 100 + 4 = 5; an
        // image narrower than 7 has seventh 0 and takes colour 4 rather than dividing by zero.
        return smpte_bottom[seventh == 0 ? 4 : (x - first) * 3 / seventh + 4];
    }
    return smpte_bottom[7];
}

uint64_t gradient_pixel(const reference_format& f, unsigned x, unsigned y, unsigned w, unsigned h) {
    // RG16 and the last column of an odd width stay 0; alpha is never placed, so it is 0 too.
    if (f.bytes_per_pixel != 4 || x >= (w / 2) * 2) return 0;  // not painted
    const unsigned j = x / 2;
    // Each pair of columns shares a 10-bit level; the bottom half clears the two low bits, so it
    // only steps every fourth level.
    const unsigned level = y < h / 2 ? (j & 0x3ff) : (j & 0x3fc);
    // Repeats the top bits below the level to fill 16 bits: 0x3ff gives 0xffff, 0x200 gives
    // 0x8020.
    const unsigned v = (level << 6) | (level >> 4);
    return place16(v, f.length[0], f.offset[0]) | place16(v, f.length[1], f.offset[1]) |
           place16(v, f.length[2], f.offset[2]);
}

// The plain pattern: 0x77 in every byte, so 0x77777777 for 32-bit formats and 0x7777 for RG16.
uint64_t repeated_byte(const reference_format& f, uint8_t byte) {
    uint64_t value = 0;
    for (unsigned i = 0; i < f.bytes_per_pixel; ++i)
        value |= static_cast<uint64_t>(byte) << (8 * i);
    return value;
}

}  // namespace

std::optional<reference_format> reference_format_named(const std::string& name) {
    if (name == "XR24")
        return reference_format{DRM_FORMAT_XRGB8888, 4, {8, 8, 8, 0}, {16, 8, 0, 0}};
    if (name == "AR24")
        return reference_format{DRM_FORMAT_ARGB8888, 4, {8, 8, 8, 8}, {16, 8, 0, 24}};
    if (name == "RG16") return reference_format{DRM_FORMAT_RGB565, 2, {5, 6, 5, 0}, {11, 5, 0, 0}};
    return std::nullopt;
}

std::optional<unsigned> reference_pattern_named(const std::string& name) {
    const char* names[] = {"tiles", "plain", "smpte", "gradient"};
    // The index a name yields is the case reference_pixel uses, so both must keep this order.
    for (unsigned i = 0; i < 4; ++i)
        if (name == names[i]) return i;
    return std::nullopt;
}

uint64_t reference_pixel(const reference_format& format, unsigned pattern, unsigned x, unsigned y,
                         unsigned width, unsigned height) {
    switch (pattern) {
        case 0:
            return pack8(format, tiles_color(format, x, y, width, height));
        case 1:
            return repeated_byte(format, 0x77);
        case 2:
            return pack8(format, smpte_color(x, y, width, height));
        case 3:
            return gradient_pixel(format, x, y, width, height);
        default:
            return 0;
    }
}
