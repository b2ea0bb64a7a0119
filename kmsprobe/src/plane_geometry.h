// Where a plane lands on its CRTC: its scaled size and its position, given or centred.
#pragma once

#include <cstdint>
#include <cstdio>

#include "options.h"

struct plane_placement {
    int32_t x, y;
    uint32_t w, h;          // destination size on the CRTC
    uint32_t src_w, src_h;  // source size in 16.16 fixed point
};

// Destination = size × scale, truncated; position = the request's, or centred on the mode
// ((display − destination) / 2, towards zero). Returns false, after a message on `err`, for a
// size whose fixed-point source or scaled destination does not fit the kernel's fields.
bool place_plane(const plane_request& plane, uint32_t hdisplay, uint32_t vdisplay,
                 plane_placement* out, FILE* err = stderr);
