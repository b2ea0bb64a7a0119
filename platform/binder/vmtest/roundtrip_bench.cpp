// Round trips of an empty two-way call through the kernel's binder driver: bare commands
// written by hand (the driver's own floor) beside the kernel transport's call and serve loop.
// Runs in the test machine with the context manager up; helper processes are this program.
//   binder-roundtrip-bench [ITERATIONS]
#include <android/binder_status.h>
#include <linux/android/binder.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel_process.h"
#include "service_manager_client.h"

using namespace kbinder;

namespace {

// Helpers and the measuring process all open this device, so the names registered by the helpers
// are the ones main waits for.
const char* kDevice = "/dev/vndbinder";

// Appends one record: the 32-bit code, then the bytes of payload. T must be the exact argument
// type for code, since the driver takes the length from the size encoded in the code.
template <typename T>
void put(std::vector<uint8_t>& out, uint32_t code, const T& payload) {
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(&code),
               reinterpret_cast<const uint8_t*>(&code) + sizeof(code));
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(&payload),
               reinterpret_cast<const uint8_t*>(&payload) + sizeof(payload));
}

// Calls each return of one read with its code and payload.
template <typename F>
void eachReturn(const uint8_t* in, size_t size, F&& f) {
    // Payload lengths come from each code by _IOC_SIZE: a BR_NOOP of size 0 moves on four bytes,
    // and a BR_TRANSACTION moves on four plus sizeof(binder_transaction_data). A record cut short
    // at the end stops the walk.
    for (size_t at = 0; size - at >= sizeof(uint32_t);) {
        uint32_t code;
        memcpy(&code, in + at, sizeof(code));
        if (size - at - sizeof(code) < _IOC_SIZE(code)) return;
        f(code, in + at + sizeof(code));
        at += sizeof(code) + _IOC_SIZE(code);
    }
}

// Exits the program with status 1 on failure, so callers never get null.
std::shared_ptr<KernelProcess> openOrDie() {
    std::string error;
    auto process = KernelProcess::open(kDevice, 4, &error);
    if (!process) {
        fprintf(stderr, "bench: %s\n", error.c_str());
        exit(1);
    }
    return process;
}

// Answers every call with an empty reply, straight on the driver.
int serveBare() {
    auto process = openOrDie();
    // The loop below answers transactions itself and never calls this handler; the node exists for
    // addService to register.
    auto node = process->makeNode([](uint32_t, ReceivedParcel&, KernelParcel*) { return 0; });
    if (addService(*process, "bench.bare", node) != STATUS_OK) return 1;
    std::vector<uint8_t> out;
    uint32_t enter = BC_ENTER_LOOPER;
    out.insert(out.end(), reinterpret_cast<uint8_t*>(&enter),
               reinterpret_cast<uint8_t*>(&enter) + sizeof(enter));
    uint8_t in[256];
    for (;;) {
        size_t written, got;
        // Each pass writes what the previous pass queued, starting with BC_ENTER_LOOPER, and
        // blocks for new returns in the same call.
        if (process->driver().writeRead(out.data(), out.size(), &written, in, sizeof(in), &got))
            return 1;
        out.clear();
        eachReturn(in, got, [&](uint32_t code, const uint8_t* payload) {
            if (code == BR_TRANSACTION) {
                binder_transaction_data tr;
                memcpy(&tr, payload, sizeof(tr));
                // The buffer is freed before any reply so buffer space is not used up over many
                // calls. One-way calls get no BC_REPLY, and an all-zero reply carries no data.
                put(out, BC_FREE_BUFFER, binder_uintptr_t{tr.data.ptr.buffer});
                if (!(tr.flags & TF_ONE_WAY)) put(out, BC_REPLY, binder_transaction_data{});
            } else if (code == BR_INCREFS || code == BR_ACQUIRE) {
                binder_ptr_cookie pc;
                memcpy(&pc, payload, sizeof(pc));
                // Reference requests are acknowledged with the same pointer and cookie; other
                // returns, such as BR_NOOP, are skipped.
                put(out, code == BR_INCREFS ? BC_INCREFS_DONE : BC_ACQUIRE_DONE, pc);
            }
        });
    }
}

int serveLayer() {
    auto process = openOrDie();
    auto node = process->makeNode([](uint32_t, ReceivedParcel&, KernelParcel*) { return 0; });
    if (addService(*process, "bench.layer", node) != STATUS_OK) return 1;
    // The transport's loop now answers each call through the handler above; returning from it
    // counts as failure.
    process->joinThreadPool();
    return 1;
}

pid_t spawnSelf(const char* role) {
    char* argv[] = {const_cast<char*>("binder-roundtrip-bench"), const_cast<char*>(role), nullptr};
    pid_t pid = -1;
    // The role becomes argv[1], which steers the child into serveBare or serveLayer; a failed
    // spawn gives -1, which main skips.
    return posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

using Clock = std::chrono::steady_clock;

// Microseconds per round trip of each way: the best of a few runs, taken in turns so that
// the machine's other load disturbs both alike.
template <typename F, typename G>
std::pair<double, double> measure(int iterations, F&& first, G&& second) {
    // Mean microseconds per call; for example, 2000 calls in 30000 microseconds give 15.0.
    auto timed = [iterations](auto& roundTrip) {
        auto start = Clock::now();
        for (int i = 0; i < iterations; ++i) roundTrip();
        std::chrono::duration<double, std::micro> spent = Clock::now() - start;
        return spent.count() / iterations;
    };
    timed(first);
    timed(second);
    // The first pair of runs above only warms up; five alternating runs then keep each way's
    // lowest mean.
    std::pair<double, double> best{1e300, 1e300};
    for (int run = 0; run < 5; ++run) {
        best.first = std::min(best.first, timed(first));
        best.second = std::min(best.second, timed(second));
    }
    return best;
}

// One empty two-way call written by hand; the reply's buffer goes back with the next call.
bool bareRoundTrip(KernelDriver& driver, uint32_t handle, binder_uintptr_t* toFree) {
    std::vector<uint8_t> out;
    // Zero means no reply buffer is held yet, as on the first call.
    if (*toFree) put(out, BC_FREE_BUFFER, *toFree);
    binder_transaction_data tr{};
    tr.target.handle = handle;
    tr.code = 1;
    put(out, BC_TRANSACTION, tr);
    uint8_t in[256];
    bool replied = false, failed = false;
    // BR_NOOP or BR_TRANSACTION_COMPLETE can come before BR_REPLY, so reading continues; out is
    // already cleared, so later passes only read.
    while (!replied && !failed) {
        size_t written, got;
        if (driver.writeRead(out.data(), out.size(), &written, in, sizeof(in), &got)) return false;
        out.clear();
        eachReturn(in, got, [&](uint32_t code, const uint8_t* payload) {
            if (code == BR_REPLY) {
                binder_transaction_data reply;
                memcpy(&reply, payload, sizeof(reply));
                *toFree = reply.data.ptr.buffer;
                replied = true;
            }
            failed |= code == BR_DEAD_REPLY || code == BR_FAILED_REPLY;
        });
    }
    return replied;
}

}  // namespace

int main(int argc, char** argv) {
    // A non-number argument reads as 0 through atoi and falls back to 2000.
    std::string role = argc > 1 ? argv[1] : "";
    if (role == "--serve-bare") return serveBare();
    if (role == "--serve-layer") return serveLayer();
    int iterations = argc > 1 ? atoi(argv[1]) : 2000;
    if (iterations <= 0) iterations = 2000;

    pid_t helpers[] = {spawnSelf("--serve-bare"), spawnSelf("--serve-layer")};
    auto process = openOrDie();
    auto bare = waitForService(*process, "bench.bare", 10000).remote;
    auto layer = waitForService(*process, "bench.layer", 10000).remote;
    int rc = 1;
    if (bare && layer) {
        binder_uintptr_t toFree = 0;
        bool ok = true;
        auto [bareUs, layerUs] = measure(
            iterations, [&] { ok &= bareRoundTrip(process->driver(), bare->handle(), &toFree); },
            [&] {
                ok &= process->transact(*layer, 1, KernelParcel{}, nullptr, false) == STATUS_OK;
            });
        printf("bare round trip: %.1f us\n", bareUs);
        printf("kernel transport round trip: %.1f us\n", layerUs);
        printf("ratio kernel transport / bare: %.2f\n", layerUs / bareUs);
        rc = ok ? 0 : 1;
        if (!ok) fprintf(stderr, "bench: a round trip failed\n");
    } else {
        fprintf(stderr, "bench: the helper services did not come up\n");
    }
    // Helpers serve until killed, so each one is killed and then reaped; a -1 from a failed spawn
    // is skipped.
    for (pid_t pid : helpers) {
        if (pid <= 0) continue;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return rc;
}
