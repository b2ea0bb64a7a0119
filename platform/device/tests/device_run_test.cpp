// Runs on the host: device-run itself, seen from outside the device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "device/device_testing.h"
#include "process_util.h"

namespace device {
namespace {

using test::exists;
using test::run;
using Argv = std::vector<std::string>;

// Runs the script under /bin/sh inside the device; "--" ends device-run's own options.
Argv deviceRun(const Argv& options, const std::string& script) {
    Argv argv = {DEVICE_RUN};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"--", "/bin/sh", "-c", script});
    return argv;
}

// A fresh host folder to pass as "--root"; it is removed on destruction without crossing into
// other file systems, such as mounts left inside.
class TemporaryRoot {
  public:
    TemporaryRoot() {
        char pattern[] = "/tmp/device-run-test.XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TemporaryRoot() { run({"/bin/rm", "-rf", "--one-file-system", path_}); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

TEST(DeviceRun, ExitStatusIsTheProgramsOwn) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"exit 0", 0}, {"exit 7", 7}, {"kill -9 $$", 137}, {"exec /no/such/program", 127}};
    for (const auto& [script, status] : cases) {
        EXPECT_EQ(run(deviceRun({}, script)).status, status) << script;
    }
    // Bad usage of device-run itself gives 125.
    EXPECT_EQ(run({DEVICE_RUN, "--bogus", "true"}).status, 125);
    EXPECT_EQ(run({DEVICE_RUN}).status, 125);
}

TEST(DeviceRun, TemporaryRootIsRemovedUnlessKept) {
    auto removed = run(deviceRun({}, "printf %s \"$DEVICE_ROOT\""));
    // The root is printed without a newline, so exists can check it as is.
    ASSERT_THAT(removed.output, ::testing::StartsWith("/tmp/"));
    EXPECT_FALSE(exists(removed.output));

    auto kept = run(deviceRun({"--keep"}, "printf %s \"$DEVICE_ROOT\""));
    ASSERT_THAT(kept.output, ::testing::StartsWith("/tmp/"));
    EXPECT_TRUE(exists(kept.output + "/system/bin/logcat"));
    run({"/bin/rm", "-rf", "--one-file-system", kept.output});
}

TEST(DeviceRun, TerminationReachesTheProgramAndTheRootIsRemoved) {
    char pattern[] = "/tmp/device-run-test.XXXXXX";
    const std::string signals = mkdtemp(pattern);
    const std::string ready = signals + "/ready", root = signals + "/root";
    pid_t runner = test::startInOwnGroup(
        deviceRun({}, "trap 'exit 3' TERM; echo \"$DEVICE_ROOT\" >" + root + "; mv " + root + " " +
                          ready + "; while :; do sleep 0.05; done"));
    ASSERT_TRUE(waitFor([&] { return exists(ready); }, std::chrono::seconds(20)));
    kill(runner, SIGTERM);
    EXPECT_EQ(test::waitExit(runner), 3);
    std::string deviceRoot = test::readFile(ready);
    ASSERT_THAT(deviceRoot, ::testing::StartsWith("/tmp/"));
    // The path read back ends with echo's newline, which substr drops.
    EXPECT_FALSE(exists(deviceRoot.substr(0, deviceRoot.size() - 1)));
    run({"/bin/rm", "-rf", signals});
}

TEST(DeviceRun, ProcessesLeftInsideEndWithTheProgram) {
    TemporaryRoot root;
    auto result = run(deviceRun({"--root", root.path()},
                                "/system/bin/tcpdump -i any -w /data/left.pcap >/dev/null 2>&1 & "
                                "echo $! >/data/left.pid"));
    ASSERT_EQ(result.status, 0);
    const std::string pid = test::readFile(root.path() + "/data/left.pid");
    ASSERT_FALSE(pid.empty());
    // A process that has exited has no root directory any more.
    const std::string rootOfLeftover = "/proc/" + pid.substr(0, pid.size() - 1) + "/root/";
    // Waits up to 20 seconds for the leftover capture to end after the program has.
    EXPECT_TRUE(waitFor([&] { return access(rootOfLeftover.c_str(), F_OK) != 0; },
                        std::chrono::seconds(20)));
}

TEST(DeviceRun, WorkingDirectoryAndEnvironmentAreKept) {
    setenv("DEVICE_RUN_TEST_VALUE", "passed in", 1);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    auto result =
        run(deviceRun({}, "pwd; echo \"$DEVICE_RUN_TEST_VALUE\"; echo $ZENK_PROPERTY_DIR"));
    // Inside the device the working directory and environment are the host's, with
    // ZENK_PROPERTY_DIR set to /data/property.
    EXPECT_EQ(result.output, std::string(cwd) + "\npassed in\n/data/property\n");
}

// What the device writes lands in its root and nowhere else on the host. Only identities
// are compared: other programs may touch these host paths' times meanwhile.
TEST(DeviceRun, HostKeepsItsOwnFolders) {
    const std::vector<std::string> watched = {"/data",     "/system",       "/vendor",
                                              "/storage",  "/sdcard",       "/dev/socket",
                                              "/dev/kmsg", "/etc/bluetooth"};
    // Missing paths are recorded as absent, so one that appears during the run also fails the
    // comparison.
    auto snapshot = [&] {
        std::vector<std::string> seen;
        for (const auto& path : watched) {
            struct stat st {};
            bool present = lstat(path.c_str(), &st) == 0;
            seen.push_back(
                path + (present ? " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_mode)
                                : " absent"));
        }
        return seen;
    };
    TemporaryRoot root;
    const auto before = snapshot();
    auto result = run(deviceRun({"--root", root.path()},
                                "touch /dev/socket/vesk.socket /data/marker /system/marker && "
                                "sed -i s/=2/=6/ /etc/bluetooth/bt_stack.conf"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(snapshot(), before);
    for (const auto& path : {"/dev/socket/vesk.socket", "/data/marker", "/system/marker"}) {
        EXPECT_TRUE(exists(root.path() + path)) << path;
    }
    // The sed edit turned "=2" into "=6" in the root's copy of the file.
    EXPECT_THAT(test::readFile(root.path() + "/etc/bluetooth/bt_stack.conf"),
                ::testing::HasSubstr("TRC_BTM=6"));
}

TEST(DeviceRun, PersistentRootIsReusedAndItsStandinsRefreshed) {
    TemporaryRoot root;
    auto first = run(deviceRun({"--root", root.path()},
                               "setprop persist.kept yes && echo broken > /system/bin/logcat"));
    ASSERT_EQ(first.status, 0);
    // The repository (this very source) is still shown although the kept root already holds
    // the mount point of the first run.
    auto second = run(deviceRun({"--root", root.path()},
                                "test -e '" __FILE__ "' && getprop persist.kept && "
                                "/system/bin/logcat -b all -c && cat /data/device/calls.log"));
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.output,
              "yes\n"
              "/system/bin/setprop\tpersist.kept\tyes\n"
              "/system/bin/getprop\tpersist.kept\n"
              "/system/bin/logcat\t-b\tall\t-c\n");
}

}  // namespace
}  // namespace device
