// A recording stand-in for the display library's mode-setting calls, linked into one test
// program only: its definitions take the place of the library's, so the mode-setting code
// runs unchanged. Each call is written to a log as one line of text; framebuffer, dumb-buffer
// and blob ids are handed out from 1 in call order. The flip loop's `select` is replaced too,
// so its waits follow a script instead of the clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fake_drm {

enum class wait_outcome { timeout, flip_done, key };

struct script {
    unsigned failing_alloc = 0;   // the n-th atomic request allocation fails (0: none)
    unsigned failing_commit = 0;  // the n-th atomic commit fails (0: none)
    // Outcomes of the flip loop's waits in turn; once used up, a key ends the loop.
    std::vector<wait_outcome> waits;
};

// Starts afresh: an empty log, ids from 1 and the given script. Returns the device
// descriptor: a memory file that dumb buffers are mapped from.
int reset(script s = {});

// Property names the log shows instead of property ids.
void name_property(uint32_t id, const char* name);

// The log so far; with `prefixes`, only lines starting with one of them.
std::vector<std::string> log(const std::vector<std::string>& prefixes = {});

}  // namespace fake_drm
