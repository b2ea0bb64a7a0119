// The steps of mode setting, legacy and atomic, run in order by modeset.cpp.
#pragma once

#include <cstdint>

#include "options.h"
#include "resources.h"

struct buffer_object;

// A buffer painted with `pattern` and registered as a framebuffer; false after a message.
// `fb_message` chooses the framebuffer failure text.
enum class fb_message { plain, with_size };
bool create_framebuffer(int fd, uint32_t fourcc, uint32_t width, uint32_t height, unsigned pattern,
                        fb_message message, buffer_object** bo, uint32_t* fb_id);
void remove_framebuffer(int fd, buffer_object** bo, uint32_t* fb_id);

// Legacy: all pipes side by side in one framebuffer; then the planes.
// The plane for a request on the CRTC of index `crtc_index` (below 32): the first that has the
// requested id (any when 0), lists the format, can be on the CRTC and is free or already there.
drmModePlane* choose_plane(kms_resources& resources, const plane_request& p, int crtc_index);
void set_mode(kms_device* dev, kms_options* options);
void set_planes(kms_device* dev, kms_options* options);
void clear_planes(kms_device* dev, kms_options* options);
void clear_mode(kms_device* dev);

// Cursor of every pipe with a mode; clear_cursors stops them and frees their buffer.
void set_cursors(kms_device* dev, kms_options* options);
void clear_cursors(kms_device* dev);

// Atomic: the mode properties of every pipe, the plane properties (with alternating buffers
// when updating), the clearing request, and the framebuffers' removal.
void atomic_set_mode(kms_device* dev, kms_options* options);
int atomic_set_planes(kms_device* dev, kms_options* options, bool update);
// Swaps the plane's shown and previous buffer pairs; true when the one to show is yet to be
// created.
bool plane_show_other_buffer(plane_request* p);
void atomic_clear_mode(kms_device* dev, kms_options* options);
void atomic_clear_planes(kms_device* dev, kms_options* options);
void atomic_clear_framebuffers(kms_device* dev, kms_options* options);
