#include "util/collector_support.h"

#include <cstdio>

#include "util/format.h"
#include "util/log.h"
#include "util/run_command.h"
#include "util/vesk_paths.h"
#include "util/vesk_time.h"

namespace {

constexpr size_t kCommandSize = 128;

}  // namespace

std::string quoted_root() { return util::ShellQuote(vesk_root()); }

std::string quoted_time() { return util::ShellQuote(vesk_gettime()); }

int copy_into_root(const char* source, const char* fold) {
    char cmd[kCommandSize];
    int length =
        std::snprintf(cmd, sizeof(cmd), "cp -rf %s %s%s", source, quoted_root().c_str(), fold);
    if (length < 0 || static_cast<size_t>(length) >= sizeof(cmd)) {
        VLOGE(kTagAndroid, "copy of %s refused, command too long", source);
        return 1;
    }
    RunCommand::system(cmd);
    return 0;
}

int start_process(std::atomic<int>& pid, const std::string& cmd) {
    // A group still recorded (its stop could not end it) would be forgotten by the new
    // record and run for ever: it is ended first.
    if (pid.load() > 0) {
        VLOGW(kTagAndroid, "collector %d still recorded, ended before the new start", pid.load());
        RunCommand::stopProcess(pid);
    }
    pid.store(RunCommand::exec(cmd.c_str()));
    return 0;
}
