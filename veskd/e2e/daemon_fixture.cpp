/*
 * Runs the daemon as a forked child under the launcher and drives it over its control socket as
 * tests need. startDaemon forks, the child becomes the launcher through startTaggedDaemon, and the
 * parent polls until a probe client receives the whole greeting. Client helpers then send commands
 * and collect replies by serial, and expectNoReply uses the daemon log plus a marker request to
 * prove silence. The daemon's environment carries the test process's pid as a tag, which every
 * descendant inherits. taggedProcesses finds those descendants through /proc, so killDaemon can
 * reach collectors in other process groups.
 */
#include "e2e/daemon_fixture.h"

#include <device/device_testing.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

using namespace std::chrono_literals;

void DaemonTest::SetUp() {
    ASSERT_TRUE(device::insideDevice()) << "run through device-run";
    // The name is fixed per test process, so a daemon restarted inside one test appends to the
    // same log.
    m_logPath = "/data/device/veskd-" + std::to_string(getpid()) + ".log";
    startDaemon();
}

void DaemonTest::TearDown() {
    killDaemon();
    // The log is printed only for failed tests, keeping passing runs quiet.
    if (!HasFailure()) return;
    const std::string log = daemonLog();
    // The end of the log tells what went wrong.
    std::cerr << "daemon log (end):\n" << log.substr(log.size() > 30000 ? log.size() - 30000 : 0);
}

void DaemonTest::startDaemon() {
    // Clears any stale socket path, so the probe can only succeed once the new launcher has made
    // the socket.
    unlink(kSocketPath);
    m_daemon = fork();
    ASSERT_GE(m_daemon, 0);
    // startTaggedDaemon never returns in the child, so only the parent reaches the wait below.
    if (m_daemon == 0) startTaggedDaemon(m_logPath);
    // The daemon is up once a client is greeted.
    const bool up = device::waitFor(
        [] {
            // A fresh connection on each attempt, closed when the probe goes out of scope.
            Connection probe;
            std::string error;
            if (!probe.open(kSocketPath, error)) return false;
            std::vector<Reply> lines;
            const bool greeted = probe.readUntil(
                [](const std::vector<Reply>& got) {
                    return !got.empty() && got.back().serial == kLastGreetingSerial;
                },
                kReplyTimeoutMs, lines);
            // Ends this probe's session so the daemon drops it rather than counting it as a
            // client.
            probe.send("exit");
            return greeted;
        },
        20s);
    ASSERT_TRUE(up) << daemonLog();
}

int connectUnixSocket(const char* path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // snprintf truncates a path that is longer than sun_path and always terminates it.
    snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", path);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

const char* const kInstanceVariable = "VESKD_TEST_INSTANCE";

// The parent side of the tag: it equals what the child stored from getppid.
std::string instanceTag() { return std::to_string(getpid()); }

void startTaggedDaemon(const std::string& logPath) {
    // Runs in the forked child: the tag is the pid of the process that will kill it.
    setenv(kInstanceVariable, std::to_string(getppid()).c_str(), 1);
    // Only the dup2 copies survive exec, because dup2 clears close-on-exec on the new descriptors.
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    dup2(log, STDERR_FILENO);
    dup2(log, STDOUT_FILENO);
    execl(INITLAUNCH_PATH, "initlaunch", "--", VESKD_PATH, nullptr);
    // Reached only if execl fails; _exit skips the test framework's exit handlers inherited from
    // the parent.
    _exit(127);
}

std::vector<pid_t> taggedProcesses() {
    std::vector<pid_t> found;
    const std::string marker = std::string(kInstanceVariable) + "=" + instanceTag();
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (dirent* entry = readdir(proc)) {
        // Non-numeric entries such as "self" give 0 from atoi and are skipped.
        const pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
        if (pid <= 0 || pid == getpid()) continue;
        const std::string environment = readFile("/proc/" + std::to_string(pid) + "/environ");
        std::istringstream variables(environment);
        std::string variable;
        // environ holds NUL-separated entries, and a whole-entry match keeps tag 12 from matching
        // 123.
        while (std::getline(variables, variable, '\0')) {
            if (variable == marker) {
                found.push_back(pid);
                break;
            }
        }
    }
    closedir(proc);
    return found;
}

void killTaggedProcesses() {
    // SIGKILL gives no process a chance to clean up; a pid that has exited meanwhile just makes
    // kill fail.
    for (pid_t pid : taggedProcesses()) kill(pid, SIGKILL);
}

void DaemonTest::killDaemon() {
    // The daemon was never forked or is already killed, so a TearDown after a test's own
    // killDaemon does nothing.
    if (m_daemon <= 0) return;
    // The daemon and everything it started carry the instance tag; collectors lead process
    // groups of their own, so the tag is what finds them all, as a reboot would.
    killTaggedProcesses();
    // Reaps the forked launcher after the kill, so it is not left as a zombie.
    waitpid(m_daemon, nullptr, 0);
    m_daemon = -1;
}

std::unique_ptr<Connection> DaemonTest::connectClient(std::vector<Reply>* lines) {
    auto client = std::make_unique<Connection>();
    std::string error;
    // EXPECT rather than ASSERT, so a client is returned even if the open or greeting fails.
    EXPECT_TRUE(client->open(kSocketPath, error)) << error;
    std::vector<Reply> got;
    EXPECT_TRUE(client->readUntil(
        [](const std::vector<Reply>& r) { return !r.empty() && r.back().serial == -5; },
        kReplyTimeoutMs, got));
    if (lines != nullptr) *lines = got;
    return client;
}

std::vector<Reply> DaemonTest::greeting() {
    std::vector<Reply> lines;
    auto client = connectClient(&lines);
    client->send("exit");
    return lines;
}

std::vector<Reply> DaemonTest::request(Connection& client, const std::string& text, int serial,
                                       std::size_t count) {
    EXPECT_TRUE(client.send(text));
    std::vector<Reply> got;
    // The read result is ignored: on timeout fewer than count lines come back, and callers check
    // the size.
    client.readUntil(
        [serial, count](const std::vector<Reply>& r) {
            std::size_t mine = 0;
            // Only lines with this serial are counted, but lines with other serials stay in the
            // result too.
            for (const Reply& reply : r) mine += reply.serial == serial;
            return mine >= count;
        },
        kReplyTimeoutMs, got);
    return got;
}

void DaemonTest::expectNoReply(Connection& client, const std::string& text) {
    // The size before sending lets waitForLog look only at text logged after this command.
    const std::size_t logSize = daemonLog().size();
    ASSERT_TRUE(client.send(text));
    // The command has been handled once the daemon logged it; it runs to its end before
    // the next read, so the marker below travels in a read of its own.
    ASSERT_TRUE(waitForLog("msg info=" + text + ",", logSize)) << text;
    // Markers start at 900000 and grow by one per call, so each marker serial is used once per
    // test.
    const int marker = m_nextMarker++;
    const std::vector<Reply> got =
        request(client, "serial:" + std::to_string(marker) + ";action:clear_log", marker, 1);
    ASSERT_FALSE(got.empty()) << text;
    // Any reply to text would have arrived before the marker's, so the marker reply must come
    // first.
    EXPECT_EQ(got.front(), (Reply{marker, "clear_log", 0})) << "answered: " << text;
}

std::string DaemonTest::daemonLog() { return readFile(m_logPath); }

bool DaemonTest::waitForCall(const std::string& tool, const std::string& notLast) {
    return device::waitFor(
        [&] {
            for (const auto& call : device::readCalls()) {
                // A call needs at least one argument besides the tool; the default empty notLast
                // accepts any such call.
                if (call.size() > 1 && call.front() == tool && call.back() != notLast) return true;
            }
            return false;
        },
        10s);
}

bool DaemonTest::waitForLog(const std::string& needle, std::size_t from) {
    return device::waitFor(
        [&] {
            const std::string log = daemonLog();
            // Only text logged past from counts, so a needle already present earlier is ignored.
            return log.size() > from && log.find(needle, from) != std::string::npos;
        },
        10s);
}

// With WNOHANG, waitpid returns 0 while the child runs; once it has exited, waitpid reaps it and
// returns its pid.
bool DaemonTest::daemonAlive() { return m_daemon > 0 && waitpid(m_daemon, nullptr, WNOHANG) == 0; }
