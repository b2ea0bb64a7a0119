/*
 * Tests for the command-line parser: the pipe, plane, property and fill arguments, the full option
 * scan that decides what to list and which requests to collect, and the exact usage text. Most
 * checks are tables of argument strings with the fields expected after a successful parse, or only
 * a negative result when the string is refused. Error text is caught through a memfile where the
 * parser takes a stream; a format name the parser cannot look up is reported, while syntax errors
 * return a negative value without a message. parse_options is driven through a helper that builds
 * a real argv from strings and keeps it alive after the call.
 */
#include "options.h"

#include <drm_fourcc.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memfile.h"

namespace {

// One pipe argument with its expected fields; `err` is the message expected, which is empty for
// syntax errors.
struct pipe_case {
    const char* arg;
    bool accepted;
    std::vector<std::string> cons;
    uint32_t crtc_id;
    std::string mode;
    unsigned vrefresh;
    std::string format;
    // crtc_id is UINT32_MAX when no "@crtc" is given, and the format defaults to XR24 (XRGB8888).
    uint32_t fourcc;
    std::string err;
};

// 64 characters, one more than the 63 that mode_str keeps.
const std::string long_mode(64, 'm');

// Rejected: no mode, a trailing comma, a CRTC with no mode, an empty CRTC number, a CRTC of 2^32
// that does not fit in 32 bits and a dangling '-'; only the two unknown formats print a message.
const pipe_case pipe_cases[] = {
    {"31:1920x1080", true, {"31"}, UINT32_MAX, "1920x1080", 0, "XR24", DRM_FORMAT_XRGB8888, ""},
    {"31,32@40:1280x720-60@RG16",
     true,
     {"31", "32"},
     40,
     "1280x720",
     60,
     "RG16",
     DRM_FORMAT_RGB565,
     ""},
    {"HDMI-A-1:1024x768@C8",
     true,
     {"HDMI-A-1"},
     UINT32_MAX,
     "1024x768",
     0,
     "C8",
     DRM_FORMAT_C8,
     ""},
    {"31", false, {}, 0, "", 0, "", 0, ""},
    {"31,", false, {}, 0, "", 0, "", 0, ""},
    {"31@40", false, {}, 0, "", 0, "", 0, ""},
    {"31@:1920x1080", false, {}, 0, "", 0, "", 0, ""},
    {"31@4294967296:1920x1080", false, {}, 0, "", 0, "", 0, ""},
    {"31:1920x1080-", false, {}, 0, "", 0, "", 0, ""},
    {"31:1920x1080@ABCD", false, {}, 0, "", 0, "", 0, "unknown format ABCD\n"},
    {"31:1920x1080@RG", false, {}, 0, "", 0, "", 0, "unknown format RG\n"},
};

TEST(ParsePipeArg, Table) {
    for (const pipe_case& c : pipe_cases) {
        SCOPED_TRACE(c.arg);
        pipe_request pipe;
        memfile err;
        const int result = parse_pipe_arg(&pipe, c.arg, err.get());
        EXPECT_EQ(err.str(), c.err);
        if (!c.accepted) {
            EXPECT_LT(result, 0);
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_EQ(pipe.cons, c.cons);
        // The connector names, their count and the id list all agree in size; ids are not resolved
        // by the parser.
        EXPECT_EQ(pipe.num_cons, c.cons.size());
        EXPECT_EQ(pipe.con_ids.size(), c.cons.size());
        EXPECT_EQ(pipe.crtc_id, c.crtc_id);
        EXPECT_EQ(pipe.mode_str, c.mode);
        EXPECT_EQ(pipe.vrefresh, c.vrefresh);
        EXPECT_EQ(pipe.format_str, c.format);
        EXPECT_EQ(pipe.fourcc, c.fourcc);
    }
}

TEST(ParsePipeArg, OverlongModeNameIsCutTo63Characters) {
    pipe_request pipe;
    const std::string arg = "31:" + long_mode + "-75";
    // The name is cut silently, and the refresh after '-' is still read from the rest of the
    // argument.
    ASSERT_EQ(parse_pipe_arg(&pipe, arg.c_str()), 0);
    EXPECT_EQ(pipe.mode_str, long_mode.substr(0, 63));
    EXPECT_EQ(pipe.vrefresh, 75u);
}

struct plane_case {
    const char* arg;
    bool accepted;
    // `has_position` is set only when both coordinates are given.
    uint32_t plane_id, crtc_id, w, h;
    bool has_position;
    int32_t x, y;
    double scale;
    std::string format;
    std::string err;
};

// Defaults are scale 1.0 and format XR24. Rejected: a scale that is zero, negative or infinite;
// one coordinate only; a dangling '-'; a missing "@crtc"; a size without both sides; and a
// coordinate too large for int32.
const plane_case plane_cases[] = {
    {"40@41:640x480", true, 40, 41, 640, 480, false, 0, 0, 1.0, "XR24", ""},
    {"40@41:640x480-10+20*0.5@AR24", true, 40, 41, 640, 480, true, -10, 20, 0.5, "AR24", ""},
    {"40@41:640x480+5-7", true, 40, 41, 640, 480, true, 5, -7, 1.0, "XR24", ""},
    {"40@41:640x480*0", false, 0, 0, 0, 0, false, 0, 0, 0, "", ""},
    {"40@41:640x480*-1", false, 0, 0, 0, 0, false, 0, 0, 0, "", ""},
    {"40@41:640x480*inf", false, 0, 0, 0, 0, false, 0, 0, 0, "", ""},
    {"40@41:640x480+10", false, 0, 0, 0, 0, false, 0, 0, 0, "", ""},
    {"40@41:640x480-", false, 0, 0, 0, 0, false, 0, 0, 0, "", ""},
    {"40:640x480", false, 0, 0, 0, 0, false, 0, 0, 0, "", ""},
    {"40@41:640", false, 0, 0, 0, 0, false, 0, 0, 0, "", ""},
    {"40@41:640x", false, 0, 0, 0, 0, false, 0, 0, 0, "", ""},
    {"40@41:640x480+99999999999+1", false, 0, 0, 0, 0, false, 0, 0, 0, "", ""},
    {"40@41:640x480@ZZZZ", false, 0, 0, 0, 0, false, 0, 0, 0, "", "unknown format ZZZZ\n"},
};

TEST(ParsePlaneArg, Table) {
    for (const plane_case& c : plane_cases) {
        SCOPED_TRACE(c.arg);
        plane_request plane;
        memfile err;
        const int result = parse_plane_arg(&plane, c.arg, err.get());
        EXPECT_EQ(err.str(), c.err);
        if (!c.accepted) {
            EXPECT_LT(result, 0);
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_EQ(plane.plane_id, c.plane_id);
        EXPECT_EQ(plane.crtc_id, c.crtc_id);
        EXPECT_EQ(plane.w, c.w);
        EXPECT_EQ(plane.h, c.h);
        EXPECT_EQ(plane.has_position, c.has_position);
        EXPECT_EQ(plane.x, c.x);
        EXPECT_EQ(plane.y, c.y);
        EXPECT_DOUBLE_EQ(plane.scale, c.scale);
        EXPECT_EQ(plane.format_str, c.format);
        // The format name always resolves to some nonzero fourcc on success.
        EXPECT_NE(plane.fourcc, 0u);
    }
}

struct property_case {
    std::string arg;
    bool accepted;
    uint32_t obj_id;
    std::string name;
    uint64_t value;
};

// The name may be up to 32 characters, and 33 are refused; the value takes the full uint64 range,
// with 2^64 refused; the object id must be a number that fits in 32 bits.
const property_case property_cases[] = {
    {"31:DPMS:0", true, 31, "DPMS", 0},
    {"31:DPMS", false, 0, "", 0},
    {"31:DPMS:", false, 0, "", 0},
    {"31::5", false, 0, "", 0},
    {"x:DPMS:1", false, 0, "", 0},
    {"31:" + std::string(32, 'n') + ":7", true, 31, std::string(32, 'n'), 7},
    {"31:" + std::string(33, 'n') + ":7", false, 0, "", 0},
    {"31:DPMS:18446744073709551615", true, 31, "DPMS", UINT64_MAX},
    {"31:DPMS:18446744073709551616", false, 0, "", 0},
    {"99999999999:DPMS:1", false, 0, "", 0},
};

TEST(ParsePropertyArg, Table) {
    for (const property_case& c : property_cases) {
        SCOPED_TRACE(c.arg);
        property_request property;
        const int result = parse_property_arg(&property, c.arg.c_str());
        if (!c.accepted) {
            EXPECT_LT(result, 0);
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_EQ(property.obj_id, c.obj_id);
        EXPECT_EQ(property.name, c.name);
        EXPECT_EQ(property.value, c.value);
        // The parser leaves the object type 0; set_property fills it in once it finds the object.
        EXPECT_EQ(property.obj_type, 0u);
    }
}

TEST(ParseFillArg, Table) {
    // Pattern names map to numbers: tiles 0, plain 1, smpte 2, gradient 3. A single name leaves
    // the second value as it was (9 here), and a third name is ignored. An unknown name prints an
    // error and falls back to 2.
    const struct {
        const char* arg;
        unsigned primary, secondary;
        std::string out;
    } cases[] = {
        {"gradient", 3, 9, ""},
        {"plain,plain", 1, 1, ""},
        {"tiles,smpte,plain", 0, 2, ""},
        {"bogus", 2, 9, "Error: unsupported test pattern bogus.\n"},
        {"plain,wavy", 1, 2, "Error: unsupported test pattern wavy.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        unsigned primary = 9, secondary = 9;
        memfile out;
        parse_fill_arg(c.arg, &primary, &secondary, out.get());
        EXPECT_EQ(primary, c.primary);
        EXPECT_EQ(secondary, c.secondary);
        EXPECT_EQ(out.str(), c.out);
    }
}

// Runs parse_options on a literal argument list. The options point into the argument texts,
// so the list lives as long as the test.
class command_line {
  public:
    // argv must end with a null pointer, and its strings must be writable, so it points into args_
    // rather than into temporaries.
    parse_status parse(std::vector<std::string> args, kms_options* options) {
        args_ = std::move(args);
        args_.insert(args_.begin(), "kmsprobe");
        argv_.clear();
        for (std::string& a : args_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
        return parse_options(static_cast<int>(args_.size()), argv_.data(), options);
    }

  private:
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

// The static instance keeps the strings alive until the next call, so pointers such as
// options.device stay valid for the whole test.
parse_status parse(std::vector<std::string> args, kms_options* options) {
    static command_line line;
    return line.parse(std::move(args), options);
}

TEST(ParseOptions, ListingRules) {
    // With no listing flag, or only -a, -D or -M, everything is listed. Each of -c, -e, -f and -p
    // picks its own lists (-p gives CRTCs and planes), and any test request such as -F or -s turns
    // listing off.
    const struct {
        std::vector<std::string> args;
        bool encoders, connectors, crtcs, planes, framebuffers;
    } cases[] = {
        {{}, true, true, true, true, true},
        {{"-a"}, true, true, true, true, true},
        {{"-D", "pci:0000:00:02.0"}, true, true, true, true, true},
        {{"-M", "vkms"}, true, true, true, true, true},
        {{"-a", "-c"}, false, true, false, false, false},
        {{"-p"}, false, false, true, true, false},
        {{"-e", "-f"}, true, false, false, false, true},
        {{"-F", "plain"}, false, false, false, false, false},
        {{"-s", "31:1920x1080"}, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        kms_options options;
        ASSERT_EQ(parse(c.args, &options), parse_status::ok);
        EXPECT_EQ(options.list_encoders, c.encoders);
        EXPECT_EQ(options.list_connectors, c.connectors);
        EXPECT_EQ(options.list_crtcs, c.crtcs);
        EXPECT_EQ(options.list_planes, c.planes);
        EXPECT_EQ(options.list_framebuffers, c.framebuffers);
    }
}

TEST(ParseOptions, CollectsRequestsAndFlags) {
    kms_options options;
    // -F "tiles,plain" should give fills 0 and 1, and the second -s carries CRTC 7.
    ASSERT_EQ(parse({"-a", "-d", "-v", "-C", "-D", "dev", "-M", "vkms", "-s", "31:640x480", "-s",
                     "32@7:800x600", "-P", "40@41:64x64", "-w", "31:DPMS:3", "-F", "tiles,plain"},
                    &options),
              parse_status::ok);
    EXPECT_TRUE(options.use_atomic && options.drop_master && options.test_vsync &&
                options.test_cursor);
    EXPECT_STREQ(options.device, "dev");
    EXPECT_STREQ(options.module, "vkms");
    ASSERT_EQ(options.pipes.size(), 2u);
    EXPECT_EQ(options.pipes[1].crtc_id, 7u);
    ASSERT_EQ(options.planes.size(), 1u);
    ASSERT_EQ(options.properties.size(), 1u);
    EXPECT_EQ(options.properties[0].value, 3u);
    EXPECT_EQ(options.primary_fill, 0u);
    EXPECT_EQ(options.secondary_fill, 1u);
}

TEST(ParseOptions, DefaultsAndUsageCases) {
    kms_options options;
    ASSERT_EQ(parse({"-c"}, &options), parse_status::ok);
    // Defaults: fills smpte (2) and tiles (0), and no device.
    EXPECT_EQ(options.primary_fill, 2u);
    EXPECT_EQ(options.secondary_fill, 0u);
    EXPECT_EQ(options.device, nullptr);

    // An unknown flag, a flag missing its argument and a malformed pipe, plane or property
    // argument all end with show_usage.
    const std::vector<std::string> rejected[] = {
        {"-x"}, {"-s"}, {"-s", "31"}, {"-P", "40@41:640x480*0"}, {"-w", "31:DPMS"}, {"-D"},
    };
    for (const auto& args : rejected) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(parse(args, &options), parse_status::show_usage);
    }
}

TEST(Usage, TextIsExact) {
    memfile out;
    usage(out.get(), "kmsprobe");
    // The text must match byte for byte, tabs and blank lines included; the program name is passed
    // in and used in the first line.
    EXPECT_EQ(out.str(),
              "usage: kmsprobe [-acDdefMPpsCvw]\n"
              "\n Query options:\n\n"
              "\t-c\tlist connectors\n"
              "\t-e\tlist encoders\n"
              "\t-f\tlist framebuffers\n"
              "\t-p\tlist CRTCs and planes (pipes)\n"
              "\n Test options:\n\n"
              "\t-P <plane_id>@<crtc_id>:<w>x<h>[+<x>+<y>][*<scale>][@<format>]\tset a plane\n"
              "\t-s <connector_id>[,<connector_id>][@<crtc_id>]:<mode>[-<vrefresh>][@<format>]"
              "\tset a mode\n"
              "\t-C\ttest hw cursor\n"
              "\t-v\ttest vsynced page flipping\n"
              "\t-w <obj_id>:<prop_name>:<value>\tset property\n"
              "\t-a \tuse atomic API\n"
              "\t-F pattern1,pattern2\tspecify fill patterns\n"
              "\n Generic options:\n\n"
              "\t-d\tdrop master after mode set\n"
              "\t-M module\tuse the given driver\n"
              "\t-D device\tuse the given device\n"
              "\n\tDefault is to dump all info.\n");
}

}  // namespace
