/*
 * Checks Connection::open against a socket that is bound but not yet listening and against a path
 * that does not exist, including the exact error texts.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "veskctl/client.h"

namespace {

// A control socket as init leaves it before the daemon listens: bound, not listening.
class StartingDaemon {
  public:
    StartingDaemon() {
        // mkdtemp replaces the XXXXXX in place, giving each test its own folder for the socket.
        char tmpl[] = "/tmp/veskctl.XXXXXX";
        EXPECT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        path = m_dir + "/vesk.socket";
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    }
    ~StartingDaemon() {
        close(fd);
        unlink(path.c_str());
        rmdir(m_dir.c_str());
    }
    std::string path;
    int fd = -1;

  private:
    std::string m_dir;
};

TEST(ConnectionTest, WaitsForADaemonThatIsStillStarting) {
    StartingDaemon daemon;
    std::string error;
    Connection refused;
    // Without waitMs only one attempt is made, so the refusal is reported at once.
    EXPECT_FALSE(refused.open(daemon.path, error));
    EXPECT_EQ(error, "cannot connect to " + daemon.path + ": Connection refused");

    // The daemon gets to listen while the client is waiting.
    std::thread listener([&daemon] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        listen(daemon.fd, 8);
    });
    Connection patient;
    // The listener starts listening after 200 ms, well within the 10 s wait, so the retry loop
    // succeeds.
    EXPECT_TRUE(patient.open(daemon.path, error, 10000)) << error;
    listener.join();
}

TEST(ConnectionTest, GivesUpOnAMissingSocketAfterTheWait) {
    std::string error;
    Connection connection;
    // ENOENT is retried only until the 100 ms wait passes, then reported with its strerror text.
    EXPECT_FALSE(connection.open("/tmp/veskctl-no-such-dir/vesk.socket", error, 100));
    EXPECT_EQ(error,
              "cannot connect to /tmp/veskctl-no-such-dir/vesk.socket: No such file or "
              "directory");
}

}  // namespace
