/*
 * Checks the pattern painters against independent expectations. Each case paints into a buffer
 * prefilled with a sentinel byte, with planes placed by the buffer-object layout helpers. It then
 * compares every byte, padding included, with what the expected_pixels painters produce for the
 * same layout, pattern and size. Table-driven tests sweep RGB, YUV and C8 formats over four
 * patterns and several sizes, while hand-written tests pin telling pixels such as tile colours,
 * half-float values, gradient steps and SMPTE section edges. Further tests cover the
 * unknown-pattern error, format and pattern pairs that leave the buffer untouched, and the C8
 * gamma table with its size check.
 */
#include <drm_fourcc.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "buffer_layout.h"
#include "expected_pixels.h"
#include "formats.h"
#include "memfile.h"
#include "pattern_fill.h"

namespace ep = expected_pixels;

namespace {

// Every buffer starts filled with this byte, so any byte the painter must leave alone (an
// unpainted plane, an unwritten last column) still reads 0xA5 when compared.
constexpr uint8_t sentinel = 0xA5;

// Pairs a fourcc name with its hand-written layout; for every X (padding) format the fourth
// component pair is {0, 0}, and for the alpha formats it gives the alpha bits.
struct rgb_case {
    const char* name;
    ep::rgb_layout layout;
};

// The component layouts written out independently of the format table.
const rgb_case rgb_cases[] = {
    {"AR12", {2, false, {{4, 8}, {4, 4}, {4, 0}, {4, 12}}}},
    {"XR12", {2, false, {{4, 8}, {4, 4}, {4, 0}, {0, 0}}}},
    {"AB12", {2, false, {{4, 0}, {4, 4}, {4, 8}, {4, 12}}}},
    {"XB12", {2, false, {{4, 0}, {4, 4}, {4, 8}, {0, 0}}}},
    {"RA12", {2, false, {{4, 12}, {4, 8}, {4, 4}, {4, 0}}}},
    {"RX12", {2, false, {{4, 12}, {4, 8}, {4, 4}, {0, 0}}}},
    {"BA12", {2, false, {{4, 4}, {4, 8}, {4, 12}, {4, 0}}}},
    {"BX12", {2, false, {{4, 4}, {4, 8}, {4, 12}, {0, 0}}}},
    {"AR15", {2, false, {{5, 10}, {5, 5}, {5, 0}, {1, 15}}}},
    {"XR15", {2, false, {{5, 10}, {5, 5}, {5, 0}, {0, 0}}}},
    {"AB15", {2, false, {{5, 0}, {5, 5}, {5, 10}, {1, 15}}}},
    {"XB15", {2, false, {{5, 0}, {5, 5}, {5, 10}, {0, 0}}}},
    {"RA15", {2, false, {{5, 11}, {5, 6}, {5, 1}, {1, 0}}}},
    {"RX15", {2, false, {{5, 11}, {5, 6}, {5, 1}, {0, 0}}}},
    {"BA15", {2, false, {{5, 1}, {5, 6}, {5, 11}, {1, 0}}}},
    {"BX15", {2, false, {{5, 1}, {5, 6}, {5, 11}, {0, 0}}}},
    {"RG16", {2, false, {{5, 11}, {6, 5}, {5, 0}, {0, 0}}}},
    {"BG16", {2, false, {{5, 0}, {6, 5}, {5, 11}, {0, 0}}}},
    {"BG24", {3, false, {{8, 0}, {8, 8}, {8, 16}, {0, 0}}}},
    {"RG24", {3, false, {{8, 16}, {8, 8}, {8, 0}, {0, 0}}}},
    {"AR24", {4, false, {{8, 16}, {8, 8}, {8, 0}, {8, 24}}}},
    {"XR24", {4, false, {{8, 16}, {8, 8}, {8, 0}, {0, 0}}}},
    {"AB24", {4, false, {{8, 0}, {8, 8}, {8, 16}, {8, 24}}}},
    {"XB24", {4, false, {{8, 0}, {8, 8}, {8, 16}, {0, 0}}}},
    {"RA24", {4, false, {{8, 24}, {8, 16}, {8, 8}, {8, 0}}}},
    {"RX24", {4, false, {{8, 24}, {8, 16}, {8, 8}, {0, 0}}}},
    {"BA24", {4, false, {{8, 8}, {8, 16}, {8, 24}, {8, 0}}}},
    {"BX24", {4, false, {{8, 8}, {8, 16}, {8, 24}, {0, 0}}}},
    {"AR30", {4, false, {{10, 20}, {10, 10}, {10, 0}, {2, 30}}}},
    {"XR30", {4, false, {{10, 20}, {10, 10}, {10, 0}, {0, 0}}}},
    {"AB30", {4, false, {{10, 0}, {10, 10}, {10, 20}, {2, 30}}}},
    {"XB30", {4, false, {{10, 0}, {10, 10}, {10, 20}, {0, 0}}}},
    {"RA30", {4, false, {{10, 22}, {10, 12}, {10, 2}, {2, 0}}}},
    {"RX30", {4, false, {{10, 22}, {10, 12}, {10, 2}, {0, 0}}}},
    {"BA30", {4, false, {{10, 2}, {10, 12}, {10, 22}, {2, 0}}}},
    {"BX30", {4, false, {{10, 2}, {10, 12}, {10, 22}, {0, 0}}}},
    {"XR4H", {8, true, {{16, 32}, {16, 16}, {16, 0}, {0, 0}}}},
    {"XB4H", {8, true, {{16, 0}, {16, 16}, {16, 32}, {0, 0}}}},
    {"AR4H", {8, true, {{16, 32}, {16, 16}, {16, 0}, {16, 48}}}},
    {"AB4H", {8, true, {{16, 0}, {16, 16}, {16, 32}, {16, 48}}}},
};

// Pairs a fourcc name with a hand-written YUV layout; of its fields the test itself reads only
// kind, to choose the stride.
struct yuv_case {
    const char* name;
    ep::yuv_layout layout;
};

const yuv_case yuv_cases[] = {
    {"UYVY", {ep::yuv_kind::packed, true, false, 2, 2}},
    {"VYUY", {ep::yuv_kind::packed, false, false, 2, 2}},
    {"YUYV", {ep::yuv_kind::packed, true, true, 2, 2}},
    {"YVYU", {ep::yuv_kind::packed, false, true, 2, 2}},
    {"NV12", {ep::yuv_kind::semiplanar, true, false, 2, 2}},
    {"NV21", {ep::yuv_kind::semiplanar, false, false, 2, 2}},
    {"NV16", {ep::yuv_kind::semiplanar, true, false, 2, 1}},
    {"NV61", {ep::yuv_kind::semiplanar, false, false, 2, 1}},
    {"YU12", {ep::yuv_kind::planar, true, false, 2, 2}},
    {"YV12", {ep::yuv_kind::planar, false, false, 2, 2}},
};

// Image size in pixels; each test derives the stride from the width rather than storing it here.
struct size_case {
    unsigned width, height;
};
// Ordinary, small (smpte sections below 7 pixels), odd, tall-and-narrow (tiles quotient), and
// wider than the painters' ready-made tile blocks.
const size_case sizes[] = {{70, 36}, {6, 9}, {4, 6}, {13, 11}, {1, 1}, {2, 300}, {8300, 2}};

// Bytes of a buffer object of `format` whose rows are `stride` bytes apart.
size_t buffer_bytes(uint32_t format, unsigned height, unsigned stride) {
    // Zero-initialised, so if bo_geometry leaves it unfilled the size comes out as zero; EXPECT
    // reports the failure but still lets the caller continue with that size.
    buffer_geometry geometry{};
    EXPECT_EQ(bo_geometry(format, height, &geometry), 0) << format;
    // Stride times the buffer-object row count, so the byte size spans every plane the format
    // stacks in the buffer, not just the first.
    return size_t{stride} * geometry.buffer_height;
}

// Paints into a sentinel-filled buffer with the planes where the buffer object puts them.
struct painted {
    // The painted buffer, sentinel bytes included.
    std::vector<uint8_t> bytes;
    // Everything util_fill_pattern printed; a successful paint is expected to print nothing.
    std::string printed;
};
painted paint(uint32_t format, unsigned pattern, unsigned width, unsigned height, unsigned stride,
              size_t size) {
    painted p{std::vector<uint8_t>(size, sentinel), {}};
    uint32_t offsets[4] = {}, pitches[4] = {};
    // Offsets come from the buffer-object layout for this format and height, so multi-plane
    // formats are painted where a real buffer object would hold them; only the first count entries
    // are meaningful.
    const unsigned count = bo_plane_layout(format, height, stride, offsets, pitches);
    // Planes past count stay null when handed to the painter.
    void* planes[3] = {nullptr, nullptr, nullptr};
    for (unsigned i = 0; i < count; ++i) planes[i] = p.bytes.data() + offsets[i];
    // Collects what the painter writes to its output stream, read back afterwards with str().
    memfile out;
    util_fill_pattern(format, pattern, planes, width, height, stride, out.get());
    p.printed = out.str();
    return p;
}

// Maps a four-character name such as "AR24" to its DRM fourcc through the format table.
uint32_t fourcc(const char* name) { return util_format_fourcc(name); }

// Sweeps 40 layouts, four patterns and seven sizes; SCOPED_TRACE names the combination that fails.
TEST(PatternRgb, EveryLayoutPatternAndSizeMatchesTheRules) {
    for (const rgb_case& c : rgb_cases) {
        for (unsigned pattern = 0; pattern < 4; ++pattern) {
            for (const size_case& s : sizes) {
                SCOPED_TRACE(std::string(c.name) + " pattern " + std::to_string(pattern) + " " +
                             std::to_string(s.width) + "x" + std::to_string(s.height));
                // Five spare bytes per row keep the stride from ever being a multiple of the pixel
                // size (2, 3, 4 or 8 here), e.g. 13 x 11 AR24 gives 13 * 4 + 5 = 57, so rows must
                // be addressed by stride, not by width.
                const unsigned stride = s.width * c.layout.bytes + 5;
                const size_t size = size_t{stride} * s.height;
                std::vector<uint8_t> expected(size, sentinel);
                ep::paint_rgb(expected, c.layout, pattern, s.width, s.height, stride);
                const painted got = paint(fourcc(c.name), pattern, s.width, s.height, stride, size);
                // ASSERT ends the test at the first mismatching combination, so a large
                // byte-vector diff is not repeated for every later case.
                ASSERT_EQ(got.bytes, expected);
                EXPECT_EQ(got.printed, "");
            }
        }
    }
}

// Same sweep as the RGB test over the ten YUV layouts, with the buffer size taken from the
// buffer-object geometry so the chroma planes fit.
TEST(PatternYuv, EveryLayoutPatternAndSizeMatchesTheRules) {
    for (const yuv_case& c : yuv_cases) {
        for (unsigned pattern = 0; pattern < 4; ++pattern) {
            for (const size_case& s : sizes) {
                SCOPED_TRACE(std::string(c.name) + " pattern " + std::to_string(pattern) + " " +
                             std::to_string(s.width) + "x" + std::to_string(s.height));
                const bool packed = c.layout.kind == ep::yuv_kind::packed;
                // Packed formats hold two bytes per pixel in a single plane, the others start with
                // one byte per pixel of luma; six padding bytes follow, e.g. 2 * 13 + 6 = 32 for a
                // 13-wide YUYV image.
                const unsigned stride = (packed ? 2 * s.width : s.width) + 6;
                const size_t size = buffer_bytes(fourcc(c.name), s.height, stride);
                std::vector<uint8_t> expected(size, sentinel);
                ep::paint_yuv(expected, c.layout, pattern, s.width, s.height, stride);
                const painted got = paint(fourcc(c.name), pattern, s.width, s.height, stride, size);
                ASSERT_EQ(got.bytes, expected);
            }
        }
    }
}

// C8 is one byte per pixel with three bytes of row padding; the streamed message, not
// SCOPED_TRACE, names the failing pattern and size.
TEST(PatternC8, EveryPatternAndSizeMatchesTheRules) {
    for (unsigned pattern = 0; pattern < 4; ++pattern) {
        for (const size_case& s : sizes) {
            const unsigned stride = s.width + 3;
            const size_t size = size_t{stride} * s.height;
            std::vector<uint8_t> expected(size, sentinel);
            ep::paint_c8(expected, pattern, s.width, s.height, stride);
            EXPECT_EQ(paint(DRM_FORMAT_C8, pattern, s.width, s.height, stride, size).bytes,
                      expected)
                << pattern << " " << s.width << "x" << s.height;
        }
    }
}

// ---- telling pixels, written out by hand --------------------------------------------------

uint64_t pixel_at(const std::vector<uint8_t>& bytes, size_t at, unsigned size) {
    // Assembles size bytes starting at offset at as a little-endian value: bytes 20 11 0A 00 give
    // 0x000A1120.
    uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i) v |= uint64_t{bytes[at + i]} << (8 * i);
    return v;
}

// Pattern 0 on a 128 x 4 image: byte offset 64 * bytes in row 0 is pixel (64, 0) and offset 0 is
// the origin, so each case shows the same colour packed by its own layout.
TEST(PatternPixels, TilesColourPackedPerLayout) {
    // At x + y = 64 of a 128-wide image the colour word is 0x0A1120.
    const struct {
        const char* name;
        unsigned bytes;
        uint64_t at_64, at_origin;  // (64, 0) and (0, 0), the latter in the translucent quarter
    } cases[] = {
        {"XR24", 4, 0x000A1120, 0x00000000},
        {"AR24", 4, 0xFF0A1120, 0x7F000000},
        {"AB24", 4, 0xFF20110A, 0x7F000000},
        {"RA24", 4, 0x0A1120FF, 0x0000007F},
        {"XR30", 4, 0x02811080, 0x00000000},
        {"AR30", 4, 0xC2811080, 0x40000000},
        {"RG16", 2, 0x0884, 0x0000},
        {"AR12", 2, 0xF012, 0xF000},
        {"AR15", 2, 0x8444, 0x8000},
        {"BG24", 3, 0x20110A, 0x000000},
        {"AR4H", 8, 0x3BF829002C403000ull, 0x37F0000000000000ull},
    };
    for (const auto& c : cases) {
        const unsigned stride = 128 * c.bytes;
        const auto got = paint(fourcc(c.name), 0, 128, 4, stride, stride * 4).bytes;
        EXPECT_EQ(pixel_at(got, 64 * c.bytes, c.bytes), c.at_64) << c.name;
        EXPECT_EQ(pixel_at(got, 0, c.bytes), c.at_origin) << c.name;
    }
}

// Checks that pattern 0 depends only on x + y: every pixel equals its up-right neighbour, and
// every pixel with x + y below 64 is zero.
TEST(PatternPixels, TilesRunDiagonallyAndStartBlack) {
    const unsigned w = 200, h = 100, stride = w * 4;
    const auto got = paint(DRM_FORMAT_XRGB8888, 0, w, h, stride, stride * h).bytes;
    for (unsigned y = 1; y < h; ++y) {
        // x stops one short of the last column so that x + 1 stays inside the row.
        for (unsigned x = 0; x + 1 < w; ++x) {
            ASSERT_EQ(pixel_at(got, y * stride + x * 4, 4),
                      pixel_at(got, (y - 1) * stride + (x + 1) * 4, 4))
                << x << "," << y;
            if (x + y < 64) {
                ASSERT_EQ(pixel_at(got, y * stride + x * 4, 4), 0u) << x << "," << y;
            }
        }
    }
}

TEST(PatternPixels, HalfFloatValues) {
    // 14 x 9: row 0 top, row 6 middle, row 8 bottom; x = 3 in the bottom row is super white.
    const unsigned w = 14, h = 9, stride = w * 8;
    // Pattern 2 on AR4H: each pixel's four 16-bit halves are read as one little-endian 64-bit
    // word, and 6 * stride + 12 * 8 addresses pixel (12, 6).
    const auto got = paint(fourcc("AR4H"), 2, w, h, stride, stride * h).bytes;
    EXPECT_EQ(pixel_at(got, 0, 8), 0x3BF83A003A003A00ull);                    // grey, opaque
    EXPECT_EQ(pixel_at(got, 6 * stride + 12 * 8, 8), 0x37F03A003A003A00ull);  // grey, alpha 127
    EXPECT_EQ(pixel_at(got, 8 * stride + 3 * 8, 8), 0x3BF83BF83BF83BF8ull);   // super white
    EXPECT_EQ(pixel_at(got, 8 * stride + 13 * 8, 8), 0x3BF82CC02CC02CC0ull);  // black 19
}

TEST(PatternPixels, YuvColours) {
    const unsigned w = 14, h = 18, stride = w;
    // With stride equal to width the test reads chroma at stride * h = 252, so it expects the
    // interleaved Cb/Cr plane right after the luma rows; bytes 2 and 3 of a chroma row are the
    // pair covering pixels 2 and 3.
    const auto got = paint(DRM_FORMAT_NV12, 2, w, h, stride, stride * h * 3 / 2).bytes;
    const size_t chroma = size_t{stride} * h;
    EXPECT_EQ(got[0], 181);                        // top grey
    EXPECT_EQ(got[chroma], 128);                   // Cb
    EXPECT_EQ(got[chroma + 1], 128);               // Cr
    EXPECT_EQ(got[12 * stride + 2], 32);           // middle black
    EXPECT_EQ(got[17 * stride + 3], 235);          // bottom super white
    EXPECT_EQ(got[12 * stride + 4], 84);           // middle magenta: Y of (192, 0, 192)
    EXPECT_EQ(got[chroma + 0 * stride + 2], 44);   // top yellow Cb at x = 2
    EXPECT_EQ(got[chroma + 0 * stride + 3], 142);  // top yellow Cr
}

// Pattern 1 writes one byte value across the whole pitch: the 5-wide XR24 rows are 24 bytes, 4
// past the pixels, and all 72 bytes must read 0x77.
TEST(PatternPixels, PlainBytes) {
    const auto xr = paint(DRM_FORMAT_XRGB8888, 1, 5, 3, 24, 24 * 3).bytes;
    EXPECT_EQ(xr, std::vector<uint8_t>(24 * 3, 0x77));
    const auto half = paint(fourcc("AR4H"), 1, 5, 3, 40, 40 * 3).bytes;
    EXPECT_EQ(half, std::vector<uint8_t>(40 * 3, 0x38));
    // For NV12 only the 8 * 4 = 32 luma bytes change; the 16 bytes after them, where the chroma
    // plane sits, stay sentinel.
    const auto nv12 = paint(DRM_FORMAT_NV12, 1, 8, 4, 8, 8 * 6).bytes;
    EXPECT_EQ(std::vector<uint8_t>(nv12.begin(), nv12.begin() + 32),
              std::vector<uint8_t>(32, 0x77));
    EXPECT_EQ(std::vector<uint8_t>(nv12.begin() + 32, nv12.end()),
              std::vector<uint8_t>(16, sentinel));
}

// Pattern 3 on 10-bit XR30, where red is bits 20 to 29; rows 0 and 3 fall in the two halves of
// this 4-row image, and the pixel at x = 2048 of the odd width stays sentinel.
TEST(PatternPixels, GradientLevels) {
    const unsigned w = 2049, h = 4, stride = w * 4;
    const auto got = paint(fourcc("XR30"), 3, w, h, stride, stride * h).bytes;
    auto red = [&](unsigned x, unsigned y) {
        return (pixel_at(got, y * stride + x * 4, 4) >> 20) & 0x3ff;
    };
    EXPECT_EQ(red(10, 0), 5u);
    EXPECT_EQ(red(11, 0), 5u);
    EXPECT_EQ(red(10, 3), 4u);  // lower half in steps of four
    EXPECT_EQ(red(2046, 0), 1023u);
    EXPECT_EQ(red(2047, 0), 1023u);
    EXPECT_EQ(red(0, 0), 0u);
    EXPECT_EQ(pixel_at(got, 2048 * 4, 4), 0xA5A5A5A5u);  // odd width: last pixel not written

    const auto xr24 = paint(DRM_FORMAT_XRGB8888, 3, 1000, 1, 4000, 4000).bytes;
    // Pixel 800 has level 400, stored in 8 bits as 400 / 4 = 100 = 0x64 in each channel.
    EXPECT_EQ(pixel_at(xr24, 800 * 4, 4), 0x00646464u);  // level 400 -> 100 in 8 bits
}

// Pattern 2 on C8 writes palette indices rather than colours; each case compares one row of a
// 9-high image with the indices expected there.
TEST(PatternPixels, SmpteC8IndicesAndNarrowSections) {
    const struct {
        unsigned width, height, row;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {7, 9, 0, {0, 1, 2, 3, 4, 5, 6}},
        {7, 9, 6, {7, 8, 9, 10, 11, 12, 13}},
        {7, 9, 7, {14, 14, 15, 16, 17, 18, 21}},
        {4, 9, 8, {14, 16, 18, 21}},  // width / 7 == 0: the second section shows colour 4
        {13, 9, 8, {14, 14, 14, 15, 15, 16, 16, 17, 17, 18, 21, 21, 21}},
    };
    for (const auto& c : cases) {
        const auto got =
            paint(DRM_FORMAT_C8, 2, c.width, c.height, c.width, c.width * c.height).bytes;
        EXPECT_EQ(std::vector<uint8_t>(got.begin() + c.row * c.width,
                                       got.begin() + (c.row + 1) * c.width),
                  c.bytes)
            << c.width << " row " << c.row;
    }
}

// Reads pixels on both sides of section edges: 1400 / 7 = 200 puts the top boundary between x =
// 199 and x = 200, and row 8 changes at 250, 1000 and 1200.
TEST(PatternPixels, SmpteBoundariesOnXr24) {
    // 1400 wide: top sections of 200 pixels, bottom sections at 1000 and 1200.
    const unsigned w = 1400, h = 9, stride = w * 4;
    const auto got = paint(DRM_FORMAT_XRGB8888, 2, w, h, stride, stride * h).bytes;
    auto px = [&](unsigned x, unsigned y) { return pixel_at(got, y * stride + x * 4, 4); };
    EXPECT_EQ(px(199, 0), 0xC0C0C0u);
    EXPECT_EQ(px(200, 0), 0xC0C000u);
    EXPECT_EQ(px(1399, 5), 0x0000C0u);
    EXPECT_EQ(px(0, 6), 0x0000C0u);
    EXPECT_EQ(px(249, 8), 0x00214Cu);
    EXPECT_EQ(px(250, 8), 0xFFFFFFu);
    EXPECT_EQ(px(999, 8), 0x131313u);
    EXPECT_EQ(px(1000, 8), 0x090909u);
    EXPECT_EQ(px(1199, 8), 0x1D1D1Du);
    EXPECT_EQ(px(1200, 8), 0x131313u);
}

TEST(PatternDispatch, UnsupportedPatternAndUnpaintedFamilies) {
    // Pattern 4 is out of range: the painter prints the error and writes none of the 256 bytes.
    const painted four = paint(DRM_FORMAT_XRGB8888, 4, 8, 8, 32, 256);
    EXPECT_EQ(four.printed, "Error: unsupported test pattern 4.\n");
    EXPECT_EQ(four.bytes, std::vector<uint8_t>(256, sentinel));

    // Format and pattern pairs for which the painter neither prints nor writes; 512 bytes is twice
    // one 32-byte, 8-row plane.
    const struct {
        uint32_t format;
        unsigned pattern;
    } untouched[] = {{DRM_FORMAT_RGB565, 3},
                     {DRM_FORMAT_NV12, 3},
                     {DRM_FORMAT_C8, 0},
                     {DRM_FORMAT_BGR888, 3},
                     {DRM_FORMAT_P010, 2}};
    for (const auto& c : untouched) {
        const painted p = paint(c.format, c.pattern, 8, 8, 32, 512);
        EXPECT_EQ(p.printed, "") << c.format;
        EXPECT_EQ(p.bytes, std::vector<uint8_t>(512, sentinel)) << c.format;
    }
}

TEST(SmpteGamma, TableAndSizeCheck) {
    util_color_lut lut[256];
    // The 0xEE fill makes every untouched 16-bit field read 0xEEEE, showing which entries and
    // fields util_smpte_c8_gamma writes.
    std::memset(lut, 0xEE, sizeof(lut));
    memfile out;
    // A 21-entry size is rejected with a message and no entry is written.
    util_smpte_c8_gamma(21, lut, out.get());
    EXPECT_EQ(out.str(), "Error: gamma too small: 21 < 22\n");
    EXPECT_EQ(lut[0].red, 0xEEEE);

    // memfile output accumulates, so an unchanged string shows the 22-entry call printed nothing.
    util_smpte_c8_gamma(22, lut, out.get());
    EXPECT_EQ(out.str(), "Error: gamma too small: 21 < 22\n");  // nothing more printed
    const struct {
        unsigned index;
        uint16_t r, g, b;
    } entries[] = {{0, 0xC000, 0xC000, 0xC000},
                   {1, 0xC000, 0xC000, 0},
                   {6, 0, 0, 0xC000},
                   {7, 0, 0, 0xC000},
                   {8, 0x1300, 0x1300, 0x1300},
                   {13, 0xC000, 0xC000, 0xC000},
                   {14, 0, 0x2100, 0x4C00},
                   {15, 0xFF00, 0xFF00, 0xFF00},
                   {16, 0x3200, 0, 0x6A00},
                   {18, 0x0900, 0x0900, 0x0900},
                   {20, 0x1D00, 0x1D00, 0x1D00},
                   {21, 0x1300, 0x1300, 0x1300}};
    for (const auto& e : entries) {
        EXPECT_EQ(lut[e.index].red, e.r) << e.index;
        EXPECT_EQ(lut[e.index].green, e.g) << e.index;
        EXPECT_EQ(lut[e.index].blue, e.b) << e.index;
    }
    // Only red, green and blue of entries 0 to 21 are written; every reserved field and entry 22
    // keep the fill.
    for (unsigned i = 0; i < 22; ++i) EXPECT_EQ(lut[i].reserved, 0xEEEE) << i;
    EXPECT_EQ(lut[22].red, 0xEEEE);
}

}  // namespace
