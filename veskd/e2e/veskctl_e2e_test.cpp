// The client program against the running daemon.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "e2e/daemon_fixture.h"

namespace {

// status is the exit code, or -1 when the child did not exit normally; out is everything it wrote
// to standard output.
struct CtlRun {
    int status;
    std::string out;
};

// Runs veskctl with `args`, feeding `input` on its standard input.
CtlRun veskctl(const std::vector<std::string>& args, const std::string& input = "") {
    // The process id keeps these file names apart from those of any other test process running at
    // the same time.
    const std::string inPath = "/data/device/veskctl-in-" + std::to_string(getpid());
    const std::string outPath = "/data/device/veskctl-out-" + std::to_string(getpid());
    // The input is written to a file first, because the child reopens its standard input from that
    // file.
    writeFile(inPath, input);
    const pid_t pid = fork();
    if (pid == 0) {
        freopen(inPath.c_str(), "r", stdin);
        freopen(outPath.c_str(), "w", stdout);
        // argv[0] is the program name and the list ends with nullptr, as execv requires.
        std::vector<char*> argv{const_cast<char*>("veskctl")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execv does not search PATH, so VESKCTL_PATH must be a full path.
        execv(VESKCTL_PATH, argv.data());
        // Reached only if execv fails; _exit leaves without running the parent's exit handlers or
        // flushing the stdio buffers the child copied.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal yields -1; the output file is read whatever the status.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(outPath)};
}

using VeskctlTest = DaemonTest;

// Exit code 0 only when every type was answered ok, 1 for refusals, failures and unknown commands,
// and 2 for an extra argument.
TEST_F(VeskctlTest, ExitsZeroOnlyWhenEveryTypeAnsweredOk) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> lines;
    };
    // The cases share one daemon and depend on their order: the second catch_log of logcat comes
    // after the first and is refused with 2, and status then lists dmesg and logcat.
    const Case cases[] = {
        {{"catch_log", "logcat,dmesg"}, 0, {"logcat: ok (0)", "dmesg: ok (0)"}},
        {{"catch_log", "logcat"}, 1, {"logcat: refused (2)"}},
        {{"status"}, 0, {"daemon: version 1.2", "collecting: dmesg,logcat", "out_date: 0 days"}},
        {{"stop_log", "logcat"}, 0, {"logcat: ok (0)"}},
        {{"stop_log", "anr"}, 1, {"anr: refused (2)"}},
        {{"path", "/data/ctl/"}, 0, {"path: ok (0)"}},
        {{"path", "/../etc"}, 1, {"path: failed (1)"}},
        {{"status"}, 0, {"storage root: /data/ctl/"}},
        {{"out_date", "3"}, 0, {"out_date: ok (0)"}},
        {{"clear_log"}, 0, {"clear_log: ok (0)"}},
        {{"catch_log", "nothing"}, 1, {}},
        {{"bogus"}, 1, {}},
        {{"catch_log", "a", "b"}, 2, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-s", kSocketPath, "-t", "10"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CtlRun run = veskctl(args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << "\n" << run.out;
        for (const std::string& line : c.lines) {
            // The trailing newline makes each expected line match up to its end.
            EXPECT_NE(run.out.find(line + "\n"), std::string::npos)
                << c.args[0] << " lacks " << line << " in\n"
                << run.out;
        }
    }
}

TEST_F(VeskctlTest, InteractiveModeReadsCommandsUntilEndOfInput) {
    // Commands come one per line on standard input; the empty line between them is expected to be
    // skipped.
    const CtlRun run =
        veskctl({"-s", kSocketPath, "-i"}, "catch_log tcpdump\n\nstatus\nstop_log tcpdump\nhelp\n");
    EXPECT_EQ(run.status, 0) << run.out;
    const std::string expected[] = {"daemon: version 1.2", "tcpdump: ok (0)", "collecting: tcpdump",
                                    "tcpdump: ok (0)", "commands:"};
    // Each search starts after the previous match, so both "tcpdump: ok (0)" lines must be found
    // in order around the status output.
    std::size_t at = 0;
    for (const std::string& line : expected) {
        const std::size_t found = run.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " in order in\n" << run.out;
        at = found + line.size();
    }
    // At end of input the client disconnects, and the daemon logs that.
    EXPECT_TRUE(waitForLog("client exit ...."));
}

}  // namespace
