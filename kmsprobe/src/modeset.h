// Carrying out the requests after the listings: property assignments, mode setting, planes,
// cursor and page flipping. Not built yet: each entry point reports that on stderr and returns
// -ENOSYS, so a run that asks for them fails visibly instead of doing nothing.
#pragma once

#include "options.h"
#include "resources.h"

// 1 when the object and the property were found, 0 otherwise; -ENOSYS until built.
int set_property(kms_device* dev, property_request* property);
// Atomic path: runs only with at least one pipe and one plane request.
int run_atomic_requests(kms_device* dev, kms_options* options);
// Legacy path: runs with at least one pipe or one plane request.
int run_legacy_requests(kms_device* dev, kms_options* options);
