// Expected bytes of the test patterns, computed pixel by pixel straight from the pattern
// rules, independently of the painters in src/. Header-only and free of project includes so
// that other test rigs (the virtual-machine read-back checks) can reuse it.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace expected_pixels {

enum pattern : unsigned { tiles = 0, plain = 1, smpte = 2, gradient = 3 };

struct color {
    unsigned r, g, b, a;
};

struct component {
    unsigned length, offset;  // length 0: absent
};

// An RGB layout: bytes per pixel, half-float or integer components, red, green, blue, alpha.
struct rgb_layout {
    unsigned bytes;
    bool half_float;
    component c[4];
};

// A YUV layout.
enum class yuv_kind { packed, semiplanar, planar };
struct yuv_layout {
    yuv_kind kind;
    bool cb_first;    // YCbCr order (Cb sample before Cr)
    bool luma_first;  // packed only: YC (luma byte first in each pair)
    unsigned xsub, ysub;
};

struct yuv {
    unsigned y, cb, cr;
};

// ---- colours -------------------------------------------------------------------------------

// Tiles: colour word 0x130502 * (q >> 6) + 0x0A1120 * (r >> 6), q and r of (x + y) / width.
inline color tiles_color(unsigned x, unsigned y, unsigned width, unsigned alpha = 255) {
    const unsigned s = x + y;
    const uint32_t q = s / width, r = s % width;
    const uint32_t word = 0x130502u * (q >> 6) + 0x0A1120u * (r >> 6);
    return {(word >> 16) & 0xff, (word >> 8) & 0xff, word & 0xff, alpha};
}

inline const color* smpte_table(unsigned row) {
    static const color top[7] = {{192, 192, 192, 255}, {192, 192, 0, 255}, {0, 192, 192, 255},
                                 {0, 192, 0, 255},     {192, 0, 192, 255}, {192, 0, 0, 255},
                                 {0, 0, 192, 255}};
    static const color middle[7] = {{0, 0, 192, 127},    {19, 19, 19, 127},  {192, 0, 192, 127},
                                    {19, 19, 19, 127},   {0, 192, 192, 127}, {19, 19, 19, 127},
                                    {192, 192, 192, 127}};
    static const color bottom[8] = {{0, 33, 76, 255},  {255, 255, 255, 255}, {50, 0, 106, 255},
                                    {19, 19, 19, 255}, {9, 9, 9, 255},       {19, 19, 19, 255},
                                    {29, 29, 29, 255}, {19, 19, 19, 255}};
    return row == 0 ? top : row == 1 ? middle : bottom;
}

// Row of the smpte pattern: 0 top, 1 middle, 2 bottom.
inline unsigned smpte_row(unsigned y, unsigned height) {
    if (y < height * 6 / 9) return 0;
    if (y < height * 7 / 9) return 1;
    return 2;
}

// Index of pixel x within its smpte row.
inline unsigned smpte_index(unsigned x, unsigned row, unsigned width) {
    if (row < 2) return x * 7 / width;
    if (x < width * 5 / 7) return x * 4 / (width * 5 / 7);
    if (x < width * 6 / 7) return width / 7 == 0 ? 4 : (x - width * 5 / 7) * 3 / (width / 7) + 4;
    return 7;
}

inline color smpte_color(unsigned x, unsigned y, unsigned width, unsigned height) {
    const unsigned row = smpte_row(y, height);
    return smpte_table(row)[smpte_index(x, row, width)];
}

// The C8 numbering: top 0-6, middle 7-13, bottom 14-21.
inline unsigned smpte_c8(unsigned x, unsigned y, unsigned width, unsigned height) {
    const unsigned row = smpte_row(y, height);
    return row * 7 + smpte_index(x, row, width);
}

inline yuv to_yuv(color c) {
    const int r = static_cast<int>(c.r), g = static_cast<int>(c.g), b = static_cast<int>(c.b);
    auto floor_shift = [](int v) { return static_cast<int>(std::floor(v / 256.0)); };
    return {static_cast<unsigned>(floor_shift(66 * r + 129 * g + 25 * b + 128) + 16) & 0xff,
            static_cast<unsigned>(floor_shift(-38 * r - 74 * g + 112 * b + 128) + 128) & 0xff,
            static_cast<unsigned>(floor_shift(112 * r - 94 * g - 18 * b + 128) + 128) & 0xff};
}

// ---- packing -------------------------------------------------------------------------------

// binary16 of v / 65536 with the mantissa truncated, through floating point.
inline uint16_t half_of(unsigned v) {
    if (v == 0) return 0;
    int exponent = 0;
    const double fraction = std::frexp(v / 65536.0, &exponent);  // v/65536 = fraction * 2^exp
    const unsigned biased = static_cast<unsigned>(exponent - 1 + 15);
    const unsigned mantissa = static_cast<unsigned>((fraction * 2.0 - 1.0) * 1024.0);
    return static_cast<uint16_t>((biased << 10) | mantissa);
}

// Pixel value of 16-bit component values in a layout.
inline uint64_t pack16(const rgb_layout& l, const unsigned (&v)[4]) {
    uint64_t pixel = 0;
    for (int i = 0; i < 4; ++i) {
        if (l.c[i].length == 0) continue;
        const uint64_t part = l.half_float ? half_of(v[i]) : (v[i] >> (16 - l.c[i].length));
        pixel |= part << l.c[i].offset;
    }
    return pixel;
}

inline uint64_t pack8(const rgb_layout& l, color c) {
    const unsigned scale = l.half_float ? 256 : 257;
    const unsigned v[4] = {c.r * scale, c.g * scale, c.b * scale, c.a * scale};
    return pack16(l, v);
}

inline void store(std::vector<uint8_t>& buf, size_t at, uint64_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) buf[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// ---- whole images (buffer of height rows of `stride`, plus room for chroma planes) ---------

// Plane offsets as the buffer layout gives them.
inline size_t chroma_offset(unsigned stride, unsigned height) { return size_t{stride} * height; }
inline size_t second_chroma_offset(unsigned stride, unsigned height) {
    return size_t{stride} * height + size_t{stride / 2} * ((height + 1) / 2);
}

// Paints a single-plane RGB image into `buf` (which must hold height * stride bytes).
inline void paint_rgb(std::vector<uint8_t>& buf, const rgb_layout& l, unsigned pat, unsigned width,
                      unsigned height, unsigned stride) {
    if (pat == plain) {
        for (size_t i = 0; i < size_t{height} * stride; ++i) buf[i] = l.half_float ? 0x38 : 0x77;
        return;
    }
    // 32-bit and half-float layouts are translucent in the top-left quarter.
    const bool alpha_quarter = l.bytes >= 4;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const size_t at = size_t{y} * stride + size_t{x} * l.bytes;
            if (pat == tiles) {
                const bool quarter = alpha_quarter && x < width / 2 && y < height / 2;
                store(buf, at, pack8(l, tiles_color(x, y, width, quarter ? 127 : 255)), l.bytes);
            } else if (pat == smpte) {
                store(buf, at, pack8(l, smpte_color(x, y, width, height)), l.bytes);
            } else if (pat == gradient && l.bytes >= 4 && x / 2 < width / 2) {
                const unsigned level = (x / 2) & (y < height / 2 ? 0x3ff : 0x3fc);
                const unsigned v = l.half_float ? level << 6 : (level << 6) | (level >> 4);
                const unsigned values[4] = {v, v, v, 0};
                store(buf, at, pack16(l, values), l.bytes);
            }
        }
    }
}

inline void paint_c8(std::vector<uint8_t>& buf, unsigned pat, unsigned width, unsigned height,
                     unsigned stride) {
    if (pat == plain) {
        for (size_t i = 0; i < size_t{height} * stride; ++i) buf[i] = 0x77;
        return;
    }
    if (pat != smpte) return;  // tiles and gradient leave C8 untouched
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            buf[size_t{y} * stride + x] = static_cast<uint8_t>(smpte_c8(x, y, width, height));
        }
    }
}

// Paints a YUV image; `buf` must hold the luma plane and the chroma planes at the offsets of
// chroma_offset / second_chroma_offset. Bytes past a row's stride (or a chroma row's pitch)
// and chroma rows past height / ysub are not part of the image and are not written.
inline void paint_yuv(std::vector<uint8_t>& buf, const yuv_layout& l, unsigned pat, unsigned width,
                      unsigned height, unsigned stride) {
    if (pat == plain) {
        for (size_t i = 0; i < size_t{height} * stride; ++i) buf[i] = 0x77;
        return;
    }
    if (pat != tiles && pat != smpte) return;  // gradient leaves YUV untouched
    auto color_at = [&](unsigned x, unsigned y) {
        return pat == tiles ? tiles_color(x, y, width) : smpte_color(x, y, width, height);
    };
    auto put = [&](size_t row, size_t pitch, size_t pos, unsigned value) {
        if (pos < pitch) buf[row + pos] = static_cast<uint8_t>(value);
    };

    if (l.kind == yuv_kind::packed) {
        const unsigned luma = l.luma_first ? 0 : 1, chroma = l.luma_first ? 1 : 0;
        for (unsigned y = 0; y < height; ++y) {
            const size_t row = size_t{y} * stride;
            if (pat == smpte) {
                for (unsigned x = 0; x < width; ++x)
                    put(row, stride, luma + 2 * x, to_yuv(color_at(x, y)).y);
            }
            for (unsigned x = 0; x < width; x += 2) {
                const yuv c = to_yuv(color_at(x, y));
                if (pat == tiles) {  // luma of the even pixel at 2x and 2x + 2
                    put(row, stride, luma + 2 * x, c.y);
                    put(row, stride, luma + 2 * x + 2, c.y);
                }
                put(row, stride, chroma + 2 * x + (l.cb_first ? 0 : 2), c.cb);
                put(row, stride, chroma + 2 * x + (l.cb_first ? 2 : 0), c.cr);
            }
        }
        return;
    }

    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x)
            buf[size_t{y} * stride + x] = static_cast<uint8_t>(to_yuv(color_at(x, y)).y);
    }
    const bool semi = l.kind == yuv_kind::semiplanar;
    const size_t pitch = semi ? stride : stride / 2;
    const unsigned step = semi ? 2 : 1;  // bytes from one Cb (or Cr) sample to the next
    size_t first = chroma_offset(stride, height), second = first + 1;
    if (!semi) second = second_chroma_offset(stride, height);
    const size_t cb_plane = l.cb_first ? first : second;
    const size_t cr_plane = l.cb_first ? second : first;
    const unsigned groups = (width + l.xsub - 1) / l.xsub;
    for (unsigned cy = 0; cy < height / l.ysub; ++cy) {
        for (unsigned g = 0; g < groups; ++g) {
            if (g * step + step > pitch) continue;
            yuv c;
            if (pat == tiles) {  // the last pixel written into the sample wins
                const unsigned x =
                    g * l.xsub + l.xsub - 1 < width ? g * l.xsub + l.xsub - 1 : width - 1;
                c = to_yuv(tiles_color(x, cy * l.ysub + l.ysub - 1, width));
            } else {  // the group's first pixel, in the chroma row's own band
                const unsigned row = smpte_row(cy, height / l.ysub);
                c = to_yuv(smpte_table(row)[smpte_index(g * l.xsub, row, width)]);
            }
            buf[cb_plane + cy * pitch + g * step] = static_cast<uint8_t>(c.cb);
            buf[cr_plane + cy * pitch + g * step] = static_cast<uint8_t>(c.cr);
        }
    }
}

}  // namespace expected_pixels
