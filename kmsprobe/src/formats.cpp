/*
 * Holds the table of pixel formats the tool supports, each with its fourcc, name, family and
 * either an RGB component layout or a YUV sampling layout, built by constexpr helpers so that one
 * of the two layouts is always zero. Lookups by name or by fourcc scan the table linearly and
 * return the first match. format_bits_per_pixel maps a family to the bit depth of its first plane.
 */
#include "formats.h"

#include <drm_fourcc.h>

#include <cstring>

namespace {

// Each pair is a component's bit length and the bit position of its lowest bit; alpha defaults to
// length 0, meaning absent. Example: ARGB8888 puts blue at bits 0–7, green at 8–15, red at 16–23
// and alpha at 24–31.
constexpr util_rgb_info rgb(unsigned rl, unsigned ro, unsigned gl, unsigned go, unsigned bl,
                            unsigned bo, unsigned al = 0, unsigned ao = 0) {
    return {{rl, ro}, {gl, go}, {bl, bo}, {al, ao}};
}
constexpr util_yuv_info no_yuv{0, 0, 0, 0};
constexpr util_rgb_info no_rgb{};

// RGB entries get an all-zero YUV layout.
constexpr util_format_info rgb_format(uint32_t fourcc, const char* name, format_family family,
                                      util_rgb_info components) {
    return {fourcc, name, components, no_yuv, family};
}
// YUV entries get an all-zero RGB layout; order takes the util_yuv_order flags, xsub and ysub are
// the horizontal and vertical chroma subsampling.
constexpr util_format_info yuv_format(uint32_t fourcc, const char* name, format_family family,
                                      unsigned order, unsigned xsub, unsigned ysub,
                                      unsigned chroma_stride) {
    return {fourcc, name, no_rgb, {order, xsub, ysub, chroma_stride}, family};
}

using F = format_family;

}  // namespace

// C8 is the one entry built directly, with neither an RGB nor a YUV layout.
const util_format_info util_formats[] = {
    {DRM_FORMAT_C8, "C8", no_rgb, no_yuv, F::indexed8},
    // Packed YUV 4:2:2
    yuv_format(DRM_FORMAT_UYVY, "UYVY", F::yuv_packed, YUV_YCbCr | YUV_CY, 2, 2, 2),
    yuv_format(DRM_FORMAT_VYUY, "VYUY", F::yuv_packed, YUV_YCrCb | YUV_CY, 2, 2, 2),
    yuv_format(DRM_FORMAT_YUYV, "YUYV", F::yuv_packed, YUV_YCbCr | YUV_YC, 2, 2, 2),
    yuv_format(DRM_FORMAT_YVYU, "YVYU", F::yuv_packed, YUV_YCrCb | YUV_YC, 2, 2, 2),
    // Semi-planar YUV
    yuv_format(DRM_FORMAT_NV12, "NV12", F::yuv_semiplanar, YUV_YCbCr, 2, 2, 2),
    yuv_format(DRM_FORMAT_NV21, "NV21", F::yuv_semiplanar, YUV_YCrCb, 2, 2, 2),
    yuv_format(DRM_FORMAT_NV16, "NV16", F::yuv_semiplanar, YUV_YCbCr, 2, 1, 2),
    yuv_format(DRM_FORMAT_NV61, "NV61", F::yuv_semiplanar, YUV_YCrCb, 2, 1, 2),
    // Planar YUV
    yuv_format(DRM_FORMAT_YUV420, "YU12", F::yuv_planar, YUV_YCbCr, 2, 2, 1),
    yuv_format(DRM_FORMAT_YVU420, "YV12", F::yuv_planar, YUV_YCrCb, 2, 2, 1),
    // 16-bit RGB
    rgb_format(DRM_FORMAT_ARGB4444, "AR12", F::rgb16, rgb(4, 8, 4, 4, 4, 0, 4, 12)),
    rgb_format(DRM_FORMAT_XRGB4444, "XR12", F::rgb16, rgb(4, 8, 4, 4, 4, 0)),
    rgb_format(DRM_FORMAT_ABGR4444, "AB12", F::rgb16, rgb(4, 0, 4, 4, 4, 8, 4, 12)),
    rgb_format(DRM_FORMAT_XBGR4444, "XB12", F::rgb16, rgb(4, 0, 4, 4, 4, 8)),
    rgb_format(DRM_FORMAT_RGBA4444, "RA12", F::rgb16, rgb(4, 12, 4, 8, 4, 4, 4, 0)),
    rgb_format(DRM_FORMAT_RGBX4444, "RX12", F::rgb16, rgb(4, 12, 4, 8, 4, 4)),
    rgb_format(DRM_FORMAT_BGRA4444, "BA12", F::rgb16, rgb(4, 4, 4, 8, 4, 12, 4, 0)),
    rgb_format(DRM_FORMAT_BGRX4444, "BX12", F::rgb16, rgb(4, 4, 4, 8, 4, 12)),
    rgb_format(DRM_FORMAT_ARGB1555, "AR15", F::rgb16, rgb(5, 10, 5, 5, 5, 0, 1, 15)),
    rgb_format(DRM_FORMAT_XRGB1555, "XR15", F::rgb16, rgb(5, 10, 5, 5, 5, 0)),
    rgb_format(DRM_FORMAT_ABGR1555, "AB15", F::rgb16, rgb(5, 0, 5, 5, 5, 10, 1, 15)),
    rgb_format(DRM_FORMAT_XBGR1555, "XB15", F::rgb16, rgb(5, 0, 5, 5, 5, 10)),
    rgb_format(DRM_FORMAT_RGBA5551, "RA15", F::rgb16, rgb(5, 11, 5, 6, 5, 1, 1, 0)),
    rgb_format(DRM_FORMAT_RGBX5551, "RX15", F::rgb16, rgb(5, 11, 5, 6, 5, 1)),
    rgb_format(DRM_FORMAT_BGRA5551, "BA15", F::rgb16, rgb(5, 1, 5, 6, 5, 11, 1, 0)),
    rgb_format(DRM_FORMAT_BGRX5551, "BX15", F::rgb16, rgb(5, 1, 5, 6, 5, 11)),
    rgb_format(DRM_FORMAT_RGB565, "RG16", F::rgb16, rgb(5, 11, 6, 5, 5, 0)),
    rgb_format(DRM_FORMAT_BGR565, "BG16", F::rgb16, rgb(5, 0, 6, 5, 5, 11)),
    // 24-bit RGB
    rgb_format(DRM_FORMAT_BGR888, "BG24", F::rgb24, rgb(8, 0, 8, 8, 8, 16)),
    rgb_format(DRM_FORMAT_RGB888, "RG24", F::rgb24, rgb(8, 16, 8, 8, 8, 0)),
    // 32-bit RGB, 8-bit components
    rgb_format(DRM_FORMAT_ARGB8888, "AR24", F::rgb32, rgb(8, 16, 8, 8, 8, 0, 8, 24)),
    rgb_format(DRM_FORMAT_XRGB8888, "XR24", F::rgb32, rgb(8, 16, 8, 8, 8, 0)),
    rgb_format(DRM_FORMAT_ABGR8888, "AB24", F::rgb32, rgb(8, 0, 8, 8, 8, 16, 8, 24)),
    rgb_format(DRM_FORMAT_XBGR8888, "XB24", F::rgb32, rgb(8, 0, 8, 8, 8, 16)),
    rgb_format(DRM_FORMAT_RGBA8888, "RA24", F::rgb32, rgb(8, 24, 8, 16, 8, 8, 8, 0)),
    rgb_format(DRM_FORMAT_RGBX8888, "RX24", F::rgb32, rgb(8, 24, 8, 16, 8, 8)),
    rgb_format(DRM_FORMAT_BGRA8888, "BA24", F::rgb32, rgb(8, 8, 8, 16, 8, 24, 8, 0)),
    rgb_format(DRM_FORMAT_BGRX8888, "BX24", F::rgb32, rgb(8, 8, 8, 16, 8, 24)),
    // 32-bit RGB, 10-bit components
    rgb_format(DRM_FORMAT_ARGB2101010, "AR30", F::rgb32, rgb(10, 20, 10, 10, 10, 0, 2, 30)),
    rgb_format(DRM_FORMAT_XRGB2101010, "XR30", F::rgb32, rgb(10, 20, 10, 10, 10, 0)),
    rgb_format(DRM_FORMAT_ABGR2101010, "AB30", F::rgb32, rgb(10, 0, 10, 10, 10, 20, 2, 30)),
    rgb_format(DRM_FORMAT_XBGR2101010, "XB30", F::rgb32, rgb(10, 0, 10, 10, 10, 20)),
    rgb_format(DRM_FORMAT_RGBA1010102, "RA30", F::rgb32, rgb(10, 22, 10, 12, 10, 2, 2, 0)),
    rgb_format(DRM_FORMAT_RGBX1010102, "RX30", F::rgb32, rgb(10, 22, 10, 12, 10, 2)),
    rgb_format(DRM_FORMAT_BGRA1010102, "BA30", F::rgb32, rgb(10, 2, 10, 12, 10, 22, 2, 0)),
    rgb_format(DRM_FORMAT_BGRX1010102, "BX30", F::rgb32, rgb(10, 2, 10, 12, 10, 22)),
    // 64-bit half-float RGB
    rgb_format(DRM_FORMAT_XRGB16161616F, "XR4H", F::rgb_half, rgb(16, 32, 16, 16, 16, 0)),
    rgb_format(DRM_FORMAT_XBGR16161616F, "XB4H", F::rgb_half, rgb(16, 0, 16, 16, 16, 32)),
    rgb_format(DRM_FORMAT_ARGB16161616F, "AR4H", F::rgb_half, rgb(16, 32, 16, 16, 16, 0, 16, 48)),
    rgb_format(DRM_FORMAT_ABGR16161616F, "AB4H", F::rgb_half, rgb(16, 0, 16, 16, 16, 32, 16, 48)),
};
const size_t util_format_count = sizeof(util_formats) / sizeof(util_formats[0]);

// Exact, case-sensitive name match; an unknown name returns 0.
uint32_t util_format_fourcc(const char* name) {
    for (size_t i = 0; i < util_format_count; ++i) {
        if (std::strcmp(util_formats[i].name, name) == 0) return util_formats[i].format;
    }
    return 0;
}

// Returns nullptr for a fourcc the table does not list.
const util_format_info* util_format_info_find(uint32_t format) {
    for (size_t i = 0; i < util_format_count; ++i) {
        if (util_formats[i].format == format) return &util_formats[i];
    }
    return nullptr;
}

unsigned format_bits_per_pixel(format_family family) {
    // Indexed by format_family.
    static const unsigned bits[format_family_count] = {8, 16, 8, 8, 16, 24, 32, 64};
    return bits[static_cast<size_t>(family)];
}
