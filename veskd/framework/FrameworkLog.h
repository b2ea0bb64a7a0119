// Debug logging of the messaging framework: every line carries the framework tag and is
// skipped, arguments included, unless the daemon's level lets debug lines through.
#pragma once

#include "util/log.h"

#define FW_LOGD(...)                                              \
    do {                                                          \
        if (Log::enabled(Log::Priority::Debug)) {                 \
            Log::getInstance().debug(kTagFramework, __VA_ARGS__); \
        }                                                         \
    } while (0)
