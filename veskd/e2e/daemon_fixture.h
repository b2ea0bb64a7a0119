#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/temp_tree.h"
#include "veskctl/client.h"

// Runs the real daemon inside the emulated device, its control socket created and handed
// over by the launcher as init does, and talks to it as clients do.
class DaemonTest : public ::testing::Test {
  protected:
    static constexpr const char* kSocketPath = "/dev/socket/vesk.socket";
    static constexpr const char* kRoot = "/storage/emulated/0/Vesk/";
    static constexpr int kReplyTimeoutMs = 10000;

    void SetUp() override;
    void TearDown() override;

    void startDaemon();
    void killDaemon();
    bool daemonAlive();

    // A connected client that has read its connect-time lines into `greeting`.
    std::unique_ptr<Connection> connectClient(std::vector<Reply>* greeting = nullptr);
    // The connect-time lines a new client gets.
    std::vector<Reply> greeting();

    // Sends `text` and reads replies with `serial` until `count` have come.
    std::vector<Reply> request(Connection& client, const std::string& text, int serial,
                               std::size_t count);
    // Sends `text`, waits until the daemon has taken it in, then proves that nothing was
    // answered: the next request's reply is the first thing that arrives.
    void expectNoReply(Connection& client, const std::string& text);

    // Waits until the device has recorded a call of `tool` whose last argument is not
    // `notLast` (a start is answered before its routine runs the tool).
    bool waitForCall(const std::string& tool, const std::string& notLast = "");

    // Waits until the daemon's log holds `needle` (counting from `from`).
    bool waitForLog(const std::string& needle, std::size_t from = 0);
    std::string daemonLog();

    pid_t m_daemon = -1;
    std::string m_logPath;
    int m_nextMarker = 900000;
};

// A bare stream connection to the Unix socket at `path`, greeting unread; -1 on failure.
int connectUnixSocket(const char* path);

// Runs the daemon through the launcher (in a forked child), tagged so that it and every
// process it starts can be found again; its output goes to `logPath`.
[[noreturn]] void startTaggedDaemon(const std::string& logPath);
// Every process started under this process's tag: the daemon and what it started.
std::vector<pid_t> taggedProcesses();
// Kills every process started under this process's tag.
void killTaggedProcesses();
