/*
 * Tests the text dumpers and name lookups by writing into a memfile, calling dump_mode, dump_prop,
 * dump_blob or decode_in_formats, and comparing the captured string. Blobs come from fake_blobs,
 * whose source hands out heap copies and counts them, so the blob tests end by checking that every
 * fetched blob was freed again. Property descriptions are built with the local property struct,
 * whose drmModePropertyRes points into vectors the struct owns. The last test checks the type and
 * status name tables, modifier_name and util_pattern_enum.
 */
#include "dump.h"

#include <drm_fourcc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fake_blobs.h"
#include "memfile.h"
#include "names.h"

namespace {

// Fixes every timing so that only name, flags and type vary between cases.
drmModeModeInfo make_mode(const char* name, uint32_t flags, uint32_t type) {
    drmModeModeInfo mode{};
    mode.clock = 148500;
    mode.hdisplay = 1920;
    mode.hsync_start = 2008;
    mode.hsync_end = 2052;
    mode.htotal = 2200;
    mode.vdisplay = 1080;
    mode.vsync_start = 1084;
    mode.vsync_end = 1089;
    mode.vtotal = 1125;
    mode.vrefresh = 60;
    mode.flags = flags;
    mode.type = type;
    // At most sizeof(name) - 1 characters are copied, so the last byte keeps its zero from
    // value-initialisation and the name stays terminated.
    std::strncpy(mode.name, name, sizeof(mode.name) - 1);
    return mode;
}

// In the expected tails, names come in ascending bit order: interlace (bit 4) before clkdiv2 (bit
// 13), phsync (bit 0) before pvsync (bit 2). With no bits set, the labels are still printed with
// nothing after them.
TEST(DumpMode, FieldsFlagsAndTypes) {
    const struct {
        uint32_t flags, type;
        std::string tail;
    } cases[] = {
        {DRM_MODE_FLAG_PHSYNC | DRM_MODE_FLAG_PVSYNC,
         DRM_MODE_TYPE_PREFERRED | DRM_MODE_TYPE_DRIVER,
         " flags: phsync, pvsync; type: preferred, driver\n"},
        {0, 0, " flags: ; type: \n"},
        {1u << 13 | 1u << 4, 1, " flags: interlace, clkdiv2; type: builtin\n"},
    };
    for (const auto& c : cases) {
        memfile out;
        dump_mode(out.get(), make_mode("1920x1080", c.flags, c.type));
        // The expected field order is name, vrefresh, hdisplay through htotal, vdisplay through
        // vtotal, then clock, after a two-space indent.
        EXPECT_EQ(out.str(),
                  "  1920x1080 60 1920 2008 2052 2200 1080 1084 1089 1125 148500" + c.tail);
    }
}

// A property description built by hand, owning its arrays.
struct property {
    // This is the struct handed to dump_prop; its values, enums and blob_ids pointers must point
    // into the vectors below for as long as it is used.
    drmModePropertyRes res{};
    std::vector<uint64_t> values;
    std::vector<drm_mode_property_enum> enums;
    std::vector<uint32_t> blob_ids;

    // Counts and pointers stay zero, so a property without value_list or enum_list presents no
    // lists at all.
    property(const char* name, uint32_t flags) {
        std::strncpy(res.name, name, sizeof(res.name) - 1);
        res.flags = flags;
    }
    // Copies point the description at their own arrays.
    property(const property& other)
        : res(other.res), values(other.values), enums(other.enums), blob_ids(other.blob_ids) {
        // The copied res still holds the source's pointers. The cases arrays are filled from
        // temporaries, so without re-pointing, each entry would point into a destroyed temporary's
        // vectors.
        res.values = values.empty() ? nullptr : values.data();
        res.enums = enums.empty() ? nullptr : enums.data();
        res.blob_ids = blob_ids.empty() ? nullptr : blob_ids.data();
    }
    // A defaulted assignment would copy pointers into the other object's arrays, so assignment is
    // removed rather than fixed up.
    property& operator=(const property&) = delete;
    // Returns *this so that it can be chained on a temporary; the result is then copied through
    // the copy constructor above.
    property& value_list(std::vector<uint64_t> v) {
        values = std::move(v);
        res.count_values = static_cast<int>(values.size());
        res.values = values.data();
        return *this;
    }
    // Names longer than the fixed field are cut off to leave room for the terminator.
    property& enum_list(std::vector<std::pair<const char*, uint64_t>> entries) {
        for (auto& [name, value] : entries) {
            drm_mode_property_enum e{};
            e.value = value;
            std::strncpy(e.name, name, sizeof(e.name) - 1);
            enums.push_back(e);
        }
        // The pointer is taken after the loop because push_back may have moved the array.
        res.count_enums = static_cast<int>(enums.size());
        res.enums = enums.data();
        return *this;
    }
};

// Byte i holds i modulo 256, so 17 bytes run from 00 to 10.
std::vector<uint8_t> counting_bytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}

// This is the dump of counting_bytes(17): a leading newline, then rows of at most 16 bytes, each
// row indented by three tabs, so byte 0x10 gets a row of its own.
const char seventeen_bytes_hex[] = "\n\t\t\t000102030405060708090a0b0c0d0e0f\n\t\t\t10\n";

// Every case is dumped as property id 7. Modifier flags (immutable, signed, pending) are printed
// before the kind, and the atomic flag is not printed (see CRTC_ID). Bitmask entries print 1
// shifted by their value, so reflect-x=4 gives 0x10, and the value 70 is expected as 0x0. Blob
// properties print an empty blobs list, then dump the blob whose id is the value; GAMMA_LUT's
// value 0 names no blob, so only a newline follows.
TEST(DumpProp, EveryKind) {
    fake_blobs blobs;
    // Id 5 is the value of the EDID case.
    blobs.add(5, counting_bytes(17));
    const struct {
        property prop;
        uint64_t value;
        std::string expected;
    } cases[] = {
        {property("brightness", DRM_MODE_PROP_RANGE | DRM_MODE_PROP_IMMUTABLE)
             .value_list({0, 4095}),
         12, "\t7 brightness:\n\t\tflags: immutable range\n\t\tvalues: 0 4095\n\t\tvalue: 12\n"},
        {property("offset", DRM_MODE_PROP_SIGNED_RANGE).value_list({static_cast<uint64_t>(-5), 5}),
         static_cast<uint64_t>(-2),
         "\t7 offset:\n\t\tflags: signed range\n\t\tvalues: -5 5\n\t\tvalue: -2\n"},
        {property("DPMS", DRM_MODE_PROP_ENUM).enum_list({{"On", 0}, {"Off", 3}}), 3,
         "\t7 DPMS:\n\t\tflags: enum\n\t\tenums: On=0 Off=3\n\t\tvalue: 3\n"},
        {property("rotation", DRM_MODE_PROP_BITMASK)
             .enum_list({{"rotate-0", 0}, {"rotate-90", 1}, {"reflect-x", 4}, {"bogus", 70}}),
         1,
         "\t7 rotation:\n\t\tflags: bitmask\n\t\tvalues: rotate-0=0x1 rotate-90=0x2 "
         "reflect-x=0x10 bogus=0x0\n\t\tvalue: 1\n"},
        {property("CRTC_ID", DRM_MODE_PROP_OBJECT | DRM_MODE_PROP_ATOMIC), 41,
         "\t7 CRTC_ID:\n\t\tflags: object\n\t\tvalue: 41\n"},
        {property("EDID", DRM_MODE_PROP_BLOB | DRM_MODE_PROP_IMMUTABLE), 5,
         std::string("\t7 EDID:\n\t\tflags: immutable blob\n\t\tblobs:\n\n\t\tvalue:") +
             seventeen_bytes_hex},
        {property("GAMMA_LUT", DRM_MODE_PROP_BLOB), 0,
         "\t7 GAMMA_LUT:\n\t\tflags: blob\n\t\tblobs:\n\n\t\tvalue:\n"},
        {property("busy", DRM_MODE_PROP_PENDING | DRM_MODE_PROP_RANGE).value_list({0, 1}), 1,
         "\t7 busy:\n\t\tflags: pending range\n\t\tvalues: 0 1\n\t\tvalue: 1\n"},
    };
    for (const auto& c : cases) {
        // Labels any failure with the property's name, since all cases share one loop.
        SCOPED_TRACE(c.prop.res.name);
        memfile out;
        dump_prop(out.get(), blobs.source(), &c.prop.res, 7, c.value);
        EXPECT_EQ(out.str(), c.expected);
    }
    // Each blob that dump_prop fetched must have been handed back to the source's free function.
    EXPECT_EQ(blobs.outstanding(), 0);
}

// With no description, only the id is printed, and the blob source is not consulted.
TEST(DumpProp, MissingDescriptionPrintsIdOnly) {
    fake_blobs blobs;
    memfile out;
    dump_prop(out.get(), blobs.source(), nullptr, 33, 5);
    EXPECT_EQ(out.str(), "\t33\n");
}

TEST(DumpProp, InFormatsIsDecodedAfterItsValue) {
    fake_blobs blobs;
    // The header words are version 1, flags 0, one format at offset 24 and no modifiers at offset
    // 28 (24 + 4), followed by XRGB8888. Decoding therefore lists XR24 with nothing after it.
    blobs.add(
        9, blob_bytes{}.u32(1).u32(0).u32(1).u32(24).u32(0).u32(28).u32(DRM_FORMAT_XRGB8888).bytes);
    property prop("IN_FORMATS", DRM_MODE_PROP_BLOB | DRM_MODE_PROP_IMMUTABLE);
    memfile out;
    dump_prop(out.get(), blobs.source(), &prop.res, 30, 9);
    const std::string text = out.str();
    // The raw hex dump comes first; it begins with the version word 1 in little-endian order.
    EXPECT_NE(text.find("\t\tvalue:\n\t\t\t01000000"), std::string::npos) << text;
    const std::string decoded = "\t\tin_formats blob decoded:\n\t\t\t XR24: \n";
    ASSERT_GE(text.size(), decoded.size());
    // The decoded section must be the very end of the output.
    EXPECT_EQ(text.substr(text.size() - decoded.size()), decoded);
    EXPECT_EQ(blobs.outstanding(), 0);
}

// Seventeen bytes give two rows and sixteen give one. An empty blob and a missing id both print
// only a newline.
TEST(DumpBlob, LinesOfSixteenBytes) {
    fake_blobs blobs;
    blobs.add(1, counting_bytes(17));
    blobs.add(2, counting_bytes(16));
    blobs.add(3, {});
    const struct {
        uint32_t id;
        std::string expected;
    } cases[] = {
        {1, seventeen_bytes_hex},
        {2, "\n\t\t\t000102030405060708090a0b0c0d0e0f\n"},
        {3, "\n"},
        {4, "\n"},  // no such blob
    };
    for (const auto& c : cases) {
        memfile out;
        dump_blob(out.get(), blobs.source(), c.id);
        EXPECT_EQ(out.str(), c.expected) << c.id;
    }
    EXPECT_EQ(blobs.outstanding(), 0);
}

// A format-modifier blob: header, fourcc list, then the modifier entries.
struct modifier_entry {
    uint64_t formats;
    uint32_t offset;
    uint64_t modifier;
};
// The layout is a 24-byte header of six u32 words, the fourcc list at 24, then 24-byte modifier
// entries right after it. For example, two formats put the modifiers at 32.
std::vector<uint8_t> in_formats_blob(const std::vector<uint32_t>& formats,
                                     const std::vector<modifier_entry>& modifiers) {
    const uint32_t formats_offset = 24;
    const uint32_t modifiers_offset = formats_offset + 4 * static_cast<uint32_t>(formats.size());
    blob_bytes b;
    b.u32(1).u32(0).u32(static_cast<uint32_t>(formats.size())).u32(formats_offset);
    b.u32(static_cast<uint32_t>(modifiers.size())).u32(modifiers_offset);
    for (uint32_t f : formats) b.u32(f);
    // The zero u32 fills the gap between the 32-bit offset and the 64-bit modifier.
    for (const modifier_entry& m : modifiers) b.u64(m.formats).u32(m.offset).u32(0).u64(m.modifier);
    return b.bytes;
}

// decode_in_formats prints this line first in every case, including a missing blob.
const char title[] = "\t\tin_formats blob decoded:\n";

std::string decode(fake_blobs& blobs, uint32_t id) {
    memfile out;
    decode_in_formats(out.get(), blobs.source(), id);
    return out.str();
}

// Each format lists the modifiers of every entry whose mask covers it, in entry order: mask 0x3
// covers both formats, 0x2 only AR24, 0x1 only XR24. An unlisted modifier value prints as
// "(UNKNOWN MODIFIER)". An empty blob prints only the title, and a missing one adds a newline.
TEST(DecodeInFormats, ModifiersPerFormat) {
    fake_blobs blobs;
    blobs.add(1, in_formats_blob({DRM_FORMAT_XRGB8888, DRM_FORMAT_ARGB8888},
                                 {{0x3, 0, DRM_FORMAT_MOD_LINEAR},
                                  {0x2, 0, I915_FORMAT_MOD_X_TILED},
                                  {0x1, 0, 0x0123456789ull}}));
    EXPECT_EQ(decode(blobs, 1), std::string(title) +
                                    "\t\t\t XR24:  LINEAR (UNKNOWN MODIFIER)\n"
                                    "\t\t\t AR24:  LINEAR X_TILED\n");
    blobs.add(2, in_formats_blob({}, {}));
    EXPECT_EQ(decode(blobs, 2), title);
    EXPECT_EQ(decode(blobs, 3), std::string(title) + "\n");  // no such blob
    EXPECT_EQ(blobs.outstanding(), 0);
}

// The all-ones mask at offset 0 reaches only indices 0 to 63. Index 64 gets X_TILED through offset
// 64 with bit 0 of 0x5, and index 66 gets X_TILED through bit 2 plus Y_TILED from offset 66.
// Indices 65 and 69 get nothing. The 71 newlines are the title plus 70 format lines.
TEST(DecodeInFormats, FormatsBeyondTheSixtyFourthUseEntryOffsets) {
    std::vector<uint32_t> formats(70, DRM_FORMAT_RGB565);
    formats[64] = DRM_FORMAT_XRGB8888;
    fake_blobs blobs;
    blobs.add(1, in_formats_blob(formats, {{~0ull, 0, DRM_FORMAT_MOD_LINEAR},
                                           {0x5, 64, I915_FORMAT_MOD_X_TILED},
                                           {0x1, 66, I915_FORMAT_MOD_Y_TILED}}));
    const std::string text = decode(blobs, 1);
    // Skips the title and then n newlines, and returns format line n including its newline.
    auto line = [&](size_t n) {
        size_t start = std::strlen(title);
        for (size_t i = 0; i < n; ++i) start = text.find('\n', start) + 1;
        return text.substr(start, text.find('\n', start) - start + 1);
    };
    EXPECT_EQ(line(0), "\t\t\t RG16:  LINEAR\n");
    EXPECT_EQ(line(63), "\t\t\t RG16:  LINEAR\n");
    EXPECT_EQ(line(64), "\t\t\t XR24:  X_TILED\n");
    EXPECT_EQ(line(65), "\t\t\t RG16: \n");
    EXPECT_EQ(line(66), "\t\t\t RG16:  X_TILED Y_TILED\n");
    EXPECT_EQ(line(69), "\t\t\t RG16: \n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 71);
}

// The intact blob is 52 bytes: 24 of header, 4 of format and 24 of modifier entry. Each case
// shrinks it or overwrites one header word so that some count or offset reaches past the end. For
// example, a modifier offset of 40 plus one 24-byte entry needs 64 bytes. The error message must
// report the real blob size.
TEST(DecodeInFormats, ShortOrLyingBlobIsRefusedWithoutReadingPastIt) {
    std::vector<uint8_t> good = in_formats_blob({DRM_FORMAT_XRGB8888}, {{1, 0, 0}});
    auto with_field = [&](size_t field, uint32_t value) {
        std::vector<uint8_t> b = good;
        // Header word `field` starts at byte 4 * field (2 format count, 3 format offset, 4
        // modifier count, 5 modifier offset).
        std::memcpy(b.data() + 4 * field, &value, 4);
        return b;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"shorter than its header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"truncated modifier list", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"format count past the end", with_field(2, 1000)},
        {"format offset past the end", with_field(3, 0xFFFFFFF0u)},
        {"modifier count past the end", with_field(4, 0x10000000u)},
        {"modifier offset past the end", with_field(5, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh fake_blobs, so id 1 always holds that case's bytes.
        fake_blobs blobs;
        blobs.add(1, c.bytes);
        EXPECT_EQ(decode(blobs, 1), std::string(title) +
                                        "\t\t\tinvalid blob: offsets and counts exceed its " +
                                        std::to_string(c.bytes.size()) + " bytes\n");
    }
}

// Every lookup returns nullptr past the ends of its table: encoder type 9, connector status 0 and
// 4, connector type 18. The NVIDIA_16BX2_BLOCK name carries the low value in parentheses, 0x10
// giving 0 and 0x15 giving 5, and 0x16 is unknown.
TEST(Names, LookupsAndModifiers) {
    EXPECT_STREQ(util_lookup_encoder_type_name(5), "Virtual");
    EXPECT_STREQ(util_lookup_encoder_type_name(8), "DPI");
    EXPECT_EQ(util_lookup_encoder_type_name(9), nullptr);
    EXPECT_STREQ(util_lookup_connector_status_name(1), "connected");
    EXPECT_STREQ(util_lookup_connector_status_name(3), "unknown");
    EXPECT_EQ(util_lookup_connector_status_name(0), nullptr);
    EXPECT_EQ(util_lookup_connector_status_name(4), nullptr);
    EXPECT_STREQ(util_lookup_connector_type_name(11), "HDMI-A");
    EXPECT_STREQ(util_lookup_connector_type_name(17), "DPI");
    EXPECT_EQ(util_lookup_connector_type_name(18), nullptr);

    const struct {
        uint64_t modifier;
        const char* name;
    } modifiers[] = {
        {0, "LINEAR"},
        {0x00FFFFFFFFFFFFFFull, "INVALID"},
        {0x0100000000000001ull, "X_TILED"},
        {0x0100000000000005ull, "Yf_TILED_CCS"},
        {0x0100000000000006ull, "(UNKNOWN MODIFIER)"},
        {0x0300000000000001ull, "NVIDIA_TEGRA_TILED"},
        {0x0300000000000010ull, "NVIDIA_16BX2_BLOCK(0)"},
        {0x0300000000000015ull, "NVIDIA_16BX2_BLOCK(5)"},
        {0x0300000000000016ull, "(UNKNOWN MODIFIER)"},
        {0x0400000000000001ull, "SAMSUNG_64_32_TILE"},
        {0x0500000000000001ull, "MARL_COMPRESSED"},
        {0x0600000000000004ull, "VIVANTE_SPLIT_SUPER_TILED"},
        {0x0700000000000001ull, "MOD_BROADCOM_VC4_T_TILED"},
        {0x0700000000000002ull, "(UNKNOWN MODIFIER)"},
    };
    for (const auto& m : modifiers) EXPECT_STREQ(modifier_name(m.modifier), m.name);

    memfile out;
    // Known pattern names give their index and print nothing to the stream.
    EXPECT_EQ(util_pattern_enum("tiles", out.get()), 0u);
    EXPECT_EQ(util_pattern_enum("gradient", out.get()), 3u);
    EXPECT_EQ(out.str(), "");
}

}  // namespace
