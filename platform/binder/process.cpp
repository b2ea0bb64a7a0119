// The process's binder threads and the identity of the caller being served.
#include <android/binder_process.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "binder_internal.h"
#include "kernel_transport.h"

namespace {

std::atomic<size_t> twoway_servers{8};
thread_local const binder_detail::calling_identity* current_caller = nullptr;

}  // namespace

namespace binder_detail {

scoped_calling_identity::scoped_calling_identity(const calling_identity& caller)
    : outer_(std::exchange(current_caller, &caller)) {}

scoped_calling_identity::~scoped_calling_identity() { current_caller = outer_; }

size_t max_twoway_servers() { return twoway_servers.load(std::memory_order_relaxed); }

}  // namespace binder_detail

extern "C" {

uid_t AIBinder_getCallingUid(void) {
    return current_caller != nullptr ? current_caller->uid : ::getuid();
}

pid_t AIBinder_getCallingPid(void) {
    return current_caller != nullptr ? current_caller->pid : ::getpid();
}

bool ABinderProcess_setThreadPoolMaxThreadCount(uint32_t numThreads) {
    if (numThreads == 0) return false;
    twoway_servers = numThreads;
    return true;
}

void ABinderProcess_startThreadPool(void) {
    if (binder_detail::kernel_transport_present()) {
        binder_detail::kernel_start_thread_pool();
        return;
    }
    // Sessions start their threads as they come; there is nothing more to start.
}

void ABinderProcess_joinThreadPool(void) {
    if (binder_detail::kernel_transport_present()) {
        binder_detail::kernel_join_thread_pool();
        return;
    }
    // The sessions' threads serve; this one stays with them for the life of the process.
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) never.wait(lock);
}

}  // extern "C"
