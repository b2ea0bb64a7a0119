// Clients and storage roots the daemon cannot trust: one client must never cost another
// its replies or its service, and a root swapped for a link must never redirect deletions.
#include <device/device_testing.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/daemon_fixture.h"

namespace {

class UntrustedTest : public DaemonTest {
  protected:
    // A client that never reads what it is sent.
    static int rawConnect() { return connectUnixSocket(kSocketPath); }

    // Sends one request and waits until the daemon has read it, so that each request
    // arrives in a read of its own.
    static bool sendTakenIn(int fd, const std::string& text) {
        if (send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
            return false;
        }
        for (int wait = 0; wait < 20000; ++wait) {
            int unread = 0;
            if (ioctl(fd, SIOCOUTQ, &unread) != 0) return false;
            if (unread == 0) return true;
            usleep(100);
        }
        return false;
    }
};

TEST_F(UntrustedTest, RootSwappedForALinkToASystemFolderIsNeitherClearedNorFilled) {
    auto owner = connectClient();
    auto other = connectClient();
    ASSERT_EQ(request(*owner, "serial:1;action:path;type:/data/keep/", 1, 1),
              (std::vector<Reply>{{1, "path", 0}}));
    ASSERT_TRUE(exists("/data/keep/AndroidLog/logcats"));
    ASSERT_TRUE(exists("/data/vendor/wifi/wifi_driver.log"));
    // Accepted as a folder of its own, then replaced by a link to the vendor data.
    ASSERT_EQ(rename("/data/keep", "/data/kept"), 0);
    ASSERT_EQ(symlink("/data/vendor", "/data/keep"), 0);

    EXPECT_EQ(request(*other, "serial:2;action:clear_log", 2, 1),
              (std::vector<Reply>{{2, "clear_log", 1}}));
    EXPECT_TRUE(exists("/data/vendor/wifi/wifi_driver.log"));
    EXPECT_FALSE(exists("/data/vendor/AndroidLog"));
    EXPECT_TRUE(exists("/data/kept/AndroidLog/logcats"));
    // The other client is still served.
    EXPECT_EQ(request(*other, "serial:3;action:catch_log;type:anr", 3, 1),
              (std::vector<Reply>{{3, "anr", 0}}));
}

TEST_F(UntrustedTest, SharedStorageBackingFoldersAreRefusedAsRoots) {
    ASSERT_EQ(mkdir("/data/media", 0771), 0);
    ASSERT_EQ(mkdir("/data/media/0", 0771), 0);
    ASSERT_EQ(symlink("/data/media/0", "/data/user-link"), 0);
    auto client = connectClient();
    const char* const refused[] = {"/data/media/", "/data/media/0/", "//data/media/./0",
                                   "/data/user-link/"};
    int serial = 10;
    for (const char* path : refused) {
        ++serial;
        EXPECT_EQ(request(*client, "serial:" + std::to_string(serial) + ";action:path;type:" + path,
                          serial, 1),
                  (std::vector<Reply>{{serial, "path", 1}}))
            << path;
    }
    EXPECT_FALSE(exists("/data/media/0/AndroidLog"));
    EXPECT_EQ(request(*client, "serial:20;action:path;type:/data/media/0/Vesk/", 20, 1),
              (std::vector<Reply>{{20, "path", 0}}));
}

TEST_F(UntrustedTest, RequestsNobodyReadsLockNoOtherClientOut) {
    const int greedy = rawConnect();
    ASSERT_GE(greedy, 0);
    auto other = connectClient();
    // Actions that produce no per-type reply, each naming a type, never read.
    const char* const actions[] = {"bogus", "bogus", "bogus", "out_date", "path", "clear_log"};
    for (int serial = 0; serial < 1100; ++serial) {
        const std::string text = "serial:" + std::to_string(serial) +
                                 ";action:" + actions[serial % std::size(actions)] + ";type:logcat";
        ASSERT_TRUE(sendTakenIn(greedy, text)) << serial;
    }
    EXPECT_EQ(request(*other, "serial:2000;action:catch_log;type:anr", 2000, 1),
              (std::vector<Reply>{{2000, "anr", 0}}));
    EXPECT_EQ(request(*other, "serial:2001;action:stop_log;type:anr", 2001, 1),
              (std::vector<Reply>{{2001, "anr", 0}}));
    close(greedy);
}

TEST_F(UntrustedTest, ClientsSharingASerialEachGetAllTheirReplies) {
    auto first = connectClient();
    auto second = connectClient();
    expectNoReply(*first, "serial:5;action:bogus;type:dmesg");
    EXPECT_EQ(request(*second, "serial:5;action:catch_log;type:dmesg,anr", 5, 2),
              (std::vector<Reply>{{5, "dmesg", 0}, {5, "anr", 0}}));
    // Both at once with one serial: each gets its own line and nothing of the other.
    ASSERT_TRUE(first->send("serial:6;action:stop_log;type:dmesg"));
    ASSERT_TRUE(second->send("serial:6;action:stop_log;type:anr"));
    const struct {
        Connection& client;
        Reply expected;
    } cases[] = {{*first, {6, "dmesg", 0}}, {*second, {6, "anr", 0}}};
    for (const auto& c : cases) {
        std::vector<Reply> got;
        c.client.readUntil([](const std::vector<Reply>& r) { return !r.empty(); }, kReplyTimeoutMs,
                           got);
        EXPECT_EQ(got, std::vector<Reply>{c.expected});
        EXPECT_TRUE(c.client.drain(200).empty());
    }
}

}  // namespace
