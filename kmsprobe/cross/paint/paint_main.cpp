// kmsprobe-paint FORMAT PATTERN WIDTH HEIGHT
//
// Paints a buffer of the format and pattern with the code bo_create runs after mapping (the
// pitch is the width's bytes) and writes the whole buffer to standard output.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "buffer_layout.h"
#include "buffer_object.h"
#include "formats.h"
#include "names.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: kmsprobe-paint FORMAT PATTERN WIDTH HEIGHT\n");
        return 2;
    }
    const uint32_t format = util_format_fourcc(argv[1]);
    const unsigned pattern = util_pattern_enum(argv[2], stderr);
    const unsigned long width = std::strtoul(argv[3], nullptr, 10);
    const unsigned long height = std::strtoul(argv[4], nullptr, 10);
    buffer_geometry geometry{};
    if (format == 0 || width == 0 || height == 0 || width > 8192 || height > 8192 ||
        bo_geometry(format, static_cast<uint32_t>(height), &geometry) != 0) {
        std::fprintf(stderr, "unknown format or size out of 1..8192\n");
        return 2;
    }
    const auto pitch = static_cast<uint32_t>((width * geometry.bits_per_pixel + 7) / 8);
    std::vector<uint8_t> bytes(size_t{pitch} * geometry.buffer_height, 0);
    uint32_t offsets[4] = {}, pitches[4] = {};
    bo_paint(bytes.data(), format, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
             pitch, offsets, pitches, pattern);
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : 1;
}
