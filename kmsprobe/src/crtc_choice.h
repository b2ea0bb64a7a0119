// Finding, in the snapshot, the objects a request names, and the CRTC and mode of a pipe.
#pragma once

#include <cstdint>

#include "options.h"
#include "resources.h"

// Entries by object id; nullptr when the id is not in the snapshot or was not fetched.
crtc_entry* find_crtc(kms_resources& resources, uint32_t id);
const connector_entry* find_connector(const kms_resources& resources, uint32_t id);
const drmModeEncoder* find_encoder(const kms_resources& resources, uint32_t id);
// Index of a CRTC id in the card's CRTC list (its bit in possible-CRTC masks), or -1.
int crtc_index(const kms_resources& resources, uint32_t id);

// The CRTC choice over a pipe's connectors: the intersection of what each connector's
// encoders can drive, preferring a CRTC they already drive. Returns a CRTC index or -1.
int choose_crtc_index(const kms_resources& resources, const pipe_request& pipe);

// Finds the pipe's mode on each of its connectors and its CRTC; stores both in the pipe and
// makes the mode the CRTC's current one in the snapshot. 0, or -EINVAL after a message on
// `err`.
int pipe_find_crtc_and_mode(kms_device* dev, pipe_request* pipe, FILE* err = stderr);
