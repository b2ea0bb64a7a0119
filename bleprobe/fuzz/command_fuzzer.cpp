// Fuzzes the console's dispatcher and command parsers with the stand-in stack linked in:
// any input line must neither crash nor read past its end.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "commands.h"
#include "console.h"
#include "stack_loader.h"

extern "C" bt_interface_t bluetoothInterface;

// The console's pauses are for a real stack; here they only slow the fuzzer down.
extern "C" unsigned int sleep(unsigned int) { return 0; }

namespace {

bool start_console() {
    // Command output is not what is under test.
    if (!std::freopen("/dev/null", "w", stdout)) return false;
    sBtInterface = &bluetoothInterface;
    probe_init();
    probe_enable();
    probe_fetch_interfaces();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = start_console();
    if (!started) return 0;
    // One line as the input loop hands it over: no line feed, ended by a zero byte, and
    // no longer than the input buffer.
    size_t len = 0;
    while (len < size && len < 2046 && data[len] != '\n' && data[len] != '\0') ++len;
    std::vector<char> line(data, data + len);
    line.push_back('\0');
    // send_file opens the path it is given and ends the console when it cannot: neither
    // belongs in a fuzzing run.
    if (std::strstr(line.data(), "send_file")) return 0;
    process_cmd(line.data());
    return 0;
}
