#pragma once

#include <string>
#include <vector>

// One line of the device's call log: the path a tool was run as, then its arguments, TAB
// separated, with backslash, TAB and line feed escaped so every call stays on one line.
namespace device::records {

constexpr const char* kCallLogPath = "/data/device/calls.log";

std::string formatCall(const std::vector<std::string>& argv);
std::vector<std::string> parseCall(const std::string& line);
std::vector<std::vector<std::string>> parseCalls(const std::string& text);

// Appends one call with a single write, so concurrent tools never interleave their lines.
bool appendCall(const std::string& logPath, const std::vector<std::string>& argv);

}  // namespace device::records
