#pragma once

#include <atomic>

// The three ways the daemon runs a command line.
class RunCommand {
  public:
    // The shell every collector child runs in.
    static constexpr const char* kShell = "/vendor/bin/sh";

    // Starts `cmd` in a child shell that leads a process group of its own, so that stopping
    // it also ends the tools it starts. Returns the shell's process id, or -1 when it could
    // not be started. The child is remembered for reapChildren().
    static int exec(const char* cmd);

    // Runs `cmd` through the shell as the platform's system() does and waits for it; the
    // status is not used. The shell starts with default signals and none blocked.
    static void system(const char* cmd);

    // Ends the process group led by the recorded child. Returns 2 when none is recorded,
    // 0 when the group was signalled (pid becomes -1), 1 when the kill failed (pid kept).
    static int stopProcess(std::atomic<int>& pid);

    // Collects the children started by exec() that have finished, and only those: other
    // children (the one system() waits for) stay untouched. Async-signal-safe, meant for the
    // daemon's SIGCHLD handler.
    static void reapChildren();
};
