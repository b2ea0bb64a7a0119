// Runs inside the emulated device: the tool stand-ins, their records and their outputs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "device/device_testing.h"
#include "process_util.h"

namespace device {
namespace {

using test::exists;
using test::readFile;
using test::run;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Argv = std::vector<std::string>;

constexpr std::chrono::seconds kPatience(20);

class StandinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test needs the emulated device. clearCalls runs before every test, so a test's
        // readCalls comparison covers only its own calls.
        ASSERT_TRUE(insideDevice()) << "run through device-run";
        clearCalls();
    }

    // Starts a long-running tool in its own group and ends the group once `ready` holds.
    void runUntil(const Argv& argv, const std::function<bool()>& ready) {
        pid_t leader = test::startInOwnGroup(argv);
        bool done = waitFor(ready, kPatience);
        // The group is killed before the assertion, so even a timeout leaves no tool running.
        test::killGroup(leader);
        ASSERT_TRUE(done) << argv[0] << " never got ready";
    }

    // Readiness check built on the call record: true once it holds at least `count` calls.
    static bool recorded(size_t count) { return readCalls().size() >= count; }
};

TEST_F(StandinTest, EveryStandinRecordsExactlyItsArguments) {
    // The shell call checks that a tab, a newline, a backslash, an empty argument and a blank
    // argument are all recorded unchanged.
    const std::vector<Argv> shortLived = {
        {"/system/bin/logcat", "-b", "all", "-c"},
        {"/system/bin/bugreport"},
        {"/system/bin/bugreportz", "-s"},
        {"/system/bin/setprop", "persist.test.key", "two words"},
        {"/system/bin/getprop", "persist.test.key"},
        {"/system/bin/sed", "-n", "1p", "/etc/bluetooth/bt_stack.conf"},
        {"/vendor/bin/sh", "-c", "exit 0", "tab\there", "line\nbreak", "back\\slash", "", " "},
    };
    // These tools do not exit on their own. Each one is started, waited on until its call appears,
    // and then killed.
    const std::vector<Argv> longLived = {
        {"/system/bin/tcpdump", "-i", "any", "-w", "/data/capture.pcap"},
        {"/vendor/bin/mudrak", "-f", "/vendor/etc/default_logmask_5G.cfg", "-o", "/data/modem"},
        {"/system/bin/logcat", "-b", "all", "-r", "4", "-n", "2", "-f", "/data/logcat.txt"},
    };
    std::vector<Argv> expected;
    for (const auto& argv : shortLived) {
        EXPECT_EQ(run(argv).status, 0) << argv[0];
        expected.push_back(argv);
    }
    for (const auto& argv : longLived) {
        // `expected` grows before runUntil, so the wait asks for one more call than has been
        // recorded, namely this tool's call.
        expected.push_back(argv);
        runUntil(argv, [&] { return recorded(expected.size()); });
    }
    // ElementsAreArray also checks order, so calls must appear in the order they were made.
    EXPECT_THAT(readCalls(), ElementsAreArray(expected));
}

TEST_F(StandinTest, ConcurrentCallsKeepTheirLinesWhole) {
    constexpr int kCallers = 8;
    constexpr int kCallsEach = 5;
    // A 3000-byte argument makes each record long, so writes from concurrent calls that
    // interleaved would show up as broken or extra lines.
    const std::string longArgument(3000, 'x');
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallers; ++caller) {
        // `caller` is captured by value because the loop variable changes. `longArgument` is
        // shared by reference; it outlives the threads because they are joined below.
        callers.emplace_back([&, caller] {
            for (int call = 0; call < kCallsEach; ++call) {
                run({"/system/bin/getprop", "caller." + std::to_string(caller), longArgument});
            }
        });
    }
    for (auto& thread : callers) thread.join();
    auto calls = readCalls();
    // Eight callers times five calls gives 40 records. A torn line would change this count or fail
    // the field checks that follow.
    ASSERT_EQ(calls.size(), static_cast<size_t>(kCallers * kCallsEach));
    for (const auto& call : calls) {
        ASSERT_EQ(call.size(), 3u);
        EXPECT_EQ(call[0], "/system/bin/getprop");
        EXPECT_EQ(call[2], longArgument);
    }
}

TEST_F(StandinTest, WrappedProgramsStillDoTheirWork) {
    struct Case {
        Argv argv;
        std::string output;
    };
    // sh numbers its positional parameters after the "sh" word, so $1 is "from the shell". A
    // getprop third argument is printed when the property has no value.
    const std::vector<Case> cases = {
        {{"/vendor/bin/sh", "-c", "printf %s \"$1\"", "sh", "from the shell"}, "from the shell"},
        {{"/system/bin/sed", "-n", "3p", "/etc/bluetooth/bt_stack.conf"}, "TRC_BTM=2\n"},
        {{"/system/bin/setprop", "persist.vendor.test", "on"}, ""},
        {{"/system/bin/getprop", "persist.vendor.test"}, "on\n"},
        {{"/system/bin/getprop", "ro.system.build.version.release", "unset"}, "unset\n"},
    };
    for (const auto& c : cases) {
        auto result = run(c.argv);
        EXPECT_EQ(result.status, 0) << c.argv[0];
        EXPECT_EQ(result.output, c.output) << c.argv[0];
    }
    // The value written by setprop is also checked in its backing file, not only through getprop.
    EXPECT_EQ(readFile("/data/property/persist.vendor.test"), "on");
}

TEST_F(StandinTest, LogcatRotatesItsFileAtTheSizeLimit) {
    const std::string file = "/data/rotating.txt";
    ino_t firstOldest = 0;
    // Gives 0 while the ".2" file does not exist.
    auto oldestInode = [&]() -> ino_t {
        struct stat st {};
        return stat((file + ".2").c_str(), &st) == 0 ? st.st_ino : 0;
    };
    // The oldest slot taking a second file means the chain has shifted past its end.
    runUntil({"/system/bin/logcat", "-r", "1", "-n", "2", "-f", file}, [&] {
        ino_t now = oldestInode();
        // The first inode seen is kept. While ".2" is still missing this stores 0 again, so the
        // first real file is captured on a later poll.
        if (firstOldest == 0) firstOldest = now;
        return now != 0 && now != firstOldest;
    });
    // With "-n 2", only two rotated files may exist.
    EXPECT_FALSE(exists(file + ".3"));
    for (const auto& rotated : {file + ".1", file + ".2"}) {
        const auto size = readFile(rotated).size();
        // With "-r 1" the limit is 1024 bytes, so every rotated file must have reached it.
        EXPECT_GE(size, 1024u) << rotated;
        EXPECT_LT(size, 1024u + 200u) << rotated;  // at most one line past the limit
    }
    EXPECT_THAT(readFile(file + ".1"), ::testing::HasSubstr(" I logcat: sample line "));
}

TEST_F(StandinTest, LogcatRefusesBadRotationValues) {
    // A negative value, trailing garbage, an empty value and a number too large for 64 bits must
    // each end with status 1 and create no file.
    for (const auto& bad : {"-5", "12x", "", "99999999999999999999"}) {
        EXPECT_EQ(run({"/system/bin/logcat", "-r", bad, "-f", "/data/never.txt"}).status, 1) << bad;
    }
    EXPECT_FALSE(exists("/data/never.txt"));
}

TEST_F(StandinTest, TcpdumpWritesCaptureHeaderAndKeepsRunning) {
    const std::string file = "/storage/emulated/0/any.pcap";
    const std::string expectedHeader("\xd4\xc3\xb2\xa1\x02\x00\x04\x00", 8);
    runUntil({"/system/bin/tcpdump", "-i", "any", "-w", file},
             [&] { return readFile(file).size() >= 24; });
    const std::string header = readFile(file);
    ASSERT_EQ(header.size(), 24u);
    EXPECT_EQ(header.substr(0, 8), expectedHeader);
    EXPECT_EQ(header.substr(20, 4), std::string("\x71\x00\x00\x00", 4));  // link type 113
}

TEST_F(StandinTest, MudrakWritesIntoItsOutputFolder) {
    const std::string folder = "/storage/emulated/0/Vesk/OtherLog/gnss";
    runUntil({"/vendor/bin/mudrak", "-f", "/vendor/etc/GNSS_New.cfg", "-o", folder}, [&] {
        // The shell expands the glob. grep -qs exits 0 only once some .log file in the folder
        // holds the line, and it stays silent while no file matches.
        return run({"/bin/sh", "-c", "grep -qs 'sample line 1' " + folder + "/*.log"}).status == 0;
    });
    // A missing configuration file must fail before the output folder is created.
    EXPECT_EQ(run({"/vendor/bin/mudrak", "-f", "/vendor/etc/missing.cfg", "-o", "/data/m"}).status,
              1);
    EXPECT_FALSE(exists("/data/m"));
}

TEST_F(StandinTest, BugReportsComeAsTextOrZip) {
    auto text = run({"/system/bin/bugreport"});
    EXPECT_EQ(text.status, 0);
    EXPECT_THAT(text.output, ::testing::StartsWith("Bug report of the emulated device\n"));

    auto streamed = run({"/system/bin/bugreportz", "-s"});
    EXPECT_EQ(streamed.status, 0);
    // PK\x03\x04 opens a zip local file header. PK\x05\x06 starts the 22-byte end record that
    // closes a zip with no comment, so the stream must be longer than that record plus the text
    // report.
    ASSERT_GT(streamed.output.size(), 22u + text.output.size());
    EXPECT_EQ(streamed.output.substr(0, 4), "PK\x03\x04");
    EXPECT_EQ(streamed.output.substr(streamed.output.size() - 22, 4), "PK\x05\x06");

    auto stored = run({"/system/bin/bugreportz"});
    EXPECT_EQ(stored.status, 0);
    ASSERT_THAT(stored.output, ::testing::StartsWith("OK:/data/device/bugreports/"));
    // Drops the leading "OK:" and the last character. Example:
    // "OK:/data/device/bugreports/a.zip\n" gives "/data/device/bugreports/a.zip".
    std::string path = stored.output.substr(3, stored.output.size() - 4);
    EXPECT_EQ(readFile(path).substr(0, 4), "PK\x03\x04");
}

TEST_F(StandinTest, KillingTheGroupLeavesNoProcessBehind) {
    const std::vector<Argv> tools = {
        {"/system/bin/logcat", "-f", "/data/group.txt"},
        {"/system/bin/tcpdump", "-i", "any", "-w", "/data/group.pcap"},
        {"/vendor/bin/mudrak", "-f", "/vendor/etc/GNSS_New.cfg", "-o", "/data/group"},
        // The daemon's way: a shell that starts the tool as its child.
        {"/vendor/bin/sh", "-c", "/system/bin/logcat -f /data/shell.txt; echo never"},
    };
    for (const auto& argv : tools) {
        clearCalls();
        pid_t leader = test::startInOwnGroup(argv);
        ASSERT_TRUE(
            waitFor([&] { return recorded(argv[0] == "/vendor/bin/sh" ? 2 : 1); }, kPatience))
            << argv[0];
        EXPECT_FALSE(processesInGroup(leader).empty());
        test::killGroup(leader);
        // Only the leader is reaped, so the other members may take time to vanish; the check polls
        // until the group is empty.
        EXPECT_TRUE(waitFor([&] { return processesInGroup(leader).empty(); }, kPatience))
            << argv[0];
    }
}

}  // namespace
}  // namespace device
