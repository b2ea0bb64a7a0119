#pragma once

#include <atomic>
#include <cstdarg>

// Diagnostic level of the daemon: a line is written only when the level is above its
// priority's threshold (debug above 4, warning above 2, error above 1).
extern std::atomic<int> gLogLevel;

// Tags of the daemon's log lines.
constexpr const char* kTagServer = "vesk_server";
constexpr const char* kTagFramework = "vesk_framework";
constexpr const char* kTagAndroid = "vesk_android";
constexpr const char* kTagUtil = "vesk_util";
constexpr const char* kTagCjson = "vesk_cjson";
constexpr const char* kTagVesk = "VESK";

// Process-wide logger writing to the Android system log.
class Log {
  public:
    enum class Priority { Debug, Warning, Error };

    static Log& getInstance();

    // True when a line of this priority passes the current gLogLevel.
    static bool enabled(Priority priority);

    void debug(const char* tag, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    void warning(const char* tag, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    void error(const char* tag, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

  private:
    Log();
    void write(Priority priority, const char* tag, const char* fmt, va_list args)
        __attribute__((format(printf, 4, 0)));
};

#define VLOGD(tag, ...) Log::getInstance().debug(tag, __VA_ARGS__)
#define VLOGW(tag, ...) Log::getInstance().warning(tag, __VA_ARGS__)
#define VLOGE(tag, ...) Log::getInstance().error(tag, __VA_ARGS__)
