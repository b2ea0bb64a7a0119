/*
 * Computes where a requested plane lands on its CRTC. The size is scaled and truncated, the source
 * size is shifted into 16.16 fixed point, and the position is either taken from the request or
 * centred on the display mode.
 */
#include "plane_geometry.h"

#include <cmath>

namespace {

// Destination coordinates are signed 32-bit in the kernel.
constexpr double destination_max = INT32_MAX;
// Source sizes are 16.16 fixed point in 32 bits.
constexpr uint32_t source_max = UINT32_MAX >> 16;

int32_t centred(uint32_t display, uint32_t size) {
    // Widened to 64 bits so that a plane larger than the display gets a negative offset: display
    // 1920 with size 2561 gives -641 / 2 = -320.
    return static_cast<int32_t>((int64_t{display} - int64_t{size}) / 2);
}

}  // namespace

bool place_plane(const plane_request& plane, uint32_t hdisplay, uint32_t vdisplay,
                 plane_placement* out, FILE* err) {
    const double w = plane.w * plane.scale, h = plane.h * plane.scale;
    // The negated <= tests also reject a NaN product. Capping the source at 65535 keeps the later
    // << 16 within 32 bits.
    if (plane.w > source_max || plane.h > source_max || !(w <= destination_max) ||
        !(h <= destination_max)) {
        std::fprintf(err, "plane size %ux%u at scale %g is out of range\n", plane.w, plane.h,
                     plane.scale);
        return false;
    }
    out->w = static_cast<uint32_t>(w);
    out->h = static_cast<uint32_t>(h);
    out->src_w = plane.w << 16;
    out->src_h = plane.h << 16;
    if (plane.has_position) {
        out->x = plane.x;
        out->y = plane.y;
    } else {
        out->x = centred(hdisplay, out->w);
        out->y = centred(vdisplay, out->h);
    }
    return true;
}
