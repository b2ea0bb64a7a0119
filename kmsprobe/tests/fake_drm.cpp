/*
 * Defines C versions of the libdrm calls the program makes, plus select(), that record each call
 * as a text line instead of reaching a device. fake_drm::reset opens a fresh memfd as the device,
 * clears the log, ids and counters, and installs a script. The script gives which atomic
 * allocation and which commit fail, counted from 1, and what each select returns. log() returns
 * the recorded lines, optionally only those with given prefixes. Page flips wait in pending_flips
 * until drmHandleEvent runs their handler. One mutex guards all the shared state because the
 * cursor thread calls in too.
 */
#include "fake_drm.h"

#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// This is the object behind the opaque drmModeAtomicReqPtr; each added property is kept as "object
// name=value" text and joined when committed.
struct atomic_request {
    std::vector<std::string> properties;
};

// The cursor thread calls in beside the main thread, so every access holds the lock.
std::mutex lock;
std::vector<std::string> lines;
std::map<uint32_t, std::string> property_names;
fake_drm::script plan;
// The memfd from reset, or -1 before the first reset; select marks it readable for a flip_done
// outcome.
int device = -1;
// Grows to the largest dumb buffer, because every buffer is mapped at offset 0.
off_t device_size = 0;
uint32_t next_handle = 1, next_fb = 1, next_blob = 1;
// These count the calls made since reset; they are compared with the script's failing_alloc,
// failing_commit and waits list.
unsigned allocs = 0, commits = 0, waits = 0;
std::vector<void*> pending_flips;  // user data of the flips not yet completed

// The format attribute lets the compiler check each record call's arguments against its format
// string.
void record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void record(const char* format, ...) {
    // record takes no lock itself, so each caller holds the lock. Lines longer than 1023
    // characters are cut off by vsnprintf.
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    lines.emplace_back(line);
}

std::string property_name(uint32_t id) {
    const auto found = property_names.find(id);
    // Unnamed properties print as "prop" plus the id, for example prop12.
    return found != property_names.end() ? found->second : "prop" + std::to_string(id);
}

// Entries 1 (top yellow of the palette), 15 (super white) and 255 of a lookup table.
std::string lut_summary(const uint16_t* red, const uint16_t* green, const uint16_t* blue,
                        size_t stride) {
    std::string text;
    // stride is counted in uint16_t units: 1 for the separate arrays from CrtcSetGamma, and 4 for
    // drm_color_lut records of four 16-bit fields. The table must have at least 256 entries, since
    // index 255 is read.
    for (size_t i : {1u, 15u, 255u}) {
        char entry[48];
        std::snprintf(entry, sizeof(entry), "%s[%zu] %04x,%04x,%04x", text.empty() ? "" : " ", i,
                      red[i * stride], green[i * stride], blue[i * stride]);
        text += entry;
    }
    return text;
}

std::string fourcc_text(uint32_t fourcc) {
    // The lowest byte comes first, so XRGB8888 reads "XR24".
    return {static_cast<char>(fourcc & 0xFF), static_cast<char>((fourcc >> 8) & 0xFF),
            static_cast<char>((fourcc >> 16) & 0xFF), static_cast<char>(fourcc >> 24)};
}

// Sets errno and returns -1, as the libdrm calls do on failure.
int fail(int error) {
    errno = error;
    return -1;
}

}  // namespace

namespace fake_drm {

int reset(script s) {
    std::lock_guard<std::mutex> guard(lock);
    // Closes the previous device before opening a new one, so repeated resets do not leak
    // descriptors.
    if (device >= 0) close(device);
    device = memfd_create("fake-drm", 0);
    device_size = 0;
    lines.clear();
    property_names.clear();
    plan = std::move(s);
    next_handle = next_fb = next_blob = 1;
    allocs = commits = waits = 0;
    pending_flips.clear();
    return device;
}

void name_property(uint32_t id, const char* name) {
    std::lock_guard<std::mutex> guard(lock);
    property_names[id] = name;
}

// An empty prefix list selects every line; otherwise a line must start with one of the prefixes.
std::vector<std::string> log(const std::vector<std::string>& prefixes) {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> selected;
    for (const std::string& line : lines) {
        const bool wanted = prefixes.empty() ||
                            std::any_of(prefixes.begin(), prefixes.end(),
                                        [&](const std::string& p) { return line.find(p) == 0; });
        if (wanted) selected.push_back(line);
    }
    return selected;
}

}  // namespace fake_drm

extern "C" {

int drmGetCap(int, uint64_t capability, uint64_t* value) {
    // Only the dumb-buffer capability is answered; for any other, value is left untouched.
    if (capability != DRM_CAP_DUMB_BUFFER) return fail(EINVAL);
    *value = 1;
    return 0;
}

int drmDropMaster(int) {
    std::lock_guard<std::mutex> guard(lock);
    record("DropMaster");
    return 0;
}

// Dumb buffers: a tightly packed pitch, all mapped from the start of the memory file.
int drmIoctl(int fd, unsigned long request, void* arg) {
    std::lock_guard<std::mutex> guard(lock);
    if (request == DRM_IOCTL_MODE_CREATE_DUMB) {
        auto* create = static_cast<drm_mode_create_dumb*>(arg);
        create->handle = next_handle++;
        // The pitch is the bytes needed for width * bpp bits, rounded up: 1024 at 32 bpp gives
        // 4096, and a height of 768 gives a size of 3145728.
        create->pitch = (create->width * create->bpp + 7) / 8;
        create->size = uint64_t{create->pitch} * create->height;
        const auto size = static_cast<off_t>(create->size);
        // The file only grows. If ftruncate fails, device_size keeps its old value.
        if (size > device_size && ftruncate(fd, size) == 0) device_size = size;
        record("CreateDumb %ux%u bpp %u: handle %u", create->width, create->height, create->bpp,
               create->handle);
        return 0;
    }
    if (request == DRM_IOCTL_MODE_MAP_DUMB) {
        // Every dumb buffer maps the same bytes, starting at offset 0 of the memfd.
        static_cast<drm_mode_map_dumb*>(arg)->offset = 0;
        return 0;
    }
    if (request == DRM_IOCTL_MODE_DESTROY_DUMB) {
        record("DestroyDumb %u", static_cast<drm_mode_destroy_dumb*>(arg)->handle);
        return 0;
    }
    // Any other ioctl fails with ENOTTY.
    return fail(ENOTTY);
}

int drmModeAddFB2(int, uint32_t width, uint32_t height, uint32_t pixel_format,
                  const uint32_t bo_handles[4], const uint32_t[4], const uint32_t[4],
                  uint32_t* buf_id, uint32_t flags) {
    std::lock_guard<std::mutex> guard(lock);
    *buf_id = next_fb++;
    record("AddFB2 %u: %ux%u %s handle %u flags %u", *buf_id, width, height,
           fourcc_text(pixel_format).c_str(), bo_handles[0], flags);
    return 0;
}

int drmModeRmFB(int, uint32_t id) {
    std::lock_guard<std::mutex> guard(lock);
    record("RmFB %u", id);
    return 0;
}

int drmModeSetCrtc(int, uint32_t crtc_id, uint32_t fb_id, uint32_t x, uint32_t y,
                   uint32_t* connectors, int count, drmModeModeInfoPtr mode) {
    std::lock_guard<std::mutex> guard(lock);
    std::string ids;
    for (int i = 0; i < count; ++i) ids += (i == 0 ? "" : ",") + std::to_string(connectors[i]);
    record("SetCrtc %u fb %u at %u,%u connectors %s mode %s", crtc_id, fb_id, x, y, ids.c_str(),
           mode != nullptr ? mode->name : "none");
    return 0;
}

int drmModeDirtyFB(int, uint32_t id, drmModeClipPtr, uint32_t num_clips) {
    std::lock_guard<std::mutex> guard(lock);
    record("DirtyFB %u clips %u", id, num_clips);
    return 0;
}

int drmModeSetPlane(int, uint32_t plane_id, uint32_t crtc_id, uint32_t fb_id, uint32_t flags,
                    int32_t crtc_x, int32_t crtc_y, uint32_t crtc_w, uint32_t crtc_h,
                    uint32_t src_x, uint32_t src_y, uint32_t src_w, uint32_t src_h) {
    std::lock_guard<std::mutex> guard(lock);
    record("SetPlane %u crtc %u fb %u flags %u at %d,%d %ux%u source %u,%u %ux%u", plane_id,
           crtc_id, fb_id, flags, crtc_x, crtc_y, crtc_w, crtc_h, src_x, src_y, src_w, src_h);
    return 0;
}

int drmModePageFlip(int, uint32_t crtc_id, uint32_t fb_id, uint32_t flags, void* user_data) {
    std::lock_guard<std::mutex> guard(lock);
    record("PageFlip crtc %u fb %u flags %u", crtc_id, fb_id, flags);
    pending_flips.push_back(user_data);
    return 0;
}

// Completes every pending flip, as the kernel's events would.
int drmHandleEvent(int fd, drmEventContextPtr events) {
    // The queue is swapped out under the lock and the handlers run after the lock is released. A
    // handler that calls back in, for example to queue another flip, therefore does not block on
    // the mutex, and its new flip waits for the next HandleEvent.
    std::vector<void*> done;
    {
        std::lock_guard<std::mutex> guard(lock);
        record("HandleEvent version %d", events->version);
        done.swap(pending_flips);
    }
    for (void* data : done) events->page_flip_handler(fd, 0, 0, 0, data);
    return 0;
}

int drmModeSetCursor(int, uint32_t crtc_id, uint32_t bo_handle, uint32_t width, uint32_t height) {
    std::lock_guard<std::mutex> guard(lock);
    record("SetCursor crtc %u handle %u %ux%u", crtc_id, bo_handle, width, height);
    return 0;
}

int drmModeMoveCursor(int, uint32_t crtc_id, int x, int y) {
    std::lock_guard<std::mutex> guard(lock);
    record("MoveCursor crtc %u to %d,%d", crtc_id, x, y);
    return 0;
}

int drmModeCrtcSetGamma(int, uint32_t crtc_id, uint32_t size, uint16_t* red, uint16_t* green,
                        uint16_t* blue) {
    std::lock_guard<std::mutex> guard(lock);
    // Only tables of more than 255 entries are summarised, since lut_summary reads entry 255.
    const std::string entries = size > 255 ? lut_summary(red, green, blue, 1) : "";
    record("CrtcSetGamma crtc %u size %u: %s", crtc_id, size, entries.c_str());
    return 0;
}

int drmModeObjectSetProperty(int, uint32_t object_id, uint32_t object_type, uint32_t property_id,
                             uint64_t value) {
    std::lock_guard<std::mutex> guard(lock);
    record("SetProperty %u type %08x %s=%" PRIu64, object_id, object_type,
           property_name(property_id).c_str(), value);
    return 0;
}

// A mode record shows its name, a lookup table of 256 entries three of its entries.
int drmModeCreatePropertyBlob(int, const void* data, size_t size, uint32_t* id) {
    std::lock_guard<std::mutex> guard(lock);
    *id = next_blob++;
    std::string content;
    // The content is recognised by size alone: one mode record, or 256 colour-table entries.
    if (size == sizeof(drm_mode_modeinfo)) {
        content = std::string("mode ") + static_cast<const drm_mode_modeinfo*>(data)->name;
    } else if (size == 256 * sizeof(drm_color_lut)) {
        const auto* lut = static_cast<const drm_color_lut*>(data);
        content = "lut " + lut_summary(&lut->red, &lut->green, &lut->blue, 4);
    }
    record("CreatePropertyBlob %u: %zu bytes %s", *id, size, content.c_str());
    return 0;
}

int drmModeDestroyPropertyBlob(int, uint32_t id) {
    std::lock_guard<std::mutex> guard(lock);
    record("DestroyPropertyBlob %u", id);
    return 0;
}

drmModeAtomicReqPtr drmModeAtomicAlloc(void) {
    std::lock_guard<std::mutex> guard(lock);
    // The count rises before the comparison, so failing_alloc 1 fails the first allocation.
    if (++allocs == plan.failing_alloc) return nullptr;
    return reinterpret_cast<drmModeAtomicReqPtr>(new atomic_request);
}

// Only the request itself is touched here, so no lock is taken.
void drmModeAtomicFree(drmModeAtomicReqPtr req) { delete reinterpret_cast<atomic_request*>(req); }

int drmModeAtomicAddProperty(drmModeAtomicReqPtr req, uint32_t object_id, uint32_t property_id,
                             uint64_t value) {
    std::lock_guard<std::mutex> guard(lock);
    auto& properties = reinterpret_cast<atomic_request*>(req)->properties;
    properties.push_back(std::to_string(object_id) + " " + property_name(property_id) + "=" +
                         std::to_string(value));
    // Returns the number of properties in the request so far.
    return static_cast<int>(properties.size());
}

int drmModeAtomicCommit(int, const drmModeAtomicReqPtr req, uint32_t flags, void*) {
    std::lock_guard<std::mutex> guard(lock);
    // Every commit is counted, failing or not, and the failing one is still logged with "(fails)".
    const bool failing = ++commits == plan.failing_commit;
    std::string text;
    for (const std::string& p : reinterpret_cast<atomic_request*>(req)->properties) {
        text += (text.empty() ? "" : ", ") + p;
    }
    record("AtomicCommit flags %#x: %s%s", flags, text.c_str(), failing ? " (fails)" : "");
    return failing ? fail(EINVAL) : 0;
}

// The flip loop's wait, by the script: a time-out uses up the time-out as the kernel does.
int select(int, fd_set* readable, fd_set* writable, fd_set* exceptional, timeval* timeout) {
    std::lock_guard<std::mutex> guard(lock);
    if (timeout == nullptr) {
        record("select without time-out");
    } else {
        record("select time-out %ld.%06ld", static_cast<long>(timeout->tv_sec),
               static_cast<long>(timeout->tv_usec));
    }
    const fake_drm::wait_outcome outcome =
        waits < plan.waits.size() ? plan.waits[waits] : fake_drm::wait_outcome::key;
    ++waits;
    for (fd_set* set : {readable, writable, exceptional}) {
        if (set != nullptr) FD_ZERO(set);
    }
    switch (outcome) {
        case fake_drm::wait_outcome::timeout:
            // The remaining time is zeroed, as the kernel leaves it after a time-out.
            if (timeout != nullptr) *timeout = {0, 0};
            return 0;
        case fake_drm::wait_outcome::flip_done:
            FD_SET(device, readable);
            return 1;
        case fake_drm::wait_outcome::key:
            FD_SET(STDIN_FILENO, readable);
            return 1;
    }
    return 0;
}

}  // extern "C"
