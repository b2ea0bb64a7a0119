#include "modeset.h"

#include <cerrno>
#include <cstdio>

namespace {

int not_available(const char* what) {
    std::fprintf(stderr, "kmsprobe: %s is not available in this build\n", what);
    return -ENOSYS;
}

}  // namespace

int set_property(kms_device*, property_request*) {
    return not_available("property assignment (-w)");
}

int run_atomic_requests(kms_device*, kms_options*) {
    return not_available("atomic mode setting (-a with -s and -P)");
}

int run_legacy_requests(kms_device*, kms_options*) {
    return not_available("mode setting and planes (-s, -P, -C, -v)");
}
