#include "util/run_command.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/log.h"

extern char** environ;

namespace {

// Children started by exec() that are not collected yet; 0 marks a free slot. Only
// lock-free atomics, so the SIGCHLD handler may walk it.
constexpr int kTrackedChildren = 64;
std::atomic<int> g_tracked[kTrackedChildren];

void track(int pid) {
    for (std::atomic<int>& slot : g_tracked) {
        int expected = 0;
        if (slot.compare_exchange_strong(expected, pid)) return;
    }
    VLOGE(kTagUtil, "too many children, %d will not be collected", pid);
}

// Every child starts with no blocked signals and with default dispositions (the daemon
// ignores SIGPIPE; a tool writing to a closed pipe should still end). A collector's shell
// also leads a process group of its own, so that its stop ends every tool it started.
struct SpawnAttributes {
    posix_spawnattr_t attr;
    explicit SpawnAttributes(bool ownGroup) {
        posix_spawnattr_init(&attr);
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &all);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (ownGroup) {
            posix_spawnattr_setpgroup(&attr, 0);
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        posix_spawnattr_setflags(&attr, flags);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// The shell the platform's system() runs.
constexpr const char* kSystemShell = "/bin/sh";

// Starts "sh -c cmd"; posix_spawn reports a shell that cannot be run to the parent, so
// nothing unsafe runs between fork and exec in this multithreaded process.
pid_t spawnShell(const char* shell, const char* cmd, bool ownGroup) {
    SpawnAttributes spawn(ownGroup);
    char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(cmd),
                          nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, shell, nullptr, &spawn.attr, argv, environ) != 0) {
        VLOGE(kTagUtil, "run cmd %s failed, exit", cmd);
        return -1;
    }
    return pid;
}

}  // namespace

static_assert(std::atomic<int>::is_always_lock_free, "the SIGCHLD handler needs lock-free ints");

int RunCommand::exec(const char* cmd) {
    if (cmd == nullptr) return -1;
    VLOGD(kTagUtil, "exec cmd %s\n", cmd);
    const pid_t pid = spawnShell(kShell, cmd, true);
    if (pid < 0) return -1;
    track(pid);
    // A shell that ended before it was tracked raised its SIGCHLD too early to be collected.
    reapChildren();
    VLOGD(kTagUtil, "fork child process %d\n", pid);
    return pid;
}

void RunCommand::system(const char* cmd) {
    if (cmd == nullptr) return;
    VLOGD(kTagUtil, "system cmd %s\n", cmd);
    // As system() does, but the shell gets default signals rather than the daemon's.
    const pid_t pid = spawnShell(kSystemShell, cmd, false);
    if (pid < 0) return;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

int RunCommand::stopProcess(std::atomic<int>& pid) {
    int recorded = pid.load();
    // 0 would name the daemon's own process group.
    if (recorded <= 0) return 2;
    if (kill(-recorded, SIGKILL) != 0) {
        int err = errno;
        VLOGD(kTagUtil, "stop %d fail, due to %s", recorded, std::strerror(err));
        return 1;
    }
    pid.compare_exchange_strong(recorded, -1);
    reapChildren();
    return 0;
}

void RunCommand::reapChildren() {
    int savedErrno = errno;
    for (std::atomic<int>& slot : g_tracked) {
        int pid = slot.load();
        if (pid <= 0) continue;
        int status = 0;
        pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid || (got < 0 && errno == ECHILD)) {
            slot.compare_exchange_strong(pid, 0);
        }
    }
    errno = savedErrno;
}
