/*
 * Turns kernel enumeration values, format modifiers and pattern names into printable text, and
 * pattern names back into values. Plain enumerations index fixed tables through one bounds-checked
 * lookup. Modifiers are found by scanning runs of consecutive values. Pattern names are matched
 * against a table whose order follows util_fill_pattern_kind.
 */
#include "names.h"

#include <cstring>
#include <iterator>

namespace {

// N is deduced from the array itself, so each table is checked against its real length; an index
// at or past N gives nullptr instead of reading beyond the table.
template <size_t N>
const char* lookup(const char* const (&table)[N], unsigned index) {
    return index < N ? table[index] : nullptr;
}

const char* const encoder_type_names[] = {"none",    "DAC", "TMDS",  "LVDS", "TVDAC",
                                          "Virtual", "DSI", "DPMST", "DPI"};

// Status 0 has no name, so it yields nullptr just as an out-of-range status does; 1 gives
// "connected".
const char* const connector_status_names[] = {nullptr, "connected", "disconnected", "unknown"};

const char* const connector_type_names[] = {
    "unknown",   "VGA", "DVI-I",  "DVI-D",  "DVI-A", "composite", "s-video", "LVDS", "component",
    "9-pin DIN", "DP",  "HDMI-A", "HDMI-B", "TV",    "eDP",       "Virtual", "DSI",  "DPI"};

// A run of `count` consecutive modifier values starting at `first`, named in order by `names`.
struct modifier_range {
    uint64_t first;
    const char* const* names;
    size_t count;
};

const char* const linear_names[] = {"LINEAR"};
const char* const invalid_names[] = {"INVALID"};
const char* const intel_names[] = {"X_TILED", "Y_TILED", "Yf_TILED", "Y_TILED_CCS", "Yf_TILED_CCS"};
const char* const tegra_names[] = {"NVIDIA_TEGRA_TILED"};
const char* const nvidia_block_names[] = {"NVIDIA_16BX2_BLOCK(0)", "NVIDIA_16BX2_BLOCK(1)",
                                          "NVIDIA_16BX2_BLOCK(2)", "NVIDIA_16BX2_BLOCK(3)",
                                          "NVIDIA_16BX2_BLOCK(4)", "NVIDIA_16BX2_BLOCK(5)"};
const char* const samsung_names[] = {"SAMSUNG_64_32_TILE"};
const char* const marl_names[] = {"MARL_COMPRESSED"};
const char* const vivante_names[] = {"VIVANTE_TILED", "VIVANTE_SUPER_TILED", "VIVANTE_SPLIT_TILED",
                                     "VIVANTE_SPLIT_SUPER_TILED"};
const char* const broadcom_names[] = {"MOD_BROADCOM_VC4_T_TILED"};

#define MODIFIER_RANGE(first, names) \
    { first, names, std::size(names) }
// Searched in order, and the first range holding the value wins. std::size keeps each count equal
// to the length of its name table.
const modifier_range modifier_ranges[] = {
    MODIFIER_RANGE(0, linear_names),
    MODIFIER_RANGE(0x00FFFFFFFFFFFFFFull, invalid_names),
    MODIFIER_RANGE(0x0100000000000001ull, intel_names),
    MODIFIER_RANGE(0x0300000000000001ull, tegra_names),
    MODIFIER_RANGE(0x0300000000000010ull, nvidia_block_names),
    MODIFIER_RANGE(0x0400000000000001ull, samsung_names),
    MODIFIER_RANGE(0x0500000000000001ull, marl_names),
    MODIFIER_RANGE(0x0600000000000001ull, vivante_names),
    MODIFIER_RANGE(0x0700000000000001ull, broadcom_names),
};
#undef MODIFIER_RANGE

// Order must match util_fill_pattern_kind, since util_pattern_enum returns the index as the enum
// value: "plain" is index 1, UTIL_PATTERN_PLAIN.
const char* const pattern_names[] = {"tiles", "plain", "smpte", "gradient"};

}  // namespace

// Sized explicitly to match the extern declarations in names.h; entry i names bit i.
const char* const mode_flag_names[14] = {"phsync",  "nhsync", "pvsync", "nvsync", "interlace",
                                         "dblscan", "csync",  "pcsync", "ncsync", "hskew",
                                         "bcast",   "pixmux", "dblclk", "clkdiv2"};
const char* const mode_type_names[7] = {"builtin", "clock_c", "crtc_c", "preferred",
                                        "default", "userdef", "driver"};

const char* util_lookup_encoder_type_name(unsigned type) {
    return lookup(encoder_type_names, type);
}

const char* util_lookup_connector_status_name(unsigned status) {
    return lookup(connector_status_names, status);
}

const char* util_lookup_connector_type_name(unsigned type) {
    return lookup(connector_type_names, type);
}

const char* modifier_name(uint64_t modifier) {
    for (const modifier_range& range : modifier_ranges) {
        // Testing `modifier >= range.first` first keeps the subtraction from wrapping. For
        // 0x0100000000000003 the third range matches at offset 2 and yields "Yf_TILED".
        if (modifier >= range.first && modifier - range.first < range.count) {
            return range.names[modifier - range.first];
        }
    }
    // Never nullptr, unlike the enumeration lookups, so callers can print the result directly.
    return "(UNKNOWN MODIFIER)";
}

unsigned util_pattern_enum(const char* name, FILE* out) {
    // Exact, case-sensitive match; the matching index is returned as the pattern value.
    for (unsigned i = 0; i < std::size(pattern_names); ++i) {
        if (std::strcmp(pattern_names[i], name) == 0) return i;
    }
    std::fprintf(out, "Error: unsupported test pattern %s.\n", name);
    // An unknown name still yields a usable pattern, so callers have no failure to check.
    return UTIL_PATTERN_SMPTE;
}
