// Setting an object property by name: into the atomic request while one is being built,
// at once otherwise.
#pragma once

#include <cstdio>

#include "options.h"
#include "resources.h"

// Looks the object up among the CRTCs, connectors and planes of the snapshot and the
// property by name among its properties. 1 when both were found (whether or not setting
// succeeded), 0 otherwise; messages go to `err`.
int set_property(kms_device* dev, property_request* property, FILE* err = stderr);

// set_property for a property the tool sets itself.
int set_object_property(kms_device* dev, uint32_t obj_id, const char* name, uint64_t value,
                        bool optional = false, FILE* err = stderr);

// The id of an object's property named `name`, or 0.
uint32_t find_property_id(const object_properties& properties, const char* name);
