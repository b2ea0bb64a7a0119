// Round trips over the control socket of the running daemon. A start of one collector, the
// wait until its tool runs, and its stop are set beside their floor, measured in the same
// run: the same tool started through the shell in a group of its own, the wait until it
// runs, the group ended; with a changing type list, plus the one durable settings write
// the daemon then owes. Every round trip is also set beside a minimal echo server on a
// Unix socket (the protocol's own cost). Run inside the emulated device:
// device-run -- build/release/veskd/veskd_daemon_bench
#include <benchmark/benchmark.h>
#include <device/device_testing.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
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

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kDaemonSocket = "/dev/socket/vesk.socket";
constexpr const char* kEchoSocket = "/dev/socket/bench-echo.socket";
constexpr int kClients = 50;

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
        fd = connectUnixSocket(echo ? kEchoSocket : kDaemonSocket);
        if (!echo) readReply(fd, buffer, "serial:-5;type:0;result:");
    }
    ~Client() {
        if (fd >= 0) close(fd);
    }
    // Sends one request for the type list `types` and waits for the reply about `type`.
    bool roundTrip(int serial, const char* action, const char* type, const char* types = nullptr) {
        const std::string text = "serial:" + std::to_string(serial) + ";action:" + action +
                                 ";type:" + (types != nullptr ? types : type);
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

// Tells when a stand-in tool runs: each one appends its call record to the device's call
// log as it starts, before it plays its role.
class ToolStartWatch {
  public:
    ToolStartWatch() {
        m_inotify = inotify_init1(IN_CLOEXEC);
        inotify_add_watch(m_inotify, kCallLog, IN_MODIFY);
        m_log = open(kCallLog, O_RDONLY | O_CLOEXEC);
        lseek(m_log, 0, SEEK_END);
    }
    ~ToolStartWatch() {
        close(m_log);
        close(m_inotify);
    }
    ToolStartWatch(const ToolStartWatch&) = delete;
    ToolStartWatch& operator=(const ToolStartWatch&) = delete;

    // Waits until a record of `tool` appears after those already seen.
    bool waitForStart(const std::string& tool, int timeoutMs) {
        const std::string start = tool + "\t";
        for (;;) {
            char chunk[4096];
            ssize_t n;
            while ((n = read(m_log, chunk, sizeof(chunk))) > 0) {
                m_pending.append(chunk, static_cast<std::size_t>(n));
            }
            for (std::size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
                const bool found = m_pending.compare(0, start.size(), start) == 0;
                m_pending.erase(0, end + 1);
                if (found) return true;
            }
            pollfd changed{m_inotify, POLLIN, 0};
            if (poll(&changed, 1, timeoutMs) <= 0) return false;
            char events[4096];
            if (read(m_inotify, events, sizeof(events)) < 0) return false;
        }
    }

  private:
    static constexpr const char* kCallLog = "/data/device/calls.log";
    int m_inotify = -1;
    int m_log = -1;
    std::string m_pending;
};

constexpr const char* kTool = "/system/bin/tcpdump";
constexpr int kToolStartMs = 10000;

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

double microsSince(Clock::time_point begin) {
    return std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
}

// What a start and a stop of tcpdump cannot do without: the shell starting the tool in a
// process group of its own, the wait until the tool runs, and the group ended. The daemon
// collects the ended shell in its child-exit handler, off the requests' path: the floor
// collects it after the clock has stopped. With a changing list, one settings file is also
// written beside its old copy, flushed, renamed over it and the folder flushed.
constexpr const char* kFloorTool =
    "/system/bin/tcpdump -i any -w '/storage/emulated/0/Vesk/'NetworkLog/floor.pcap";
constexpr const char* kFloorSettings = "/storage/emulated/0/Vesk/floor.json";

bool writeSettingsDurably(const std::string& text) {
    const std::string temp = std::string(kFloorSettings) + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), kFloorSettings) == 0;
    const int folder = open("/storage/emulated/0/Vesk/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = folder >= 0 && fsync(folder) == 0 && ok;
    if (folder >= 0) close(folder);
    return ok;
}

// Runs the floor once per call, timed like a daemon pair.
class Floor {
  public:
    explicit Floor(bool settingsWrite)
        : m_settingsWrite(settingsWrite),
          m_settings(readFile("/storage/emulated/0/Vesk/log_config.json")) {
        posix_spawnattr_init(&m_attr);
        posix_spawnattr_setpgroup(&m_attr, 0);
        posix_spawnattr_setflags(&m_attr, POSIX_SPAWN_SETPGROUP);
    }
    ~Floor() { posix_spawnattr_destroy(&m_attr); }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    // Microseconds of one floor pair, or a negative number when a step failed.
    double pair(ToolStartWatch& tool) {
        char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                              const_cast<char*>(kFloorTool), nullptr};
        // In the daemon's order: the settings, then the tool, then its end.
        const auto begin = Clock::now();
        if (m_settingsWrite && !writeSettingsDurably(m_settings)) return -1;
        pid_t shell = -1;
        if (posix_spawn(&shell, "/vendor/bin/sh", nullptr, &m_attr, argv, environ) != 0) return -1;
        const bool ran = tool.waitForStart(kTool, kToolStartMs);
        kill(-shell, SIGKILL);
        const double micros = microsSince(begin);
        waitpid(shell, nullptr, 0);
        return ran ? micros : -1;
    }

  private:
    bool m_settingsWrite;
    std::string m_settings;
    posix_spawnattr_t m_attr;
};

// Latency of a start, then a stop, of one log type: each request until its last reply, and
// the pair of them with, in between, the wait until the tool runs (a collection that never
// started its tool collected nothing). The stored type list stays the same from start to
// start (the daemon then rewrites no settings), or, with `changingList`, alternates between
// two spellings so that every start stores it anew. Each daemon pair is followed by a pair
// of its floor, so that both meet the same load. The echo server starts no tool.
void BM_CatchThenStop(benchmark::State& state, bool echo, bool changingList) {
    Client client(echo);
    ToolStartWatch tool;
    Floor floor(changingList);
    std::vector<double> micros;
    std::vector<double> pairs;
    std::vector<double> floorPairs;
    int serial = echo ? 1 : changingList ? 300000 : 100000;
    bool odd = false;
    for (auto _ : state) {
        const auto pairBegin = Clock::now();
        odd = !odd;
        const char* types = changingList && odd ? "tcpdump," : "tcpdump";
        for (const char* action : {"catch_log", "stop_log"}) {
            const auto begin = Clock::now();
            if (!client.roundTrip(++serial, action, "tcpdump", types)) {
                state.SkipWithError("no reply");
            }
            micros.push_back(microsSince(begin));
            if (!echo && action[0] == 'c' && !tool.waitForStart(kTool, kToolStartMs)) {
                state.SkipWithError("tool never ran");
            }
        }
        pairs.push_back(microsSince(pairBegin));
        if (echo) continue;
        const double floorPair = floor.pair(tool);
        if (floorPair < 0) state.SkipWithError("floor failed");
        floorPairs.push_back(floorPair);
    }
    const std::string name = echo ? "echo" : changingList ? "changing" : "daemon";
    state.counters["p50_us"] = g_results[name + "_p50"] = percentile(micros, 0.50);
    state.counters["p99_us"] = g_results[name + "_p99"] = percentile(micros, 0.99);
    state.counters["pair_p50_us"] = g_results[name + "_pair_p50"] = percentile(pairs, 0.50);
    state.counters["pair_p99_us"] = g_results[name + "_pair_p99"] = percentile(pairs, 0.99);
    if (echo) return;
    state.counters["floor_p50_us"] = g_results["floor_" + name + "_pair_p50"] =
        percentile(floorPairs, 0.50);
    state.counters["floor_p99_us"] = g_results["floor_" + name + "_pair_p99"] =
        percentile(floorPairs, 0.99);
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
            threads.emplace_back([c, echo, &replies] {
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

BENCHMARK_CAPTURE(BM_CatchThenStop, daemon, false, false)->Iterations(300)->UseRealTime();
BENCHMARK_CAPTURE(BM_CatchThenStop, daemon_list_changing, false, true)
    ->Iterations(300)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CatchThenStop, echo, true, false)->Iterations(300)->UseRealTime();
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
    // Each daemon line beside the floor of what it must do.
    const struct {
        const char* name;
        const char* label;
        const char* floor;
    } lines[] = {
        {"daemon", "daemon, same list", "tool started through the shell and running, group ended"},
        {"changing", "daemon, list changing", "the same plus one durable settings write"},
    };
    for (const auto& line : lines) {
        const std::string name = line.name;
        const double pair = g_results[name + "_pair_p50"];
        const double floor = g_results["floor_" + name + "_pair_p50"];
        const double pair99 = g_results[name + "_pair_p99"];
        const double floor99 = g_results["floor_" + name + "_pair_p99"];
        printf("%s: start+stop p50 %.0f us, floor (%s) %.0f us: %.2fx; p99 %.0f us / %.0f us\n",
               line.label, pair, line.floor, floor, floor > 0 ? pair / floor : 0.0, pair99,
               floor99);
    }
    printf("daemon / echo: p50 latency %.1fx, p99 latency %.1fx, replies per second %.3fx\n",
           ratio("p50"), ratio("p99"), ratio("rps"));
    return 0;
}
