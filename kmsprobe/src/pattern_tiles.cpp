#include <algorithm>

#include "pattern_fill.h"
#include "pattern_painters.h"

namespace {

// Calls f(x0, x1, q_tile, r_tile, left) for the runs of one tiles row. The colour depends on
// x + y = q * width + r only, through q / 64 and r / 64, so it is constant over runs of at
// most 64 pixels. `split` adds one more run boundary (the alpha edge); `left` tells on which
// side of it the run lies.
template <typename F>
void for_each_tiles_run(unsigned y, unsigned width, unsigned split, F&& f) {
    uint32_t q = y / width;
    unsigned r = y % width;
    unsigned x = 0;
    while (x < width) {
        unsigned end = x + std::min(64 - (r & 63), width - r);
        if (end > width) end = width;
        if (x < split && end > split) end = split;
        f(x, end, q >> 6, r >> 6, x < split);
        r += end - x;
        x = end;
        if (r == width) {
            r = 0;
            ++q;
        }
    }
}

// Ready-made blocks for the tiles of the first tile row (q / 64 == 0), which covers every image
// up to 8192 pixels wide and 63 times as tall as wide; other tiles are built as they come.
// `make(colour, block)` writes one unit of the tile colour at the block start.
template <size_t N, typename Make>
class tile_blocks {
  public:
    tile_blocks(unsigned width, unsigned unit, Make make) : unit_(unit), make_(make) {
        count_ = std::min<unsigned>((width + 63) / 64, capacity);
        for (unsigned i = 0; i < count_; ++i) build(tiles_color(0, i, 0), blocks_[i]);
    }
    // The block of a tile; `scratch` holds it when it is not ready-made.
    const pixel_block<N>& get(uint32_t q_tile, uint32_t r_tile, pixel_block<N>& scratch) const {
        if (q_tile == 0 && r_tile < count_) return blocks_[r_tile];
        build(tiles_color(q_tile, r_tile, 0), scratch);
        return scratch;
    }

  private:
    static constexpr unsigned capacity = 128;
    void build(rgba8 color, pixel_block<N>& block) const {
        make_(color, block.bytes);
        block.replicate(unit_);
    }
    unsigned unit_;
    Make make_;
    unsigned count_;
    pixel_block<N> blocks_[capacity];
};

template <size_t N, typename Make>
tile_blocks<N, Make> make_tile_blocks(unsigned width, unsigned unit, Make make) {
    return tile_blocks<N, Make>(width, unit, make);
}

template <unsigned Bytes>
void paint_tiles_rgb_as(const paint_target& t) {
    constexpr size_t N = sizeof(unit_block<Bytes>);
    // 16-bit layouts are opaque everywhere; wider ones are translucent in the top-left quarter.
    const bool translucent_quarter =
        t.info->family == format_family::rgb32 || t.info->family == format_family::rgb_half;
    auto packer = [&t](uint8_t alpha) {
        return [&t, alpha](rgba8 color, uint8_t* out) {
            color.a = alpha;
            const uint64_t pixel = pack_color(*t.info, color);
            for (unsigned i = 0; i < Bytes; ++i) out[i] = static_cast<uint8_t>(pixel >> (8 * i));
        };
    };
    const auto opaque = make_tile_blocks<N>(t.width, Bytes, packer(255));
    const auto translucent = make_tile_blocks<N>(t.width, Bytes, packer(127));
    pixel_block<N> scratch;
    for (unsigned y = 0; y < t.height; ++y) {
        uint8_t* row = t.planes[0] + size_t{y} * t.stride;
        const bool top = translucent_quarter && y < t.height / 2;
        for_each_tiles_run(y, t.width, top ? t.width / 2 : 0,
                           [&](unsigned x0, unsigned x1, uint32_t qt, uint32_t rt, bool left) {
                               const auto& block = left ? translucent.get(qt, rt, scratch)
                                                        : opaque.get(qt, rt, scratch);
                               block.copy_to(row + size_t{x0} * Bytes, size_t{x1 - x0} * Bytes);
                           });
    }
}

}  // namespace

void paint_tiles_rgb(const paint_target& t) {
    switch (format_bits_per_pixel(t.info->family)) {
        case 16:
            paint_tiles_rgb_as<2>(t);
            break;
        case 24:
            paint_tiles_rgb_as<3>(t);
            break;
        case 32:
            paint_tiles_rgb_as<4>(t);
            break;
        case 64:
            paint_tiles_rgb_as<8>(t);
            break;
        default:
            break;
    }
}

void paint_tiles_yuv_packed(const paint_target& t) {
    const packed_yuv_layout layout = packed_layout(t.info->yuv);
    const size_t limit = t.stride;
    // One unit is a pair of pixels: two luma bytes and one Cb and one Cr byte.
    const auto pairs = make_tile_blocks<64>(t.width, 4, [&layout](rgba8 color, uint8_t* out) {
        const yuv8 c = rgb_to_yuv(color);
        out[layout.luma0] = c.y;
        out[layout.luma1] = c.y;
        out[layout.cb] = c.cb;
        out[layout.cr] = c.cr;
    });
    pixel_block<64> scratch;
    for (unsigned y = 0; y < t.height; ++y) {
        uint8_t* row = t.planes[0] + size_t{y} * t.stride;
        // Each pair takes the colour of its even pixel.
        for_each_tiles_run(y, t.width, 0,
                           [&](unsigned x0, unsigned x1, uint32_t qt, uint32_t rt, bool) {
                               unsigned x = (x0 + 1) & ~1u;
                               if (x >= x1) return;
                               const size_t count = (x1 - x + 1) / 2;
                               const pixel_block<64>& block = pairs.get(qt, rt, scratch);
                               if (2 * (size_t{x} + 2 * count) <= limit) {
                                   block.copy_to(row + 2 * size_t{x}, 4 * count);
                                   return;
                               }
                               const uint8_t* b = block.bytes;
                               const yuv8 c{b[layout.luma0], b[layout.cb], b[layout.cr]};
                               for (; x < x1; x += 2)
                                   put_pair(row, 2 * size_t{x}, limit, layout, c.y, c.y, c);
                           });
    }
}

void fill_tiles_yuv_planar(const util_yuv_info& yuv, uint8_t* y_mem, uint8_t* u_mem, uint8_t* v_mem,
                           unsigned width, unsigned height, unsigned stride) {
    if (width == 0) return;
    const size_t pitch = chroma_pitch(yuv, stride);
    const size_t groups = chroma_samples(yuv, width, pitch);
    // Blocks of luma bytes; chroma comes from the first three bytes (Y, Cb, Cr) of a block.
    const auto luma = make_tile_blocks<64>(
        width, 1, [](rgba8 color, uint8_t* out) { out[0] = rgb_to_yuv(color).y; });
    const auto colors = make_tile_blocks<4>(width, 4, [](rgba8 color, uint8_t* out) {
        const yuv8 c = rgb_to_yuv(color);
        out[0] = c.y;
        out[1] = c.cb;
        out[2] = c.cr;
        out[3] = 0;
    });
    // Interleaved Cb/Cr samples (semi-planar) go out as blocks of byte pairs in memory order.
    const bool interleaved = yuv.chroma_stride == 2 && (v_mem == u_mem + 1 || u_mem == v_mem + 1);
    const bool cb_low = u_mem < v_mem;
    const auto chroma_pairs = make_tile_blocks<64>(width, 2, [cb_low](rgba8 color, uint8_t* out) {
        const yuv8 c = rgb_to_yuv(color);
        out[0] = cb_low ? c.cb : c.cr;
        out[1] = cb_low ? c.cr : c.cb;
    });
    // Separate Cb and Cr planes take blocks of one chroma run (32 samples of 64 pixels).
    const bool separate = yuv.chroma_stride == 1;
    auto chroma_byte = [](uint8_t yuv8::*member) {
        return [member](rgba8 color, uint8_t* out) { out[0] = rgb_to_yuv(color).*member; };
    };
    const auto cb_blocks = make_tile_blocks<32>(width, 1, chroma_byte(&yuv8::cb));
    const auto cr_blocks = make_tile_blocks<32>(width, 1, chroma_byte(&yuv8::cr));
    pixel_block<64> luma_scratch, pair_scratch;
    pixel_block<32> cb_scratch, cr_scratch;
    pixel_block<4> color_scratch;
    for (unsigned y = 0; y < height; ++y) {
        // Only the last luma row of a subsampled group leaves its values in the chroma row, and
        // a trailing partial group of rows has no chroma row in the buffer layout.
        const bool chroma_row = (y + 1) % yuv.ysub == 0;
        size_t group = 0;
        for_each_tiles_run(
            y, width, 0, [&](unsigned x0, unsigned x1, uint32_t qt, uint32_t rt, bool) {
                luma.get(qt, rt, luma_scratch).copy_to(y_mem + x0, x1 - x0);
                if (!chroma_row) return;
                // A chroma sample keeps the colour of the last pixel of its
                // group: the groups whose last pixel lies in this run.
                const size_t end = std::min(x1 == width ? groups : size_t{x1} / yuv.xsub, groups);
                if (end <= group) return;
                if (separate) {
                    cb_blocks.get(qt, rt, cb_scratch).copy_to(u_mem + group, end - group);
                    cr_blocks.get(qt, rt, cr_scratch).copy_to(v_mem + group, end - group);
                } else if (interleaved) {
                    chroma_pairs.get(qt, rt, pair_scratch)
                        .copy_to(std::min(u_mem, v_mem) + 2 * group, 2 * (end - group));
                } else {
                    const uint8_t* c = colors.get(qt, rt, color_scratch).bytes;
                    put_chroma_run(yuv, u_mem, v_mem, group, end - group, yuv8{c[0], c[1], c[2]});
                }
                group = end;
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
