// Command line of the tool: option flags and the requests it carries.
#pragma once

#include <sys/time.h>
#include <xf86drmMode.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct buffer_object;
struct crtc_entry;

constexpr size_t mode_name_max = 63;
constexpr size_t property_name_max = 32;

// One -s argument. The run-time fields of mode setting are added beside the parsed ones.
struct pipe_request {
    std::vector<std::string> cons;  // connector texts as given
    std::vector<uint32_t> con_ids;  // resolved once the device is open
    unsigned num_cons = 0;
    uint32_t crtc_id = UINT32_MAX;  // all ones: any CRTC
    char mode_str[mode_name_max + 1] = {};
    unsigned vrefresh = 0;  // 0: any refresh rate
    char format_str[5] = "XR24";
    uint32_t fourcc = 0;

    // Run time of mode setting.
    drmModeModeInfo* mode = nullptr;  // in a connector's mode list of the snapshot
    crtc_entry* crtc = nullptr;       // the snapshot CRTC that drives the pipe
    uint32_t fb_id[2] = {};           // mode-set and flip framebuffers
    uint32_t current_fb_id = 0;
    timeval start{};  // start of the current frame-rate window
    unsigned swap_count = 0;
    bool flipping = false;  // a flip of this pipe is pending
};

// One -P argument.
struct plane_request {
    uint32_t plane_id = 0;
    uint32_t crtc_id = 0;
    uint32_t w = 0;
    uint32_t h = 0;
    bool has_position = false;
    int32_t x = 0;
    int32_t y = 0;
    double scale = 1.0;
    char format_str[5] = "XR24";
    uint32_t fourcc = 0;

    // Run time: the buffer shown and, in the atomic flip loop, the one shown before.
    uint32_t fb_id = 0;
    uint32_t old_fb_id = 0;
    buffer_object* bo = nullptr;
    buffer_object* old_bo = nullptr;
};

// One -w argument, also used for the properties the tool sets itself.
struct property_request {
    uint32_t obj_id = 0;
    uint32_t obj_type = 0;  // 0 until resolved
    char name[property_name_max + 1] = {};
    uint32_t prop_id = 0;
    uint64_t value = 0;
    bool optional = false;  // a missing property is skipped without a message
};

struct kms_options {
    bool list_encoders = false;
    bool list_connectors = false;
    bool list_crtcs = false;
    bool list_planes = false;
    bool list_framebuffers = false;
    bool drop_master = false;
    bool test_vsync = false;
    bool test_cursor = false;
    bool use_atomic = false;
    const char* device = nullptr;  // points into argv
    const char* module = nullptr;  // points into argv
    std::vector<pipe_request> pipes;
    std::vector<plane_request> planes;
    std::vector<property_request> properties;
    unsigned primary_fill = 2;    // smpte
    unsigned secondary_fill = 0;  // tiles
};

enum class parse_status {
    ok,
    show_usage,     // unknown option, missing or rejected argument: usage text, exit 0
    out_of_memory,  // a request array could not grow: exit 1
};

// Parses argv with getopt; may be called more than once in one process.
parse_status parse_options(int argc, char* argv[], kms_options* options);

void usage(FILE* out, const char* program);

// Each returns 0 on success and -1 when the argument is rejected. Format errors are
// reported on `err`.
int parse_pipe_arg(pipe_request* pipe, const char* arg, FILE* err = stderr);
int parse_plane_arg(plane_request* plane, const char* arg, FILE* err = stderr);
int parse_property_arg(property_request* property, const char* arg);
// Unknown pattern names are reported on `out`.
void parse_fill_arg(const char* arg, unsigned* primary, unsigned* secondary, FILE* out = stdout);
