#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The behaviours behind the device's tool stand-ins. Each takes the arguments after the
// program name and returns the exit status; the long-running ones never return.
namespace device::standin {

using Args = std::vector<std::string>;

// Value following `flag` ("-f FILE"), if the flag is present with a value.
std::optional<std::string> optionValue(const Args& args, const std::string& flag);
bool hasFlag(const Args& args, const std::string& flag);
// Parses a bounded decimal count; nullopt when the text is not one.
std::optional<long> parseCount(const std::string& text, long max);

// Sleeps until a signal ends the process, keeping no child behind.
[[noreturn]] void idleUntilKilled();
void sleepMillis(long ms);
// A line of text that looks like a log record, numbered by `seq`.
std::string sampleLogLine(const char* tag, unsigned long long seq);
bool writeAll(int fd, const std::string& data);

// Binary file formats of the tools are little-endian.
template <typename T>
void appendLittleEndian(std::string& out, T value) {
    for (size_t i = 0; i < sizeof(T); ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

int runLogcat(const Args& args);
int runBugreport(const Args& args);
int runBugreportz(const Args& args);
int runTcpdump(const Args& args);
int runMudrak(const Args& args);

// The text report both bug report tools produce.
std::string bugReportText();
// A zip archive holding one stored (uncompressed) file.
std::string zipOneFile(const std::string& name, const std::string& content);

}  // namespace device::standin
