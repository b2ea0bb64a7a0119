// Carrying out the requests after the listings: mode setting, planes, cursor and page
// flipping, legacy or atomic, up to the key press and the teardown.
#pragma once

#include <cstdio>

#include "options.h"
#include "property_set.h"
#include "resources.h"

// Both return the tool's exit status: 0, or 1 when the driver has no dumb buffers, an atomic
// request could not be allocated or an atomic commit failed.
// Atomic path: commits only with at least one pipe and one plane request.
int run_atomic_requests(kms_device* dev, kms_options* options);
// Legacy path: runs with at least one pipe or one plane request.
int run_legacy_requests(kms_device* dev, kms_options* options);

// True when the driver offers dumb buffers; otherwise reports it on `err`.
bool check_dumb_buffers(int fd, FILE* err = stderr);
