#include "util/run_command.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>

#include "tests/temp_tree.h"

namespace {

// The reaper must leave alone every child it did not start: system() and others wait for
// their own.
TEST(RunCommandTest, ReapingLeavesOtherChildrenToTheirOwners) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(7);
    // Let it finish before reaping, so a reaper that took any child would take it.
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    RunCommand::reapChildren();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

// The signal masks a shell started by RunCommand::system hands to what it runs. The shell
// replaces itself with grep, which reads its own status: a shell waiting for a child blocks
// every signal for a moment, so its own status would say nothing of what it was given.
unsigned long long childSignalMask(const char* field, const std::string& path) {
    RunCommand::system(
        ("exec grep " + std::string(field) + " /proc/self/status > " + path).c_str());
    const std::string line = readFile(path);
    return line.size() > 8 ? std::stoull(line.substr(line.find(':') + 1), nullptr, 16) : ~0ULL;
}

// The daemon ignores SIGPIPE: its children must not, nor inherit the caller's blocked signals.
TEST(RunCommandTest, SystemChildrenStartWithDefaultSignals) {
    TempTree tree;
    struct sigaction saved {};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &saved), 0);
    sigset_t usr1;
    sigset_t previous;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, &previous), 0);
    const unsigned long long ignored = childSignalMask("SigIgn", tree.path() + "ign");
    const unsigned long long blocked = childSignalMask("SigBlk", tree.path() + "blk");
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    sigaction(SIGPIPE, &saved, nullptr);
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << std::hex << ignored;
    EXPECT_EQ(blocked & (1ULL << (SIGUSR1 - 1)), 0u) << std::hex << blocked;
}

TEST(RunCommandTest, StopWithoutARecordedProcessSignalsNothing) {
    for (int recorded : {-1, -7, 0}) {
        std::atomic<int> pid{recorded};
        EXPECT_EQ(RunCommand::stopProcess(pid), 2) << recorded;
        EXPECT_EQ(pid.load(), recorded);
    }
}

TEST(RunCommandTest, FailedKillKeepsThePid) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);  // gone: no process or group has its id
    std::atomic<int> pid{child};
    EXPECT_EQ(RunCommand::stopProcess(pid), 1);
    EXPECT_EQ(pid.load(), child);
}

}  // namespace
