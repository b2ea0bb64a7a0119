/*
 * Sets a named property on a KMS object found by id in the loaded snapshot. set_property gets the
 * object's kind and properties from find_object and resolves the name through find_property_id. It
 * then either adds the value to the atomic request held by the device or sets it immediately with
 * drmModeObjectSetProperty. set_object_property fills a property_request and runs the same path
 * for values the tool chooses itself.
 */
#include "property_set.h"

#include <xf86drmMode.h>

#include <cerrno>
#include <cstring>

namespace {

struct object_kind {
    uint32_t type;
    const char* name;
};

// The object's properties and kind, looked up among CRTCs, then connectors, then planes.
const object_properties* find_object(const kms_resources& resources, uint32_t id,
                                     object_kind* kind) {
    // The first match wins, with CRTCs searched before connectors and connectors before planes;
    // entries whose object was not fetched are skipped.
    for (const crtc_entry& entry : resources.crtcs) {
        if (entry.crtc != nullptr && entry.crtc->crtc_id == id) {
            *kind = {DRM_MODE_OBJECT_CRTC, "CRTC"};
            return &entry.properties;
        }
    }
    for (const connector_entry& entry : resources.connectors) {
        if (entry.connector != nullptr && entry.connector->connector_id == id) {
            *kind = {DRM_MODE_OBJECT_CONNECTOR, "CONNECTOR"};
            return &entry.properties;
        }
    }
    for (const plane_entry& entry : resources.planes) {
        if (entry.plane != nullptr && entry.plane->plane_id == id) {
            *kind = {DRM_MODE_OBJECT_PLANE, "PLANE"};
            return &entry.properties;
        }
    }
    return nullptr;
}

}  // namespace

uint32_t find_property_id(const object_properties& properties, const char* name) {
    // A null props means the object's properties could not be fetched, and 0 stands for "not
    // found".
    if (properties.props == nullptr) return 0;
    for (const drmModePropertyRes* info : properties.props_info) {
        // Skips null descriptions, which remain wherever a property could not be described.
        if (info != nullptr && std::strcmp(info->name, name) == 0) return info->prop_id;
    }
    return 0;
}

int set_property(kms_device* dev, property_request* p, FILE* err) {
    // Cleared first, so any lookup failure hands both fields back to the caller as 0.
    p->obj_type = 0;
    p->prop_id = 0;
    object_kind kind{};
    const object_properties* properties = find_object(*dev->resources, p->obj_id, &kind);
    const int id = static_cast<int>(p->obj_id);
    if (properties == nullptr) {
        std::fprintf(err, "Object %i not found, can't set property\n", id);
        return 0;
    }
    if (properties->props == nullptr) {
        std::fprintf(err, "%s %i has no properties\n", kind.name, id);
        return 0;
    }
    p->obj_type = kind.type;
    p->prop_id = find_property_id(*properties, p->name);
    if (p->prop_id == 0) {
        // A missing optional property returns 0 without a message.
        if (!p->optional) std::fprintf(err, "%s %i has no %s property\n", kind.name, id, p->name);
        return 0;
    }

    int error = 0;
    if (dev->request != nullptr) {
        // Adding to a request sets no errno: the result is the negated error number.
        const int ret = drmModeAtomicAddProperty(dev->request, p->obj_id, p->prop_id, p->value);
        if (ret < 0) error = -ret;
    } else if (drmModeObjectSetProperty(dev->fd, p->obj_id, p->obj_type, p->prop_id, p->value) <
               0) {
        // The legacy call reports failure through errno, which is read straight away, before the
        // fprintf below can change it.
        error = errno;
    }
    if (error != 0) {
        std::fprintf(err, "failed to set %s %i property %s to %llu: %s\n", kind.name, id, p->name,
                     static_cast<unsigned long long>(p->value), std::strerror(error));
    }
    // A failed set is reported but still returns 1, because only the lookup decides the return
    // value.
    return 1;
}

int set_object_property(kms_device* dev, uint32_t obj_id, const char* name, uint64_t value,
                        bool optional, FILE* err) {
    property_request p;
    p.obj_id = obj_id;
    // Copies the name, truncating it to fit p.name and always terminating it.
    std::snprintf(p.name, sizeof(p.name), "%s", name);
    p.value = value;
    p.optional = optional;
    return set_property(dev, &p, err);
}
