/*
 * Runs a service program as a child process and waits until the service manager can find its
 * instance. The child's BINDER_SERVICE_DIR points at a fresh temporary directory. start records
 * the directory, instance and pid that stop and the destructor later use. stop sends a signal and
 * reaps the child. The destructor stops the child and then removes its socket and the directory.
 */
#include "service_process.h"

#include <android/binder_manager.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

extern char** environ;

namespace dataconnection_test {

ndk::SpAIBinder service_process::start(const char* program, const std::string& instance) {
    // mkdtemp overwrites the XXXXXX in place, so the template must be a writable array, not a
    // string literal.
    char dir_template[] = "/tmp/dataconnection-XXXXXX";
    if (mkdtemp(dir_template) == nullptr) return {};
    dir_ = dir_template;
    instance_ = instance;
    // Set in this process before the spawn, so the child inherits it through `environ`.
    setenv("BINDER_SERVICE_DIR", dir_.c_str(), 1);
    char* args[] = {const_cast<char*>(program), nullptr};
    // pid_ is reset on failure so that stop and the destructor do not signal an unrelated or
    // invalid pid.
    if (posix_spawn(&pid_, program, nullptr, nullptr, args, environ) != 0) {
        pid_ = 0;
        return {};
    }
    // The service is ready once the service manager finds it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    ndk::SpAIBinder binder;
    // Polls every 10 ms for up to 20 seconds. On timeout it returns an empty binder, and the
    // child, if spawned, is left for stop or the destructor to end.
    while ((binder = ndk::SpAIBinder(AServiceManager_checkService(instance.c_str()))).get() ==
               nullptr &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return binder;
}

void service_process::stop(int signal_number) {
    // This guard makes stop a no-op after a failed start or a previous stop, which lets the
    // destructor call it unconditionally.
    if (pid_ <= 0) return;
    kill(pid_, signal_number);
    // Reaping the child here leaves no zombie, and it means the child has exited before the
    // destructor removes its socket.
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
}

service_process::~service_process() {
    stop(SIGTERM);
    if (dir_.empty()) return;
    // A stopped service leaves its socket behind.
    std::string socket_name = instance_;
    // The socket file is named after the instance with each '/' turned into '@'; for example
    // "x/default" becomes "x@default".
    std::replace(socket_name.begin(), socket_name.end(), '/', '@');
    unlink((dir_ + "/" + socket_name).c_str());
    // rmdir only removes an empty directory, so the socket has to be unlinked first.
    rmdir(dir_.c_str());
}

}  // namespace dataconnection_test
