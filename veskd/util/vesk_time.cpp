/*
 * Formats a moment as local calendar fields joined by underscores. When localtime_r fails, the
 * text is six zero fields, so callers get six numbers either way.
 */
#include "util/vesk_time.h"

#include <cstdio>

std::string vesk_format_time(std::time_t when) {
    struct tm local {};
    if (localtime_r(&when, &local) == nullptr) return "0_0_0_0_0_0";
    char text[96];
    std::snprintf(text, sizeof(text), "%d_%d_%d_%d_%d_%d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string vesk_gettime() { return vesk_format_time(std::time(nullptr)); }
