/*
 * Tests the buffer helpers without a display. It checks bo_geometry's bits per pixel and row
 * counts, and bo_plane_layout's offsets and pitches, against hand-computed tables. It checks that
 * bo_paint stays within bounds for every format and pattern, using sentinel bytes past the buffer.
 * It also checks the messages bo_create and bo_destroy print when their kernel calls fail on an
 * invalid descriptor.
 */
#include <drm_fourcc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "buffer_layout.h"
#include "buffer_object.h"
#include "formats.h"

namespace {

// Rows count every plane stacked at the luma width: 4:2:0 adds half the height rounded up (480
// gives 720, 481 gives 722), 4:2:2 adds a full height (480 gives 960), and packed formats need
// only height rows.
TEST(BufferGeometry, BitsPerPixelAndRows) {
    const struct {
        uint32_t format, height;
        unsigned bpp;
        uint32_t rows;
    } cases[] = {
        {DRM_FORMAT_NV12, 480, 8, 720},
        {DRM_FORMAT_YVU420, 480, 8, 720},
        {DRM_FORMAT_NV61, 480, 8, 960},
        {DRM_FORMAT_C8, 480, 8, 480},
        {DRM_FORMAT_UYVY, 480, 16, 480},
        {DRM_FORMAT_RGB565, 480, 16, 480},
        {DRM_FORMAT_BGR888, 480, 24, 480},
        {DRM_FORMAT_XRGB2101010, 480, 32, 480},
        {DRM_FORMAT_ABGR16161616F, 480, 64, 480},
        // Odd heights of 4:2:0 keep a chroma row for the last, half-filled pair of rows.
        {DRM_FORMAT_YUV420, 481, 8, 722},
        {DRM_FORMAT_NV21, 1, 8, 2},
        {DRM_FORMAT_NV16, 481, 8, 962},
    };
    for (const auto& c : cases) {
        buffer_geometry g{};
        ASSERT_EQ(bo_geometry(c.format, c.height, &g), 0) << c.format;
        EXPECT_EQ(g.bits_per_pixel, c.bpp) << c.format;
        EXPECT_EQ(g.buffer_height, c.rows) << c.format;
    }
    buffer_geometry g{};
    // P010 has no geometry here, so the call returns -EINVAL.
    EXPECT_EQ(bo_geometry(DRM_FORMAT_P010, 480, &g), -EINVAL);
    // For NV12, 0xFFFFFFFF plus half of it overflows 32 bits, and doubling 0x80000000 overflows
    // for NV16; packed XRGB8888 keeps the height unchanged and succeeds.
    EXPECT_EQ(bo_geometry(DRM_FORMAT_NV12, 0xFFFFFFFFu, &g), -EOVERFLOW);
    EXPECT_EQ(bo_geometry(DRM_FORMAT_NV16, 0x80000000u, &g), -EOVERFLOW);
    EXPECT_EQ(bo_geometry(DRM_FORMAT_XRGB8888, 0xFFFFFFFFu, &g), 0);
}

// Worked example for YUV420 at 640x480: luma takes 640 * 480 = 307200 bytes, and chroma has pitch
// 320 with 240 rows, so the second chroma plane starts at 307200 + 320 * 240 = 384000. At height
// 481 the values become 307840 and 307840 + 320 * 241 = 384960.
TEST(BufferLayout, PlaneOffsetsAndPitches) {
    const struct {
        uint32_t format, height;
        unsigned planes;
        uint32_t offsets[4], pitches[4];
    } cases[] = {
        {DRM_FORMAT_YUV420, 480, 3, {0, 307200, 384000, 99}, {640, 320, 320, 99}},
        {DRM_FORMAT_YVU420, 480, 3, {0, 307200, 384000, 99}, {640, 320, 320, 99}},
        // Odd height: the second chroma plane follows 241 whole chroma rows.
        {DRM_FORMAT_YVU420, 481, 3, {0, 307840, 384960, 99}, {640, 320, 320, 99}},
        {DRM_FORMAT_NV12, 480, 2, {0, 307200, 99, 99}, {640, 640, 99, 99}},
        {DRM_FORMAT_NV16, 480, 2, {0, 307200, 99, 99}, {640, 640, 99, 99}},
        {DRM_FORMAT_XRGB8888, 480, 1, {0, 99, 99, 99}, {640, 99, 99, 99}},
    };
    for (const auto& c : cases) {
        // The value 99 marks slots that bo_plane_layout must leave untouched beyond the plane
        // count it returns.
        uint32_t offsets[4] = {99, 99, 99, 99}, pitches[4] = {99, 99, 99, 99};
        EXPECT_EQ(bo_plane_layout(c.format, c.height, 640, offsets, pitches), c.planes);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(offsets[i], c.offsets[i]) << c.format << " plane " << i;
            EXPECT_EQ(pitches[i], c.pitches[i]) << c.format << " plane " << i;
        }
    }
}

// Every format and pattern at odd and even sizes, laid out and painted by the code bo_create
// runs, into exactly the rows and pitch it asks the kernel for: nothing lands at or past the end.
TEST(BufferObject, PaintingStaysInsideTheRowsAsked) {
    constexpr uint8_t sentinel = 0xA5;
    const struct {
        uint32_t width, height;
    } sizes[] = {{1, 1}, {5, 3}, {8, 5}, {13, 7}, {64, 33}, {70, 36}, {640, 481}};
    for (size_t f = 0; f < util_format_count; ++f) {
        const util_format_info& info = util_formats[f];
        for (const auto& s : sizes) {
            buffer_geometry geometry{};
            ASSERT_EQ(bo_geometry(info.format, s.height, &geometry), 0) << info.name;
            // The tight pitch rounds bits up to whole bytes, and the second pitch rounds that up
            // to a multiple of 64; for example, width 5 at 24 bpp gives 15 and 64.
            const uint32_t tight = (s.width * geometry.bits_per_pixel + 7) / 8;
            for (const uint32_t pitch : {tight, (tight + 63) / 64 * 64}) {
                const size_t size = size_t{pitch} * geometry.buffer_height;
                for (unsigned pattern = 0; pattern < 4; ++pattern) {
                    // Two spare rows of sentinel bytes past the requested size catch any write
                    // beyond the end.
                    std::vector<uint8_t> bytes(size + 2 * size_t{pitch}, sentinel);
                    uint32_t offsets[4] = {}, pitches[4] = {};
                    bo_paint(bytes.data(), info.format, s.width, s.height, pitch, offsets, pitches,
                             pattern);
                    // The search starts at the buffer's end, so bytes inside the buffer may hold
                    // anything.
                    const auto past =
                        std::find_if(bytes.begin() + static_cast<ptrdiff_t>(size), bytes.end(),
                                     [](uint8_t b) { return b != sentinel; });
                    ASSERT_EQ(past, bytes.end())
                        << info.name << " pattern " << pattern << " " << s.width << "x" << s.height
                        << " pitch " << pitch << ": byte " << (past - bytes.begin())
                        << " written, buffer of " << size;
                }
            }
        }
    }
}

// Without a device every kernel request fails; each failure is reported and nothing leaks.
TEST(BufferObject, FailuresAreReported) {
    uint32_t handles[4] = {}, pitches[4] = {}, offsets[4] = {};
    testing::internal::CaptureStderr();
    // The format is rejected before any kernel call, so only the format message appears.
    EXPECT_EQ(bo_create(-1, DRM_FORMAT_P010, 64, 64, handles, pitches, offsets, 0), nullptr);
    // An oversized height fails the sizing step with EOVERFLOW, which is reported as a dumb buffer
    // failure.
    EXPECT_EQ(bo_create(-1, DRM_FORMAT_NV12, 64, 0xFFFFFFFFu, handles, pitches, offsets, 0),
              nullptr);
    // A valid request reaches the kernel and fails with EBADF, because the descriptor is -1.
    EXPECT_EQ(bo_create(-1, DRM_FORMAT_XRGB8888, 64, 64, handles, pitches, offsets, 0), nullptr);
    // A hand-built object on descriptor -1, so the kernel call in bo_destroy fails and is
    // reported.
    buffer_object* bo = new buffer_object{-1, nullptr, 0, 0, 1};
    bo_destroy(bo);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "unsupported format 0x30313050\n"
              "failed to create dumb buffer: Value too large for defined data type\n"
              "failed to create dumb buffer: Bad file descriptor\n"
              "failed to destroy dumb buffer: Bad file descriptor\n");
}

}  // namespace
