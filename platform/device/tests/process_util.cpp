/*
 * Starts test programs directly through fork and execv and reports how they end. run pipes the
 * child's standard output back to the caller and then reaps it. startInOwnGroup makes the child
 * the leader of a new process group and discards its output, so killGroup can signal the leader
 * and all its descendants at once and then reap the leader through waitExit. waitExit turns a
 * death by signal into 128 plus the signal number, so callers can treat it like an exit status.
 */
#include "process_util.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace device::test {
namespace {

// The pointers point into `args`, so they stay valid only while `args` lives unchanged. The
// trailing null is the terminator that execv requires.
std::vector<char*> argvOf(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

int waitExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    // Example: a child killed by SIGKILL (9) gives 137, while a child that calls exit(3) gives 3.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

Finished run(const std::vector<std::string>& argv) {
    int pipeFds[2];
    // O_CLOEXEC closes both pipe ends in the exec'd program. dup2 gives stdout a copy without that
    // flag, so only standard output stays connected to the pipe.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    auto args = argvOf(argv);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        // execv does not search PATH, so args[0] must be a full path. If exec fails, the child
        // exits with 127.
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent must close its write end, or read would never see end of file after the child
    // exits.
    close(pipeFds[1]);
    std::string output;
    char buf[4096];
    ssize_t n;
    // Reading to end of file before waiting keeps the child from blocking on a full pipe. Example:
    // 10000 bytes of output arrive as reads of 4096, 4096 and 1808.
    while ((n = read(pipeFds[0], buf, sizeof(buf))) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        output.append(buf, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    return {waitExit(pid), output};
}

pid_t startInOwnGroup(const std::vector<std::string>& argv) {
    auto args = argvOf(argv);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        setpgid(0, 0);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execv(args[0], args.data());
        _exit(127);
    }
    setpgid(pid, pid);  // also here, so the group exists whichever process runs first
    return pid;
}

void killGroup(pid_t leader) {
    // A negative pid sends the signal to the whole group. Only the leader is a child of this
    // process, so only the leader is reaped.
    kill(-leader, SIGKILL);
    waitExit(leader);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow a final symbolic link, so a dangling link still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace device::test
