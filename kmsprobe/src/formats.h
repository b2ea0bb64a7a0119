// The pixel formats the tool can create buffers for and paint.
#pragma once

#include <cstddef>
#include <cstdint>

// Every buffer geometry and painter choice goes by family, never by individual fourcc.
enum class format_family : uint8_t {
    indexed8,        // C8
    yuv_packed,      // UYVY, VYUY, YUYV, YVYU
    yuv_semiplanar,  // NV12, NV21, NV16, NV61
    yuv_planar,      // YU12, YV12
    rgb16,
    rgb24,
    rgb32,    // 8-bit and 10-bit components
    rgb_half  // 16-bit half-float components
};
constexpr size_t format_family_count = 8;

struct util_color_component {
    unsigned length;  // bits; 0 = component absent
    unsigned offset;  // bit position of the least significant bit
};

struct util_rgb_info {
    util_color_component red, green, blue, alpha;
};

enum util_yuv_order : unsigned {
    YUV_YCbCr = 1,  // Cb sample before Cr
    YUV_YCrCb = 2,  // Cr sample before Cb
    YUV_YC = 4,     // luma byte first in a packed pair
    YUV_CY = 8,     // chroma byte first in a packed pair
};

struct util_yuv_info {
    unsigned order;
    unsigned xsub;
    unsigned ysub;
    unsigned chroma_stride;  // bytes between chroma samples of one kind
};

struct util_format_info {
    uint32_t format;
    const char* name;
    util_rgb_info rgb;
    util_yuv_info yuv;
    format_family family;
};

extern const util_format_info util_formats[];
extern const size_t util_format_count;

// Bits per pixel of a family's first plane (the dumb buffer's bpp).
unsigned format_bits_per_pixel(format_family family);

// First table entry whose name equals `name` exactly; 0 when none does.
uint32_t util_format_fourcc(const char* name);
// First table entry with that fourcc, or nullptr.
const util_format_info* util_format_info_find(uint32_t format);
