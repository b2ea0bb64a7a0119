// Collectors run inside the emulated device: the tools they start are the device's
// stand-ins, which record every call.
#include <cutils/properties.h>
#include <device/device_testing.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "HandleAndroidLog/android_collectors.h"
#include "HandleModemLog/modem_collectors.h"
#include "HandleNetworkLog/network_collectors.h"
#include "HandleOtherLog/other_collectors.h"
#include "tests/pattern_match.h"
#include "tests/temp_tree.h"
#include "util/run_command.h"
#include "util/tree_ops.h"
#include "util/vesk_paths.h"
#include "util/vesk_storage.h"
#include "util/vesk_time.h"

namespace {

using Calls = std::vector<std::vector<std::string>>;
using namespace std::chrono_literals;

// Upper bound for each waitFor below; the tools run as separate processes, so their effects appear
// later.
constexpr auto kPatience = 10s;
const std::string kRoot = "/storage/emulated/0/Vesk/";
// These tokens sit in expected names and arguments for parts that vary between runs;
// matchesPattern compares them.
const std::string kTs = kTsToken;
const std::string kAny = kAnyToken;
const auto matches = matchesPattern;

::testing::AssertionResult callsMatch(const Calls& expected, const Calls& actual) {
    // Each argument is shown in angle brackets, so empty arguments and spaces stay visible in a
    // failure message.
    auto show = [](const Calls& calls) {
        std::string text;
        for (const auto& call : calls) {
            text += "\n  [";
            for (const auto& arg : call) text += "<" + arg + ">";
            text += "]";
        }
        return text;
    };
    // Calls must agree in number, each call in argument count, and each argument by pattern; the
    // loops stop at the first difference.
    bool same = expected.size() == actual.size();
    for (size_t i = 0; same && i < expected.size(); ++i) {
        same = expected[i].size() == actual[i].size();
        for (size_t j = 0; same && j < expected[i].size(); ++j) {
            same = matches(expected[i][j], actual[i][j]);
        }
    }
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected" << show(expected) << "\nactual" << show(actual);
}

// The one entry of a folder whose name matches `expected` (with kTs), or "".
std::string findOutput(const std::string& folder, const std::string& expected) {
    // The first matching entry in listFolder's order is returned. folder must end in '/' because
    // the name is appended directly.
    for (const std::string& name : listFolder(folder)) {
        if (matches(expected, name)) return folder + name;
    }
    return "";
}

std::string property(const char* key) {
    // property_get writes the empty default when the key is unset, so an unset property reads as
    // "".
    char value[PROPERTY_VALUE_MAX] = {};
    property_get(key, value, "");
    return value;
}

class CollectorsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Outside the device every test fails here rather than starting real tools.
        ASSERT_TRUE(device::insideDevice()) << "run through device-run";
        // As the daemon does: collect the collector children, and only those.
        struct sigaction action {};
        action.sa_handler = [](int) { RunCommand::reapChildren(); };
        // SA_RESTART restarts system calls the handler interrupts, and SA_NOCLDSTOP leaves stopped
        // children unreported.
        action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
        sigemptyset(&action.sa_mask);
        ASSERT_EQ(sigaction(SIGCHLD, &action, nullptr), 0);
        ASSERT_EQ(set_vesk_root(kRoot.c_str()), 0);
        // clearCalls empties the record, so each test sees only the calls it caused.
        ASSERT_EQ(create_vesk_folder(), 0);
        device::clearCalls();
    }
    void TearDown() override {
        // A failed stop must not leave tools behind that hold the test's output open.
        for (int leader : leaders_) kill(-leader, SIGKILL);
        // The default SIGCHLD action comes back, so the handler does not outlive the fixture.
        signal(SIGCHLD, SIG_DFL);
    }

    // Remembers the group of a started child for the clean-up.
    int started(int pid) {
        // Only real pids are kept. TearDown's kill with a negative pid reaches the whole group
        // that this child leads.
        if (pid > 0) leaders_.push_back(pid);
        return pid;
    }

    std::vector<int> leaders_;
};

// One row per process collector, so a single test runs the same checks over each.
struct ProcessCollector {
    const char* name;
    int (*start)();
    int (*stop)();
    // Points at the global that start fills and stop resets to -1; logcat and logcatsave share
    // pid_logcat.
    std::atomic<int>* pid;
    Calls calls;         // recorded by start, in order
    std::string folder;  // where the output appears
    std::string output;  // its name, with kTs
};

// The shell and the tool that both logcat starts record: the shell gets the root and the
// time stamp quoted, the tool sees them unquoted.
Calls logcatCalls() {
    // The root and time stamp are single-quoted pieces joined to the fixed parts, so the shell
    // passes one path to logcat, as the second call shows.
    return {{"/vendor/bin/sh", "-c",
             "/system/bin/logcat -b all -r 51200 -n 50 -f '" + kRoot +
                 "'AndroidLog/logcats/logcat'" + kTs + "'.txt"},
            {"/system/bin/logcat", "-b", "all", "-r", "51200", "-n", "50", "-f",
             kRoot + "AndroidLog/logcats/logcat" + kTs + ".txt"}};
}

Calls withFirst(std::vector<std::string> first, Calls rest) {
    // Puts a call before the shared ones; logcat records a clearing "-c" call before its shell.
    rest.insert(rest.begin(), std::move(first));
    return rest;
}

const std::vector<ProcessCollector>& processCollectors() {
    // The table is built on first call, after the namespace constants it uses exist.
    static const std::vector<ProcessCollector> table = {
        {"logcat", start_logcat, stop_logcat, &pid_logcat,
         withFirst({"/system/bin/logcat", "-b", "all", "-c"}, logcatCalls()),
         kRoot + "AndroidLog/logcats/", "logcat" + kTs + ".txt"},
        {"logcatsave", start_logcat_not_clear, stop_logcat_not_clear, &pid_logcat, logcatCalls(),
         kRoot + "AndroidLog/logcats/", "logcat" + kTs + ".txt"},
        {"zorim",
         start_zorim,
         stop_zorim,
         &pid_zorim,
         {{"/vendor/bin/sh", "-c",
           "/vendor/bin/mudrak -f /vendor/etc/default_logmask_5G.cfg -o '" + kRoot + "'ModemLog"},
          {"/vendor/bin/mudrak", "-f", "/vendor/etc/default_logmask_5G.cfg", "-o",
           kRoot + "ModemLog"}},
         kRoot + "ModemLog/",
         "mudrak_" + kAny},
        {"tcpdump",
         start_tcpdump,
         stop_tcpdump,
         &pid_tcpdump,
         {{"/vendor/bin/sh", "-c",
           "/system/bin/tcpdump -i any -w '" + kRoot + "'NetworkLog/any'" + kTs + "'.pcap"},
          {"/system/bin/tcpdump", "-i", "any", "-w", kRoot + "NetworkLog/any" + kTs + ".pcap"}},
         kRoot + "NetworkLog/",
         "any" + kTs + ".pcap"},
        {"gnss",
         start_gnss,
         stop_gnss,
         &pid_gnss,
         {{"/vendor/bin/sh", "-c",
           "/vendor/bin/mudrak -f /vendor/etc/GNSS_New.cfg -o '" + kRoot + "'OtherLog/gnss"},
          {"/vendor/bin/mudrak", "-f", "/vendor/etc/GNSS_New.cfg", "-o", kRoot + "OtherLog/gnss"}},
         kRoot + "OtherLog/gnss/",
         "mudrak_" + kAny},
    };
    return table;
}

TEST_F(CollectorsTest, ProcessCollectorsRunTheirToolInAGroupThatStopEnds) {
    for (const ProcessCollector& c : processCollectors()) {
        SCOPED_TRACE(c.name);
        device::clearCalls();
        // stop returns 2 when nothing is running, both before start and again after a stop.
        EXPECT_EQ(c.stop(), 2);  // never started
        ASSERT_EQ(c.start(), 0);
        // The pid is recorded for TearDown's group kill before any assertion can end the test.
        const int pid = started(c.pid->load());
        ASSERT_GT(pid, 0);
        // Waits until enough calls are recorded, then compares all of them.
        ASSERT_TRUE(device::waitFor([&] { return device::readCalls().size() >= c.calls.size(); },
                                    kPatience));
        EXPECT_TRUE(callsMatch(c.calls, device::readCalls()));
        std::string output;
        ASSERT_TRUE(device::waitFor(
            [&] {
                output = findOutput(c.folder, c.output);
                // The output file must exist and hold data, showing the tool really writes.
                return !output.empty() && !readFile(output).empty();
            },
            kPatience))
            << c.folder;
        // The tool runs in a process group led by the started pid.
        EXPECT_FALSE(device::processesInGroup(pid).empty());

        EXPECT_EQ(c.stop(), 0);
        // stop resets the shared pid to -1.
        EXPECT_EQ(c.pid->load(), -1);
        EXPECT_TRUE(
            device::waitFor([&] { return device::processesInGroup(pid).empty(); }, kPatience));
        // The group's leader was collected by the handler, not left as a zombie.
        EXPECT_TRUE(device::waitFor([&] { return waitpid(pid, nullptr, WNOHANG) < 0; }, kPatience));
        // The tool writes no more once its group is gone.
        std::string settled = readFile(output);
        std::this_thread::sleep_for(100ms);
        // The file must not change over 100 ms after the stop.
        EXPECT_EQ(readFile(output), settled);
        EXPECT_EQ(c.stop(), 2);
    }
}

// A shell that stays to run more than the tool keeps the tool as its own child: stopping
// must end the whole group, not just the recorded shell.
TEST_F(CollectorsTest, StopEndsToolsTheShellStarted) {
    // stopProcess takes the same atomic pid type as the collectors' globals; "; echo after" keeps
    // the shell alive after tcpdump.
    std::atomic<int> pid{started(RunCommand::exec(
        "/system/bin/tcpdump -i any -w /storage/emulated/0/group.pcap; echo after"))};
    ASSERT_GT(pid.load(), 0);
    const int leader = pid.load();
    // Two processes means the shell and the tcpdump it started.
    ASSERT_TRUE(
        device::waitFor([&] { return device::processesInGroup(leader).size() >= 2; }, kPatience));
    EXPECT_EQ(RunCommand::stopProcess(pid), 0);
    EXPECT_TRUE(
        device::waitFor([&] { return device::processesInGroup(leader).empty(); }, kPatience));
    // The shell itself was collected by the handler.
    EXPECT_TRUE(device::waitFor([&] { return waitpid(leader, nullptr, WNOHANG) < 0; }, kPatience));
}

TEST_F(CollectorsTest, RootIsQuotedForTheShell) {
    // The root holds a quote, $( ), spaces and a semicolon; any shell reading of them would move
    // the capture or split the command.
    const std::string odd = "/storage/emulated/0/it's $(x) a;b/";
    ASSERT_EQ(set_vesk_root(odd.c_str()), 0);
    ASSERT_EQ(create_vesk_folder(), 0);
    ASSERT_EQ(start_tcpdump(), 0);
    started(pid_tcpdump.load());
    std::string capture;
    ASSERT_TRUE(device::waitFor(
        [&] { return !(capture = findOutput(odd + "NetworkLog/", "any" + kTs + ".pcap")).empty(); },
        kPatience));
    EXPECT_EQ(stop_tcpdump(), 0);
    Calls calls = device::readCalls();
    ASSERT_FALSE(calls.empty());
    // The tool's last argument is the output path with every odd character intact and no quotes.
    EXPECT_TRUE(matches(odd + "NetworkLog/any" + kTs + ".pcap", calls.back().back()));
}

TEST_F(CollectorsTest, KernelLogRollsAtTheLimitAndKeepsNoTrailOfEmptyFiles) {
    // With a 1000-byte limit, the 300 lines (260 + 2430 + 5600 = 8290 bytes) span at least eight
    // files.
    set_dmesg_roll_limit_for_testing(1000);
    const std::string folder = kRoot + "AndroidLog/dmesgs/";
    // start_dmesg keeps reading until stop_dmesg, so it runs on its own thread.
    std::future<int> reader = std::async(std::launch::async, start_dmesg);
    std::string text;
    for (int i = 0; i < 300; ++i) text += "<6>[" + std::to_string(i) + "] device kernel line\n";
    device::feedKernelLog(text);

    // The files' contents in the order of their numbers, up to the first missing one.
    auto contents = [&] {
        std::vector<std::string> files;
        // Dropping the final "0" of the first name gives the stem; numbered files are read in
        // order until one is missing.
        std::string first = findOutput(folder, "dmesg" + kTs + ".txt0");
        if (first.empty()) return files;
        const std::string stem = first.substr(0, first.size() - 1);
        for (int n = 0; exists(stem + std::to_string(n)); ++n) {
            files.push_back(readFile(stem + std::to_string(n)));
        }
        return files;
    };
    auto copied = [&] {
        std::string all;
        for (const std::string& file : contents()) all += file;
        return all;
    };
    // The joined files must equal the feed exactly, with no line lost or repeated.
    ASSERT_TRUE(device::waitFor([&] { return copied() == text; }, kPatience));
    std::vector<std::string> files = contents();
    while (!files.empty() && files.back().empty()) files.pop_back();
    // Trailing empty files are dropped before the count, since one may already be waiting for
    // input.
    ASSERT_GE(files.size(), 8u);
    // Every file but the last ended at the roll limit; the last at the end of the feed.
    for (size_t n = 0; n + 1 < files.size(); ++n) {
        // Lines here are at most 28 bytes, so the 30 bytes of slack allow a file to end one whole
        // line past the limit.
        EXPECT_GT(files[n].size(), 1000u) << n;
        EXPECT_LE(files[n].size(), 1000u + 30u) << n;
    }
    const size_t before = listFolder(folder).size();

    // The source now yields nothing again and again: at most one empty file waits.
    std::this_thread::sleep_for(600ms);
    size_t empty = 0;
    for (const std::string& name : listFolder(folder)) empty += readFile(folder + name).empty();
    // At most one empty file and one new entry may appear while the source stays silent.
    EXPECT_LE(empty, 1u);
    EXPECT_LE(listFolder(folder).size(), before + 1);

    // Later lines still arrive.
    device::feedKernelLog("<6>[300] late line\n");
    EXPECT_TRUE(
        device::waitFor([&] { return copied() == text + "<6>[300] late line\n"; }, kPatience));

    // A root changed meanwhile takes the next file.
    const std::string moved = "/storage/emulated/0/Moved/";
    ASSERT_EQ(set_vesk_root(moved.c_str()), 0);
    ASSERT_EQ(create_vesk_folder(), 0);
    std::string later;
    for (int i = 0; i < 100; ++i) later += "<6>[moved " + std::to_string(i) + "] line\n";
    device::feedKernelLog(later);
    const std::string movedFolder = moved + "AndroidLog/dmesgs/";
    EXPECT_TRUE(device::waitFor(
        [&] {
            for (const std::string& name : listFolder(movedFolder)) {
                // kAny stands for the unknown file number after ".txt".
                if (matches("dmesg" + kTs + ".txt" + kAny, name) &&
                    readFile(movedFolder + name).find("[moved ") != std::string::npos) {
                    return true;
                }
            }
            return false;
        },
        kPatience));

    // Stopping ends the reader thread, which returns 0.
    EXPECT_EQ(stop_dmesg(), 0);
    ASSERT_EQ(reader.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(reader.get(), 0);
    // The limit is set back to 0 before the next test.
    set_dmesg_roll_limit_for_testing(0);
}

// A kernel-log start that finds no file it may write ends at once with 1, fed or not.
void expectKernelLogRefused() {
    std::future<int> reader = std::async(std::launch::async, start_dmesg);
    device::feedKernelLog("<6>[1] line\n");
    const bool ended = reader.wait_for(kPatience) == std::future_status::ready;
    // stop_dmesg runs even after a timeout, so a reader still running is not left blocked when
    // get() is called.
    stop_dmesg();
    EXPECT_TRUE(ended);
    EXPECT_EQ(reader.get(), 1);
}

TEST_F(CollectorsTest, KernelLogFileNameHoldingALinkIsRefused) {
    const std::string victim = kRoot + "victim";
    // The victim's content is checked again afterwards.
    ASSERT_TRUE(writeFile(victim, "precious"));
    // The first file's name for every second the start may take its time stamp in.
    const std::time_t now = std::time(nullptr);
    // Seven links, for now-1 through now+5, each name a first ".txt0" file and point at the
    // victim.
    for (std::time_t when = now - 1; when <= now + 5; ++when) {
        const std::string name =
            kRoot + "AndroidLog/dmesgs/dmesg" + vesk_format_time(when) + ".txt0";
        ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0) << name;
    }
    expectKernelLogRefused();
    EXPECT_EQ(readFile(victim), "precious");
}

TEST_F(CollectorsTest, KernelLogFolderSwappedForALinkGetsNoFile) {
    const std::string victim = "/data/vendor/wifi/";
    const std::vector<std::string> before = listFolder(victim);
    const std::string folder = kRoot + "AndroidLog/dmesgs";
    ASSERT_TRUE(removeTree(folder));
    // The dmesgs folder itself becomes a link to a wifi data folder whose listing must not change.
    ASSERT_EQ(symlink(victim.c_str(), folder.c_str()), 0);
    expectKernelLogRefused();
    EXPECT_EQ(listFolder(victim), before);
    ASSERT_TRUE(removeTree(folder));
}

struct WatchCollector {
    const char* name;
    int (*start)();
    int (*stop)();
    std::string watched;
    std::string copy;  // where a watched file's copy lands
};

TEST_F(CollectorsTest, TombstoneAndAnrCopiesFollowEachChange) {
    const WatchCollector table[] = {
        {"tombstone", start_tombstone, stop_tombstone, "/data/tombstones/",
         kRoot + "AndroidLog/tomestones/tombstones/"},
        {"anr", start_anr, stop_anr, "/data/anr/", kRoot + "AndroidLog/anrs/anr/"},
    };
    for (const WatchCollector& c : table) {
        SCOPED_TRACE(c.name);
        // start blocks while it watches, so it runs asynchronously.
        std::future<int> watcher = std::async(std::launch::async, c.start);
        // The watch starts asynchronously: change again until a change is copied.
        bool copiedOnce = false;
        // Up to 20 rounds of 500 ms; each round writes new content, so only a fresh copy can
        // match.
        for (int round = 0; round < 20 && !copiedOnce; ++round) {
            const std::string content = "round " + std::to_string(round);
            ASSERT_TRUE(writeFile(c.watched + "new_entry", content));
            copiedOnce =
                device::waitFor([&] { return readFile(c.copy + "new_entry") == content; }, 500ms);
        }
        ASSERT_TRUE(copiedOnce);
        // Every change runs a copy of its own; wait for the last to finish.
        for (const std::string& name : listFolder(c.watched)) {
            // Each watched file must end with an identical copy.
            EXPECT_TRUE(device::waitFor(
                [&] { return readFile(c.copy + name) == readFile(c.watched + name); }, kPatience))
                << name;
        }
        // A later change is copied again.
        ASSERT_TRUE(writeFile(c.watched + "second", "second change"));
        EXPECT_TRUE(device::waitFor([&] { return readFile(c.copy + "second") == "second change"; },
                                    kPatience));
        // Stopping the watch makes the blocked start return 0.
        EXPECT_EQ(c.stop(), 0);
        ASSERT_EQ(watcher.wait_for(kPatience), std::future_status::ready);
        EXPECT_EQ(watcher.get(), 0);
    }
}

TEST_F(CollectorsTest, BugreportFormatFollowsTheRelease) {
    struct Case {
        const char* release;
        Calls calls;
        std::string output;
    };
    // system() runs the host's shell, which is not recorded: only the tool is.
    const Case cases[] = {
        {"10", {{"/system/bin/bugreport"}}, "bugreport" + kTs + ".txt"},
        {"11", {{"/system/bin/bugreportz", "-s"}}, "bugreport" + kTs + ".zip"},
    };
    const std::string folder = kRoot + "AndroidLog/bugreports/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        // init_android_version reads the release again. "10" gives bugreport to a .txt, "11" gives
        // bugreportz -s to a .zip.
        device::setDeviceProperty("ro.system.build.version.release", c.release);
        init_android_version();
        device::clearCalls();
        EXPECT_EQ(start_bugreport(), 0);
        // No tool call is recorded at start; the call appears once stop_bugreport has returned.
        EXPECT_TRUE(device::readCalls().empty());
        EXPECT_EQ(stop_bugreport(), 0);
        Calls calls = device::readCalls();
        EXPECT_TRUE(callsMatch(c.calls, calls));
        std::string report = findOutput(folder, c.output);
        ASSERT_FALSE(report.empty());
        EXPECT_FALSE(readFile(report).empty());
        // The folder is emptied, so the next case cannot match this case's report.
        for (const std::string& name : listFolder(folder)) removeTree(folder + name);
    }
}

TEST_F(CollectorsTest, WifiSwitchesDiagnosticsAndCopiesItsData) {
    EXPECT_EQ(start_wifi(), 0);
    // start sets the diagnostics property to 1, and stop sets it to 0 and copies the driver log.
    EXPECT_EQ(property("persist.vendor.vesk.pomel_diag"), "1");
    EXPECT_EQ(stop_wifi(), 0);
    EXPECT_EQ(property("persist.vendor.vesk.pomel_diag"), "0");
    EXPECT_EQ(readFile(kRoot + "OtherLog/wifi/wifi_driver.log"),
              readFile("/data/vendor/wifi/wifi_driver.log"));
}

TEST_F(CollectorsTest, BluetoothRaisesTracesAndSwitchesTheSnoopLog) {
    EXPECT_EQ(start_bt(), 0);
    // The sed call rewrites every TRC_ level of 2 in the conf to 6.
    EXPECT_TRUE(callsMatch({{"/system/bin/sed", "-i", "-e", "s/\\(TRC_.*\\)=2/\\1=6/g",
                             "/etc/bluetooth/bt_stack.conf"},
                            {"/system/bin/setprop", "persist.bluetooth.btsnooplogmode", "full"},
                            {"/system/bin/setprop", "persist.bluetooth.btsnoopenable", "true"}},
                           device::readCalls()));
    std::string conf = readFile("/etc/bluetooth/bt_stack.conf");
    EXPECT_NE(conf.find("TRC_HCI=6"), std::string::npos);
    EXPECT_EQ(conf.find("=2"), std::string::npos);
    EXPECT_EQ(property("persist.bluetooth.btsnooplogmode"), "full");

    device::clearCalls();
    EXPECT_EQ(stop_bt(), 0);
    EXPECT_TRUE(callsMatch({{"/system/bin/setprop", "persist.bluetooth.btsnooplogmode", "disabled"},
                            {"/system/bin/setprop", "persist.bluetooth.btsnoopenable", "false"}},
                           device::readCalls()));
    EXPECT_EQ(property("persist.bluetooth.btsnooplogmode"), "disabled");
    EXPECT_EQ(property("persist.bluetooth.btsnoopenable"), "false");
    // stop also copies the snoop log files under the root.
    EXPECT_EQ(readFile(kRoot + "OtherLog/bluetooth/logs/snoop_sample.log"),
              readFile("/data/misc/bluetooth/logs/snoop_sample.log"));
    // The trace levels stay raised.
    EXPECT_EQ(readFile("/etc/bluetooth/bt_stack.conf"), conf);
}

}  // namespace
