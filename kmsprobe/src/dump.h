// Printing of modes, properties and property blobs as they appear in the listings.
#pragma once

#include <xf86drmMode.h>

#include <cstdint>
#include <cstdio>

#include "resources.h"

// Prints " %c%c%c%c": the four bytes of a fourcc, lowest first.
void print_fourcc(FILE* out, uint32_t fourcc);

void dump_mode(FILE* out, const drmModeModeInfo& mode);
// `prop` may be null when its description could not be fetched.
void dump_prop(FILE* out, const blob_source& blobs, const drmModePropertyRes* prop,
               uint32_t prop_id, uint64_t value);
void dump_blob(FILE* out, const blob_source& blobs, uint32_t blob_id);
// Decodes a format-modifier blob; offsets and counts are checked against the blob length.
void decode_in_formats(FILE* out, const blob_source& blobs, uint32_t blob_id);
