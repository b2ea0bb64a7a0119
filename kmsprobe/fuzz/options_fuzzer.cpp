// Feeds arbitrary command-line arguments to the parsers of -s, -P, -w and -F. The first byte
// picks the parser; the rest, up to its first NUL, is the argument as getopt would hand it on.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "names.h"
#include "options.h"

namespace {

FILE* sink() {
    static FILE* null_out = std::fopen("/dev/null", "w");
    return null_out;
}

bool terminated_within(const char* text, size_t capacity) {
    return std::memchr(text, '\0', capacity) != nullptr;
}

void check(bool holds) {
    if (!holds) __builtin_trap();
}

void fuzz_pipe(const char* arg) {
    pipe_request pipe;
    if (parse_pipe_arg(&pipe, arg, sink()) != 0) return;
    check(pipe.num_cons >= 1 && pipe.cons.size() == pipe.num_cons &&
          pipe.con_ids.size() == pipe.num_cons);
    check(terminated_within(pipe.mode_str, sizeof(pipe.mode_str)));
    check(terminated_within(pipe.format_str, sizeof(pipe.format_str)));
    check(pipe.fourcc != 0);
}

void fuzz_plane(const char* arg) {
    plane_request plane;
    if (parse_plane_arg(&plane, arg, sink()) != 0) return;
    check(plane.scale > 0.0);
    check(terminated_within(plane.format_str, sizeof(plane.format_str)));
    check(plane.fourcc != 0);
}

void fuzz_property(const char* arg) {
    property_request property;
    if (parse_property_arg(&property, arg) != 0) return;
    const size_t len = strnlen(property.name, sizeof(property.name));
    check(len >= 1 && len <= property_name_max && std::strchr(property.name, ':') == nullptr);
}

void fuzz_fill(const char* arg) {
    unsigned primary = UTIL_PATTERN_SMPTE;
    unsigned secondary = UTIL_PATTERN_TILES;
    parse_fill_arg(arg, &primary, &secondary, sink());
    check(primary <= UTIL_PATTERN_GRADIENT && secondary <= UTIL_PATTERN_GRADIENT);
    check(util_pattern_enum(arg, sink()) <= UTIL_PATTERN_GRADIENT);
}

using parser_fuzz = void (*)(const char* arg);
constexpr parser_fuzz parsers[] = {fuzz_pipe, fuzz_plane, fuzz_property, fuzz_fill};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const parser_fuzz parse = parsers[data[0] % std::size(parsers)];
    // A heap copy of exactly the argument and its NUL, so a read past it is caught.
    const std::string arg(reinterpret_cast<const char*>(data + 1),
                          strnlen(reinterpret_cast<const char*>(data + 1), size - 1));
    parse(arg.c_str());
    return 0;
}
