/*
 * These are the C entry points over the property store. property_get always fills the caller's
 * buffer, either with the stored value or with the default. property_set reduces the store's
 * SetResult to 0 or -1.
 */
#include <cutils/properties.h>

#include <cstring>

#include "property_store.h"

namespace props = platform::properties;

extern "C" int property_get(const char* key, char* value, const char* default_value) {
    // A null buffer gives -1 with nothing written. A null key skips the lookup and yields the
    // default.
    if (!value) return -1;
    const char* source = default_value ? default_value : "";
    std::string stored;
    if (key) {
        // As on the device, a property set to the empty string reads as its default.
        if (auto found = props::get(key); found && !found->empty()) {
            stored = std::move(*found);
            source = stored.c_str();
        }
    }
    // `value` must hold PROPERTY_VALUE_MAX bytes. For example, a 100-character default copies 91
    // characters, puts the terminator at value[91] and returns 91.
    size_t len = strnlen(source, PROPERTY_VALUE_MAX - 1);
    memcpy(value, source, len);
    value[len] = '\0';
    return static_cast<int>(len);
}

extern "C" int property_set(const char* key, const char* value) {
    if (!key) return -1;
    // A null value is stored as the empty string, which property_get then reads back as the
    // default.
    return props::set(key, value ? value : "") == props::SetResult::Ok ? 0 : -1;
}
