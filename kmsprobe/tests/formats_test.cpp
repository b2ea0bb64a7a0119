/*
 * Checks the format table entry by entry. Each name must be the text of its fourcc code, and
 * lookups by name and by code must lead back to the same entry. Unknown names and codes must give
 * 0 or null. Each RGB entry's colour components must occupy disjoint bit ranges inside the pixel.
 */
#include "formats.h"

#include <drm_fourcc.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FormatTable, NamesInOrderMatchTheirFourcc) {
    const char* const names[] = {
        "C8",   "UYVY", "VYUY", "YUYV", "YVYU", "NV12", "NV21", "NV16", "NV61", "YU12", "YV12",
        "AR12", "XR12", "AB12", "XB12", "RA12", "RX12", "BA12", "BX12", "AR15", "XR15", "AB15",
        "XB15", "RA15", "RX15", "BA15", "BX15", "RG16", "BG16", "BG24", "RG24", "AR24", "XR24",
        "AB24", "XB24", "RA24", "RX24", "BA24", "BX24", "AR30", "XR30", "AB30", "XB30", "RA30",
        "RX30", "BA30", "BX30", "XR4H", "XB4H", "AR4H", "AB4H"};
    ASSERT_EQ(util_format_count, std::size(names));
    for (size_t i = 0; i < util_format_count; ++i) {
        const util_format_info& f = util_formats[i];
        EXPECT_STREQ(f.name, names[i]);
        // C8's code is padded to four characters with two spaces, while its name has two letters;
        // every other name is the code itself, e.g. "XR24" gives fourcc_code('X','R','2','4').
        const std::string code = f.format == DRM_FORMAT_C8 ? "C8  " : f.name;
        EXPECT_EQ(f.format, fourcc_code(code[0], code[1], code[2], code[3])) << f.name;
        EXPECT_EQ(util_format_fourcc(f.name), f.format);
        // Expects the table's own entry back, so no earlier entry may share the same code.
        EXPECT_EQ(util_format_info_find(f.format), &f);
    }
    // A name must match whole: both a three-letter prefix and the padded C8 code are rejected.
    EXPECT_EQ(util_format_fourcc("XR2"), 0u);
    EXPECT_EQ(util_format_fourcc("C8  "), 0u);
    EXPECT_EQ(util_format_info_find(DRM_FORMAT_P010), nullptr);
}

// Components of an RGB layout never overlap, stay inside the pixel, and a layout with alpha
// uses every bit.
TEST(FormatTable, RgbComponentsTileThePixel) {
    for (size_t i = 0; i < util_format_count; ++i) {
        const util_format_info& f = util_formats[i];
        const util_color_component* parts[] = {&f.rgb.red, &f.rgb.green, &f.rgb.blue, &f.rgb.alpha};
        if (f.rgb.red.length == 0) {
            EXPECT_TRUE(f.family == format_family::indexed8 || f.yuv.xsub == 2) << f.name;
            continue;
        }
        EXPECT_EQ(f.yuv.order, 0u) << f.name;
        const unsigned bits = format_bits_per_pixel(f.family);
        uint64_t used = 0;
        for (const util_color_component* c : parts) {
            if (c->length == 0) continue;
            ASSERT_LE(c->offset + c->length, bits) << f.name;
            // e.g. length 8 at offset 16 gives the mask 0xff0000.
            const uint64_t mask = ((uint64_t{1} << c->length) - 1) << c->offset;
            EXPECT_EQ(used & mask, 0u) << f.name;
            used |= mask;
        }
        const bool has_alpha = f.rgb.alpha.length != 0;
        EXPECT_EQ(has_alpha, f.name[0] == 'A' || f.name[1] == 'A') << f.name;
        if (has_alpha) {
            // Shifting 1 by 64 is undefined, so the 64-bit case is written as all ones; a 32-bit
            // pixel gives 0xffffffff.
            EXPECT_EQ(used, bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1) << f.name;
        }
    }
}

}  // namespace
