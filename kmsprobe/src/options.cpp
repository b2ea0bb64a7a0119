/*
 * Turns the command line into a kms_options value. getopt walks the flags and hands the -s, -P, -w
 * and -F arguments to small parsers that fill pipe, plane and property requests. The parsers share
 * cursor readers that advance a `const char**` past each number they accept, so each grammar is a
 * chain of read-then-check-delimiter steps. A parser returning -1 makes parse_options answer
 * show_usage, and an allocation failure in the getopt loop becomes out_of_memory.
 */
#include "options.h"

#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "formats.h"
#include "names.h"

namespace {

// Reads an unsigned decimal at *p that must fit `max`; advances *p past it.
bool read_unsigned(const char** p, unsigned long long max, unsigned long long* value) {
    const char* s = *p;
    // Requiring a digit first stops strtoull from skipping leading blanks or taking a sign, which
    // it would wrap; "-1" is refused here.
    if (*s < '0' || *s > '9') return false;
    char* end = nullptr;
    // Cleared so that a leftover ERANGE from an earlier call is not taken for overflow.
    errno = 0;
    unsigned long long v = std::strtoull(s, &end, 10);
    // On failure neither *p nor *value changes. With max UINT32_MAX, "4294967296" is refused.
    if (errno == ERANGE || v > max) return false;
    *value = v;
    *p = end;
    return true;
}

template <typename T>
bool read_u32(const char** p, T* out) {
    unsigned long long v = 0;
    if (!read_unsigned(p, UINT32_MAX, &v)) return false;
    *out = static_cast<T>(v);
    return true;
}

// Signed decimal with its leading sign, as in "-10" or "+20".
bool read_signed_32(const char** p, int32_t* out) {
    const char* s = *p;
    // A sign must be followed by a digit; a bare digit is accepted too, so "10" reads as +10.
    if ((*s == '+' || *s == '-') ? (s[1] < '0' || s[1] > '9') : (*s < '0' || *s > '9'))
        return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    // strtoll reports overflow through ERANGE; values that fit long long but not int32_t are
    // refused by the bounds.
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    *p = end;
    return true;
}

// Copies the four characters of a format name (fewer when the text ends) and looks it up.
int read_format(const char* p, char (&format_str)[5], uint32_t* fourcc, FILE* err) {
    // strncpy stops at the end of the text and pads with NULs, so a shorter tail gives a shorter
    // name; characters past the fourth are never examined.
    std::strncpy(format_str, p, 4);
    // strncpy leaves no terminator when it copies four characters, so one is written here.
    format_str[4] = '\0';
    *fourcc = util_format_fourcc(format_str);
    // A fourcc of 0 means the name was not found; format_str keeps the rejected text for the
    // message.
    if (*fourcc == 0) {
        std::fprintf(err, "unknown format %s\n", format_str);
        return -1;
    }
    return 0;
}

const char usage_text[] =
    "\n Query options:\n\n"
    "\t-c\tlist connectors\n"
    "\t-e\tlist encoders\n"
    "\t-f\tlist framebuffers\n"
    "\t-p\tlist CRTCs and planes (pipes)\n"
    "\n Test options:\n\n"
    "\t-P <plane_id>@<crtc_id>:<w>x<h>[+<x>+<y>][*<scale>][@<format>]\tset a plane\n"
    "\t-s <connector_id>[,<connector_id>][@<crtc_id>]:<mode>[-<vrefresh>][@<format>]\tset a "
    "mode\n"
    "\t-C\ttest hw cursor\n"
    "\t-v\ttest vsynced page flipping\n"
    "\t-w <obj_id>:<prop_name>:<value>\tset property\n"
    "\t-a \tuse atomic API\n"
    "\t-F pattern1,pattern2\tspecify fill patterns\n"
    "\n Generic options:\n\n"
    "\t-d\tdrop master after mode set\n"
    "\t-M module\tuse the given driver\n"
    "\t-D device\tuse the given device\n"
    "\n\tDefault is to dump all info.\n";

// A letter followed by ':' takes an argument in optarg: D, F, M, P, s and w.
const char option_string[] = "acdD:efF:M:P:ps:Cvw:";

}  // namespace

void usage(FILE* out, const char* program) {
    std::fprintf(out, "usage: %s [-acDdefMPpsCvw]\n", program);
    std::fputs(usage_text, out);
}

int parse_pipe_arg(pipe_request* pipe, const char* arg, FILE* err) {
    // Defaults come first, so the CRTC, refresh and format have values when the argument leaves
    // them out.
    pipe->crtc_id = UINT32_MAX;
    pipe->vrefresh = 0;
    std::strcpy(pipe->format_str, "XR24");

    // Connector count: one plus the commas before the first ':' or '@'.
    unsigned count = 1;
    // For "31,32@40:1920x1080-60" the scan stops at '@' and counts 2.
    for (const char* p = arg; *p != '\0' && *p != ':' && *p != '@'; ++p) {
        if (*p == ',') ++count;
    }
    const char* p = arg;
    const char* delimiter = nullptr;
    // Running out of memory for the connector texts rejects this argument, like any other
    // argument the tool cannot take.
    try {
        pipe->cons.clear();
        pipe->con_ids.assign(count, 0);
        pipe->num_cons = count;
        while (pipe->cons.size() < count) {
            // Each connector text ends at ',', '@' or ':', and only ',' moves on to the next. For
            // "31,32@40:..." the texts are "31" and "32", and delimiter is left on the '@'.
            size_t len = std::strcspn(p, ",@:");
            pipe->cons.emplace_back(p, len);
            if (p[len] == '\0') break;
            delimiter = p + len;
            if (*delimiter != ',') break;
            p = delimiter + 1;
            delimiter = nullptr;
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // An argument with no ':' or '@' after the connectors, such as "31,32", leaves delimiter null
    // and is refused.
    if (pipe->cons.size() != count || delimiter == nullptr) return -1;

    p = delimiter;
    if (*p == '@') {
        ++p;
        // Without '@', crtc_id keeps UINT32_MAX.
        if (!read_u32(&p, &pipe->crtc_id)) return -1;
    }
    if (*p != ':') return -1;
    ++p;

    size_t len = std::strcspn(p, "-@");
    // The mode name runs to the first '-' or '@', so it cannot contain either. A longer name is
    // cut to mode_name_max (63) characters, but p still skips the whole name.
    size_t kept = len < mode_name_max ? len : mode_name_max;
    std::memcpy(pipe->mode_str, p, kept);
    pipe->mode_str[kept] = '\0';
    p += len;

    if (*p == '-') {
        ++p;
        if (!read_u32(&p, &pipe->vrefresh)) return -1;
    }
    // An explicit format decides the result through its lookup; otherwise the default "XR24" set
    // above is looked up.
    if (*p == '@') return read_format(p + 1, pipe->format_str, &pipe->fourcc, err);
    pipe->fourcc = util_format_fourcc(pipe->format_str);
    return 0;
}

int parse_plane_arg(plane_request* plane, const char* arg, FILE* err) {
    const char* p = arg;
    // Each step reads a number and then demands its delimiter: "5@40:640x480" gives plane_id 5,
    // crtc_id 40, w 640 and h 480.
    if (!read_u32(&p, &plane->plane_id) || *p++ != '@') return -1;
    if (!read_u32(&p, &plane->crtc_id) || *p++ != ':') return -1;
    if (!read_u32(&p, &plane->w) || *p++ != 'x') return -1;
    if (!read_u32(&p, &plane->h)) return -1;

    plane->has_position = false;
    // The position is all or nothing: once x is read, a signed y must follow. In "+10-20" the sign
    // of y doubles as the separator, giving x 10 and y -20.
    if (*p == '+' || *p == '-') {
        if (!read_signed_32(&p, &plane->x)) return -1;
        if (*p != '+' && *p != '-') return -1;
        if (!read_signed_32(&p, &plane->y)) return -1;
        plane->has_position = true;
    }

    plane->scale = 1.0;
    if (*p == '*') {
        char* end = nullptr;
        // end equal to p + 1 means strtod found no number after the '*'.
        double scale = std::strtod(p + 1, &end);
        // A non-finite or non-positive scale would give no usable destination size.
        if (end == p + 1 || !std::isfinite(scale) || !(scale > 0.0)) return -1;
        plane->scale = scale;
        p = end;
    }

    if (*p == '@') return read_format(p + 1, plane->format_str, &plane->fourcc, err);
    // Without '@' the default "XR24" is written and looked up.
    std::strcpy(plane->format_str, "XR24");
    plane->fourcc = util_format_fourcc(plane->format_str);
    return 0;
}

// The grammar is "%d:%32[^:]:%llu": a signed object id, a name of 1..32 characters without a
// colon, and an unsigned 64-bit value, each range-checked.
int parse_property_arg(property_request* property, const char* arg) {
    const char* p = arg;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    char* end = nullptr;
    errno = 0;
    long long id = std::strtoll(p, &end, 10);
    // The id must fit int and be followed directly by ':'. Negative ids such as "-1:..." are
    // accepted.
    if (end == p || errno == ERANGE || id < INT_MIN || id > INT_MAX || *end != ':') return -1;
    p = end + 1;

    size_t len = std::strcspn(p, ":");
    // A name that is empty, longer than property_name_max (32), or not closed by ':' is refused
    // instead of being cut.
    if (len == 0 || len > property_name_max || p[len] != ':') return -1;
    std::memcpy(property->name, p, len);
    property->name[len] = '\0';
    p += len + 1;

    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    // A sign is allowed, as %llu allows it. strtoull negates a '-' value modulo 2^64, so "-1"
    // stores 18446744073709551615.
    const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
    if (*digits < '0' || *digits > '9') return -1;
    errno = 0;
    unsigned long long value = std::strtoull(p, &end, 10);
    // Only overflow is refused; text after the digits is not looked at.
    if (errno == ERANGE) return -1;

    // Passing through int32_t keeps a negative id's bit pattern: -1 becomes 4294967295.
    property->obj_id = static_cast<uint32_t>(static_cast<int32_t>(id));
    // Type and property id are left at 0 until they are resolved.
    property->obj_type = 0;
    property->prop_id = 0;
    property->value = value;
    return 0;
}

void parse_fill_arg(const char* arg, unsigned* primary, unsigned* secondary, FILE* out) {
    // At most two items. "plain,tiles" sets both, "plain" leaves *secondary unchanged, and text
    // after a second comma is ignored. An empty item is reported and becomes smpte.
    unsigned* targets[] = {primary, secondary};
    const char* p = arg;
    for (unsigned* target : targets) {
        size_t len = std::strcspn(p, ",");
        std::string item(p, len);
        *target = util_pattern_enum(item.c_str(), out);
        if (p[len] != ',') break;
        p += len + 1;
    }
}

parse_status parse_options(int argc, char* argv[], kms_options* options) {
    *options = kms_options{};
    // getopt prints nothing. An unknown option or a missing argument comes back as '?' and reaches
    // the default case, which answers show_usage.
    opterr = 0;
    optind = 0;  // restart scanning (and reset getopt's internal state) on every call
    unsigned requests = 0;
    int c;
    try {
        while ((c = getopt(argc, argv, option_string)) != -1) {
            // -D and -M only choose what to open, so they do not count as requests.
            if (c != 'D' && c != 'M') ++requests;
            switch (c) {
                case 'a':
                    options->use_atomic = true;
                    break;
                case 'c':
                    options->list_connectors = true;
                    break;
                case 'd':
                    options->drop_master = true;
                    break;
                case 'D':
                    options->device = optarg;
                    break;
                case 'e':
                    options->list_encoders = true;
                    break;
                case 'f':
                    options->list_framebuffers = true;
                    break;
                case 'F':
                    parse_fill_arg(optarg, &options->primary_fill, &options->secondary_fill);
                    break;
                case 'M':
                    options->module = optarg;
                    break;
                case 'P': {
                    plane_request plane;
                    // A refused argument ends parsing at once; requests already stored stay in
                    // *options.
                    if (parse_plane_arg(&plane, optarg) < 0) return parse_status::show_usage;
                    options->planes.push_back(plane);
                    break;
                }
                case 'p':
                    options->list_crtcs = true;
                    options->list_planes = true;
                    break;
                case 's': {
                    pipe_request pipe;
                    if (parse_pipe_arg(&pipe, optarg) < 0) return parse_status::show_usage;
                    options->pipes.push_back(std::move(pipe));
                    break;
                }
                case 'C':
                    options->test_cursor = true;
                    break;
                case 'v':
                    options->test_vsync = true;
                    break;
                case 'w': {
                    property_request property;
                    if (parse_property_arg(&property, optarg) < 0) return parse_status::show_usage;
                    options->properties.push_back(property);
                    break;
                }
                default:
                    return parse_status::show_usage;
            }
        }
    } catch (const std::bad_alloc&) {
        return parse_status::out_of_memory;
    }
    // Nothing asked for, or only -a, turns every listing on. "-a -D x" counts one request and
    // lists everything, while "-a -v" counts two and lists nothing.
    if (requests == 0 || (requests == 1 && options->use_atomic)) {
        options->list_encoders = options->list_connectors = options->list_crtcs =
            options->list_planes = options->list_framebuffers = true;
    }
    return parse_status::ok;
}
