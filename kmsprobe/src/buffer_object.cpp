/*
 * Creates a dumb buffer sized by bo_geometry and checks that the kernel's pitch and size can hold
 * it. It then maps the buffer, paints it through bo_paint and unmaps it before returning. The
 * buffer_object keeps only the fd, handle, pitch and size, which bo_destroy needs to release the
 * kernel buffer.
 */
#include "buffer_object.h"

#include <sys/mman.h>
#include <xf86drm.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "buffer_layout.h"
#include "pattern_fill.h"

// The kernel hands out 64-bit map offsets; a 32-bit off_t would truncate them.
static_assert(sizeof(off_t) == 8, "kmsprobe needs 64-bit file offsets (_FILE_OFFSET_BITS=64)");

namespace {

void destroy_dumb(int fd, uint32_t handle) {
    drm_mode_destroy_dumb request{};
    request.handle = handle;
    if (drmIoctl(fd, DRM_IOCTL_MODE_DESTROY_DUMB, &request) != 0) {
        std::fprintf(stderr, "failed to destroy dumb buffer: %s\n", std::strerror(errno));
    }
}

// The kernel's pitch and size must hold every row the painters write.
bool dumb_buffer_fits(const drm_mode_create_dumb& dumb, uint32_t width) {
    // For example, width 1366 at 24 bpp needs 4098 bytes per row. The 32-bit cap matters because
    // plane offsets are stored as uint32_t.
    const uint64_t row_bytes = (uint64_t{width} * dumb.bpp + 7) / 8;
    const uint64_t needed = uint64_t{dumb.pitch} * dumb.height;
    return dumb.pitch >= row_bytes && needed <= dumb.size && needed <= UINT32_MAX;
}

}  // namespace

buffer_object* bo_create(int fd, uint32_t format, uint32_t width, uint32_t height,
                         uint32_t handles[4], uint32_t pitches[4], uint32_t offsets[4],
                         unsigned pattern) {
    buffer_geometry geometry{};
    const int geometry_status = bo_geometry(format, height, &geometry);
    // -EINVAL is told apart from the other errors so that an unknown fourcc gets its own message.
    if (geometry_status == -EINVAL) {
        std::fprintf(stderr, "unsupported format 0x%08x\n", format);
        return nullptr;
    }
    if (geometry_status != 0) {
        std::fprintf(stderr, "failed to create dumb buffer: %s\n", std::strerror(-geometry_status));
        return nullptr;
    }

    buffer_object* bo = new (std::nothrow) buffer_object{};
    if (bo == nullptr) {
        std::fprintf(stderr, "failed to allocate buffer object\n");
        return nullptr;
    }

    drm_mode_create_dumb create{};
    create.width = width;
    // The width is in pixels, while the height counts the stacked chroma rows as well.
    create.height = geometry.buffer_height;
    create.bpp = geometry.bits_per_pixel;
    if (drmIoctl(fd, DRM_IOCTL_MODE_CREATE_DUMB, &create) != 0) {
        std::fprintf(stderr, "failed to create dumb buffer: %s\n", std::strerror(errno));
        delete bo;
        return nullptr;
    }
    bo->fd = fd;
    bo->handle = create.handle;
    bo->pitch = create.pitch;
    bo->size = create.size;
    // The fields are filled in before this check so that the error path can destroy the kernel
    // handle.
    if (!dumb_buffer_fits(create, width)) {
        std::fprintf(stderr, "failed to create dumb buffer: %s\n", std::strerror(EINVAL));
        destroy_dumb(fd, bo->handle);
        delete bo;
        return nullptr;
    }

    drm_mode_map_dumb map{};
    map.handle = bo->handle;
    // Starting at MAP_FAILED sends a failed MAP_DUMB ioctl down the same error path as a failed
    // mmap, with errno from whichever call failed.
    void* ptr = MAP_FAILED;
    if (drmIoctl(fd, DRM_IOCTL_MODE_MAP_DUMB, &map) == 0) {
        ptr = mmap(nullptr, bo->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                   static_cast<off_t>(map.offset));
    }
    if (ptr == MAP_FAILED) {
        std::fprintf(stderr, "failed to map buffer: %s\n", std::strerror(errno));
        destroy_dumb(fd, bo->handle);
        delete bo;
        return nullptr;
    }
    bo->ptr = ptr;

    const unsigned planes =
        bo_paint(ptr, format, width, height, bo->pitch, offsets, pitches, pattern);
    // All planes share the one handle and are told apart only by their offsets.
    for (unsigned i = 0; i < planes; ++i) handles[i] = bo->handle;

    // The pixels stay in the kernel buffer after unmapping, so the mapping is needed only while
    // painting.
    munmap(bo->ptr, bo->size);
    bo->ptr = nullptr;
    return bo;
}

unsigned bo_paint(void* mapping, uint32_t format, uint32_t width, uint32_t height, uint32_t pitch,
                  uint32_t offsets[4], uint32_t pitches[4], unsigned pattern) {
    const unsigned planes = bo_plane_layout(format, height, pitch, offsets, pitches);
    // Three slots are enough because bo_plane_layout returns at most 3. Slots of absent planes
    // stay null.
    void* plane_addresses[3] = {nullptr, nullptr, nullptr};
    for (unsigned i = 0; i < planes; ++i) {
        plane_addresses[i] = static_cast<uint8_t*>(mapping) + offsets[i];
    }
    util_fill_pattern(format, pattern, plane_addresses, width, height, pitch);
    return planes;
}

void bo_destroy(buffer_object* bo) {
    // A null object is ignored, so callers can destroy a buffer they never created.
    if (bo == nullptr) return;
    destroy_dumb(bo->fd, bo->handle);
    delete bo;
}
