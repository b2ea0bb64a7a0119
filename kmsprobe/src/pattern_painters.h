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

// A block of repeated pixel (or pixel pair) bytes, copied out in whole blocks of constant
// size so that long runs are written close to memset speed. N is a multiple of the unit size.
template <size_t N>
struct pixel_block {
    uint8_t bytes[N];

    // Repeats the `unit` bytes at the start of the block over the whole block.
    void replicate(unsigned unit) {
        for (size_t filled = unit; filled < N; filled *= 2)
            std::memcpy(bytes + filled, bytes, filled * 2 <= N ? filled : N - filled);
    }
    // Fills with the low `unit` bytes of `value`, least significant byte first.
    void set(uint64_t value, unsigned unit) {
        for (unsigned i = 0; i < unit; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
        replicate(unit);
    }
    // Writes `total` bytes (a whole number of units) from dst on.
    void copy_to(uint8_t* dst, size_t total) const {
        size_t i = 0;
        for (; i + N <= total; i += N) std::memcpy(dst + i, bytes, N);
        if (i < total) std::memcpy(dst + i, bytes, total - i);
    }
};

// Block size for a unit size: 48 bytes for 3-byte pixels, 64 otherwise.
template <unsigned Unit>
using unit_block = pixel_block<Unit == 3 ? 48 : 64>;

// Writes `count` copies of the low `Bytes` bytes of `value`, least significant byte first.
template <unsigned Bytes>
inline void fill_run(uint8_t* dst, size_t count, uint64_t value) {
    unit_block<Bytes> block;
    block.set(value, Bytes);
    block.copy_to(dst, count * Bytes);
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

// Number of chroma samples of a row whose slot (chroma_stride bytes) lies inside the chroma
// row, out of those an image of `width` pixels has.
inline size_t chroma_samples(const util_yuv_info& yuv, unsigned width, size_t pitch) {
    const size_t wanted = (size_t{width} + yuv.xsub - 1) / yuv.xsub;
    const size_t fit = pitch / yuv.chroma_stride;
    return wanted < fit ? wanted : fit;
}

// Writes `count` chroma samples of one colour from sample `first` on.
inline void put_chroma_run(const util_yuv_info& yuv, uint8_t* cb_row, uint8_t* cr_row, size_t first,
                           size_t count, const yuv8& color) {
    const size_t step = yuv.chroma_stride;
    if (step == 1) {
        std::memset(cb_row + first, color.cb, count);
        std::memset(cr_row + first, color.cr, count);
    } else if (step == 2 && (cr_row == cb_row + 1 || cb_row == cr_row + 1)) {
        // Interleaved samples: one two-byte pattern.
        const bool cb_low = cb_row < cr_row;
        const uint64_t pair = cb_low ? (color.cb | (color.cr << 8)) : (color.cr | (color.cb << 8));
        fill_run<2>((cb_low ? cb_row : cr_row) + first * 2, count, pair);
    } else {
        for (size_t g = first; g < first + count; ++g) {
            cb_row[g * step] = color.cb;
            cr_row[g * step] = color.cr;
        }
    }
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
