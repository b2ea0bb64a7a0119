// Round trips over the control socket of the running daemon, each beside the same round
// trip against a minimal echo server on a Unix socket (the physical floor). Run inside the
// emulated device: device-run -- build/release/veskd/veskd_daemon_bench
#include <benchmark/benchmark.h>
#include <device/device_testing.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/daemon_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kDaemonSocket = "/dev/socket/vesk.socket";
constexpr const char* kEchoSocket = "/dev/socket/bench-echo.socket";
constexpr int kClients = 50;

int connectTo(const char* path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", path);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads until `buffer` holds `prefix` followed by one result digit. Replies carry no
// terminator; results are single digits, so the first digit completes the reply.
bool readReply(int fd, std::string& buffer, const std::string& prefix) {
    for (;;) {
        const auto at = buffer.find(prefix);
        if (at != std::string::npos && buffer.size() > at + prefix.size()) {
            buffer.erase(0, at + prefix.size() + 1);
            return true;
        }
        char chunk[512];
        const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

// One client of the daemon or of the echo server.
struct Client {
    int fd = -1;
    std::string buffer;
    bool echo = false;

    explicit Client(bool toEcho) : echo(toEcho) {
        fd = connectTo(echo ? kEchoSocket : kDaemonSocket);
        if (!echo) readReply(fd, buffer, "serial:-5;type:0;result:");
    }
    ~Client() {
        if (fd >= 0) close(fd);
    }
    // Sends one request and waits for its reply.
    bool roundTrip(int serial, const char* action, const char* type) {
        const std::string text =
            "serial:" + std::to_string(serial) + ";action:" + action + ";type:" + type;
        if (send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
            return false;
        const std::string prefix =
            "serial:" + std::to_string(serial) + ";type:" + type + ";result:";
        return readReply(fd, buffer, prefix);
    }
};

// Answers every read with a reply shaped like the daemon's, taken from the request.
void echoServer(int listenFd) {
    for (;;) {
        const int client = accept(listenFd, nullptr, nullptr);
        if (client < 0) return;
        std::thread([client] {
            char request[1024];
            for (;;) {
                const ssize_t n = recv(client, request, sizeof(request) - 1, 0);
                if (n <= 0) break;
                request[n] = '\0';
                int serial = 0;
                char type[64] = {};
                sscanf(request, "serial:%d;action:%*[^;];type:%63s", &serial, type);
                const std::string reply =
                    "serial:" + std::to_string(serial) + ";type:" + type + ";result:0";
                send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            close(client);
        }).detach();
    }
}

pid_t g_daemon = -1;
std::map<std::string, double> g_results;

void startServers() {
    device::setDeviceProperty("persist.vendor.vesk.log_level", "E");
    g_daemon = fork();
    if (g_daemon == 0) startTaggedDaemon("/dev/null");
    unlink(kEchoSocket);
    const int echo = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", kEchoSocket);
    bind(echo, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    listen(echo, 128);
    std::thread(echoServer, echo).detach();
    device::waitFor([] { return Client(false).fd >= 0; }, std::chrono::seconds(20));
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Latency of a start, then a stop, of one log type: each request until its last reply.
void BM_CatchThenStop(benchmark::State& state, bool echo) {
    Client client(echo);
    std::vector<double> micros;
    int serial = echo ? 1 : 100000;
    for (auto _ : state) {
        for (const char* action : {"catch_log", "stop_log"}) {
            const auto begin = Clock::now();
            if (!client.roundTrip(++serial, action, "tcpdump")) state.SkipWithError("no reply");
            micros.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
        }
    }
    const std::string name = echo ? "echo" : "daemon";
    state.counters["p50_us"] = g_results[name + "_p50"] = percentile(micros, 0.50);
    state.counters["p99_us"] = g_results[name + "_p99"] = percentile(micros, 0.99);
}

// Replies per second with 50 clients sending requests at the same time.
void BM_ConcurrentClients(benchmark::State& state, bool echo) {
    const int perClient = 40;
    double total = 0;
    double seconds = 0;
    for (auto _ : state) {
        std::atomic<int> replies{0};
        std::vector<std::thread> threads;
        const auto begin = Clock::now();
        for (int c = 0; c < kClients; ++c) {
            threads.emplace_back([c, echo, perClient, &replies] {
                Client client(echo);
                for (int i = 0; i < perClient; ++i) {
                    const int serial = 200000 + c * 1000 + i;
                    if (client.roundTrip(serial, i % 2 ? "stop_log" : "catch_log", "bugreport")) {
                        ++replies;
                    }
                }
            });
        }
        for (auto& t : threads) t.join();
        seconds += std::chrono::duration<double>(Clock::now() - begin).count();
        total += replies.load();
    }
    const std::string name = echo ? "echo" : "daemon";
    state.counters["replies_per_s"] = g_results[name + "_rps"] = total / seconds;
}

BENCHMARK_CAPTURE(BM_CatchThenStop, daemon, false)->Iterations(300)->UseRealTime();
BENCHMARK_CAPTURE(BM_CatchThenStop, echo, true)->Iterations(300)->UseRealTime();
BENCHMARK_CAPTURE(BM_ConcurrentClients, daemon, false)->Iterations(2)->UseRealTime();
BENCHMARK_CAPTURE(BM_ConcurrentClients, echo, true)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!device::insideDevice()) {
        fprintf(stderr, "run inside the emulated device: device-run -- %s\n", argv[0]);
        return 2;
    }
    startServers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    killTaggedProcesses();
    waitpid(g_daemon, nullptr, 0);
    auto ratio = [](const char* what) {
        const double echo = g_results[std::string("echo_") + what];
        return echo > 0 ? g_results[std::string("daemon_") + what] / echo : 0.0;
    };
    printf("daemon / echo: p50 latency %.1fx, p99 latency %.1fx, replies per second %.3fx\n",
           ratio("p50"), ratio("p99"), ratio("rps"));
    return 0;
}
