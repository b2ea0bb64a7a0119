/*
 * Drives one run of the tool. It parses the options, opens the device, checks capabilities, loads
 * the resource snapshot and resolves connector names. It then prints the requested listings and
 * applies properties and the legacy or atomic mode-setting requests. Every exit after the device
 * opens closes it, and every exit after the snapshot loads frees the snapshot first. The return
 * value becomes the process status, with -1 leaving as 255.
 */
#include "run.h"

#include <xf86drm.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "device_open.h"
#include "listings.h"
#include "modeset.h"
#include "options.h"
#include "resources.h"

namespace {

void print_listings(const kms_options& options, const kms_device& dev) {
    struct listing {
        bool kms_options::*enabled;
        void (*print)(FILE*, const kms_device&);
    };
    // Listings print in this fixed order, whatever order their options were given in.
    static const listing listings[] = {
        {&kms_options::list_encoders, list_encoders},
        {&kms_options::list_connectors, list_connectors},
        {&kms_options::list_crtcs, list_crtcs},
        {&kms_options::list_planes, list_planes},
        {&kms_options::list_framebuffers, list_framebuffers},
    };
    for (const listing& l : listings) {
        if (options.*l.enabled) l.print(stdout, dev);
    }
}

// The requests that follow the listings; returns the exit status.
int run_requests(kms_device* dev, kms_options* options) {
    // Made before any atomic request exists, so they are set at once in both modes.
    for (property_request& property : options->properties) set_property(dev, &property);
    // Atomic mode always runs its request handler; legacy mode runs its handler only when at least
    // one pipe or plane was requested.
    if (options->use_atomic) return run_atomic_requests(dev, options);
    if (!options->pipes.empty() || !options->planes.empty()) {
        return run_legacy_requests(dev, options);
    }
    return 0;
}

}  // namespace

int kmsprobe_main(int argc, char* argv[]) {
    kms_options options;
    switch (parse_options(argc, argv, &options)) {
        case parse_status::ok:
            break;
        case parse_status::show_usage:
            // Falls back to a fixed program name when argv is empty.
            usage(stderr, argc > 0 && argv[0] != nullptr ? argv[0] : "kmsprobe");
            // A rejected command line still exits with status 0.
            return 0;
        case parse_status::out_of_memory:
            std::fprintf(stderr, "memory allocation failed\n");
            return 1;
    }

    kms_device dev;
    dev.use_atomic = options.use_atomic;
    dev.fd = util_open(options.device, options.module);
    if (dev.fd < 0) return -1;

    // The atomic capability is requested on every run, because the call comes before the &&. Its
    // refusal is fatal only when atomic mode was asked for.
    if (drmSetClientCap(dev.fd, DRM_CLIENT_CAP_ATOMIC, 1) != 0 && options.use_atomic) {
        std::fprintf(stderr, "no atomic modesetting support: %s\n", std::strerror(errno));
        drmClose(dev.fd);
        return -1;
    }
    if (options.test_vsync && options.pipes.empty()) {
        std::fprintf(stderr, "page flipping requires at least one -s option.\n");
        drmClose(dev.fd);
        return -1;
    }

    dev.blobs = device_blob_source(dev.fd);
    dev.resources = load_resources(&dev);
    if (dev.resources == nullptr) {
        drmClose(dev.fd);
        return 1;
    }
    for (pipe_request& pipe : options.pipes) {
        if (resolve_pipe_connectors(*dev.resources, &pipe) < 0) {
            free_resources(dev.resources);
            drmClose(dev.fd);
            return 1;
        }
    }

    print_listings(options, dev);
    // Flushed so the listings reach stdout before anything the requests write.
    std::fflush(stdout);
    int status = run_requests(&dev, &options);

    free_resources(dev.resources);
    drmClose(dev.fd);
    return status;
}
