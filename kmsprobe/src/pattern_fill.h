// Painting the test patterns into memory laid out for a pixel format.
#pragma once

#include <cstdint>
#include <cstdio>

#include "formats.h"

// Paints `pattern` (0 tiles, 1 plain, 2 smpte, 3 gradient) into the planes of a
// width x height image of `format`; plane 0 rows are `stride` bytes apart. An unknown
// fourcc does nothing; a pattern above 3 is reported on `out` and paints nothing.
void util_fill_pattern(uint32_t format, unsigned pattern, void* planes[3], unsigned width,
                       unsigned height, unsigned stride, FILE* out = stdout);

// Semi-planar and planar YUV painters with separate luma, Cb and Cr addresses. Chroma rows
// are stride * chroma_stride / xsub bytes apart.
void fill_tiles_yuv_planar(const util_yuv_info& yuv, uint8_t* y_mem, uint8_t* u_mem, uint8_t* v_mem,
                           unsigned width, unsigned height, unsigned stride);
void fill_smpte_yuv_planar(const util_yuv_info& yuv, uint8_t* y_mem, uint8_t* u_mem, uint8_t* v_mem,
                           unsigned width, unsigned height, unsigned stride);

// The 256-entry colour lookup table of the C8 smpte pattern.
struct util_color_lut {
    uint16_t red, green, blue, reserved;
};
// Fills entries 0..21; a table smaller than 22 is reported on `out` and left alone.
void util_smpte_c8_gamma(unsigned size, util_color_lut* lut, FILE* out = stdout);
