// Atomic mode setting: the properties of every pipe and plane go into one request.
#include <xf86drmMode.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "buffer_object.h"
#include "crtc_choice.h"
#include "gamma.h"
#include "modeset_steps.h"
#include "plane_geometry.h"
#include "property_set.h"

namespace {

// Pairs each plane property with a function that computes its value from the request and the
// placement. atomic_set_planes walks the table in order to set the values, and atomic_clear_planes
// walks it to set every name to 0.
struct plane_property {
    const char* name;
    uint64_t (*value)(const plane_request&, const plane_placement&);
};
// In the order the plane's properties are added.
const plane_property plane_properties[] = {
    {"FB_ID", [](const plane_request& p, const plane_placement&) { return uint64_t{p.fb_id}; }},
    {"CRTC_ID", [](const plane_request& p, const plane_placement&) { return uint64_t{p.crtc_id}; }},
    {"SRC_X", [](const plane_request&, const plane_placement&) { return uint64_t{0}; }},
    {"SRC_Y", [](const plane_request&, const plane_placement&) { return uint64_t{0}; }},
    {"SRC_W", [](const plane_request&, const plane_placement& at) { return uint64_t{at.src_w}; }},
    {"SRC_H", [](const plane_request&, const plane_placement& at) { return uint64_t{at.src_h}; }},
    {"CRTC_X",
     [](const plane_request&, const plane_placement& at) {
         // Going through int64_t keeps a negative offset negative in all 64 bits: -5 is sent as
         // 0xFFFFFFFFFFFFFFFB rather than 0xFFFFFFFB.
         return static_cast<uint64_t>(static_cast<int64_t>(at.x));
     }},
    {"CRTC_Y",
     [](const plane_request&, const plane_placement& at) {
         return static_cast<uint64_t>(static_cast<int64_t>(at.y));
     }},
    {"CRTC_W", [](const plane_request&, const plane_placement& at) { return uint64_t{at.w}; }},
    {"CRTC_H", [](const plane_request&, const plane_placement& at) { return uint64_t{at.h}; }},
};

// Shows the plane's other buffer, creating it on first use.
bool next_buffer(kms_device* dev, plane_request* p, unsigned pattern) {
    // Trace from two null buffers. The first call swaps in null and creates A. The second swaps A
    // out and null in, so it creates B. From the third call on, A and B trade places and nothing
    // is created.
    if (!plane_show_other_buffer(p)) return true;
    return create_framebuffer(dev->fd, p->fourcc, p->w, p->h, pattern, fb_message::plain, &p->bo,
                              &p->fb_id);
}

}  // namespace

// Each framebuffer stays with its buffer, so the two alternate for good and each is removed
// once.
bool plane_show_other_buffer(plane_request* p) {
    std::swap(p->fb_id, p->old_fb_id);
    std::swap(p->bo, p->old_bo);
    // True means the buffer now current does not exist yet and the caller must create it.
    return p->bo == nullptr;
}

void atomic_set_mode(kms_device* dev, kms_options* options) {
    // The result is ignored because a failed lookup leaves pipe.mode null, and the loop below
    // skips that pipe.
    for (pipe_request& pipe : options->pipes) pipe_find_crtc_and_mode(dev, &pipe);
    for (pipe_request& pipe : options->pipes) {
        if (pipe.mode == nullptr) continue;
        const uint32_t crtc_id = pipe.crtc->crtc->crtc_id;
        std::printf("setting mode %s-%dHz on connectors ", pipe.mode_str,
                    static_cast<int>(pipe.mode->vrefresh));
        for (size_t i = 0; i < pipe.con_ids.size(); ++i) {
            std::printf("%s, ", pipe.cons[i].c_str());
            set_object_property(dev, pipe.con_ids[i], "CRTC_ID", crtc_id);
        }
        std::printf("crtc %d\n", static_cast<int>(crtc_id));
        std::fflush(stdout);
        uint32_t blob_id = 0;
        // The blob carries the raw drmModeModeInfo bytes, and MODE_ID refers to it by id.
        if (drmModeCreatePropertyBlob(dev->fd, pipe.mode, sizeof(*pipe.mode), &blob_id) != 0) {
            std::fprintf(stderr, "failed to set mode: %s\n", std::strerror(errno));
            continue;
        }
        // The blob id is kept with the device's request blobs once its MODE_ID has been queued.
        dev->request_blobs.push_back(blob_id);
        set_object_property(dev, crtc_id, "MODE_ID", blob_id);
        set_object_property(dev, crtc_id, "ACTIVE", 1);
    }
}

// The first plane is painted with the primary fill and every later plane with the secondary one.
// With update set, each plane switches to its other buffer, creating it on first use. The first
// failure returns -1, and properties already queued for earlier planes stay in the request.
int atomic_set_planes(kms_device* dev, kms_options* options, bool update) {
    for (size_t i = 0; i < options->planes.size(); ++i) {
        plane_request& p = options->planes[i];
        const unsigned pattern = i == 0 ? options->primary_fill : options->secondary_fill;
        // Once: a new lookup blob on every flip would only pile up.
        if (i == 0 && !update) set_gamma(dev, p.crtc_id, p.fourcc);
        // crtc->mode is filled in by pipe_find_crtc_and_mode, so the pipes must be resolved first,
        // as atomic_set_mode does.
        const crtc_entry* crtc = find_crtc(*dev->resources, p.crtc_id);
        if (crtc == nullptr || crtc->mode == nullptr) {
            std::fprintf(stderr, "CRTC %u not found\n", p.crtc_id);
            return -1;
        }
        if (!update) {
            std::fprintf(stderr, "testing %dx%d@%s on plane %u, crtc %u\n", static_cast<int>(p.w),
                         static_cast<int>(p.h), p.format_str, p.plane_id, p.crtc_id);
        }
        plane_placement at{};
        // The plane's rectangles are derived from the CRTC's active mode size.
        if (!place_plane(p, crtc->mode->hdisplay, crtc->mode->vdisplay, &at)) return -1;
        if (!next_buffer(dev, &p, pattern)) return -1;
        for (const plane_property& property : plane_properties) {
            set_object_property(dev, p.plane_id, property.name, property.value(p, at));
        }
    }
    return 0;
}

// Reverses atomic_set_mode for the same pipes: it skips pipes with no mode, detaches their
// connectors and zeroes MODE_ID and ACTIVE.
void atomic_clear_mode(kms_device* dev, kms_options* options) {
    for (const pipe_request& pipe : options->pipes) {
        if (pipe.mode == nullptr) continue;
        for (uint32_t con_id : pipe.con_ids) set_object_property(dev, con_id, "CRTC_ID", 0);
        const uint32_t crtc_id = pipe.crtc->crtc->crtc_id;
        set_object_property(dev, crtc_id, "MODE_ID", 0);
        set_object_property(dev, crtc_id, "ACTIVE", 0);
    }
}

// Setting every table property to 0 detaches the framebuffer and the CRTC and zeroes both
// rectangles.
void atomic_clear_planes(kms_device* dev, kms_options* options) {
    for (const plane_request& p : options->planes) {
        for (const plane_property& property : plane_properties) {
            set_object_property(dev, p.plane_id, property.name, 0);
        }
    }
}

void atomic_clear_framebuffers(kms_device* dev, kms_options* options) {
    for (plane_request& p : options->planes) {
        // Both buffers of the pair go: the one shown and the one swapped out.
        remove_framebuffer(dev->fd, &p.bo, &p.fb_id);
        remove_framebuffer(dev->fd, &p.old_bo, &p.old_fb_id);
    }
}
