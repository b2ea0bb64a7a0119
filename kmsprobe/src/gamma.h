// Colour lookup of a CRTC: the SMPTE palette for C8, an identity ramp otherwise.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pattern_fill.h"
#include "resources.h"

constexpr unsigned gamma_size = 256;

// Fills the 256 entries for `fourcc`; true when the table is the C8 palette (which travels
// in a GAMMA_LUT blob), false for the identity ramp.
bool gamma_table(uint32_t fourcc, util_color_lut (&lut)[gamma_size]);

// Sets the CRTC's optional DEGAMMA_LUT and CTM to 0 and its GAMMA_LUT to the table; a CRTC
// without GAMMA_LUT gets the table through the legacy call. A palette blob put into an atomic
// request joins the request's blobs, for the commit to destroy.
void set_gamma(kms_device* dev, uint32_t crtc_id, uint32_t fourcc, FILE* err = stderr);
