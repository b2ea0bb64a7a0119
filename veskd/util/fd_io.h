#pragma once

#include <cstddef>

// Writes all `length` bytes, retrying short and interrupted writes. False on failure.
bool write_all(int fd, const char* data, std::size_t length);
