/*
 * Writes the daemon's log lines to the Android system log, filtered by gLogLevel alone. Each
 * priority maps to a threshold, and a line passes when the level is above it. With the initial
 * level 2, errors are written but warnings and debug lines are not. The singleton's constructor
 * runs on the first getInstance call and lowers the system log's own minimum once. The three
 * public methods forward their variadic arguments to write.
 */
#include "util/log.h"

#include <android/log.h>

std::atomic<int> gLogLevel{2};

namespace {

struct Threshold {
    int above;        // written when gLogLevel is above this
    int androidPrio;  // priority handed to the system log
};

constexpr Threshold thresholdOf(Log::Priority priority) {
    switch (priority) {
        case Log::Priority::Debug:
            return {4, ANDROID_LOG_DEBUG};
        case Log::Priority::Warning:
            return {2, ANDROID_LOG_WARN};
        case Log::Priority::Error:
            return {1, ANDROID_LOG_ERROR};
    }
    // Reached only for a value outside the enumeration, which is then treated as an error.
    return {1, ANDROID_LOG_ERROR};
}

}  // namespace

Log::Log() {
    // gLogLevel alone decides what is written; the system log must not filter again.
    __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
}

Log& Log::getInstance() {
    static Log instance;
    return instance;
}

bool Log::enabled(Priority priority) {
    // A relaxed load is enough: the level is a lone value, with no other data whose order depends
    // on it.
    return gLogLevel.load(std::memory_order_relaxed) > thresholdOf(priority).above;
}

void Log::write(Priority priority, const char* tag, const char* fmt, va_list args) {
    if (!enabled(priority)) return;
    __android_log_vprint(thresholdOf(priority).androidPrio, tag, fmt, args);
}

#define VESK_LOG_FORWARD(name, priority)                    \
    void Log::name(const char* tag, const char* fmt, ...) { \
        va_list args;                                       \
        va_start(args, fmt);                                \
        write(priority, tag, fmt, args);                    \
        va_end(args);                                       \
    }

VESK_LOG_FORWARD(debug, Priority::Debug)
VESK_LOG_FORWARD(warning, Priority::Warning)
VESK_LOG_FORWARD(error, Priority::Error)
