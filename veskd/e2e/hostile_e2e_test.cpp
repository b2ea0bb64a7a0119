// Hostile clients: the daemon keeps serving and keeps its settings.
#include <device/device_testing.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "e2e/daemon_fixture.h"

namespace {

using namespace std::chrono_literals;

class HostileTest : public DaemonTest {
  protected:
    // Settings a hostile client must not lose.
    void SetUp() override {
        DaemonTest::SetUp();
        auto client = connectClient();
        request(*client, "serial:1;action:path;type:/data/keep/", 1, 1);
        request(*client, "serial:2;action:out_date;type:9", 2, 1);
        request(*client, "serial:3;action:catch_log;type:dmesg", 3, 1);
        m_before = settingsLines();
    }

    // The connect-time lines without the catch time, which every start renews.
    std::vector<Reply> settingsLines() {
        std::vector<Reply> lines;
        for (const Reply& r : greeting()) {
            if (r.serial != -6) lines.push_back(r);
        }
        return lines;
    }

    // Whatever happened, a new client is served as before.
    void expectStillServing() {
        ASSERT_TRUE(daemonAlive());
        EXPECT_EQ(settingsLines(), m_before);
        auto client = connectClient();
        EXPECT_EQ(request(*client, "serial:77;action:catch_log;type:anr", 77, 1),
                  (std::vector<Reply>{{77, "anr", 0}}));
        EXPECT_EQ(request(*client, "serial:78;action:stop_log;type:anr", 78, 1),
                  (std::vector<Reply>{{78, "anr", 0}}));
    }

    static int rawConnect() { return connectUnixSocket(kSocketPath); }

    static bool waitUntilGreeted() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            Connection client;
            std::string error;
            std::vector<Reply> got;
            if (client.open(kSocketPath, error) &&
                client.readUntil(
                    [](const std::vector<Reply>& r) { return !r.empty() && r.back().serial == -5; },
                    100, got))
                return true;
            usleep(100 * 1000);
        }
        return false;
    }

    std::vector<Reply> m_before;
};

TEST_F(HostileTest, RandomBytes) {
    std::mt19937 random(20240305);
    for (int round = 0; round < 50; ++round) {
        auto client = connectClient();
        std::string noise(1 + random() % 2000, '\0');
        for (char& c : noise) c = static_cast<char>(random());
        client->send(noise);
    }
    // Noise built from the protocol's own words.
    const char* words[] = {"serial:", "action:",   "type:",     ";",        ",",      "-", "9",
                           "path",    "catch_log", "clear_log", "out_date", "logcat", "/", ".."};
    auto client = connectClient();
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (int n = 1 + random() % 8; n > 0; --n) text += words[random() % std::size(words)];
        if (text.find("clear_log") != std::string::npos || text.find("path") != std::string::npos ||
            text.find("out_date") != std::string::npos ||
            text.find("catch_log") != std::string::npos)
            continue;  // settings and collections must stay as they are
        client->send(text + std::string(1, '\0'));
    }
    expectStillServing();
}

TEST_F(HostileTest, OneMebibyteAtOnce) {
    auto client = connectClient();
    std::string flood(1 << 20, 'A');
    for (std::size_t i = 0; i < flood.size(); i += 4096) {
        memcpy(&flood[i], "serial:5;action:", 16);
    }
    ASSERT_TRUE(client->send(flood));
    // Every 1024-byte read holds no NUL and is refused whole.
    ASSERT_TRUE(waitForLog("command of 1024 characters refused"));
    client.reset();
    expectStillServing();
}

TEST_F(HostileTest, FloodOfConnections) {
    std::vector<int> sockets;
    for (int i = 0; i < 400; ++i) {
        const int fd = rawConnect();
        if (fd >= 0) sockets.push_back(fd);
    }
    // Connections past the daemon's limit are closed, the others stay usable.
    EXPECT_TRUE(waitForLog("too many clients"));
    for (int fd : sockets) close(fd);
    // A client that connects before the daemon has seen the hang-ups is still over the
    // limit and closed; once they are seen, a new client is greeted.
    ASSERT_TRUE(waitUntilGreeted());
    expectStillServing();
}

TEST_F(HostileTest, ClientsVanishMidReply) {
    for (int round = 0; round < 30; ++round) {
        const int fd = rawConnect();
        ASSERT_GE(fd, 0);
        const std::string start = "serial:" + std::to_string(round) +
                                  ";action:catch_log;type:logcat,tcpdump,gnss,zorim,bt,wifi";
        const std::string stop = "serial:" + std::to_string(round) +
                                 ";action:stop_log;type:logcat,tcpdump,gnss,zorim,bt,wifi";
        const std::string& text = round % 2 == 0 ? start : stop;
        send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        // Gone before the replies: some find the socket closed, some the client unknown.
        shutdown(fd, SHUT_RDWR);
        close(fd);
    }
    // The previous collection state comes back once every start has a stop.
    auto client = connectClient();
    request(*client, "serial:500;action:stop_log;type:logcat,tcpdump,gnss,zorim,bt,wifi", 500, 6);
    expectStillServing();
}

// Many clients starting and stopping the collectors that run tools, all at once: starts
// and stops of one type stay ordered, so after the last stop no tool of them is left. Each
// round sends a start, two stops and two starts of one type from five connections in quick
// succession, the pattern that once let a late stop free the slot of a newer start.
TEST_F(HostileTest, RacingStartsAndStopsLeaveNoToolRunning) {
    const char* const types[] = {"logcat", "zorim", "gnss", "logcat,zorim,gnss"};
    const char* const actions[] = {"catch_log", "stop_log", "stop_log", "catch_log", "catch_log"};
    std::vector<std::unique_ptr<Connection>> clients;
    for (std::size_t c = 0; c < std::size(actions); ++c) clients.push_back(connectClient());
    std::mt19937 random(20240305);
    int serial = 1000;
    for (int round = 0; round < 150; ++round) {
        const char* type = types[random() % std::size(types)];
        for (std::size_t c = 0; c < std::size(actions); ++c) {
            clients[c]->send("serial:" + std::to_string(++serial) + ";action:" + actions[c] +
                             ";type:" + type);
            usleep(static_cast<useconds_t>(random() % 1500));
        }
        for (auto& client : clients) client->drain(0);
    }
    for (auto& client : clients) client->drain(300);

    auto client = connectClient();
    for (int stop : {600, 601}) {
        request(*client,
                "serial:" + std::to_string(stop) + ";action:stop_log;type:logcat,zorim,gnss", stop,
                3);
    }
    // Only the daemon itself is left.
    const bool alone =
        device::waitFor([this] { return taggedProcesses() == std::vector<pid_t>{m_daemon}; }, 10s);
    std::string left;
    for (pid_t pid : taggedProcesses()) {
        left += readFile("/proc/" + std::to_string(pid) + "/cmdline") + "\n";
    }
    EXPECT_TRUE(alone) << left;
    expectStillServing();
}

}  // namespace
