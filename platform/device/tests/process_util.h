#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starting programs from the tests without a shell in between.
namespace device::test {

struct Finished {
    int status;  // exit status, or 128 + signal
    std::string output;
};

// Runs argv to its end and collects its standard output.
Finished run(const std::vector<std::string>& argv);
// Starts argv as the leader of a new process group; its output goes to /dev/null.
pid_t startInOwnGroup(const std::vector<std::string>& argv);
// Kills the whole group led by `leader` and reaps the leader.
void killGroup(pid_t leader);
// Reaps a child; its exit status, or 128 + signal.
int waitExit(pid_t pid);

std::string readFile(const std::string& path);
bool exists(const std::string& path);

}  // namespace device::test
