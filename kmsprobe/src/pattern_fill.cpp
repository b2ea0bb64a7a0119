/*
 * Turns a pattern number and a fourcc into one painter call. The format's family picks a column of
 * the painters table and the pattern picks a row, while plane_counts gives how many plane pointers
 * that family writes through. The painter receives everything as one paint_target. The file also
 * locates YUV samples for the painters: the byte slots of a packed 4:2:2 pair, and the Cb and Cr
 * addresses of semi-planar and planar buffers.
 */
#include "pattern_fill.h"

#include "pattern_painters.h"

namespace {

constexpr unsigned pattern_count = 4;

// Painter per pattern and family (order of format_family); null leaves the buffer untouched.
const painter painters[pattern_count][format_family_count] = {
    // tiles
    {nullptr, paint_tiles_yuv_packed, paint_tiles_yuv_planes, paint_tiles_yuv_planes,
     paint_tiles_rgb, paint_tiles_rgb, paint_tiles_rgb, paint_tiles_rgb},
    // plain
    {paint_plain, paint_plain, paint_plain, paint_plain, paint_plain, paint_plain, paint_plain,
     paint_plain},
    // smpte
    {paint_smpte_c8, paint_smpte_yuv_packed, paint_smpte_yuv_planes, paint_smpte_yuv_planes,
     paint_smpte_rgb, paint_smpte_rgb, paint_smpte_rgb, paint_smpte_rgb},
    // gradient
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, paint_gradient_rgb, paint_gradient_rgb},
};

// Planes each family paints through (order of format_family).
const unsigned plane_counts[format_family_count] = {1, 1, 2, 3, 1, 1, 1, 1};

}  // namespace

void util_fill_pattern(uint32_t format, unsigned pattern, void* planes[3], unsigned width,
                       unsigned height, unsigned stride, FILE* out) {
    const util_format_info* info = util_format_info_find(format);
    if (info == nullptr) return;
    if (pattern >= pattern_count) {
        std::fprintf(out, "Error: unsupported test pattern %u.\n", pattern);
        return;
    }
    // family indexes both tables, so their columns must follow the order of format_family.
    const size_t family = static_cast<size_t>(info->family);
    painter paint = painters[pattern][family];
    if (paint == nullptr || width == 0 || height == 0) return;
    // Only the planes the family paints through must be non-null; with a count of 2, planes 0 and
    // 1 are checked and plane 2 may be null.
    for (unsigned i = 0; i < plane_counts[family]; ++i) {
        if (planes[i] == nullptr) return;
    }
    paint_target target{info,
                        {static_cast<uint8_t*>(planes[0]), static_cast<uint8_t*>(planes[1]),
                         static_cast<uint8_t*>(planes[2])},
                        width,
                        height,
                        stride};
    paint(target);
}

// Without YUV_CY, luma sits at bytes 0 and 2 and chroma at 1 and 3; with it, the positions swap.
// YUV_YCbCr moves Cr to the later chroma slot, so no CY with YCbCr gives luma 0 and 2, Cb 1 and Cr
// 3.
packed_yuv_layout packed_layout(const util_yuv_info& yuv) {
    const unsigned luma = (yuv.order & YUV_CY) ? 1 : 0;
    const unsigned chroma = (yuv.order & YUV_CY) ? 0 : 1;
    return {luma, luma + 2, chroma + ((yuv.order & YUV_YCrCb) ? 2u : 0u),
            chroma + ((yuv.order & YUV_YCbCr) ? 2u : 0u)};
}

// A semi-planar buffer holds Cb and Cr interleaved in plane 1, one byte apart; a planar one keeps
// them in planes 1 and 2, swapped when YUV_YCbCr is clear.
chroma_planes yuv_chroma_planes(const paint_target& target) {
    const bool cb_first = (target.info->yuv.order & YUV_YCbCr) != 0;
    if (target.info->family == format_family::yuv_semiplanar) {
        uint8_t* base = target.planes[1];
        return cb_first ? chroma_planes{base, base + 1} : chroma_planes{base + 1, base};
    }
    return cb_first ? chroma_planes{target.planes[1], target.planes[2]}
                    : chroma_planes{target.planes[2], target.planes[1]};
}
