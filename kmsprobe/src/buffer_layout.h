// Geometry of a dumb buffer for a pixel format: its bits per pixel, its height in rows and
// where each plane lies once the kernel has chosen the pitch.
#pragma once

#include <cstdint>

struct buffer_geometry {
    unsigned bits_per_pixel;
    uint32_t buffer_height;  // rows of the dumb buffer, chroma planes included
};

// 0, -EINVAL for a fourcc of no family, or -EOVERFLOW when the buffer's rows do not fit 32 bits.
int bo_geometry(uint32_t format, uint32_t height, buffer_geometry* geometry);

// Offsets and pitches of the planes of `format`; entries of absent planes are left alone.
// Returns the number of planes (0 for a fourcc of no family).
unsigned bo_plane_layout(uint32_t format, uint32_t height, uint32_t pitch, uint32_t offsets[4],
                         uint32_t pitches[4]);
