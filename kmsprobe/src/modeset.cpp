#include "modeset.h"

#include <xf86drm.h>
#include <xf86drmMode.h>

#include <cstdio>

#include "cursor.h"
#include "modeset_steps.h"
#include "page_flip.h"

namespace {

void wait_for_key() {
    std::fflush(stdout);
    std::getchar();
}

// Starts a fresh request in place of the one committed; false after a message when none can
// be allocated.
bool renew_request(kms_device* dev) {
    drmModeAtomicFree(dev->request);
    dev->request = drmModeAtomicAlloc();
    if (dev->request != nullptr) return true;
    std::fprintf(stderr, "failed to allocate atomic request\n");
    return false;
}

// Commits the request being built; false after `failure` when the commit failed. The blobs
// it refers to are destroyed either way: a committed state holds its own references, and a
// refused request needs them no more.
bool commit(kms_device* dev, const char* failure) {
    const int ret =
        drmModeAtomicCommit(dev->fd, dev->request, DRM_MODE_ATOMIC_ALLOW_MODESET, nullptr);
    for (uint32_t blob_id : dev->request_blobs) drmModeDestroyPropertyBlob(dev->fd, blob_id);
    dev->request_blobs.clear();
    if (ret == 0) return true;
    std::fprintf(stderr, "%s", failure);
    return false;
}

// Mode set, flip loop and clearing; the framebuffers are removed on every way out.
int atomic_mode_set(kms_device* dev, kms_options* options) {
    if (!check_dumb_buffers(dev->fd)) return 1;
    atomic_set_mode(dev, options);
    atomic_set_planes(dev, options, false);
    bool ok = commit(dev, "Atomic Commit failed [1]\n");
    pipe_request& first = options->pipes[0];
    if (ok) start_frame_window(&first);

    // Runs until a commit fails or the process is stopped.
    while (ok && options->test_vsync) {
        ok = renew_request(dev);
        if (!ok) break;
        atomic_set_planes(dev, options, true);
        ok = commit(dev, "Atomic Commit failed [2]\n");
        if (ok) count_swap(&first);
    }

    if (ok) {
        if (options->drop_master) drmDropMaster(dev->fd);
        wait_for_key();
        ok = renew_request(dev);
        if (ok) {
            atomic_clear_mode(dev, options);
            atomic_clear_planes(dev, options);
            ok = commit(dev, "Atomic Commit failed\n");
        }
    }
    atomic_clear_framebuffers(dev, options);
    return ok ? 0 : 1;
}

}  // namespace

bool check_dumb_buffers(int fd, FILE* err) {
    uint64_t has_dumb = 0;
    if (drmGetCap(fd, DRM_CAP_DUMB_BUFFER, &has_dumb) < 0 || has_dumb == 0) {
        std::fprintf(err, "driver doesn't support the dumb buffer API\n");
        return false;
    }
    return true;
}

int run_atomic_requests(kms_device* dev, kms_options* options) {
    dev->request = drmModeAtomicAlloc();
    if (dev->request == nullptr) {
        std::fprintf(stderr, "failed to allocate atomic request\n");
        return 1;
    }
    int status = 0;
    if (!options->pipes.empty() && !options->planes.empty()) {
        status = atomic_mode_set(dev, options);
    }
    drmModeAtomicFree(dev->request);
    dev->request = nullptr;
    return status;
}

int run_legacy_requests(kms_device* dev, kms_options* options) {
    if (!check_dumb_buffers(dev->fd)) return 1;
    const bool pipes = !options->pipes.empty(), planes = !options->planes.empty();
    if (pipes) set_mode(dev, options);
    if (planes) set_planes(dev, options);
    if (options->test_cursor) set_cursors(dev, options);
    if (options->test_vsync) test_page_flip(dev, options);
    if (options->drop_master) drmDropMaster(dev->fd);
    wait_for_key();
    if (options->test_cursor) clear_cursors(dev);
    if (planes) clear_planes(dev, options);
    if (pipes) clear_mode(dev);
    return 0;
}
