// Printable names of kernel enumerations, pattern names and format modifiers.
#pragma once

#include <cstdint>
#include <cstdio>

// Each lookup yields nullptr for a value the table does not name.
const char* util_lookup_encoder_type_name(unsigned type);
const char* util_lookup_connector_status_name(unsigned status);
const char* util_lookup_connector_type_name(unsigned type);

// What listings print in place of a name the tables do not have.
inline const char* name_or_placeholder(const char* name) { return name ? name : "(unknown)"; }

const char* modifier_name(uint64_t modifier);

// Bit names of a mode's flags (bits 0..13) and type (bits 0..6).
extern const char* const mode_flag_names[14];
extern const char* const mode_type_names[7];

enum util_fill_pattern_kind : unsigned {
    UTIL_PATTERN_TILES = 0,
    UTIL_PATTERN_PLAIN = 1,
    UTIL_PATTERN_SMPTE = 2,
    UTIL_PATTERN_GRADIENT = 3,
};

// Unknown names are reported on `out` and fall back to smpte.
unsigned util_pattern_enum(const char* name, FILE* out = stdout);
