// Shared pieces of the pattern painters (internal to util_fill_pattern).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "formats.h"
#include "pixel_color.h"

struct paint_target {
    const util_format_info* info;
    uint8_t* planes[3];
    unsigned width;
    unsigned height;
    unsigned stride;
};

using painter = void (*)(const paint_target& target);

void paint_tiles_rgb(const paint_target& target);
void paint_tiles_yuv_packed(const paint_target& target);
void paint_tiles_yuv_planes(const paint_target& target);
void paint_plain(const paint_target& target);
void paint_smpte_rgb(const paint_target& target);
void paint_smpte_c8(const paint_target& target);
void paint_smpte_yuv_packed(const paint_target& target);
void paint_smpte_yuv_planes(const paint_target& target);
void paint_gradient_rgb(const paint_target& target);

// Writes `count` copies of the low `Bytes` bytes of `value`, least significant byte first.
template <unsigned Bytes>
inline void fill_run(uint8_t* dst, size_t count, uint64_t value) {
    uint8_t pixel[Bytes];
    for (unsigned i = 0; i < Bytes; ++i) pixel[i] = static_cast<uint8_t>(value >> (8 * i));
    for (size_t i = 0; i < count; ++i) std::memcpy(dst + i * Bytes, pixel, Bytes);
}

inline void fill_pixels(uint8_t* dst, size_t count, uint64_t value, unsigned bytes) {
    switch (bytes) {
        case 1:
            std::memset(dst, static_cast<int>(value & 0xff), count);
            break;
        case 2:
            fill_run<2>(dst, count, value);
            break;
        case 3:
            fill_run<3>(dst, count, value);
            break;
        case 4:
            fill_run<4>(dst, count, value);
            break;
        case 8:
            fill_run<8>(dst, count, value);
            break;
        default:
            break;
    }
}

// Packed 4:2:2 pair addressing: bytes 2x..2x+3 hold two luma and one Cb and one Cr sample.
struct packed_yuv_layout {
    unsigned luma0, luma1, cb, cr;  // byte positions inside the pair
};
packed_yuv_layout packed_layout(const util_yuv_info& yuv);

inline uint64_t le_word(const uint8_t (&bytes)[4]) {
    return bytes[0] | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
           (uint32_t{bytes[3]} << 24);
}

// Writes the bytes of one pair that fall inside the row (`limit` bytes long).
inline void put_pair(uint8_t* row, size_t pair_offset, size_t limit, const packed_yuv_layout& l,
                     uint8_t y0, uint8_t y1, const yuv8& chroma, bool write_y1 = true) {
    const struct {
        unsigned pos;
        uint8_t value;
        bool write;
    } bytes[4] = {{l.luma0, y0, true},
                  {l.luma1, y1, write_y1},
                  {l.cb, chroma.cb, true},
                  {l.cr, chroma.cr, true}};
    for (const auto& b : bytes) {
        if (b.write && pair_offset + b.pos < limit) row[pair_offset + b.pos] = b.value;
    }
}

// Chroma planes of the semi-planar and planar families, chosen by the Cb/Cr order.
struct chroma_planes {
    uint8_t* cb;
    uint8_t* cr;
};
chroma_planes yuv_chroma_planes(const paint_target& target);

// Bytes from one chroma row to the next.
inline size_t chroma_pitch(const util_yuv_info& yuv, unsigned stride) {
    return size_t{stride} * yuv.chroma_stride / yuv.xsub;
}

// Chroma sample g of a row when its slot (chroma_stride bytes) lies inside the chroma row.
inline void put_chroma(const util_yuv_info& yuv, uint8_t* cb_row, uint8_t* cr_row, size_t pitch,
                       size_t sample, const yuv8& color) {
    const size_t at = sample * yuv.chroma_stride;
    if (at + yuv.chroma_stride > pitch) return;
    cb_row[at] = color.cb;
    cr_row[at] = color.cr;
}

// A horizontal stretch of one colour index.
struct color_run {
    unsigned start, end, index;
};

// SMPTE rows: band of a row, and the runs of colour indices along a row of that band.
enum class smpte_band { top, middle, bottom };
smpte_band smpte_band_of(unsigned y, unsigned height);
// Fills at most 8 runs and returns their number.
unsigned smpte_runs(smpte_band band, unsigned width, color_run (&runs)[8]);
rgba8 smpte_color(smpte_band band, unsigned index);
