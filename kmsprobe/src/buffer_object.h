// Dumb buffers painted with a test pattern.
#pragma once

#include <cstddef>
#include <cstdint>

struct buffer_object {
    int fd;
    void* ptr;  // mapping, only while bo_create paints
    size_t size;
    uint32_t pitch;
    uint32_t handle;
};

// Creates, maps, paints and unmaps a dumb buffer; fills the handles, pitches and offsets of
// the format's planes. Returns nullptr (after a message on stderr) on failure.
buffer_object* bo_create(int fd, uint32_t format, uint32_t width, uint32_t height,
                         uint32_t handles[4], uint32_t pitches[4], uint32_t offsets[4],
                         unsigned pattern);
void bo_destroy(buffer_object* bo);

// The part of bo_create after the mapping: lays the format's planes out in `mapping` (pitch ×
// the buffer height of bo_geometry) and paints them. Returns the number of planes.
unsigned bo_paint(void* mapping, uint32_t format, uint32_t width, uint32_t height, uint32_t pitch,
                  uint32_t offsets[4], uint32_t pitches[4], unsigned pattern);
