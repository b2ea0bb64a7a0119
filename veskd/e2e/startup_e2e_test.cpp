// Start-up of the daemon: the storage root named by its property, the settings it restores,
// what it restarts, and a kernel log it cannot open.
#include <cutils/properties.h>
#include <device/device_testing.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>

#include "e2e/daemon_fixture.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<Reply>;

// The property the daemon reads when it starts to learn its storage root; each case sets it while
// the daemon is down.
constexpr char kPathProperty[] = "persist.vendor.vesk.path";
// Seconds in a day, used to age files by modification time: 9 days is past the 7-day retention
// stored below, and 6 days is within it.
constexpr std::time_t kDay = 86400;

// Returns the first greeting line with this serial, or nullptr. Settings come back on negative
// serials: -4 carries the root and -5 the retention.
const Reply* find(const Lines& lines, int serial) {
    for (const Reply& r : lines) {
        if (r.serial == serial) return &r;
    }
    return nullptr;
}

class StartupTest : public DaemonTest {
  protected:
    // Restarts the daemon; what it logs from now on starts at the returned offset.
    std::size_t restart(const std::function<void()>& whileDown = nullptr) {
        // The offset is taken after the old daemon is gone and after whileDown has run, so
        // substr(from) holds only what the new daemon logs.
        killDaemon();
        if (whileDown) whileDown();
        const std::size_t from = daemonLog().size();
        startDaemon();
        return from;
    }
};

TEST_F(StartupTest, PropertyRootIsAdoptedWhenItAppearsInTime) {
    struct Case {
        const char* root;
        // With -1 the folder is never made, so the daemon's checks for it all fail.
        int appearsAfterMs;  // -1: never
        bool adopted;
    };
    // Cases run in order against one daemon, each after its own restart; "/data/late/" is made by
    // a thread while the daemon is already starting.
    const Case cases[] = {
        {"/data/now/", 0, true},
        {"/data/late/", 1500, true},  // within the three one-second checks
        {"/data/never/", -1, false},
        {"/data/", 0, false},  // a shared folder itself is no root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        // Declared outside the lambda so the thread outlives restart() and can be joined here.
        std::thread maker;
        const std::size_t from = restart([&] {
            ASSERT_EQ(property_set(kPathProperty, c.root), 0);
            if (c.appearsAfterMs == 0) mkdir(c.root, 0777);
            if (c.appearsAfterMs > 0) {
                // Captures c by reference; this holds because the thread is joined before the loop
                // moves on.
                maker = std::thread([&c] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(c.appearsAfterMs));
                    mkdir(c.root, 0777);
                });
            }
        });
        // A joinable std::thread that is destroyed calls std::terminate, so it is joined before
        // the next case.
        if (maker.joinable()) maker.join();
        const Lines lines = greeting();
        ASSERT_NE(find(lines, -4), nullptr);
        // When the root is not adopted, the greeting reports the built-in kRoot.
        EXPECT_EQ(find(lines, -4)->type, c.adopted ? c.root : kRoot);
        const std::string log = daemonLog().substr(from);
        // "use default log patch" is logged exactly when the property root is rejected.
        EXPECT_EQ(log.find("use default log patch") == std::string::npos, c.adopted);
        if (c.adopted) {
            EXPECT_NE(log.find(std::string("log patch changed was ") + kRoot), std::string::npos);
            // Adopting a root creates AndroidLog/logcats under it.
            EXPECT_TRUE(exists(std::string(c.root) + "AndroidLog/logcats"));
        }
    }
}

TEST_F(StartupTest, OutDateComesBackOnItsLineAndAsTheRetentionPeriod) {
    {
        auto client = connectClient();
        EXPECT_EQ(request(*client, "serial:1;action:out_date;type:7", 1, 1),
                  (Lines{{1, "out_date", 0}}));
    }
    const std::string old = std::string(kRoot) + "AndroidLog/logcats/old.txt";
    const std::string recent = std::string(kRoot) + "AndroidLog/logcats/recent.txt";
    restart([&] {
        ASSERT_TRUE(writeFile(old, "old"));
        ASSERT_TRUE(writeFile(recent, "recent"));
        // The clock is read separately for each file; the 3-day gap between the two ages leaves
        // room for the seconds between reads.
        ASSERT_TRUE(setModified(old, std::time(nullptr) - 9 * kDay));
        ASSERT_TRUE(setModified(recent, std::time(nullptr) - 6 * kDay));
    });
    const Lines lines = greeting();
    ASSERT_NE(find(lines, -5), nullptr);
    // The stored retention comes back as text on line -5.
    EXPECT_EQ(find(lines, -5)->type, "7");
    // The first pass of the space manager runs five seconds after the start.
    EXPECT_TRUE(device::waitFor([&] { return !exists(old); }, 20s));
    // Checked only after old.txt is gone, so a pass has already run and spared the 6-day-old file.
    EXPECT_TRUE(exists(recent));
}

TEST_F(StartupTest, StoredListIsRestartedOnlyWhenLogAutoIsYes) {
    {
        auto client = connectClient();
        EXPECT_EQ(request(*client, "serial:1;action:catch_log;type:tcpdump", 1, 1),
                  (Lines{{1, "tcpdump", 0}}));
    }
    // Only the calls of the restarted daemon are looked at.
    ASSERT_TRUE(waitForCall("/system/bin/tcpdump"));
    const std::size_t from = restart([] { device::clearCalls(); });
    const Lines lines = greeting();
    // Without the saved flag, neither line -2 nor line -3 appears in the greeting.
    EXPECT_EQ(find(lines, -2), nullptr);
    EXPECT_EQ(find(lines, -3), nullptr);
    EXPECT_EQ(daemonLog().find("reboot_log =", from), std::string::npos);
    // The first element of each recorded call is the program path.
    for (const auto& call : device::readCalls()) {
        EXPECT_NE(call.front(), "/system/bin/tcpdump") << "started after a restart with \"no\"";
    }
}

// What /proc/<pid>/fd/<n> names for every descriptor above the standard three.
std::vector<std::string> openDescriptors(pid_t pid) {
    std::vector<std::string> targets;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd/";
    for (const std::string& name : listFolder(folder)) {
        // Descriptors 0 to 2 are skipped; every entry in the fd folder is numeric, so stoi does
        // not throw.
        if (std::stoi(name) <= 2) continue;
        char target[256] = {};
        // readlink does not add a terminator, so the string is built from the returned length;
        // targets longer than 255 bytes are cut short.
        const ssize_t n = readlink((folder + name).c_str(), target, sizeof(target) - 1);
        if (n > 0) targets.emplace_back(target, static_cast<std::size_t>(n));
    }
    return targets;
}

// reboot_catch_log saves the flag, so the restarted daemon launches tcpdump again at boot; this is
// the second waitForCall below.
TEST_F(StartupTest, CollectorStartedAtBootHoldsNoneOfTheDaemonsDescriptors) {
    {
        auto client = connectClient();
        EXPECT_EQ(request(*client, "serial:1;action:reboot_catch_log;type:tcpdump", 1, 1),
                  (Lines{{1, "tcpdump", 0}}));
    }
    ASSERT_TRUE(waitForCall("/system/bin/tcpdump"));
    restart([] { device::clearCalls(); });
    ASSERT_TRUE(waitForCall("/system/bin/tcpdump"));
    // The daemon's own: what it holds beyond what the test harness handed down to both.
    std::vector<std::string> daemons = openDescriptors(m_daemon);
    // Each inherited target removes every equal entry, leaving only what the daemon opened itself.
    for (const std::string& inherited : openDescriptors(getpid())) {
        daemons.erase(std::remove(daemons.begin(), daemons.end(), inherited), daemons.end());
    }
    // rfind with position 0 is a prefix test; a non-empty set of socket targets keeps the check
    // below from passing with nothing to compare.
    ASSERT_NE(std::count_if(daemons.begin(), daemons.end(),
                            [](const std::string& t) { return t.rfind("socket:", 0) == 0; }),
              0)
        << "the control socket is among them";
    std::size_t collectors = 0;
    // Every tagged process other than the daemon is counted as a collector, and none may share a
    // descriptor target with the daemon.
    for (pid_t pid : taggedProcesses()) {
        if (pid == m_daemon) continue;
        ++collectors;
        for (const std::string& target : openDescriptors(pid)) {
            EXPECT_EQ(std::count(daemons.begin(), daemons.end(), target), 0)
                << "process " << pid << " holds " << target;
        }
    }
    // Guards against a pass in which no collector was found at all.
    EXPECT_GT(collectors, 0u);
}

TEST_F(StartupTest, RebootCatchLogReportsAFailedSettingsWrite) {
    // A truncated JSON object, so the daemon cannot update the settings file and the request fails
    // with status 1.
    ASSERT_TRUE(writeFile(std::string(kRoot) + "log_config.json", "{ \"log_auto\": "));
    auto client = connectClient();
    EXPECT_EQ(request(*client, "serial:4;action:reboot_catch_log;type:tcpdump", 4, 1),
              (Lines{{4, "reboot_catch_log", 1}}));
    EXPECT_TRUE(waitForLog("update log config file failed"));
    const Lines lines = greeting();
    EXPECT_EQ(find(lines, -2), nullptr) << "the flag stays off";
    EXPECT_EQ(find(lines, -3), nullptr) << "nothing was started";
}

TEST_F(StartupTest, KernelLogThatCannotBeOpenedIsReported) {
    // The device's kernel log is a file bound over /dev/kmsg: take it away.
    umount2("/dev/kmsg", MNT_DETACH);
    unlink("/dev/kmsg");
    ASSERT_NE(access("/dev/kmsg", F_OK), 0);
    auto client = connectClient();
    // The request is still accepted with 0; the failure to open shows only in the daemon's log.
    EXPECT_EQ(request(*client, "serial:1;action:catch_log;type:dmesg", 1, 1),
              (Lines{{1, "dmesg", 0}}));
    EXPECT_TRUE(waitForLog("fail to open /dev/kmsg"));
    EXPECT_EQ(request(*client, "serial:2;action:stop_log;type:dmesg", 2, 1),
              (Lines{{2, "dmesg", 0}}));
    // Nothing is left counted as running: the next start is tried afresh.
    EXPECT_EQ(request(*client, "serial:3;action:catch_log;type:dmesg", 3, 1),
              (Lines{{3, "dmesg", 0}}));
    // The failed open and the restart must not have ended the daemon.
    EXPECT_TRUE(daemonAlive());
}

// A log reader that went away must not end the daemon: broken pipes are ignored.
TEST_F(StartupTest, BrokenPipeIsIgnored) {
    std::ifstream status("/proc/" + std::to_string(m_daemon) + "/status");
    std::string line;
    unsigned long long ignored = 0;
    while (std::getline(status, line)) {
        // SigIgn is a hex mask after the 7-character prefix; stoull skips the tab that follows it.
        if (line.rfind("SigIgn:", 0) == 0) ignored = std::stoull(line.substr(7), nullptr, 16);
    }
    // Signal n is bit n-1 of the mask.
    EXPECT_NE(ignored & (1ULL << (SIGPIPE - 1)), 0u);
}

}  // namespace
