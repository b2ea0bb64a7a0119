// Legacy mode setting: one framebuffer for all pipes side by side, planes, cursors.
#include <drm_fourcc.h>
#include <xf86drmMode.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "buffer_object.h"
#include "crtc_choice.h"
#include "cursor.h"
#include "gamma.h"
#include "modeset_steps.h"
#include "plane_geometry.h"

namespace {

// Cursor buffers are 64 by 64 ARGB8888 pixels, and the same size is given to cursor_init.
constexpr uint32_t cursor_size = 64;
// One buffer serves every pipe's cursor; set_cursors creates it and clear_cursors destroys it.
buffer_object* cursor_bo = nullptr;
// True only when set_cursors started the animation thread, so clear_cursors stops it only in that
// case.
bool cursor_running = false;

bool lists_format(const drmModePlane& plane, uint32_t fourcc) {
    return std::find(plane.formats, plane.formats + plane.count_formats, fourcc) !=
           plane.formats + plane.count_formats;
}

// Binds one requested plane: checks that the CRTC has a mode, picks a plane, fits the rectangle to
// the mode's size, creates a filled framebuffer and enables the plane. If enabling fails, the
// framebuffer remains in p->bo and p->fb_id for clear_planes to release.
int set_plane(kms_device* dev, const kms_options& options, plane_request* p) {
    kms_resources& resources = *dev->resources;
    const int index = crtc_index(resources, p->crtc_id);
    const crtc_entry* crtc = index >= 0 && static_cast<size_t>(index) < resources.crtcs.size()
                                 ? &resources.crtcs[static_cast<size_t>(index)]
                                 : nullptr;
    if (crtc == nullptr || crtc->crtc == nullptr || crtc->mode == nullptr) {
        std::fprintf(stderr, "CRTC %u not found\n", p->crtc_id);
        return -1;
    }
    drmModePlane* plane = choose_plane(resources, *p, index);
    if (plane == nullptr) {
        std::fprintf(stderr, "no unused plane available for CRTC %u\n", p->crtc_id);
        return -1;
    }
    p->plane_id = plane->plane_id;
    std::fprintf(stderr, "testing %dx%d@%s overlay plane %u\n", static_cast<int>(p->w),
                 static_cast<int>(p->h), p->format_str, p->plane_id);

    plane_placement at{};
    if (!place_plane(*p, crtc->mode->hdisplay, crtc->mode->vdisplay, &at)) return -1;
    if (!create_framebuffer(dev->fd, p->fourcc, p->w, p->h, options.secondary_fill,
                            fb_message::plain, &p->bo, &p->fb_id))
        return -1;
    if (drmModeSetPlane(dev->fd, p->plane_id, p->crtc_id, p->fb_id, 0, at.x, at.y, at.w, at.h, 0, 0,
                        at.src_w, at.src_h) != 0) {
        std::fprintf(stderr, "failed to enable plane: %s\n", std::strerror(errno));
        return -1;
    }
    // Recording the CRTC on the cached plane makes choose_plane skip this plane for requests aimed
    // at other CRTCs.
    plane->crtc_id = p->crtc_id;
    return 0;
}

}  // namespace

// Returns the first plane, in resource order, that has the requested id (0 accepts any), lists the
// fourcc, may drive the CRTC at this index, and is free or already on this CRTC. possible_crtcs is
// indexed by CRTC position, so index 2 tests bit 0x4.
drmModePlane* choose_plane(kms_resources& resources, const plane_request& p, int index) {
    for (plane_entry& entry : resources.planes) {
        drmModePlane* plane = entry.plane;
        if (plane == nullptr) continue;
        if (p.plane_id != 0 && plane->plane_id != p.plane_id) continue;
        if (!lists_format(*plane, p.fourcc)) continue;
        if ((plane->possible_crtcs & (1u << index)) == 0) continue;
        if (plane->crtc_id != 0 && plane->crtc_id != p.crtc_id) continue;
        return plane;
    }
    return nullptr;
}

// On success both the buffer object and the framebuffer id are set. When drmModeAddFB2 fails, the
// buffer is destroyed and both outputs are zeroed, so the caller owns nothing.
bool create_framebuffer(int fd, uint32_t fourcc, uint32_t width, uint32_t height, unsigned pattern,
                        fb_message message, buffer_object** bo, uint32_t* fb_id) {
    uint32_t handles[4] = {}, pitches[4] = {}, offsets[4] = {};
    *bo = bo_create(fd, fourcc, width, height, handles, pitches, offsets, pattern);
    if (*bo == nullptr) return false;
    if (drmModeAddFB2(fd, width, height, fourcc, handles, pitches, offsets, fb_id, 0) == 0) {
        return true;
    }
    if (message == fb_message::with_size) {
        std::fprintf(stderr, "failed to add fb (%ux%u): %s\n", width, height, std::strerror(errno));
    } else {
        std::fprintf(stderr, "failed to add fb: %s\n", std::strerror(errno));
    }
    *fb_id = 0;
    bo_destroy(*bo);
    *bo = nullptr;
    return false;
}

void remove_framebuffer(int fd, buffer_object** bo, uint32_t* fb_id) {
    if (*fb_id != 0) drmModeRmFB(fd, *fb_id);
    bo_destroy(*bo);
    *fb_id = 0;
    *bo = nullptr;
}

void set_mode(kms_device* dev, kms_options* options) {
    // The width is summed in 64 bits so that a total beyond the 32-bit framebuffer width is caught
    // here instead of wrapping.
    uint64_t width = 0;
    uint32_t height = 0;
    for (pipe_request& pipe : options->pipes) {
        // Pipes whose CRTC and mode cannot be resolved add nothing to the framebuffer size.
        if (pipe_find_crtc_and_mode(dev, &pipe) < 0) continue;
        // One framebuffer spans all pipes side by side: modes of 1920x1080 and 1280x1024 give
        // 3200x1080, the summed width by the tallest height.
        width += pipe.mode->hdisplay;
        height = std::max<uint32_t>(height, pipe.mode->vdisplay);
    }
    if (width == 0) return;
    if (width > UINT32_MAX) {
        std::fprintf(stderr, "failed to add fb (%ux%u): %s\n", UINT32_MAX, height,
                     std::strerror(EOVERFLOW));
        return;
    }
    dev->mode_width = static_cast<uint32_t>(width);
    dev->mode_height = height;
    // The first pipe's format is used for the whole shared framebuffer.
    if (!create_framebuffer(dev->fd, options->pipes[0].fourcc, dev->mode_width, height,
                            options->primary_fill, fb_message::with_size, &dev->mode_bo,
                            &dev->mode_fb_id))
        return;

    uint32_t x = 0;
    for (pipe_request& pipe : options->pipes) {
        if (pipe.mode == nullptr) continue;
        std::printf("setting mode %s-%dHz@%s on connectors ", pipe.mode_str,
                    static_cast<int>(pipe.mode->vrefresh), pipe.format_str);
        for (const std::string& con : pipe.cons) std::printf("%s, ", con.c_str());
        const uint32_t crtc_id = pipe.crtc->crtc->crtc_id;
        std::printf("crtc %d\n", static_cast<int>(crtc_id));
        std::fflush(stdout);
        // Each CRTC scans out from its own x offset; in the example above the second pipe starts
        // at x = 1920.
        const int ret = drmModeSetCrtc(dev->fd, crtc_id, dev->mode_fb_id, x, 0, pipe.con_ids.data(),
                                       static_cast<int>(pipe.con_ids.size()), pipe.mode);
        // Kept before the dirty call, which drivers without it fail with an errno of its own.
        const int error = errno;
        drmModeDirtyFB(dev->fd, dev->mode_fb_id, nullptr, 0);
        // A failing pipe ends the loop, so later pipes are left unset.
        if (ret != 0) {
            std::fprintf(stderr, "failed to set mode: %s\n", std::strerror(error));
            return;
        }
        set_gamma(dev, crtc_id, pipe.fourcc);
        x += pipe.mode->hdisplay;
    }
}

void clear_mode(kms_device* dev) { remove_framebuffer(dev->fd, &dev->mode_bo, &dev->mode_fb_id); }

void set_planes(kms_device* dev, kms_options* options) {
    // Stops at the first plane that fails; the requests after it are not tried.
    for (plane_request& p : options->planes) {
        if (set_plane(dev, *options, &p) < 0) return;
    }
}

void clear_planes(kms_device* dev, kms_options* options) {
    // Covers every request, including ones never set; remove_framebuffer skips drmModeRmFB for a
    // zero framebuffer id.
    for (plane_request& p : options->planes) remove_framebuffer(dev->fd, &p.bo, &p.fb_id);
}

void set_cursors(kms_device* dev, kms_options* options) {
    uint32_t handles[4] = {}, pitches[4] = {}, offsets[4] = {};
    cursor_bo = bo_create(dev->fd, DRM_FORMAT_ARGB8888, cursor_size, cursor_size, handles, pitches,
                          offsets, 1);
    if (cursor_bo == nullptr) return;
    // A pipe past the table's 8 gets no cursor; the others still animate.
    bool any = false;
    for (const pipe_request& pipe : options->pipes) {
        if (pipe.crtc == nullptr || pipe.mode == nullptr) continue;
        const uint32_t crtc_id = pipe.crtc->crtc->crtc_id;
        // Each cursor gets its CRTC's mode size as its bounds.
        if (cursor_init(dev->fd, cursor_bo->handle, crtc_id, pipe.mode->hdisplay,
                        pipe.mode->vdisplay, cursor_size, cursor_size) != 0) {
            std::fprintf(stderr, "failed to init cursor for CRTC[%u]\n", crtc_id);
            continue;
        }
        any = true;
    }
    // The thread starts only when at least one cursor was added, and cursor_running records
    // whether the start succeeded.
    cursor_running = any && cursor_start() == 0;
}

void clear_cursors(kms_device*) {
    // The thread is stopped first, because the table may only be reset while it is not running,
    // and the buffer it uses is destroyed only after that.
    if (cursor_running) cursor_stop();
    cursor_running = false;
    cursor_reset();
    bo_destroy(cursor_bo);
    cursor_bo = nullptr;
}
