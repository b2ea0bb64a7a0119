/*
 * Builds and frees the snapshot of a device's display objects. load_resources enables universal
 * planes and fetches the card resources. build_resources then sizes one entry vector per object
 * kind, fetches each object, names the connectors, and fetches properties for CRTCs, connectors
 * and planes. An allocation failure anywhere in that sequence releases the partial snapshot
 * through free_resources. An object that fails to fetch leaves a null entry, and every later loop
 * skips such entries. resolve_pipe_connectors maps connector text to ids using the names built
 * here.
 */
#include "resources.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "names.h"
#include "options.h"

namespace {

// Negative counts become 0, so resize never receives a huge size_t.
size_t id_count(int count) { return count > 0 ? static_cast<size_t>(count) : 0; }

void get_properties(int fd, uint32_t id, uint32_t type, const char* kind, object_properties* out) {
    out->props = drmModeObjectGetProperties(fd, id, type);
    if (out->props == nullptr) {
        std::fprintf(stderr, "could not get %s %i properties: %s\n", kind, static_cast<int>(id),
                     std::strerror(errno));
        return;
    }
    // One slot per property, each null until filled. If the vector cannot be allocated, the
    // properties are dropped as well, so props is reset to null.
    try {
        out->props_info.assign(out->props->count_props, nullptr);
    } catch (const std::bad_alloc&) {
        drmModeFreeObjectProperties(out->props);
        out->props = nullptr;
        return;
    }
    for (uint32_t j = 0; j < out->props->count_props; ++j) {
        // A property whose description fails to fetch stays null, and find_property_id skips such
        // slots.
        out->props_info[j] = drmModeGetProperty(fd, out->props->props[j]);
    }
}

void free_properties(object_properties* properties) {
    // Clears the vector and resets props afterwards, so the entry reads as having no properties.
    for (drmModePropertyRes* info : properties->props_info) drmModeFreeProperty(info);
    properties->props_info.clear();
    drmModeFreeObjectProperties(properties->props);
    properties->props = nullptr;
}

// Fetches one object per id into the entries; a failed fetch is reported and leaves its entry
// empty.
template <typename Entry, typename Object>
void fetch_objects(int fd, const uint32_t* ids, std::vector<Entry>& entries, Object* Entry::*member,
                   Object* (*get)(int, uint32_t), const char* kind) {
    // Precondition: entries already has one slot per id, as build_resources arranges before each
    // call; ids[i] fills entries[i].
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].*member = get(fd, ids[i]);
        if (entries[i].*member == nullptr) {
            std::fprintf(stderr, "could not get %s %i: %s\n", kind, static_cast<int>(ids[i]),
                         std::strerror(errno));
        }
    }
}

kms_resources* build_resources(int fd, kms_resources* resources) {
    drmModeRes* res = resources->res;
    // Sized up front so fetch_objects can index by position; these resizes may throw bad_alloc,
    // which load_resources catches.
    resources->crtcs.resize(id_count(res->count_crtcs));
    resources->encoders.resize(id_count(res->count_encoders));
    resources->connectors.resize(id_count(res->count_connectors));
    resources->fbs.resize(id_count(res->count_fbs));

    fetch_objects(fd, res->crtcs, resources->crtcs, &crtc_entry::crtc, drmModeGetCrtc, "crtc");
    fetch_objects(fd, res->encoders, resources->encoders, &encoder_entry::encoder,
                  drmModeGetEncoder, "encoder");
    fetch_objects(fd, res->connectors, resources->connectors, &connector_entry::connector,
                  drmModeGetConnector, "connector");
    fetch_objects(fd, res->fbs, resources->fbs, &fb_entry::fb, drmModeGetFB, "fb");

    // Each name is the connector type name plus its type-specific index; for example, type HDMI-A
    // with type id 1 becomes HDMI-A-1. resolve_pipe_connectors matches user text against these
    // names.
    for (connector_entry& entry : resources->connectors) {
        if (entry.connector == nullptr) continue;
        char name[64];
        std::snprintf(
            name, sizeof(name), "%s-%u",
            name_or_placeholder(util_lookup_connector_type_name(entry.connector->connector_type)),
            entry.connector->connector_type_id);
        entry.name = name;
    }

    for (crtc_entry& entry : resources->crtcs) {
        if (entry.crtc == nullptr) continue;
        get_properties(fd, entry.crtc->crtc_id, DRM_MODE_OBJECT_CRTC, "crtc", &entry.properties);
    }
    for (connector_entry& entry : resources->connectors) {
        if (entry.connector == nullptr) continue;
        get_properties(fd, entry.connector->connector_id, DRM_MODE_OBJECT_CONNECTOR, "connector",
                       &entry.properties);
    }
    for (crtc_entry& entry : resources->crtcs) {
        // Each CRTC's mode starts as the mode the CRTC currently has; the pointer points into the
        // fetched drmModeCrtc, so it stays valid only while that object is alive.
        if (entry.crtc != nullptr) entry.mode = &entry.crtc->mode;
    }

    resources->plane_res = drmModeGetPlaneResources(fd);
    // Missing plane resources are reported but are not fatal: the snapshot is returned with an
    // empty plane list.
    if (resources->plane_res == nullptr) {
        std::fprintf(stderr, "drmModeGetPlaneResources failed: %s\n", std::strerror(errno));
        return resources;
    }
    resources->planes.resize(resources->plane_res->count_planes);
    fetch_objects(fd, resources->plane_res->planes, resources->planes, &plane_entry::plane,
                  drmModeGetPlane, "plane");
    for (plane_entry& entry : resources->planes) {
        if (entry.plane == nullptr) continue;
        get_properties(fd, entry.plane->plane_id, DRM_MODE_OBJECT_PLANE, "plane",
                       &entry.properties);
    }
    return resources;
}

}  // namespace

blob_source device_blob_source(int fd) {
    // The lambda captures the descriptor by value, so it fetches from whatever that descriptor
    // refers to when get is called.
    return {[fd](uint32_t id) { return drmModeGetPropertyBlob(fd, id); },
            [](drmModePropertyBlobRes* blob) { drmModeFreePropertyBlob(blob); }};
}

kms_resources* load_resources(kms_device* dev) {
    kms_resources* resources = new (std::nothrow) kms_resources;
    if (resources == nullptr) return nullptr;

    // Requested before the resources are fetched, so the plane list also includes primary and
    // cursor planes; the call's result is not checked.
    drmSetClientCap(dev->fd, DRM_CLIENT_CAP_UNIVERSAL_PLANES, 1);

    resources->res = drmModeGetResources(dev->fd);
    if (resources->res == nullptr) {
        std::fprintf(stderr, "drmModeGetResources failed: %s\n", std::strerror(errno));
        // Nothing else has been allocated yet, so a plain delete is enough here.
        delete resources;
        return nullptr;
    }
    try {
        return build_resources(dev->fd, resources);
    } catch (const std::bad_alloc&) {
        // Releases whatever part of the snapshot was built before the allocation failed.
        free_resources(resources);
        return nullptr;
    }
}

void free_resources(kms_resources* resources) {
    // Each object's properties are freed before the object itself; the plane and card resource
    // lists are freed last, just before the snapshot itself.
    if (resources == nullptr) return;
    for (crtc_entry& entry : resources->crtcs) {
        free_properties(&entry.properties);
        drmModeFreeCrtc(entry.crtc);
    }
    for (encoder_entry& entry : resources->encoders) drmModeFreeEncoder(entry.encoder);
    for (connector_entry& entry : resources->connectors) {
        free_properties(&entry.properties);
        drmModeFreeConnector(entry.connector);
    }
    for (fb_entry& entry : resources->fbs) drmModeFreeFB(entry.fb);
    for (plane_entry& entry : resources->planes) {
        free_properties(&entry.properties);
        drmModeFreePlane(entry.plane);
    }
    drmModeFreePlaneResources(resources->plane_res);
    drmModeFreeResources(resources->res);
    delete resources;
}

int resolve_pipe_connectors(const kms_resources& resources, pipe_request* pipe) {
    for (size_t i = 0; i < pipe->cons.size(); ++i) {
        const std::string& text = pipe->cons[i];
        // Text starting with a digit is always treated as an id, never as a name; strtoull stops
        // at the first non-digit, so "12abc" means id 12.
        if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
            errno = 0;
            unsigned long long id = std::strtoull(text.c_str(), nullptr, 10);
            // An id that does not fit in 32 bits falls through to the same "no connector named"
            // message as an unknown name.
            if (errno != ERANGE && id <= UINT32_MAX) {
                pipe->con_ids[i] = static_cast<uint32_t>(id);
                continue;
            }
        } else {
            bool found = false;
            for (const connector_entry& entry : resources.connectors) {
                // Connectors that were not fetched are skipped by the null check, so their empty
                // names never match.
                if (entry.connector != nullptr && entry.name == text) {
                    pipe->con_ids[i] = entry.connector->connector_id;
                    found = true;
                    break;
                }
            }
            if (found) continue;
        }
        std::fprintf(stderr, "no connector named '%s'\n", text.c_str());
        return -1;
    }
    return 0;
}
