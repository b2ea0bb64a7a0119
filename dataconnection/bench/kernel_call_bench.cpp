// For the test machine with the kernel's binder driver: getConfig through the proxy and the
// stub to a service in another process over the driver, beside a bare empty transaction
// between the same two processes (the driver's own floor) and beside the same call over a
// socket session. Prints the times and both ratios.
#include <aidl/vendor/zenk/hardware/data/connectionaidl/IDataConnection.h>
#include <android/binder_manager.h>
#include <android/binder_process.h>
#include <android/binder_socket.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kernel_process.h"
#include "test_impls.h"

namespace {

namespace dc = aidl::vendor::zenk::hardware::data::connectionaidl;

constexpr char instance[] = "vendor.zenk.hardware.data.connectionaidl.IDataConnection/bench";
// The bare transactions travel on this device, where the service process is the context
// manager; the NDK layer uses /dev/vndbinder.
constexpr char bare_device[] = "/dev/binder";
constexpr int rounds = 2000;
constexpr int runs = 5;

// The median over runs of the mean time of one call, in microseconds.
template <typename Call>
double median_us(Call&& call) {
    std::vector<double> means;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) call();
        const std::chrono::duration<double, std::micro> spent =
            std::chrono::steady_clock::now() - start;
        means.push_back(spent.count() / rounds);
    }
    std::sort(means.begin(), means.end());
    return means[means.size() / 2];
}

[[noreturn]] void serve(int session_fd) {
    std::string error;
    auto bare = kbinder::KernelProcess::open(bare_device, 2, &error);
    if (bare == nullptr || bare->becomeContextManager(bare->makeNode(
                               [](uint32_t, kbinder::ReceivedParcel&, kbinder::KernelParcel*) {
                                   return int32_t(STATUS_OK);
                               })) != 0) {
        std::fprintf(stderr, "kernel-call-bench: no bare service on %s: %s\n", bare_device,
                     error.c_str());
        _exit(1);
    }
    bare->startThreadPool();
    auto service = ndk::SharedRefBase::make<dataconnection_test::test_service>();
    ABinderSocketSession_new(session_fd, service->asBinder().get());
    if (AServiceManager_addService(service->asBinder().get(), instance) != EX_NONE) _exit(1);
    ABinderProcess_joinThreadPool();
    _exit(1);
}

double config_call_us(dc::IDataConnection& service) {
    std::string value;
    return median_us([&] { (void)service.getConfig("greeting", "-", &value); });
}

}  // namespace

int main() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 1;
    // The child starts before this process has any thread or device open.
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        close(fds[1]);
        serve(fds[0]);
    }
    close(fds[0]);
    auto kernel =
        dc::IDataConnection::fromBinder(ndk::SpAIBinder(AServiceManager_waitForService(instance)));
    ABinderSocketSession* session = ABinderSocketSession_new(fds[1], nullptr);
    auto socket =
        dc::IDataConnection::fromBinder(ndk::SpAIBinder(ABinderSocketSession_getRoot(session)));
    std::string error;
    auto bare = kbinder::KernelProcess::open(bare_device, 1, &error);
    std::shared_ptr<kbinder::RemoteRef> floor = bare ? bare->contextManager() : nullptr;
    int status = 1;
    if (kernel == nullptr || socket == nullptr || floor == nullptr) {
        std::fprintf(stderr, "kernel-call-bench: the service was not reached %s\n", error.c_str());
    } else {
        const kbinder::KernelParcel empty;
        const double bare_us = median_us([&] {
            kbinder::ReceivedParcel reply;
            (void)bare->transact(*floor, 1, empty, &reply, false);
        });
        const double kernel_us = config_call_us(*kernel);
        const double socket_us = config_call_us(*socket);
        std::printf("bare empty round trip: %.1f us\n", bare_us);
        std::printf("proxy and stub over the driver: %.1f us\n", kernel_us);
        std::printf("proxy and stub over a socket session: %.1f us\n", socket_us);
        std::printf("ratio driver call / bare: %.2f\n", kernel_us / bare_us);
        std::printf("ratio driver call / socket session call: %.2f\n", kernel_us / socket_us);
        status = 0;
    }
    kernel.reset();
    socket.reset();
    floor.reset();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return status;
}
