/*
 * Drives a DRM writeback capture through the atomic API. find_writeback_pipe enables the atomic
 * and writeback client capabilities and fills a writeback_pipe with the first CRTC, the writeback
 * and Virtual connectors, and a primary and an overlay plane. dumb_framebuffer allocates, maps and
 * registers a buffer to paint into or capture into. capture_frame sets a mode, shows one or two
 * framebuffers and routes the CRTC to the writeback connector in one commit, while
 * capture_shown_frame only reroutes and so captures what is already shown. Both then wait on the
 * writeback out-fence, so a true return means the writeback framebuffer holds the frame.
 */
#include "kms_writeback.h"

#include <drm_fourcc.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xf86drm.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Upper bound, in milliseconds, on waiting for the writeback fence before giving up.
constexpr int fence_wait_ms = 10000;

// Binds a libdrm free function at compile time, so each unique_ptr below releases its object with
// the matching call and carries no deleter state.
template <typename T, void (*Free)(T*)>
struct drm_deleter {
    void operator()(T* p) const { Free(p); }
};
using resources_ptr = std::unique_ptr<drmModeRes, drm_deleter<drmModeRes, drmModeFreeResources>>;
using connector_ptr =
    std::unique_ptr<drmModeConnector, drm_deleter<drmModeConnector, drmModeFreeConnector>>;
using plane_resources_ptr =
    std::unique_ptr<drmModePlaneRes, drm_deleter<drmModePlaneRes, drmModeFreePlaneResources>>;
using properties_ptr =
    std::unique_ptr<drmModeObjectProperties,
                    drm_deleter<drmModeObjectProperties, drmModeFreeObjectProperties>>;
using property_ptr =
    std::unique_ptr<drmModePropertyRes, drm_deleter<drmModePropertyRes, drmModeFreeProperty>>;
using atomic_ptr =
    std::unique_ptr<drmModeAtomicReq, drm_deleter<drmModeAtomicReq, drmModeAtomicFree>>;

// Appends errno's text to the failing call's name; it must run right after the failure, before
// anything else can change errno.
std::string system_error(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Looks up a property of an object by name; 0 when it has none of that name.
uint32_t property_id(int fd, uint32_t object, uint32_t type, const char* name,
                     uint64_t* value = nullptr) {
    // One call fetches the object's property list and another each property's metadata, only to
    // compare names; property IDs are nonzero, so 0 serves as not found, also when the list cannot
    // be read, and value is written only on a match.
    properties_ptr props(drmModeObjectGetProperties(fd, object, type));
    if (!props) return 0;
    for (uint32_t i = 0; i < props->count_props; ++i) {
        property_ptr prop(drmModeGetProperty(fd, props->props[i]));
        if (prop && std::strcmp(prop->name, name) == 0) {
            if (value) *value = props->prop_values[i];
            return prop->prop_id;
        }
    }
    return 0;
}

// Expects pipe's connector fields to be zero and error empty on entry, since success is judged by
// them. With several connectors of one type the last wins, and when both are missing the
// Virtual-connector message overwrites the writeback one.
bool find_connectors(int fd, const drmModeRes& res, writeback_pipe& pipe, std::string& error) {
    for (int i = 0; i < res.count_connectors; ++i) {
        connector_ptr connector(drmModeGetConnector(fd, res.connectors[i]));
        if (!connector) continue;
        if (connector->connector_type == DRM_MODE_CONNECTOR_WRITEBACK) {
            pipe.writeback_connector = connector->connector_id;
        } else if (connector->connector_type == DRM_MODE_CONNECTOR_VIRTUAL &&
                   connector->count_modes > 0) {
            pipe.display_connector = connector->connector_id;
            pipe.mode = connector->modes[0];
            // Keeps the mode with the smallest hdisplay * vdisplay area, the earlier one on ties,
            // e.g. 1024x768 over 1920x1080.
            for (int m = 1; m < connector->count_modes; ++m) {
                const drmModeModeInfo& mode = connector->modes[m];
                if (mode.hdisplay * mode.vdisplay < pipe.mode.hdisplay * pipe.mode.vdisplay)
                    pipe.mode = mode;
            }
        }
    }
    if (pipe.writeback_connector == 0) error = "no writeback connector";
    if (pipe.display_connector == 0) error = "no Virtual connector with modes";
    return error.empty();
}

// Takes the first primary and the first overlay plane by their type property, skipping planes
// whose type cannot be read; like find_connectors it expects zero plane fields and an empty error
// on entry.
bool find_planes(int fd, writeback_pipe& pipe, std::string& error) {
    plane_resources_ptr planes(drmModeGetPlaneResources(fd));
    if (!planes) {
        error = system_error("drmModeGetPlaneResources");
        return false;
    }
    for (uint32_t i = 0; i < planes->count_planes; ++i) {
        uint64_t type = 0;
        const uint32_t id = planes->planes[i];
        if (!property_id(fd, id, DRM_MODE_OBJECT_PLANE, "type", &type)) continue;
        if (type == DRM_PLANE_TYPE_PRIMARY && pipe.primary_plane == 0) pipe.primary_plane = id;
        if (type == DRM_PLANE_TYPE_OVERLAY && pipe.overlay_plane == 0) pipe.overlay_plane = id;
    }
    if (pipe.primary_plane == 0 || pipe.overlay_plane == 0)
        error = "no primary or no overlay plane";
    return error.empty();
}

// Collects properties of an atomic request, remembering the first name that is missing.
class atomic_request {
  public:
    // A failed allocation leaves req_ null and is reported only when commit is called.
    explicit atomic_request(int fd) : fd_(fd), req_(drmModeAtomicAlloc()) {}

    // A missing property or a failed add does not stop later calls; only the first offending name
    // is kept, and commit then refuses the request instead of sending a partial state.
    void set(uint32_t object, uint32_t type, const char* name, uint64_t value) {
        const uint32_t prop = property_id(fd_, object, type, name);
        if (prop == 0) {
            if (missing_.empty()) missing_ = name;
            return;
        }
        if (drmModeAtomicAddProperty(req_.get(), object, prop, value) < 0 && missing_.empty())
            missing_ = name;
    }

    // Shows fb full-screen without scaling: SRC_* are 16.16 fixed point, hence the shift (1024
    // becomes 0x4000000), while CRTC_* are whole pixels.
    void show_plane(uint32_t plane, uint32_t crtc, uint32_t fb, const drmModeModeInfo& mode) {
        set(plane, DRM_MODE_OBJECT_PLANE, "FB_ID", fb);
        set(plane, DRM_MODE_OBJECT_PLANE, "CRTC_ID", crtc);
        set(plane, DRM_MODE_OBJECT_PLANE, "SRC_X", 0);
        set(plane, DRM_MODE_OBJECT_PLANE, "SRC_Y", 0);
        set(plane, DRM_MODE_OBJECT_PLANE, "SRC_W", uint64_t{mode.hdisplay} << 16);
        set(plane, DRM_MODE_OBJECT_PLANE, "SRC_H", uint64_t{mode.vdisplay} << 16);
        set(plane, DRM_MODE_OBJECT_PLANE, "CRTC_X", 0);
        set(plane, DRM_MODE_OBJECT_PLANE, "CRTC_Y", 0);
        set(plane, DRM_MODE_OBJECT_PLANE, "CRTC_W", mode.hdisplay);
        set(plane, DRM_MODE_OBJECT_PLANE, "CRTC_H", mode.vdisplay);
    }

    bool commit(std::string& error) {
        if (!req_) {
            error = "drmModeAtomicAlloc failed";
            return false;
        }
        if (!missing_.empty()) {
            error = "cannot set property " + missing_;
            return false;
        }
        // ALLOW_MODESET is required because these requests change MODE_ID, ACTIVE or connector
        // routing; without a nonblocking flag the commit is blocking.
        if (drmModeAtomicCommit(fd_, req_.get(), DRM_MODE_ATOMIC_ALLOW_MODESET, nullptr) < 0) {
            error = system_error("atomic commit");
            return false;
        }
        return true;
    }

  private:
    int fd_;
    atomic_ptr req_;
    // Name of the first property that could not be set; empty while the request is complete.
    std::string missing_;
};

}  // namespace

bool find_writeback_pipe(int fd, writeback_pipe& pipe, std::string& error) {
    // Atomic must be granted first, since the kernel refuses the writeback capability without it,
    // and writeback connectors are listed only once that capability is set.
    if (drmSetClientCap(fd, DRM_CLIENT_CAP_ATOMIC, 1) < 0 ||
        drmSetClientCap(fd, DRM_CLIENT_CAP_WRITEBACK_CONNECTORS, 1) < 0) {
        error = system_error("atomic writeback client capabilities");
        return false;
    }
    resources_ptr res(drmModeGetResources(fd));
    if (!res) {
        error = system_error("drmModeGetResources");
        return false;
    }
    if (res->count_crtcs < 1) {
        error = "no CRTC";
        return false;
    }
    // The first CRTC serves the whole pipe.
    pipe.crtc = res->crtcs[0];
    return find_connectors(fd, *res, pipe, error) && find_planes(fd, pipe, error);
}

// Creates a dumb buffer, maps it through the offset MAP_DUMB returns, then registers it as a
// single-plane framebuffer; the first failing step sets error_ and returns, leaving the later
// members as they were.
dumb_framebuffer::dumb_framebuffer(int fd, uint32_t fourcc, unsigned bits_per_pixel, unsigned width,
                                   unsigned height)
    : fd_(fd) {
    drm_mode_create_dumb create{};
    create.width = width;
    create.height = height;
    create.bpp = bits_per_pixel;
    if (drmIoctl(fd, DRM_IOCTL_MODE_CREATE_DUMB, &create) < 0) {
        error_ = system_error("create dumb buffer");
        return;
    }
    handle_ = create.handle;
    // The kernel chooses pitch and size, which can exceed width * bpp / 8 and pitch * height.
    pitch_ = create.pitch;
    size_ = create.size;
    drm_mode_map_dumb map{};
    map.handle = handle_;
    if (drmIoctl(fd, DRM_IOCTL_MODE_MAP_DUMB, &map) < 0) {
        error_ = system_error("map dumb buffer");
        return;
    }
    void* addr = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                      static_cast<off_t>(map.offset));
    if (addr == MAP_FAILED) {
        error_ = system_error("mmap");
        return;
    }
    map_ = static_cast<uint8_t*>(addr);
    const uint32_t handles[4] = {handle_};
    const uint32_t pitches[4] = {pitch_};
    const uint32_t offsets[4] = {0};
    if (drmModeAddFB2(fd, width, height, fourcc, handles, pitches, offsets, &fb_, 0) < 0) {
        error_ = system_error("drmModeAddFB2");
        // Cleared so the destructor does not remove an ID that was never created.
        fb_ = 0;
    }
}

// Releases in reverse order of creation, each step only when its member shows it was acquired.
dumb_framebuffer::~dumb_framebuffer() {
    if (fb_) drmModeRmFB(fd_, fb_);
    if (map_) munmap(map_, size_);
    if (handle_) {
        drm_mode_destroy_dumb destroy{};
        destroy.handle = handle_;
        drmIoctl(fd_, DRM_IOCTL_MODE_DESTROY_DUMB, &destroy);
    }
}

namespace {

// Waits for the writeback of the committed frame to complete.
bool wait_writeback(int32_t fence, std::string& error) {
    // Still -1 when the kernel wrote no fence fd through the out-fence pointer.
    if (fence < 0) {
        error = "no writeback fence";
        return false;
    }
    pollfd wait{fence, POLLIN, 0};
    // A signalled fence fd becomes readable; the fd is closed whatever poll returns, 0 meaning
    // timeout and -1 an error.
    const int ready = poll(&wait, 1, fence_wait_ms);
    close(fence);
    if (ready != 1) {
        error = ready == 0 ? "writeback fence did not signal"
                           : system_error("poll on the writeback fence");
        return false;
    }
    return true;
}

void attach_writeback(atomic_request& req, const writeback_pipe& pipe, uint32_t writeback_fb,
                      int32_t* fence) {
    // Detaches the Virtual connector, then routes the CRTC to the writeback connector with the
    // target framebuffer.
    req.set(pipe.display_connector, DRM_MODE_OBJECT_CONNECTOR, "CRTC_ID", 0);
    req.set(pipe.writeback_connector, DRM_MODE_OBJECT_CONNECTOR, "CRTC_ID", pipe.crtc);
    req.set(pipe.writeback_connector, DRM_MODE_OBJECT_CONNECTOR, "WRITEBACK_FB_ID", writeback_fb);
    // The kernel writes the out-fence fd through this pointer during the commit, so the fence
    // variable must outlive the commit call.
    req.set(pipe.writeback_connector, DRM_MODE_OBJECT_CONNECTOR, "WRITEBACK_OUT_FENCE_PTR",
            reinterpret_cast<uintptr_t>(fence));
}

}  // namespace

// Sets no mode or plane, so it captures whatever the CRTC already shows; the CRTC must already be
// active, as after capture_frame.
bool capture_shown_frame(int fd, const writeback_pipe& pipe, uint32_t writeback_fb,
                         std::string& error) {
    int32_t fence = -1;
    atomic_request req(fd);
    attach_writeback(req, pipe, writeback_fb, &fence);
    // The wait runs only after a successful commit, once the fence has been written.
    return req.commit(error) && wait_writeback(fence, error);
}

bool capture_frame(int fd, const writeback_pipe& pipe, uint32_t primary_fb, uint32_t top_fb,
                   uint32_t writeback_fb, std::string& error) {
    // MODE_ID takes the mode as a property blob, created here for this one commit.
    uint32_t mode_blob = 0;
    if (drmModeCreatePropertyBlob(fd, &pipe.mode, sizeof(pipe.mode), &mode_blob) < 0) {
        error = system_error("mode blob");
        return false;
    }
    int32_t fence = -1;
    atomic_request req(fd);
    req.set(pipe.crtc, DRM_MODE_OBJECT_CRTC, "MODE_ID", mode_blob);
    req.set(pipe.crtc, DRM_MODE_OBJECT_CRTC, "ACTIVE", 1);
    attach_writeback(req, pipe, writeback_fb, &fence);
    req.show_plane(pipe.primary_plane, pipe.crtc, primary_fb, pipe.mode);
    // The overlay plane is shown only when top_fb is nonzero.
    if (top_fb) req.show_plane(pipe.overlay_plane, pipe.crtc, top_fb, pipe.mode);
    const bool committed = req.commit(error);
    // Destroyed whether or not the commit succeeded, so a failed commit leaves no blob behind.
    drmModeDestroyPropertyBlob(fd, mode_blob);
    return committed && wait_writeback(fence, error);
}
