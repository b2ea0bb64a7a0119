#pragma once

// An fmctl session: loads and initialises the HAL, then runs command lines one by one,
// printing every event in words.
#include <iosfwd>
#include <string>

namespace fmctl {

struct SessionOptions {
    std::string hal_library;  // path, or "" for the staged library and the loader's search path
    int answer_timeout_ms = 3000;
};

// 0 when every command was understood and answered, 1 otherwise, 2 when the HAL could not
// be loaded or initialised.
int runSession(std::istream& in, std::ostream& out, std::ostream& err,
               const SessionOptions& options);

}  // namespace fmctl
