/*
 * Holds the SMPTE colour rows and turns 8-bit colours into the values a pattern writes: either a
 * BT.601 luma/chroma triple or one packed pixel for an RGB layout. pack_color widens each channel
 * to 16 bits and passes the four values to pack_rgb16, or to pack_half16 for the half-float
 * family. pack_half16 converts each value through half_from_u16. Both packers place each component
 * by the layout's length and offset. tiles_color derives a colour from two tile coordinates and an
 * alpha alone.
 */
#include "pixel_color.h"

namespace {

uint8_t clamp_to_byte(int value) { return static_cast<uint8_t>(value); }

}  // namespace

// Top row: every entry is opaque, with alpha 255.
const rgba8 smpte_top[7] = {
    {192, 192, 192, 255}, {192, 192, 0, 255}, {0, 192, 192, 255}, {0, 192, 0, 255},
    {192, 0, 192, 255},   {192, 0, 0, 255},   {0, 0, 192, 255},
};
// Unlike the other two rows, every middle-row entry carries alpha 127.
const rgba8 smpte_middle[7] = {
    {0, 0, 192, 127},   {19, 19, 19, 127}, {192, 0, 192, 127},   {19, 19, 19, 127},
    {0, 192, 192, 127}, {19, 19, 19, 127}, {192, 192, 192, 127},
};
const rgba8 smpte_bottom[8] = {
    {0, 33, 76, 255}, {255, 255, 255, 255}, {50, 0, 106, 255}, {19, 19, 19, 255},
    {9, 9, 9, 255},   {19, 19, 19, 255},    {29, 29, 29, 255}, {19, 19, 19, 255},
};

yuv8 rgb_to_yuv(rgba8 c) {
    // Worked through: white (255, 255, 255) gives Y = ((220 * 255 + 128) >> 8) + 16 = 219 + 16 =
    // 235, and Cb = Cr = 128 because each chroma row of weights sums to zero; black gives 16, 128,
    // 128.
    const int r = c.r, g = c.g, b = c.b;
    // Right shifts of negative values floor on every supported compiler (C++20 guarantees it).
    return {clamp_to_byte(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
            clamp_to_byte(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
            clamp_to_byte(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

uint16_t half_from_u16(uint16_t v) {
    if (v == 0) return 0;
    // Scans down for the highest set bit; v is nonzero here, so the scan stops at or before bit 0.
    unsigned top = 15;
    while (!(v & (1u << top))) --top;
    // v / 65536 = 2^(top - 16) * 1.mantissa; binary16 exponent bias is 15.
    const unsigned exponent = top - 1;
    // Keeps the ten bits just below the leading one. For example, v = 0x8000 has top 15, giving
    // exponent 14 and mantissa 0, which is 0x3800, the binary16 for 0.5.
    const unsigned mantissa = top >= 10 ? (v >> (top - 10)) & 0x3ff : (v << (10 - top)) & 0x3ff;
    return static_cast<uint16_t>((exponent << 10) | mantissa);
}

uint64_t pack_rgb16(const util_rgb_info& rgb, const uint16_t (&c)[4]) {
    const util_color_component* parts[4] = {&rgb.red, &rgb.green, &rgb.blue, &rgb.alpha};
    uint64_t pixel = 0;
    for (int i = 0; i < 4; ++i) {
        if (parts[i]->length == 0) continue;
        // Only the top length bits survive, so 0xFFFF in a 5-bit field becomes 0x1F before it is
        // shifted to the field's offset; components of length 0 are absent from the layout and are
        // skipped.
        pixel |= uint64_t{static_cast<unsigned>(c[i] >> (16 - parts[i]->length))}
                 << parts[i]->offset;
    }
    return pixel;
}

uint64_t pack_half16(const util_rgb_info& rgb, const uint16_t (&c)[4]) {
    const util_color_component* parts[4] = {&rgb.red, &rgb.green, &rgb.blue, &rgb.alpha};
    uint64_t pixel = 0;
    for (int i = 0; i < 4; ++i) {
        if (parts[i]->length == 0) continue;
        pixel |= uint64_t{half_from_u16(c[i])} << parts[i]->offset;
    }
    return pixel;
}

uint64_t pack_color(const util_format_info& info, rgba8 color) {
    if (info.family == format_family::rgb_half) {
        // Shifting by 8 maps 255 to 0xFF00, which half_from_u16 turns into 0xFF00 / 65536 =
        // 0.99609375.
        const uint16_t c[4] = {
            static_cast<uint16_t>(color.r << 8), static_cast<uint16_t>(color.g << 8),
            static_cast<uint16_t>(color.b << 8), static_cast<uint16_t>(color.a << 8)};
        return pack_half16(info.rgb, c);
    }
    // Multiplying by 257 repeats the byte, so 255 becomes 0xFFFF and 0x80 becomes 0x8080;
    // truncating to any field length then keeps a full channel full.
    const uint16_t c[4] = {
        static_cast<uint16_t>(color.r * 257), static_cast<uint16_t>(color.g * 257),
        static_cast<uint16_t>(color.b * 257), static_cast<uint16_t>(color.a * 257)};
    return pack_rgb16(info.rgb, c);
}

rgba8 tiles_color(uint32_t q_tile, uint32_t r_tile, uint8_t alpha) {
    // The unsigned arithmetic wraps modulo 2^32, and only the low 24 bits are used: q_tile 1 with
    // r_tile 0 gives red 0x13, green 0x05 and blue 0x02.
    const uint32_t c = 0x130502u * q_tile + 0x0A1120u * r_tile;
    return {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c),
            alpha};
}
