// The device record and the snapshot of display resources every later step works on.
#pragma once

#include <xf86drm.h>
#include <xf86drmMode.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Object properties with one description per property (an entry may be null when its
// description could not be fetched).
struct object_properties {
    drmModeObjectProperties* props = nullptr;
    std::vector<drmModePropertyRes*> props_info;
};

struct crtc_entry {
    drmModeCrtc* crtc = nullptr;
    object_properties properties;
    drmModeModeInfo* mode = nullptr;  // points into `crtc`, or at a mode chosen later
};

struct encoder_entry {
    drmModeEncoder* encoder = nullptr;
};

struct connector_entry {
    drmModeConnector* connector = nullptr;
    object_properties properties;
    std::string name;  // empty when the connector was not fetched
};

struct fb_entry {
    drmModeFB* fb = nullptr;
};

struct plane_entry {
    drmModePlane* plane = nullptr;
    object_properties properties;
};

struct kms_resources {
    drmModeRes* res = nullptr;
    drmModePlaneRes* plane_res = nullptr;
    std::vector<crtc_entry> crtcs;
    std::vector<encoder_entry> encoders;
    std::vector<connector_entry> connectors;
    std::vector<fb_entry> fbs;
    std::vector<plane_entry> planes;
};

// Where property blobs come from: the device, or hand-built blobs in tests. `get` may return
// null; whatever it returns is handed back to `release`.
struct blob_source {
    std::function<drmModePropertyBlobRes*(uint32_t id)> get;
    std::function<void(drmModePropertyBlobRes*)> release;
};
blob_source device_blob_source(int fd);

struct buffer_object;

struct kms_device {
    int fd = -1;
    kms_resources* resources = nullptr;
    bool use_atomic = false;
    blob_source blobs;

    // Mode setting: the framebuffer shared by all pipes, and the atomic request being built
    // (properties go into it while it exists, and are set at once otherwise).
    uint32_t mode_width = 0, mode_height = 0;
    uint32_t mode_fb_id = 0;
    buffer_object* mode_bo = nullptr;
    drmModeAtomicReq* request = nullptr;
    // Property blobs the request refers to, destroyed once it has been committed.
    std::vector<uint32_t> request_blobs;
};

// Builds the snapshot; nullptr when the card resources are unavailable or memory runs out.
kms_resources* load_resources(kms_device* dev);
void free_resources(kms_resources* resources);

// Resolves every connector text of a pipe request to a connector id: a leading decimal number
// is the id, anything else must be a fetched connector's name. Returns -1 (after reporting the
// first unknown name on stderr) or 0.
struct pipe_request;
int resolve_pipe_connectors(const kms_resources& resources, pipe_request* pipe);
