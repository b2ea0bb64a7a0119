// Runs the real bleprobe binary against the stand-in stack: writes the scenario, feeds the
// input lines on standard input and collects standard output, the exit status and the
// stand-in's call record.
#pragma once

#include <string>
#include <vector>

namespace bleprobe_test {

struct ConsoleRun {
    std::string scenario;
    // Lines for standard input. A line "@wait TEXT" sends nothing and waits until TEXT has
    // appeared on standard output; "@sleep MS" pauses; "@partial TEXT" sends TEXT without
    // a line feed. "$DATA" in a line stands for data_dir. Input ends (end of file) after the
    // last line.
    std::vector<std::string> input;
    std::string library_dir;  // where libbluetooth_zenk.so is looked for; default: stand-in
    bool real_time = false;   // true: no time shim, the start-up pauses last their full time
    bool record_times = false;
    std::vector<std::string> extra_env;
    std::string data_dir;
};

struct ConsoleResult {
    std::string out;
    std::string err;
    std::string calls;
    int exit_status = -1;  // exit code, or 128 + signal
    bool timed_out = false;
};

ConsoleResult run_console(const ConsoleRun& run);

// What follows the first prompt (the start-up output ends there).
std::string after_startup(const std::string& out);
// The call record after the start-up's last call (the L2CAP callback registration).
std::string calls_after_startup(const std::string& calls);

std::string read_file(const std::string& path);

// TEXT with every "$DATA" replaced by DIR.
std::string with_data_dir(std::string text, const std::string& dir);

}  // namespace bleprobe_test
