#include <algorithm>

#include "pattern_fill.h"
#include "pattern_painters.h"

namespace {

// Calls f(x0, x1, colour) for the runs of one tiles row: the colour depends on x + y only and
// changes every 64 steps of its remainder by the width, or where the quotient grows. `split`
// adds one more run boundary (the alpha edge).
template <typename F>
void for_each_tiles_run(unsigned y, unsigned width, unsigned split, uint8_t left_alpha,
                        uint8_t right_alpha, F&& f) {
    uint64_t q = y / width;
    unsigned r = y % width;
    unsigned x = 0;
    while (x < width) {
        unsigned end = x + (64 - (r & 63));
        if (end - x > width - r) end = x + (width - r);
        if (end > width) end = width;
        if (x < split && end > split) end = split;
        f(x, end, tiles_color(q, r, x < split ? left_alpha : right_alpha));
        r += end - x;
        x = end;
        if (r == width) {
            r = 0;
            ++q;
        }
    }
}

}  // namespace

void paint_tiles_rgb(const paint_target& t) {
    const unsigned bytes = format_bits_per_pixel(t.info->family) / 8;
    // 16-bit layouts are opaque everywhere; wider ones are translucent in the top-left quarter.
    const bool translucent_quarter =
        t.info->family == format_family::rgb32 || t.info->family == format_family::rgb_half;
    for (unsigned y = 0; y < t.height; ++y) {
        uint8_t* row = t.planes[0] + size_t{y} * t.stride;
        const bool top = translucent_quarter && y < t.height / 2;
        const unsigned split = top ? t.width / 2 : 0;
        for_each_tiles_run(y, t.width, split, 127, 255, [&](unsigned x0, unsigned x1, rgba8 color) {
            fill_pixels(row + size_t{x0} * bytes, x1 - x0, pack_color(*t.info, color), bytes);
        });
    }
}

void paint_tiles_yuv_packed(const paint_target& t) {
    const packed_yuv_layout layout = packed_layout(t.info->yuv);
    const size_t limit = t.stride;
    for (unsigned y = 0; y < t.height; ++y) {
        uint8_t* row = t.planes[0] + size_t{y} * t.stride;
        // Each pair takes the colour of its even pixel.
        for_each_tiles_run(y, t.width, 0, 255, 255, [&](unsigned x0, unsigned x1, rgba8 color) {
            const yuv8 c = rgb_to_yuv(color);
            unsigned x = (x0 + 1) & ~1u;
            if (x >= x1) return;
            const size_t pairs = (x1 - x + 1) / 2;
            if (2 * (size_t{x} + 2 * pairs) <= limit) {
                uint8_t pair[4];
                pair[layout.luma0] = c.y;
                pair[layout.luma1] = c.y;
                pair[layout.cb] = c.cb;
                pair[layout.cr] = c.cr;
                fill_run<4>(row + 2 * size_t{x}, pairs, le_word(pair));
                return;
            }
            for (; x < x1; x += 2) put_pair(row, 2 * size_t{x}, limit, layout, c.y, c.y, c);
        });
    }
}

void fill_tiles_yuv_planar(const util_yuv_info& yuv, uint8_t* y_mem, uint8_t* u_mem, uint8_t* v_mem,
                           unsigned width, unsigned height, unsigned stride) {
    if (width == 0) return;
    const size_t pitch = chroma_pitch(yuv, stride);
    const size_t groups = (size_t{width} + yuv.xsub - 1) / yuv.xsub;
    for (unsigned y = 0; y < height; ++y) {
        // Only the last luma row of a subsampled group leaves its values in the chroma row, and
        // a trailing partial group of rows has no chroma row in the buffer layout.
        const bool chroma_row = (y + 1) % yuv.ysub == 0;
        size_t group = 0;
        for_each_tiles_run(y, width, 0, 255, 255, [&](unsigned x0, unsigned x1, rgba8 color) {
            const yuv8 c = rgb_to_yuv(color);
            std::memset(y_mem + x0, c.y, x1 - x0);
            if (!chroma_row) return;
            // A chroma sample keeps the colour of the last pixel of its group.
            for (; group < groups; ++group) {
                const size_t last = std::min<size_t>(group * yuv.xsub + yuv.xsub - 1, width - 1);
                if (last >= x1) break;
                put_chroma(yuv, u_mem, v_mem, pitch, group, c);
            }
        });
        y_mem += stride;
        if (chroma_row) {
            u_mem += pitch;
            v_mem += pitch;
        }
    }
}

void paint_tiles_yuv_planes(const paint_target& t) {
    const chroma_planes chroma = yuv_chroma_planes(t);
    fill_tiles_yuv_planar(t.info->yuv, t.planes[0], chroma.cb, chroma.cr, t.width, t.height,
                          t.stride);
}
