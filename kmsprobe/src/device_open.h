// Opening the DRM device by module name, or by trying the known driver modules in turn.
#pragma once

#include <cstddef>

extern const char* const util_open_modules[];
extern const size_t util_open_module_count;

// Returns the DRM descriptor, or a negated error number. Progress goes to stdout, errors to
// stderr.
int util_open(const char* device, const char* module);
