#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "standin.h"

namespace device::standin {

// The first occurrence wins; a flag in last position has no value and gives nullopt.
std::optional<std::string> optionValue(const Args& args, const std::string& flag) {
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == flag) return args[i + 1];
    }
    return std::nullopt;
}

bool hasFlag(const Args& args, const std::string& flag) {
    for (const auto& arg : args) {
        if (arg == flag) return true;
    }
    return false;
}

std::optional<long> parseCount(const std::string& text, long max) {
    // At most 18 digits cannot overflow a 64-bit long, and trailing text such as "12x" fails the
    // end check.
    if (text.empty() || text.size() > 18) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long value = strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > max) return std::nullopt;
    return value;
}

void idleUntilKilled() {
    for (;;) pause();
}

void sleepMillis(long ms) {
    // Splits milliseconds into seconds and nanoseconds, e.g. 1500 becomes {1, 500000000}; on EINTR
    // nanosleep stores the remainder in ts, so the loop sleeps only what is left.
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

std::string sampleLogLine(const char* tag, unsigned long long seq) {
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    strftime(stamp, sizeof(stamp), "%m-%d %H:%M:%S", &local);
    char line[160];
    snprintf(line, sizeof(line), "%s.%03ld %5d %5d I %s: sample line %llu\n", stamp,
             static_cast<long>(now.tv_usec / 1000), static_cast<int>(getpid()),
             static_cast<int>(getpid()), tag, seq);
    return line;
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure so the loop can't spin; empty data returns true
        // without writing.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace device::standin
