// Start-up of the real console: its order and output, the pauses around enabling, the
// status report, and the ways loading the stack can fail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "console_runner.h"

namespace bleprobe_test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

const char* const kStartupOut =
    "\n"
    ":::::::::::::::::::::::::::::::::::::::::::::::::::\n"
    ":: bleprobe test app starting\n"
    " loaded HAL Success\n"
    "INIT BT \n"
    "HAL REQUEST SUCCESS\n"
    "ENABLE BT\n"
    "ADAPTER STATE UPDATED : ON\n"
    "HAL REQUEST SUCCESS\n";

const char* const kStartupTail =
    "Get GAP IF\n"
    "Get GATT IF\n"
    "Get L2CAP IF\n"
    "GATT IF INIT Done\n"
    "\n"
    " Before l2cap init\n"
    "\n"
    " after l2cap init>";

const char* const kStartupCalls =
    "init guest=0 common_criteria=0 config_compare=0 flags=null atv=0 data_dir=null\n"
    "get_profile_interface vendor\n"
    "set_os_callouts\n"
    "sleep 5\n"
    "enable\n"
    "set_adapter_property type=7 len=2 value=2\n"
    "set_adapter_property type=9 len=4 value=1000\n"
    "set_adapter_property type=1 len=9 value=\"GATTTOOL\\0\"\n"
    "sleep 5\n"
    "vendor.get_test_ops 3\n"
    "vendor.get_test_ops 5\n"
    "vendor.get_test_ops 4\n"
    "get_profile_interface gatt\n"
    "vendor.get_test_ops 0\n"
    "gatt.init\n"
    "test_l2cap.register set\n";

const char* const kShutdownOut =
    "shutdown bleprobe test app\n"
    "\n"
    "Unloading HAL lib\n"
    "HAL library unloaded (Success)\n"
    ":: bleprobe test app terminating\n";

TEST(BleprobeStartup, RunsItsStepsInOrderAndQuits) {
    ConsoleRun run;
    run.scenario = "on enable adapter_state 1\n";
    run.input = {"quit"};
    ConsoleResult result = run_console(run);

    ASSERT_EQ(result.exit_status, 0);
    std::string first_line = result.out.substr(0, result.out.find('\n'));
    EXPECT_THAT(first_line, MatchesRegex("set_aid_and_cap : pid [0-9]+, uid [0-9]+ gid [0-9]+"));
    std::string rest = result.out.substr(first_line.size() + 1);
    EXPECT_THAT(rest, StartsWith(kStartupOut));
    // The interface address is the stand-in's; the lines around it are fixed.
    EXPECT_THAT(rest, HasSubstr("HAL REQUEST SUCCESS\nGet SMP IF BT Interface = "));
    EXPECT_THAT(rest, HasSubstr(std::string(" \n\n") + kStartupTail + kShutdownOut));
    EXPECT_EQ(result.calls, kStartupCalls);
    EXPECT_EQ(result.err, "");
}

// Without the time shim: the two pauses around enabling last five seconds each.
TEST(BleprobeStartup, PausesFiveSecondsBeforeAndAfterEnabling) {
    ConsoleRun run;
    run.scenario = "on enable adapter_state 1\n";
    run.input = {"quit"};
    run.real_time = true;
    run.record_times = true;
    ConsoleResult result = run_console(run);
    ASSERT_EQ(result.exit_status, 0);

    std::map<std::string, long> at;  // first time each call was seen
    std::istringstream lines(result.calls);
    std::string line;
    std::string order;
    while (std::getline(lines, line)) {
        size_t space = line.find(' ');
        std::string call = line.substr(space + 1);
        if (!at.count(call)) at[call] = std::stol(line.substr(0, space));
        order += call + "\n";
    }
    std::string expected_order;
    std::istringstream expected(kStartupCalls);
    while (std::getline(expected, line))
        if (line != "sleep 5") expected_order += line + "\n";
    EXPECT_EQ(order, expected_order);
    EXPECT_GE(at["enable"] - at["set_os_callouts"], 5000);
    EXPECT_GE(at["vendor.get_test_ops 3"] - at["enable"], 5000);
}

struct StatusCase {
    int status;
    const char* name;
};

class StatusReport : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusReport, NamesTheEnableStatus) {
    ConsoleRun run;
    run.scenario = "status enable " + std::to_string(GetParam().status) + "\n";
    run.input = {"quit"};
    ConsoleResult result = run_console(run);
    EXPECT_THAT(result.out,
                HasSubstr("ENABLE BT\nHAL REQUEST FAILED status : " +
                          std::to_string(GetParam().status) + " (" + GetParam().name + ")\n"));
    EXPECT_EQ(result.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Bleprobe, StatusReport,
    ::testing::Values(StatusCase{1, "BT_STATUS_FAIL"}, StatusCase{2, "BT_STATUS_NOT_READY"},
                      StatusCase{3, "BT_STATUS_NOMEM"}, StatusCase{4, "BT_STATUS_BUSY"},
                      StatusCase{5, "unknown status code"}, StatusCase{6, "BT_STATUS_UNSUPPORTED"},
                      StatusCase{7, "unknown status code"}, StatusCase{-1, "unknown status code"}));

const char* const kNoLibraryStart = ":: bleprobe test app starting\n";

TEST(BleprobeStackLoading, MissingLibraryEndsWithStatusZero) {
    ConsoleRun run;
    run.library_dir = "/nonexistent";
    ConsoleResult result = run_console(run);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_THAT(result.out, EndsWith(std::string(kNoLibraryStart) +
                                     "failed to load Bluetooth libraryNo Bluetooth Library found"));
    EXPECT_THAT(result.err, StartsWith("HAL failed to initialize, exit\n: "));
    EXPECT_EQ(result.calls, "");
}

TEST(BleprobeStackLoading, MissingSymbolEndsWithStatusZero) {
    ConsoleRun run;
    run.library_dir = NOSYMBOL_STACK_DIR;
    ConsoleResult result = run_console(run);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_THAT(result.out, EndsWith(std::string(kNoLibraryStart) +
                                     "failed to load symbol from Bluetooth library"
                                     "No Bluetooth Library found"));
    EXPECT_THAT(result.err, StartsWith("HAL failed to initialize, exit\n: "));
}

TEST(BleprobeStackLoading, MissingLibraryRemovesThePidFile) {
    // The pid file lives under /data: run inside an emulated device (a fresh root of its
    // own). The console has dropped to the bluetooth user by then, so the device's root and
    // /data are opened to it.
    std::string script = std::string(
                             "chmod 755 / && chmod 777 /data && touch /data/.bleprobe_pid && "
                             "LD_LIBRARY_PATH=/nonexistent ") +
                         BLEPROBE_BINARY +
                         " </dev/null >/dev/null 2>&1; status=$?; "
                         "test ! -e /data/.bleprobe_pid && exit $status; exit 9";
    std::string command = std::string(DEVICE_RUN) + " -- sh -c '" + script + "' 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(BleprobeStackLoading, MissingVendorInterfaceEndsWithStatusZero) {
    ConsoleRun run;
    run.scenario = "absent vendor\n";
    run.input = {"quit"};
    ConsoleResult result = run_console(run);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_THAT(result.out, HasSubstr("INIT BT \nError in loading vendor interface \n"));
    EXPECT_EQ(result.calls,
              "init guest=0 common_criteria=0 config_compare=0 flags=null atv=0 data_dir=null\n"
              "get_profile_interface vendor\n");
}

struct MissingTableCase {
    const char* absent;  // the stand-in's name of the table it withholds
    const char* message;
    const char* last_call;   // the last call of the usual start-up that is made
    const char* more_calls;  // and what follows it
};

class MissingTable : public ::testing::TestWithParam<MissingTableCase> {};

// A test table or GATT interface the stack does not hand out ends start-up, before the
// console registers anything with it, instead of failing on first use.
TEST_P(MissingTable, EndsStartupWithItsName) {
    ConsoleRun run;
    run.scenario = "on enable adapter_state 1\nabsent " + std::string(GetParam().absent) + "\n";
    run.input = {"c_gap_attr_init", "quit"};
    ConsoleResult result = run_console(run);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(result.out, HasSubstr(std::string(GetParam().message) + "\n"));
    EXPECT_EQ(result.out.find('>'), std::string::npos) << result.out;
    std::string calls = kStartupCalls;
    calls = calls.substr(0, calls.find(GetParam().last_call) + std::strlen(GetParam().last_call));
    EXPECT_EQ(result.calls, calls + "\n" + GetParam().more_calls);
}

INSTANTIATE_TEST_SUITE_P(
    Bleprobe, MissingTable,
    ::testing::Values(
        MissingTableCase{"test3", "Get L2CAP IF\nError in loading GATT test interface ",
                         "vendor.get_test_ops 0", ""},
        MissingTableCase{"test5", "Get L2CAP IF\nError in loading SMP test interface ",
                         "vendor.get_test_ops 0", ""},
        MissingTableCase{"test4", "Get L2CAP IF\nError in loading GAP test interface ",
                         "vendor.get_test_ops 0", ""},
        MissingTableCase{"gatt", "Get L2CAP IF\nError in loading GATT interface ",
                         "vendor.get_test_ops 0", ""},
        // fetched a second time before the console gives up on it
        MissingTableCase{"test0",
                         "GATT IF INIT Done\n\n Before l2cap init\nGet L2cap testapp "
                         "interfacesError in loading L2CAP test interface ",
                         "gatt.init", "vendor.get_test_ops 0\n"}));

// When the first fetch of the L2CAP test table gives nothing, the second one is kept: the
// callbacks are registered with it and the L2CAP commands use it.
TEST(BleprobeStartup, KeepsTheSecondL2capTableFetch) {
    ConsoleRun run;
    run.scenario = "on enable adapter_state 1\nabsent test0#1\n";
    run.input = {"le_coc_disconnect 5", "quit"};
    ConsoleResult result = run_console(run);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_THAT(result.out, HasSubstr("GATT IF INIT Done\n\n Before l2cap init\n"
                                      "Get L2cap testapp interfaces\n after l2cap init>"));
    std::string calls = kStartupCalls;
    const std::string registration = "test_l2cap.register set\n";
    calls.insert(calls.find(registration), "vendor.get_test_ops 0\n");
    EXPECT_EQ(result.calls, calls + "test_l2cap.disconnect_req 0x5\n");
}

// A failed init fetches no vendor interface; the console then cannot reach the test tables
// and ends with status 0 after the enable pauses, naming the failed init as the cause.
TEST(BleprobeStackLoading, FailedInitEndsBeforeTheTestTables) {
    ConsoleRun run;
    run.scenario = "status init 1\n";
    run.input = {"quit"};
    ConsoleResult result = run_console(run);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_THAT(result.out, EndsWith("INIT BT \nHAL REQUEST FAILED status : 1 (BT_STATUS_FAIL)\n"
                                     "ENABLE BT\nHAL REQUEST SUCCESS\n"
                                     "Error in initialising the Bluetooth stack \n"));
    EXPECT_EQ(result.calls,
              "init guest=0 common_criteria=0 config_compare=0 flags=null atv=0 data_dir=null\n"
              "sleep 5\nenable\nsleep 5\n");
}

}  // namespace
}  // namespace bleprobe_test
