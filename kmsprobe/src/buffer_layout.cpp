/*
 * Sizes dumb buffers for a pixel format and lays out their planes. bo_geometry runs before
 * creation and stacks chroma rows below the luma rows, so that a single buffer holds every plane.
 * bo_plane_layout runs afterwards with the pitch the kernel chose and places each plane's offset
 * and pitch inside that buffer.
 */
#include "buffer_layout.h"

#include <drm_fourcc.h>

#include <cerrno>

#include "formats.h"

namespace {

// Buffer rows per image row, as a fraction, for the formats whose chroma lies below the luma.
struct height_scale {
    uint32_t format;
    unsigned numerator, denominator;
};
// For example, NV12 at 1080 rows needs 1620 buffer rows, while NV16 at 1080 rows needs 2160.
const height_scale height_scales[] = {
    {DRM_FORMAT_NV12, 3, 2},   {DRM_FORMAT_NV21, 3, 2}, {DRM_FORMAT_YUV420, 3, 2},
    {DRM_FORMAT_YVU420, 3, 2}, {DRM_FORMAT_NV16, 2, 1}, {DRM_FORMAT_NV61, 2, 1},
};

}  // namespace

int bo_geometry(uint32_t format, uint32_t height, buffer_geometry* geometry) {
    const util_format_info* info = util_format_info_find(format);
    if (info == nullptr) return -EINVAL;
    uint64_t rows = height;
    // Rounded up: an odd height of 4:2:0 still has a chroma row for its last luma row.
    for (const height_scale& scale : height_scales) {
        if (scale.format == format) {
            // NV12 with height 5 gives (15 + 1) / 2 = 8 rows: 5 luma rows and 3 chroma rows.
            rows = (rows * scale.numerator + scale.denominator - 1) / scale.denominator;
        }
    }
    if (rows > UINT32_MAX) return -EOVERFLOW;
    geometry->bits_per_pixel = format_bits_per_pixel(info->family);
    geometry->buffer_height = static_cast<uint32_t>(rows);
    return 0;
}

unsigned bo_plane_layout(uint32_t format, uint32_t height, uint32_t pitch, uint32_t offsets[4],
                         uint32_t pitches[4]) {
    const util_format_info* info = util_format_info_find(format);
    if (info == nullptr) return 0;
    offsets[0] = 0;
    pitches[0] = pitch;
    switch (info->family) {
        case format_family::yuv_semiplanar:
            offsets[1] = pitch * height;
            pitches[1] = pitch;
            return 2;
        // With pitch 640 and height 5, the second plane starts at 3200 with pitch 320, and the
        // third starts at 3200 + 320 × 3 = 4160.
        case format_family::yuv_planar:
            offsets[1] = pitch * height;
            pitches[1] = pitch / 2;
            offsets[2] = offsets[1] + pitches[1] * (height / 2 + height % 2);
            pitches[2] = pitch / 2;
            return 3;
        default:
            return 1;
    }
}
