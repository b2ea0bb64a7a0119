// device-enter --root DIR [--bind FOLDER]... -- PROGRAM [ARGS...]
// Runs PROGRAM with DIR as its root directory in a private mount namespace (see
// mount_plan.cpp), keeping the working directory where the device shows it. While PROGRAM
// runs, this process holds the kernel log pipe open for writing so readers block instead of
// seeing its end. When PROGRAM ends, every process still inside the device is killed, so no
// tool outlives the run. Exits with PROGRAM's status (128 + signal when a signal ended it).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mount_plan.h"

namespace {

constexpr const char* kKernelLog = "/dev/kmsg";
constexpr int kUsageStatus = 125;
constexpr int kCannotRunStatus = 127;
// Rounds of the sweep for processes left inside; a round only repeats while it found some.
constexpr int kSweepRounds = 100;

volatile sig_atomic_t g_child = 0;

void forwardSignal(int sig) {
    if (g_child > 0) kill(g_child, sig);
}

int usage() {
    fprintf(stderr, "usage: device-enter --root DIR [--bind FOLDER]... -- PROGRAM [ARGS...]\n");
    return kUsageStatus;
}

void setHandler(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

[[noreturn]] void runProgram(char** argv) {
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) setHandler(sig, SIG_DFL);
    execvp(argv[0], argv);
    fprintf(stderr, "device-enter: cannot run %s: %s\n", argv[0], strerror(errno));
    _exit(kCannotRunStatus);
}

int waitForProgram(pid_t child) {
    g_child = child;
    // The terminal's interrupt reaches the program itself; this process only follows it.
    setHandler(SIGINT, SIG_IGN);
    setHandler(SIGQUIT, SIG_IGN);
    setHandler(SIGTERM, forwardSignal);
    setHandler(SIGHUP, forwardSignal);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return kCannotRunStatus;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// Kills every other process whose root directory is this device's root.
bool killProcessesInside(const struct stat& root) {
    bool found = false;
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        long pid = strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0 || pid == getpid()) continue;
        struct stat st {};
        // Exited processes have no root any more and drop out here.
        if (stat(("/proc/" + std::string(entry->d_name) + "/root").c_str(), &st) != 0) continue;
        if (st.st_dev == root.st_dev && st.st_ino == root.st_ino) {
            kill(static_cast<pid_t>(pid), SIGKILL);
            found = true;
        }
    }
    closedir(proc);
    return found;
}

void endProcessesLeftInside() {
    struct stat root {};
    if (stat("/", &root) != 0) return;
    for (int round = 0; round < kSweepRounds && killProcessesInside(root); ++round) {
        usleep(10000);
    }
}

}  // namespace

int main(int argc, char** argv) {
    device::enter::MountPlan plan;
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) return usage();
        if (arg == "--root") {
            plan.root = argv[++i];
        } else if (arg == "--bind") {
            plan.binds.push_back(argv[++i]);
        } else {
            return usage();
        }
    }
    if (plan.root.empty() || plan.root[0] != '/' || i >= argc) return usage();

    char cwd[PATH_MAX];
    std::string workDir = getcwd(cwd, sizeof(cwd)) ? cwd : "/";
    if (auto error = device::enter::applyMountPlan(plan); !error.empty()) {
        fprintf(stderr, "device-enter: %s\n", error.c_str());
        return kCannotRunStatus;
    }
    if (chroot(plan.root.c_str()) != 0) {
        fprintf(stderr, "device-enter: chroot %s: %s\n", plan.root.c_str(), strerror(errno));
        return kCannotRunStatus;
    }
    if (chdir(workDir.c_str()) != 0) {
        fprintf(stderr, "device-enter: %s is outside the device, starting in /\n", workDir.c_str());
        if (chdir("/") != 0) return kCannotRunStatus;
    }
    int kernelLogHold = open(kKernelLog, O_RDWR | O_CLOEXEC);
    if (kernelLogHold < 0) {
        fprintf(stderr, "device-enter: %s: %s\n", kKernelLog, strerror(errno));
    }

    pid_t child = fork();
    if (child < 0) {
        fprintf(stderr, "device-enter: fork: %s\n", strerror(errno));
        return kCannotRunStatus;
    }
    if (child == 0) runProgram(argv + i);
    int status = waitForProgram(child);
    endProcessesLeftInside();
    return status;
}
