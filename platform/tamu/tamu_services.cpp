// libtamuservices: service objects by interface version.
#include <stdio.h>
#include <tamu/tamu_client.h>

#include "tamu_state.h"

struct tamu_service_object {
    int32_t maj;
    int32_t min;
};

// Logs each request, with its three version numbers, as one text line in the shared call list,
// holding the state lock. It returns the static object while the shared service flag is set, and
// null otherwise.
extern "C" tamu_idl_service_object_type nas_get_service_object_internal_v01(
    int32_t idl_maj_version, int32_t idl_min_version, int32_t library_version) {
    // A function-local static, so every call that succeeds returns the same address.
    static tamu_service_object nas{1, 0x141};
    auto& s = tamu_standin::state();
    std::lock_guard<std::mutex> guard(s.lock);
    char text[64];
    snprintf(text, sizeof(text), "service %d 0x%x %d", idl_maj_version, idl_min_version,
             library_version);
    s.calls.push_back(text);
    return s.service ? &nas : nullptr;
}
