// The five resource listings, printed from the snapshot.
#pragma once

#include <cstdio>

#include "resources.h"

void list_encoders(FILE* out, const kms_device& dev);
void list_connectors(FILE* out, const kms_device& dev);
void list_crtcs(FILE* out, const kms_device& dev);
void list_planes(FILE* out, const kms_device& dev);
void list_framebuffers(FILE* out, const kms_device& dev);
