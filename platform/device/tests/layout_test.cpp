// Runs inside the emulated device: what the device root holds and the kernel log source.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <future>

#include "device/device_testing.h"
#include "process_util.h"

namespace device {
namespace {

using test::readFile;

enum class Kind { Folder, EmptyFolder, Program, Fifo, File };

// Uses stat, so a symlink is judged by its target, and a path that can't be stat'ed fails every
// kind. Program needs a regular file this process may execute, File a non-empty regular file, and
// EmptyFolder no entries at all, hidden ones included.
bool hasKind(const std::string& path, Kind kind) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    switch (kind) {
        case Kind::Folder:
            return S_ISDIR(st.st_mode);
        case Kind::EmptyFolder:
            return S_ISDIR(st.st_mode) && test::run({"/bin/ls", "-A", path}).output.empty();
        case Kind::Program:
            return S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
        case Kind::Fifo:
            return S_ISFIFO(st.st_mode);
        case Kind::File:
            return S_ISREG(st.st_mode) && st.st_size > 0;
    }
    return false;
}

TEST(DeviceLayout, RootHoldsTheDeviceTree) {
    // The checks below only make sense inside a device root.
    ASSERT_TRUE(insideDevice());
    const std::vector<std::pair<std::string, Kind>> entries = {
        {"/system/bin/logcat", Kind::Program},
        {"/system/bin/bugreport", Kind::Program},
        {"/system/bin/bugreportz", Kind::Program},
        {"/system/bin/tcpdump", Kind::Program},
        {"/system/bin/setprop", Kind::Program},
        {"/system/bin/getprop", Kind::Program},
        {"/system/bin/sed", Kind::Program},
        {"/vendor/bin/sh", Kind::Program},
        {"/vendor/bin/mudrak", Kind::Program},
        {"/vendor/etc/default_logmask_5G.cfg", Kind::File},
        {"/vendor/etc/GNSS_New.cfg", Kind::File},
        {"/etc/bluetooth/bt_stack.conf", Kind::File},
        {"/data/tombstones/tombstone_00", Kind::File},
        {"/data/tombstones/tombstone_02", Kind::File},
        {"/data/anr/traces.txt", Kind::File},
        {"/data/vendor/wifi", Kind::Folder},
        {"/data/misc/bluetooth/logs", Kind::Folder},
        {"/data/property", Kind::Folder},
        {"/storage/emulated/0", Kind::EmptyFolder},
        {"/sdcard", Kind::EmptyFolder},
        {"/dev/socket", Kind::EmptyFolder},
        {"/dev/kmsg", Kind::Fifo},
    };
    for (const auto& [path, kind] : entries) {
        EXPECT_TRUE(hasKind(path, kind)) << path;
    }
    // Host devices stay usable next to the device's own entries.
    EXPECT_EQ(test::run({"/bin/sh", "-c", "echo gone > /dev/null && echo kept"}).output, "kept\n");
    EXPECT_STREQ(getenv("ZENK_PROPERTY_DIR"), "/data/property");
    // With the release property unset, getprop prints an empty line.
    EXPECT_EQ(test::run({"/system/bin/getprop", "ro.system.build.version.release"}).output, "\n");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // The host working directory must also exist inside the device.
    EXPECT_TRUE(hasKind(cwd, Kind::Folder));
}

TEST(DeviceLayout, KernelLogBlocksUntilFed) {
    int reader = open("/dev/kmsg", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // Nothing to read, and no end of file either: a writer is always there.
    pollfd idle{reader, POLLIN, 0};
    // A zero timeout makes poll return at once; 0 means neither data nor a hang-up is pending.
    EXPECT_EQ(poll(&idle, 1, 0), 0);

    // The read blocks in its own thread until feedKernelLog writes, and should return exactly the
    // fed line.
    auto line = std::async(std::launch::async, [reader] {
        char buf[256];
        ssize_t n = read(reader, buf, sizeof(buf));
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    });
    const std::string fed = "<6>[  12.345] first kernel line\n";
    feedKernelLog(fed);
    EXPECT_EQ(line.get(), fed);
    close(reader);
}

TEST(DeviceProperties, ReadOnlyPropertiesCanBeSetAgainByTests) {
    // Setting the read-only key twice, to 10 and then 11, works because setDeviceProperty clears
    // the stored value first.
    for (const char* release : {"10", "11"}) {
        setDeviceProperty("ro.system.build.version.release", release);
        EXPECT_EQ(test::run({"/system/bin/getprop", "ro.system.build.version.release"}).output,
                  std::string(release) + "\n");
    }
    clearDeviceProperty("ro.system.build.version.release");
    // Once the key is cleared, getprop falls back to the default it is given, here "none".
    EXPECT_EQ(test::run({"/system/bin/getprop", "ro.system.build.version.release", "none"}).output,
              "none\n");
    // A name with a space is refused, and "../escape" fails the leading-dot check in
    // clearDeviceProperty.
    EXPECT_THROW(setDeviceProperty("bad key", "1"), std::runtime_error);
    EXPECT_THROW(clearDeviceProperty("../escape"), std::runtime_error);
}

}  // namespace
}  // namespace device
