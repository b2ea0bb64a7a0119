// kmsprobe-readback FORMAT PATTERN primary|overlay
// kmsprobe-readback shown FORMAT PATTERN OVERLAY_FORMAT OVERLAY_PATTERN X Y W H
//
// Runs inside the test machine. The first form paints a buffer with kmsprobe's own buffer
// code, shows it on a plane of the virtual KMS device (on the overlay plane above a black
// primary, or on the primary plane alone), captures the composed frame through the writeback
// connector and compares every pixel with the value the pattern rules give. Prints
// "readback FORMAT PATTERN PLANE: WxH pixels equal" and exits 0 only when all are equal.
//
// The second form checks what a running kmsprobe put on screen: it waits until kmsprobe has
// dropped DRM master, captures the CRTC as it is, and expects the primary pattern over the
// whole mode with the overlay pattern in the rectangle X,Y WxH on top.
#include <drm_fourcc.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// One painted layer of the frame: a pattern at a place.
struct layer {
    reference_format format;
    unsigned pattern;
    int x, y;
    unsigned width, height;

    bool covers(unsigned fx, unsigned fy) const {
        return int64_t{fx} >= x && int64_t{fx} < int64_t{x} + width && int64_t{fy} >= y &&
               int64_t{fy} < int64_t{y} + height;
    }
    uint64_t pixel(unsigned fx, unsigned fy) const {
        return reference_pixel(format, pattern, static_cast<unsigned>(fx - x),
                               static_cast<unsigned>(fy - y), width, height);
    }
};

// Compares the captured frame with the layers (the last one that covers a pixel shows). The
// writeback holds no alpha: 32-bit frames are compared on their colour bytes.
unsigned count_mismatches(const dumb_framebuffer& frame, unsigned bytes_per_pixel,
                          const layer* layers, size_t count, unsigned width, unsigned height) {
    const uint64_t mask = bytes_per_pixel == 4 ? 0xffffffu : 0xffffu;
    unsigned mismatches = 0;
    for (unsigned y = 0; y < height; ++y) {
        const uint8_t* row = frame.pixels() + static_cast<size_t>(y) * frame.pitch();
        for (unsigned x = 0; x < width; ++x) {
            const uint64_t got = load_le(row + x * bytes_per_pixel, bytes_per_pixel) & mask;
            uint64_t want = 0;
            for (size_t i = 0; i < count; ++i) {
                if (layers[i].covers(x, y)) want = layers[i].pixel(x, y) & mask;
            }
            if (got == want) continue;
            if (mismatches++ < reported_mismatches)
                std::printf("pixel %u,%u: read 0x%llx, expected 0x%llx\n", x, y,
                            static_cast<unsigned long long>(got),
                            static_cast<unsigned long long>(want));
        }
    }
    return mismatches;
}

constexpr int master_wait_tries = 400;  // 50 ms each

// Takes DRM master once kmsprobe has dropped it.
bool wait_for_master(int fd) {
    for (int i = 0; i < master_wait_tries; ++i) {
        if (drmSetMaster(fd) == 0) return true;
        usleep(50000);
    }
    return false;
}

int check_shown(char** argv) {
    const auto format = reference_format_named(argv[2]);
    const auto pattern = reference_pattern_named(argv[3]);
    const auto overlay_format = reference_format_named(argv[4]);
    const auto overlay_pattern = reference_pattern_named(argv[5]);
    if (!format || !pattern || !overlay_format || !overlay_pattern ||
        format->bytes_per_pixel != 4 || overlay_format->bytes_per_pixel != 4)
        return fail("unknown format or pattern (32-bit formats only)");

    const int fd = drmOpen("vkms", nullptr);
    if (fd < 0) return fail("cannot open the vkms device");
    if (!wait_for_master(fd)) return fail("kmsprobe kept DRM master");
    writeback_pipe pipe;
    std::string error;
    if (!find_writeback_pipe(fd, pipe, error)) return fail(error);
    drmModeCrtc* crtc = drmModeGetCrtc(fd, pipe.crtc);
    if (crtc == nullptr || !crtc->mode_valid) return fail("the CRTC shows no mode");
    const unsigned width = crtc->mode.hdisplay, height = crtc->mode.vdisplay;
    drmModeFreeCrtc(crtc);

    dumb_framebuffer frame(fd, DRM_FORMAT_XRGB8888, 32, width, height);
    if (!frame.ok()) return fail(frame.error());
    std::memset(frame.pixels(), unwritten, frame.size());
    if (!capture_shown_frame(fd, pipe, frame.fb(), error)) return fail(error);

    const layer layers[] = {
        {*format, *pattern, 0, 0, width, height},
        {*overlay_format, *overlay_pattern, std::atoi(argv[6]), std::atoi(argv[7]),
         static_cast<unsigned>(std::atoi(argv[8])), static_cast<unsigned>(std::atoi(argv[9]))},
    };
    const unsigned mismatches = count_mismatches(frame, 4, layers, 2, width, height);
    std::printf("shown %s %s with %s %s at %s,%s %sx%s: ", argv[2], argv[3], argv[4], argv[5],
                argv[6], argv[7], argv[8], argv[9]);
    if (mismatches) {
        std::printf("%u of %ux%u pixels differ\n", mismatches, width, height);
        return 1;
    }
    std::printf("%ux%u pixels equal\n", width, height);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 10 && std::strcmp(argv[1], "shown") == 0) return check_shown(argv);
    if (argc != 4)
        return fail(
            "usage: kmsprobe-readback XR24|AR24|RG16 tiles|plain|smpte|gradient primary|overlay\n"
            "       kmsprobe-readback shown FORMAT PATTERN OVERLAY_FORMAT OVERLAY_PATTERN X Y W H");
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

    const layer painted{*format, *pattern, 0, 0, width, height};
    const unsigned mismatches =
        count_mismatches(frame, format->bytes_per_pixel, &painted, 1, width, height);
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
