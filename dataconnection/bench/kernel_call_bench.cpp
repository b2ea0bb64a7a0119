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
// Short runs of the three calls in turn: the machine may be shared, and a load that comes
// and goes then weighs on all three alike instead of on whichever ran at the time.
constexpr int rounds = 500;
constexpr int runs = 15;

// The mean time of one call over a run, in microseconds.
template <typename Call>
double mean_us(Call&& call) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) call();
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    return spent.count() / rounds;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
        std::string value;
        std::vector<double> bare_us, kernel_us, socket_us, kernel_to_bare, kernel_to_socket;
        for (int run = 0; run < runs; ++run) {
            bare_us.push_back(mean_us([&] {
                kbinder::ReceivedParcel reply;
                (void)bare->transact(*floor, 1, empty, &reply, false);
            }));
            kernel_us.push_back(mean_us([&] { (void)kernel->getConfig("greeting", "-", &value); }));
            socket_us.push_back(mean_us([&] { (void)socket->getConfig("greeting", "-", &value); }));
            kernel_to_bare.push_back(kernel_us.back() / bare_us.back());
            kernel_to_socket.push_back(kernel_us.back() / socket_us.back());
        }
        // Medians over the runs; each ratio is the median of the runs' own ratios.
        std::printf("bare empty round trip: %.1f us\n", median(bare_us));
        std::printf("proxy and stub over the driver: %.1f us\n", median(kernel_us));
        std::printf("proxy and stub over a socket session: %.1f us\n", median(socket_us));
        std::printf("ratio driver call / bare: %.2f\n", median(kernel_to_bare));
        std::printf("ratio driver call / socket session call: %.2f\n", median(kernel_to_socket));
        status = 0;
    }
    kernel.reset();
    socket.reset();
    floor.reset();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return status;
}
