/*
 * Runs the console binary as a child process, with a fresh temporary folder holding the scenario
 * and an empty call record, an environment naming the library folder and both files, and pipes for
 * its three standard streams. The input lines are written in order, with @wait lines polling
 * standard output until the text appears. Standard input is then closed and the parent drains
 * output until the child exits or the deadline passes. After the last output is drained, the
 * record is read before TempDir's destructor removes the folder.
 */
#include "console_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace bleprobe_test {

namespace {

// The @wait loops and the final wait for exit share one deadline computed from this limit, so a
// slow wait shortens the time left for exit.
constexpr auto kRunLimit = std::chrono::seconds(60);

class TempDir {
  public:
    TempDir() {
        char path[] = "/tmp/bleprobe-test.XXXXXX";
        if (!mkdtemp(path)) throw std::runtime_error("mkdtemp");
        path_ = path;
        // The console drops to the bluetooth user before it loads the stack: the stand-in
        // must still read the scenario and append to the record.
        chmod(path_.c_str(), 0755);
    }
    // Removes the folder with everything the run wrote in it; the result of rm is not acted on, so
    // the destructor does not throw.
    ~TempDir() {
        std::string cmd = "rm -rf '" + path_ + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// The stream creates the file with a mode shaped by the umask, so chmod sets the exact bits
// afterwards; the record needs 0666 to be appendable by the child after it changes user.
void write_file(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
}

// Reads what is available from fd into out; false at end of file.
bool drain(int fd, std::string* out) {
    char buf[4096];
    // One read per call: true means data came or the read was interrupted, while end of file or
    // another error counts the pipe as closed.
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) out->append(buf, static_cast<size_t>(n));
    return n > 0 || (n < 0 && errno == EINTR);
}

}  // namespace

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ConsoleResult run_console(const ConsoleRun& run) {
    TempDir dir;
    const std::string scenario = dir.path() + "/scenario";
    const std::string record = dir.path() + "/calls";
    write_file(scenario, run.scenario, 0644);
    write_file(record, "", 0666);

    std::vector<std::string> env = {
        "LD_LIBRARY_PATH=" +
            (run.library_dir.empty() ? std::string(BLUETOOTH_STACK_DIR) : run.library_dir),
        "ZENK_BT_SCENARIO=" + scenario,
        "ZENK_BT_RECORD=" + record,
        // The shared sanitizer runtime is not first once the shim is preloaded, and the
        // leak checker cannot follow a process that changed its user.
        "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0",
        "PATH=/usr/bin:/bin",
    };
    if (!run.real_time) env.push_back(std::string("LD_PRELOAD=") + FAST_SLEEP_LIBRARY);
    if (run.record_times) env.push_back("ZENK_BT_RECORD_TIMES=1");
    for (const auto& e : run.extra_env) env.push_back(e);

    // Close-on-exec on every end leaves the executed console with only the three descriptors that
    // dup2 places on 0, 1 and 2.
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC))
        throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(BLEPROBE_BINARY), nullptr};
        execve(BLEPROBE_BINARY, argv, envp.data());
        _exit(127);
    }
    // With the parent's copies of the child's ends closed, the child sees end of file once
    // in_pipe[1] is closed, and the parent sees it on the output pipes once the child exits.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // With SIGPIPE ignored, writing to a child that has already exited returns an error and the
    // input loop stops, instead of the signal ending the test process.
    signal(SIGPIPE, SIG_IGN);

    ConsoleResult result;
    int status = 0;
    bool reaped = false;
    // A reaped child cannot be waited for again, so reaped caches the answer and status keeps the
    // status it collected.
    auto exited = [&] {
        if (!reaped && waitpid(pid, &status, WNOHANG) == pid) reaped = true;
        return reaped;
    };
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    // Returns true only when a ready pipe gave data; a timeout, a poll error or end of file on
    // every ready pipe gives false.
    auto pump = [&](int timeout_ms) {
        pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        if (poll(fds, 2, timeout_ms) <= 0) return false;
        bool open = false;
        if (fds[0].revents) open |= drain(out_pipe[0], &result.out);
        if (fds[1].revents) open |= drain(err_pipe[0], &result.err);
        return open;
    };
    for (const auto& line : run.input) {
        // For "@wait >" the loop pumps until ">" is in the collected output, giving up when
        // nothing more arrives from an exited child or the deadline passes.
        if (line.rfind("@wait ", 0) == 0) {
            std::string text = line.substr(6);
            while (result.out.find(text) == std::string::npos &&
                   std::chrono::steady_clock::now() < deadline) {
                if (!pump(100) && exited()) break;
            }
        } else if (line.rfind("@sleep ", 0) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(line.c_str() + 7)));
        } else {
            bool partial = line.rfind("@partial ", 0) == 0;
            // "@partial abc" sends "abc" without a line feed, while any other line gets one; $DATA
            // is replaced in both.
            std::string text = with_data_dir(partial ? line.substr(9) : line + "\n", run.data_dir);
            if (write(in_pipe[1], text.data(), text.size()) < 0) break;
        }
    }
    close(in_pipe[1]);

    // Output is drained while waiting so the child never blocks on a full pipe; at the deadline it
    // is killed and collected with a blocking wait.
    while (!exited()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.timed_out = true;
            break;
        }
        pump(50);
    }
    while (pump(0)) {
    }
    close(out_pipe[0]);
    close(err_pipe[0]);
    // exit(3) gives 3; a child killed by SIGKILL, signal 9, gives 137.
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.calls = read_file(record);
    return result;
}

std::string after_startup(const std::string& out) {
    size_t prompt = out.find('>');
    return prompt == std::string::npos ? out : out.substr(prompt);
}

std::string calls_after_startup(const std::string& calls) {
    const std::string last = "test_l2cap.register set\n";
    size_t at = calls.find(last);
    return at == std::string::npos ? calls : calls.substr(at + last.size());
}

std::string with_data_dir(std::string text, const std::string& dir) {
    // Every occurrence is replaced: "cat $DATA/x" with dir "/d" gives "cat /d/x".
    for (size_t at; (at = text.find("$DATA")) != std::string::npos;) text.replace(at, 5, dir);
    return text;
}

}  // namespace bleprobe_test
