// Expected pixel values of the test patterns, worked out from the pattern rules alone and
// kept apart from the painters, so a readback is compared with an independent answer.
// Covers the formats the virtual KMS driver can show: XR24, AR24 and RG16.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct reference_format {
    uint32_t fourcc;
    unsigned bytes_per_pixel;
    // length@offset of red, green, blue and alpha (length 0: absent)
    unsigned length[4];
    unsigned offset[4];
};

std::optional<reference_format> reference_format_named(const std::string& name);
std::optional<unsigned> reference_pattern_named(const std::string& name);

// The packed pixel value at (x, y) of a width x height image painted with `pattern`.
uint64_t reference_pixel(const reference_format& format, unsigned pattern, unsigned x, unsigned y,
                         unsigned width, unsigned height);
