#include "util/run_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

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
