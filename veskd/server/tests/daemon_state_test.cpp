#include "server/daemon_state.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/request.h"

namespace {

// One connected client over a socket pair: the daemon's end and the client's end.
struct Client {
    int daemonEnd = -1;
    int clientEnd = -1;
    Client() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
            daemonEnd = fds[0];
            clientEnd = fds[1];
        }
    }
    ~Client() {
        close(daemonEnd);
        close(clientEnd);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Everything readable now; sets `ended` when the daemon side has shut the connection.
    std::string readAvailable(bool* ended = nullptr) {
        std::string text;
        char buffer[4096];
        for (;;) {
            const ssize_t n = recv(clientEnd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n > 0) {
                text.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n == 0 && ended != nullptr) *ended = true;
            return text;
        }
    }
};

TEST(DaemonStateTest, OneClientsPendingRequestsNeverLockAnotherOut) {
    DaemonState state;
    Client greedy;
    Client other;
    const auto greedyId = state.addClient(greedy.daemonEnd);
    const auto otherId = state.addClient(other.daemonEnd);
    const int share = static_cast<int>(DaemonState::kMaxPendingPerClient);

    // Requests that expect nothing more make room for the same client's new ones.
    for (int serial = 0; serial < 10; ++serial)
        ASSERT_TRUE(state.enterRequest(serial, greedyId, {}));
    for (int serial = 10; serial < share + 10; ++serial) {
        ASSERT_TRUE(state.enterRequest(serial, greedyId, {"bugreport"})) << serial;
    }
    for (int serial = 0; serial < 10; ++serial) EXPECT_FALSE(state.hasRequest(greedyId, serial));
    // Its share full of pending results: only its own new request is refused.
    EXPECT_FALSE(state.enterRequest(9000, greedyId, {"logcat"}));
    EXPECT_FALSE(state.hasRequest(greedyId, 9000));
    EXPECT_TRUE(state.enterRequest(9000, otherId, {"logcat"}));
    for (int serial = 10; serial < share + 10; ++serial) {
        ASSERT_TRUE(state.hasRequest(greedyId, serial)) << serial;
    }

    // A result frees a place in the share.
    std::string type = "bugreport";
    EXPECT_TRUE(state.completeType(greedy.daemonEnd, greedyId, 10, type, 0, false));
    EXPECT_EQ(greedy.readAvailable(), formatReply(10, "bugreport", 0));
    EXPECT_TRUE(state.enterRequest(9000, greedyId, {"logcat"}));
    // A client that leaves takes its requests along.
    state.removeClient(greedy.daemonEnd);
    EXPECT_EQ(state.requestCount(), 1u);
}

TEST(DaemonStateTest, ClientsUsingTheSameSerialGetEachTheirOwnReplies) {
    DaemonState state;
    Client first;
    Client second;
    const auto firstId = state.addClient(first.daemonEnd);
    const auto secondId = state.addClient(second.daemonEnd);
    ASSERT_TRUE(state.enterRequest(5, firstId, {"dmesg"}));
    ASSERT_TRUE(state.enterRequest(5, secondId, {"dmesg", "anr"}));

    const struct {
        Client& client;
        DaemonState::ClientId id;
        const char* type;
    } results[] = {
        {first, firstId, "dmesg"}, {second, secondId, "dmesg"}, {second, secondId, "anr"}};
    for (const auto& r : results) {
        std::string type = r.type;
        EXPECT_TRUE(state.completeType(r.client.daemonEnd, r.id, 5, type, 0, true)) << r.type;
    }
    EXPECT_EQ(first.readAvailable(), "serial:5;type:dmesg;result:0");
    EXPECT_EQ(second.readAvailable(), "serial:5;type:dmesg;result:0serial:5;type:anr;result:0");
    EXPECT_EQ(state.requestCount(), 0u);
}

// Clients come and go at random moments while results arrive from other threads: a result
// reaches only the connection that asked, and a gone client leaves no request behind.
TEST(DaemonStateTest, ClientsLeavingWhileResultsArriveLoseNothingOfOthers) {
    DaemonState state;
    constexpr int kClients = 4;
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<std::atomic<DaemonState::ClientId>> ids(kClients);
    for (int c = 0; c < kClients; ++c) {
        clients.push_back(std::make_unique<Client>());
        ids[c] = state.addClient(clients[c]->daemonEnd);
    }
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        std::mt19937 random(7);
        for (int round = 0; round < 2000; ++round) {
            const int c = static_cast<int>(random() % kClients);
            state.removeClient(clients[c]->daemonEnd);
            clients[c]->readAvailable();
            ids[c] = state.addClient(clients[c]->daemonEnd);
            for (int serial = 0; serial < 3; ++serial) state.enterRequest(serial, ids[c], {"anr"});
            if (random() % 4 == 0) std::this_thread::yield();
        }
        stop = true;
    });
    std::vector<std::thread> results;
    for (int t = 0; t < 2; ++t) {
        results.emplace_back([&, t] {
            std::mt19937 random(100 + t);
            while (!stop.load()) {
                const int c = static_cast<int>(random() % kClients);
                std::string type = "anr";
                state.completeType(clients[c]->daemonEnd, ids[c], static_cast<int>(random() % 3),
                                   type, 0, false);
            }
        });
    }
    churn.join();
    for (auto& thread : results) thread.join();
    for (int c = 0; c < kClients; ++c) state.removeClient(clients[c]->daemonEnd);
    EXPECT_EQ(state.requestCount(), 0u);
}

// A client that reads slowly gets every reply whole and in order: what its socket does not
// take waits and goes out when the socket is writable again.
TEST(DaemonStateTest, RepliesASocketCannotTakeAtOnceWaitInOrder) {
    DaemonState state;
    Client client;
    const int small = 4096;
    ASSERT_EQ(setsockopt(client.daemonEnd, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small)), 0);
    std::vector<bool> watched;
    state.setWriteWatcher([&](int socket, bool watch) {
        EXPECT_EQ(socket, client.daemonEnd);
        watched.push_back(watch);
    });
    const auto id = state.addClient(client.daemonEnd);
    std::string expected;
    for (int serial = 0; serial < 1000; ++serial) {
        ASSERT_TRUE(state.enterRequest(serial, id, {"logcat"}));
        std::string type = serial % 2 ? "logcat" : "logcatsave";
        ASSERT_TRUE(state.completeType(client.daemonEnd, id, serial, type, 0, true));
        expected += formatReply(serial, "logcat", 0);
    }
    EXPECT_GT(state.backlogBytes(client.daemonEnd), 0u);
    EXPECT_EQ(watched, std::vector<bool>{true});

    std::string received;
    for (int idle = 0; idle < 100 && received.size() < expected.size();) {
        const std::string more = client.readAvailable();
        idle = more.empty() ? idle + 1 : 0;
        received += more;
        state.flush(client.daemonEnd);
    }
    EXPECT_EQ(received, expected);
    EXPECT_EQ(state.backlogBytes(client.daemonEnd), 0u);
    EXPECT_EQ(watched, (std::vector<bool>{true, false}));
}

TEST(DaemonStateTest, ClientThatStopsReadingIsDisconnected) {
    DaemonState state;
    Client client;
    state.addClient(client.daemonEnd);
    const std::string line = formatReply(1, "version 1.2", 0);
    size_t delivered = 0;
    while (state.deliver(client.daemonEnd, line)) {
        ++delivered;
        ASSERT_LT(delivered * line.size(), 4 * 1024 * 1024) << "never disconnected";
    }
    EXPECT_EQ(state.backlogBytes(client.daemonEnd), 0u);
    EXPECT_FALSE(state.deliver(client.daemonEnd, line));
    // What was sent before arrives whole, then the end of the connection.
    bool ended = false;
    std::string received;
    for (int i = 0; i < 1000 && !ended; ++i) received += client.readAvailable(&ended);
    EXPECT_TRUE(ended);
    EXPECT_LE(received.size(), delivered * line.size());
    // An unknown socket gets nothing.
    EXPECT_FALSE(state.deliver(-1, line));
}

}  // namespace
