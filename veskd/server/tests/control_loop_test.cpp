/*
 * Checks ControlLoop against a real Unix stream socket in a temporary directory. The test thread
 * drives the loop one runOnce step at a time, and each handler appends what it saw to a vector
 * that the test then compares. The helpers pair each client action with exactly one step, so every
 * expectation sees that step's effects. The cases cover command text cut at the first NUL, a bare
 * exit closing the connection, refused over-long input, clients that leave, and write-readiness
 * reports.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "server/conn_handler.h"

namespace {

// A control loop over a real listening socket, driven step by step from the test thread.
class ControlLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so dir holds the real name afterwards and the
        // socket path becomes that name plus "/s".
        char dir[] = "/tmp/veskd-loop-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        m_addr.sun_family = AF_UNIX;
        snprintf(m_addr.sun_path, sizeof(m_addr.sun_path), "%s/s", dir);
        m_listen = socket(AF_UNIX, SOCK_STREAM, 0);
        // SetUp only binds; clients connect after the loop's open() has returned true.
        ASSERT_EQ(bind(m_listen, reinterpret_cast<sockaddr*>(&m_addr), sizeof(m_addr)), 0);
        ControlLoop::Handlers handlers;
        handlers.onConnect = [this](int s) { m_connected.push_back(s); };
        handlers.onDisconnect = [this](int s) { m_disconnected.push_back(s); };
        handlers.onCommand = [this](cmdhandle& cmd) {
            m_commands.emplace_back(cmd.text);
            // Each test sends commands on the client that connected last, so the command must come
            // from the newest accepted socket.
            EXPECT_EQ(cmd.socket, m_connected.back());
        };
        handlers.onWritable = [this](int s) { m_writable.push_back(s); };
        m_loop = std::make_unique<ControlLoop>(m_listen, handlers);
        ASSERT_TRUE(m_loop->open());
    }
    void TearDown() override {
        // The loop goes before the listening socket it was given is closed, and the socket file is
        // unlinked before rmdir, which fails on a non-empty directory.
        m_loop.reset();
        close(m_listen);
        unlink(m_addr.sun_path);
        rmdir(m_dir.c_str());
    }
    int connectClient() {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&m_addr), sizeof(m_addr)), 0);
        // One step of up to 1000 ms lets the loop take the pending connection and call onConnect
        // before the test goes on.
        m_loop->runOnce(1000);
        return fd;
    }
    void sendAndStep(int fd, const std::string& bytes) {
        // A short send would leave part of the command unsent, so the whole length is asserted.
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        m_loop->runOnce(1000);
    }
    // True when the daemon side has closed the connection.
    static bool closedByPeer(int fd) {
        char c;
        // With MSG_DONTWAIT an open but silent peer gives -1 instead of blocking; only end of
        // stream gives 0.
        return recv(fd, &c, 1, MSG_DONTWAIT) == 0;
    }

    std::string m_dir;
    sockaddr_un m_addr{};
    int m_listen = -1;
    std::unique_ptr<ControlLoop> m_loop;
    std::vector<int> m_connected, m_disconnected, m_writable;
    std::vector<std::string> m_commands;
};

TEST_F(ControlLoopTest, HandsOverTextUpToTheFirstNul) {
    const int fd = connectClient();
    ASSERT_EQ(m_connected.size(), 1u);
    // The explicit length 33 keeps the NUL: 25 command characters, the NUL, then the 7 bytes of
    // "ignored".
    sendAndStep(fd, std::string("serial:1;action:clear_log\0ignored", 33));
    sendAndStep(fd, "exit\n");
    // With a newline, "exit\n" is handed over as a command and the connection stays open.
    EXPECT_EQ(m_commands, (std::vector<std::string>{"serial:1;action:clear_log", "exit\n"}));
    EXPECT_FALSE(closedByPeer(fd));
    close(fd);
}

TEST_F(ControlLoopTest, ExitAloneClosesWithoutCommand) {
    // The length 5 keeps the trailing NUL in the second spelling.
    for (const std::string& exitBytes : {std::string("exit"), std::string("exit\0", 5)}) {
        const int fd = connectClient();
        sendAndStep(fd, exitBytes);
        EXPECT_TRUE(closedByPeer(fd));
        // The disconnect report names the same socket the connect report gave.
        EXPECT_EQ(m_disconnected.back(), m_connected.back());
        close(fd);
    }
    EXPECT_TRUE(m_commands.empty());
}

TEST_F(ControlLoopTest, RefusesCommandsLongerThanTheBuffer) {
    const int fd = connectClient();
    // A command of exactly kMaxCommandLength bytes passes. One byte more is refused, and so is a
    // full kReceiveSize read that holds no NUL.
    const std::string longest(kMaxCommandLength, 'a');
    sendAndStep(fd, longest);
    sendAndStep(fd, longest + "b");
    sendAndStep(fd, std::string(ControlLoop::kReceiveSize, 'c'));  // fills the read, no NUL
    ASSERT_EQ(m_commands.size(), 1u);
    EXPECT_EQ(m_commands[0], longest);
    // The connection stays usable.
    sendAndStep(fd, "serial:2;action:x");
    EXPECT_EQ(m_commands.back(), "serial:2;action:x");
    close(fd);
}

TEST_F(ControlLoopTest, PeerCloseUnregistersTheClient) {
    const int first = connectClient();
    const int second = connectClient();
    close(first);
    // The peer's close is seen on the next step.
    m_loop->runOnce(1000);
    ASSERT_EQ(m_disconnected.size(), 1u);
    EXPECT_EQ(m_disconnected[0], m_connected[0]);
    sendAndStep(second, "serial:5;action:y");
    EXPECT_EQ(m_commands, std::vector<std::string>{"serial:5;action:y"});
    close(second);
}

TEST_F(ControlLoopTest, WritableSocketsAreReportedWhileWatched) {
    const int fd = connectClient();
    const int socket = m_connected.back();
    m_loop->watchWritable(socket, true);
    m_loop->runOnce(1000);
    EXPECT_EQ(m_writable, std::vector<int>{socket});
    m_loop->watchWritable(socket, false);
    // A zero timeout polls once without waiting, and nothing more is reported after the watch
    // ends.
    m_loop->runOnce(0);
    EXPECT_EQ(m_writable.size(), 1u);
    // Input is still read while the socket is watched for writing.
    m_loop->watchWritable(socket, true);
    sendAndStep(fd, "serial:3;action:z");
    EXPECT_EQ(m_commands, std::vector<std::string>{"serial:3;action:z"});
    close(fd);
}

}  // namespace
