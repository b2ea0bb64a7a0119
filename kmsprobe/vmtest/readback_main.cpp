// kmsprobe-readback FORMAT PATTERN primary|overlay
//
// Runs inside the test machine. Paints a buffer with kmsprobe's own buffer code, shows it
// on a plane of the virtual KMS device (on the overlay plane above a black primary, or on
// the primary plane alone), captures the composed frame through the writeback connector
// and compares every pixel with the value the pattern rules give. Prints
// "readback FORMAT PATTERN PLANE: WxH pixels equal" and exits 0 only when all are equal.
#include <drm_fourcc.h>
#include <xf86drm.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "buffer_object.h"
#include "kms_writeback.h"
#include "reference_pixels.h"

namespace {

constexpr uint8_t unwritten = 0xa5;  // pre-fill of the writeback buffer: a frame that never
                                     // arrives cannot pass for an all-black one
constexpr unsigned reported_mismatches = 8;

int fail(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
}

uint64_t load_le(const uint8_t* p, unsigned bytes) {
    uint64_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(p[i]) << (8 * i);
    return value;
}

// Compares the captured frame with the reference. The writeback holds no alpha: 32-bit
// frames are compared on their colour bytes.
unsigned count_mismatches(const dumb_framebuffer& frame, const reference_format& format,
                          unsigned pattern, unsigned width, unsigned height) {
    const uint64_t mask = format.bytes_per_pixel == 4 ? 0xffffffu : 0xffffu;
    unsigned mismatches = 0;
    for (unsigned y = 0; y < height; ++y) {
        const uint8_t* row = frame.pixels() + static_cast<size_t>(y) * frame.pitch();
        for (unsigned x = 0; x < width; ++x) {
            const uint64_t got =
                load_le(row + x * format.bytes_per_pixel, format.bytes_per_pixel) & mask;
            const uint64_t want = reference_pixel(format, pattern, x, y, width, height) & mask;
            if (got == want) continue;
            if (mismatches++ < reported_mismatches)
                std::printf("pixel %u,%u: read 0x%llx, expected 0x%llx\n", x, y,
                            static_cast<unsigned long long>(got),
                            static_cast<unsigned long long>(want));
        }
    }
    return mismatches;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return fail(
            "usage: kmsprobe-readback XR24|AR24|RG16 tiles|plain|smpte|gradient primary|overlay");
    const std::string format_name = argv[1], pattern_name = argv[2], plane = argv[3];
    const auto format = reference_format_named(format_name);
    const auto pattern = reference_pattern_named(pattern_name);
    if (!format || !pattern || (plane != "primary" && plane != "overlay"))
        return fail("unknown format, pattern or plane");

    const int fd = drmOpen("vkms", nullptr);
    if (fd < 0) return fail("cannot open the vkms device");
    writeback_pipe pipe;
    std::string error;
    if (!find_writeback_pipe(fd, pipe, error)) return fail(error);
    const unsigned width = pipe.mode.hdisplay, height = pipe.mode.vdisplay;

    uint32_t handles[4] = {}, pitches[4] = {}, offsets[4] = {};
    buffer_object* bo =
        bo_create(fd, format->fourcc, width, height, handles, pitches, offsets, *pattern);
    if (!bo) return fail("bo_create failed");
    uint32_t painted_fb = 0;
    if (drmModeAddFB2(fd, width, height, format->fourcc, handles, pitches, offsets, &painted_fb,
                      0) < 0)
        return fail(std::string("drmModeAddFB2: ") + std::strerror(errno));

    // The writeback takes the 32-bit family as XR24 and RG16 as itself: both keep the bytes.
    const bool rgb32 = format->bytes_per_pixel == 4;
    const uint32_t frame_fourcc = rgb32 ? DRM_FORMAT_XRGB8888 : DRM_FORMAT_RGB565;
    dumb_framebuffer frame(fd, frame_fourcc, rgb32 ? 32 : 16, width, height);
    dumb_framebuffer black(fd, DRM_FORMAT_XRGB8888, 32, width, height);
    if (!frame.ok()) return fail(frame.error());
    if (!black.ok()) return fail(black.error());
    std::memset(frame.pixels(), unwritten, frame.size());

    const bool on_overlay = plane == "overlay";
    if (!capture_frame(fd, pipe, on_overlay ? black.fb() : painted_fb, on_overlay ? painted_fb : 0,
                       frame.fb(), error))
        return fail(error);

    const unsigned mismatches = count_mismatches(frame, *format, *pattern, width, height);
    drmModeRmFB(fd, painted_fb);
    bo_destroy(bo);
    if (mismatches) {
        std::printf("readback %s %s %s: %u of %ux%u pixels differ\n", argv[1], argv[2], argv[3],
                    mismatches, width, height);
        return 1;
    }
    std::printf("readback %s %s %s: %ux%u pixels equal\n", argv[1], argv[2], argv[3], width,
                height);
    return 0;
}
