#include <drm_fourcc.h>
#include <gtest/gtest.h>

#include "buffer_layout.h"
#include "buffer_object.h"

namespace {

TEST(BufferGeometry, BitsPerPixelAndRows) {
    const struct {
        uint32_t format;
        unsigned bpp;
        uint32_t rows;
    } cases[] = {
        {DRM_FORMAT_NV12, 8, 720},           {DRM_FORMAT_YVU420, 8, 720},
        {DRM_FORMAT_NV61, 8, 960},           {DRM_FORMAT_C8, 8, 480},
        {DRM_FORMAT_UYVY, 16, 480},          {DRM_FORMAT_RGB565, 16, 480},
        {DRM_FORMAT_BGR888, 24, 480},        {DRM_FORMAT_XRGB2101010, 32, 480},
        {DRM_FORMAT_ABGR16161616F, 64, 480},
    };
    for (const auto& c : cases) {
        buffer_geometry g{};
        ASSERT_TRUE(bo_geometry(c.format, 480, &g)) << c.format;
        EXPECT_EQ(g.bits_per_pixel, c.bpp) << c.format;
        EXPECT_EQ(g.buffer_height, c.rows) << c.format;
    }
    buffer_geometry g{};
    EXPECT_FALSE(bo_geometry(DRM_FORMAT_P010, 480, &g));
    EXPECT_FALSE(bo_geometry(DRM_FORMAT_NV12, 0xFFFFFFFFu, &g));
}

TEST(BufferLayout, PlaneOffsetsAndPitches) {
    const struct {
        uint32_t format;
        unsigned planes;
        uint32_t offsets[4], pitches[4];
    } cases[] = {
        {DRM_FORMAT_YUV420, 3, {0, 307200, 384000, 99}, {640, 320, 320, 99}},
        {DRM_FORMAT_YVU420, 3, {0, 307200, 384000, 99}, {640, 320, 320, 99}},
        {DRM_FORMAT_NV12, 2, {0, 307200, 99, 99}, {640, 640, 99, 99}},
        {DRM_FORMAT_NV16, 2, {0, 307200, 99, 99}, {640, 640, 99, 99}},
        {DRM_FORMAT_XRGB8888, 1, {0, 99, 99, 99}, {640, 99, 99, 99}},
    };
    for (const auto& c : cases) {
        uint32_t offsets[4] = {99, 99, 99, 99}, pitches[4] = {99, 99, 99, 99};
        EXPECT_EQ(bo_plane_layout(c.format, 480, 640, offsets, pitches), c.planes);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(offsets[i], c.offsets[i]) << c.format << " plane " << i;
            EXPECT_EQ(pitches[i], c.pitches[i]) << c.format << " plane " << i;
        }
    }
}

// Without a device every kernel request fails; each failure is reported and nothing leaks.
TEST(BufferObject, FailuresAreReported) {
    uint32_t handles[4] = {}, pitches[4] = {}, offsets[4] = {};
    testing::internal::CaptureStderr();
    EXPECT_EQ(bo_create(-1, DRM_FORMAT_P010, 64, 64, handles, pitches, offsets, 0), nullptr);
    EXPECT_EQ(bo_create(-1, DRM_FORMAT_XRGB8888, 64, 64, handles, pitches, offsets, 0), nullptr);
    buffer_object* bo = new buffer_object{-1, nullptr, 0, 0, 1};
    bo_destroy(bo);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "unsupported format 0x30313050\n"
              "failed to create dumb buffer: Bad file descriptor\n"
              "failed to destroy dumb buffer: Bad file descriptor\n");
}

}  // namespace
