// The command protocol of the running daemon, spoken over its control socket.
#include <device/device_testing.h>
#include <dirent.h>

#include "e2e/daemon_fixture.h"

namespace {

using Lines = std::vector<Reply>;

// Serials in arrival order, for comparing the order of greeting lines.
std::vector<int> serialsOf(const Lines& lines) {
    std::vector<int> serials;
    for (const Reply& r : lines) serials.push_back(r.serial);
    return serials;
}

// Returns a pointer into lines, valid only while lines lives; if several lines share the serial,
// the first is returned.
const Reply* find(const Lines& lines, int serial) {
    for (const Reply& r : lines) {
        if (r.serial == serial) return &r;
    }
    return nullptr;
}

using ProtocolTest = DaemonTest;

TEST_F(ProtocolTest, ConnectTimeLinesFollowTheState) {
    Lines fresh = greeting();
    // A fresh daemon greets with the version, the root (-4) and the out_date value (-5), "0" by
    // default.
    EXPECT_EQ(fresh, (Lines{{-1, "version 1.2", 0}, {-4, kRoot, 0}, {-5, "0", 0}}));
    // Start-up without a root property keeps the default root and says so; the release
    // it settled on is logged once.
    const std::string log = daemonLog();
    EXPECT_NE(log.find("use default log patch"), std::string::npos);
    const std::string release = "android release version = 10";
    const std::size_t releaseAt = log.find(release);
    ASSERT_NE(releaseAt, std::string::npos);
    // Searching again from just past the first hit must find nothing, which shows the release is
    // logged once.
    EXPECT_EQ(log.find(release, releaseAt + 1), std::string::npos);

    auto client = connectClient();
    // One reply per dispatched type, so two are awaited for logcat and dmesg.
    Lines replies = request(*client, "serial:3;action:catch_log;type:logcat,dmesg", 3, 2);
    ASSERT_EQ(replies.size(), 2u);
    std::set<std::string> answered;
    for (const Reply& r : replies) {
        EXPECT_EQ(r.serial, 3);
        EXPECT_EQ(r.result, 0);
        answered.insert(r.type);
    }
    EXPECT_EQ(answered, (std::set<std::string>{"dmesg", "logcat"}));

    Lines active = greeting();
    // Once something runs, the -3 active-types line and the -6 catch-time line come between the
    // version and the root.
    EXPECT_EQ(serialsOf(active), (std::vector<int>{-1, -3, -6, -4, -5}));
    // Types are listed sorted, each followed by a comma, even though the request named logcat
    // first.
    EXPECT_EQ(active[1].type, "dmesg,logcat,");
    EXPECT_NE(active[2].type.find('_'), std::string::npos) << "catch time " << active[2].type;

    // The restart-time start turns the flag on: the -2 line comes right after the version.
    request(*client, "serial:4;action:reboot_catch_log;type:anr", 4, 1);
    Lines automatic = greeting();
    // The -2 line appears only while the restart-time flag is on.
    EXPECT_EQ(serialsOf(automatic), (std::vector<int>{-1, -2, -3, -6, -4, -5}));
    EXPECT_EQ(automatic[1], (Reply{-2, "log_auto", 0}));
    // The added anr joins the set in sorted order: anr, dmesg, logcat.
    EXPECT_EQ(automatic[2].type, "anr,dmesg,logcat,");

    // Stopping everything and a plain start command clear both again.
    request(*client, "serial:5;action:stop_log;type:logcat,dmesg,anr", 5, 3);
    // A start of an unknown type gets no reply but still clears the restart flag, so only the
    // version, root and out_date lines remain.
    expectNoReply(*client, "serial:6;action:catch_log;type:nothing");
    EXPECT_EQ(serialsOf(greeting()), (std::vector<int>{-1, -4, -5}));
}

TEST_F(ProtocolTest, StartAndStopAreAnsweredPerSlotState) {
    struct Step {
        const char* action;
        const char* type;
        int result;
    };
    // A second start of a running type, and a stop of one that never ran, are refused;
    // a refused start leaves the running type active.
    const Step steps[] = {
        {"stop_log", "tcpdump", 2}, {"catch_log", "tcpdump", 0}, {"catch_log", "tcpdump", 2},
        {"stop_log", "tcpdump", 0}, {"stop_log", "tcpdump", 2},  {"catch_log", "gnss", 0},
        {"catch_log", "gnss", 2},
    };
    auto client = connectClient();
    int serial = 100;
    for (const Step& step : steps) {
        ++serial;
        const std::string text =
            "serial:" + std::to_string(serial) + ";action:" + step.action + ";type:" + step.type;
        Lines got = request(*client, text, serial, 1);
        ASSERT_EQ(got.size(), 1u) << text;
        EXPECT_EQ(got[0], (Reply{serial, step.type, step.result})) << text;
    }
    const std::vector<Reply> lines = greeting();
    const Reply* active = find(lines, -3);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->type, "gnss,");
}

TEST_F(ProtocolTest, RequestsWithoutAnswer) {
    auto client = connectClient();
    const char* silent[] = {
        "action:stop_log;type:logcat",             // no serial
        "serial:4;action:catch_log",               // no type: nothing to dispatch
        "serial:5;action:catch_log;type:foo,bar",  // no keyword
        "serial:6;action:frobnicate;type:logcat",  // unknown action
        "serial:7x;action:catch_log;type:logcat",  // serial is no number
        "exit\n",                                  // a request, and a malformed one
    };
    // Each silent command is checked on its own with a fresh marker request after it.
    for (const char* text : silent) expectNoReply(*client, text);
    // At least one of the malformed commands is logged as a format error.
    EXPECT_NE(daemonLog().find("command error format"), std::string::npos);
    // No -3 line means no type is active.
    EXPECT_EQ(find(greeting(), -3), nullptr) << "nothing may have started";
}

TEST_F(ProtocolTest, TypesAreFoundAsSubstrings) {
    auto client = connectClient();
    // The embedded keyword is dispatched although the known-type filter leaves nothing.
    Lines got = request(*client, "serial:8;action:catch_log;type:xlogcatx", 8, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Reply{8, "logcat", 0}));
    // Unrecognised words beside a keyword are ignored.
    got = request(*client, "serial:9;action:catch_log;type:anr,nonsense", 9, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Reply{9, "anr", 0}));
    // Both earlier starts are still running, listed sorted.
    EXPECT_EQ(find(greeting(), -3)->type, "anr,logcat,");
}

TEST_F(ProtocolTest, ExitAloneClosesTheConnection) {
    auto client = connectClient();
    ASSERT_TRUE(client->send("exit"));
    std::vector<Reply> got;
    // The predicate never holds, so the read ends only when the peer closes or the timeout passes.
    client->readUntil([](const Lines&) { return false; }, kReplyTimeoutMs, got);
    EXPECT_TRUE(client->closedByPeer());
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(waitForLog("client exit ...."));
}

TEST_F(ProtocolTest, ClearLogEmptiesTheTreeButKeepsTheSettings) {
    auto client = connectClient();
    // out_date is set first so the settings file has a value to survive the clear.
    request(*client, "serial:1;action:out_date;type:4", 1, 1);
    const std::string stray = std::string(kRoot) + "AndroidLog/logcats/old.txt";
    writeFile(stray, "old log");
    writeFile(std::string(kRoot) + "leftover", "x");
    Lines got = request(*client, "serial:7;action:clear_log", 7, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Reply{7, "clear_log", 0}));
    EXPECT_FALSE(exists(stray));
    EXPECT_FALSE(exists(std::string(kRoot) + "leftover"));
    // The category folder remains after its contents go.
    EXPECT_TRUE(exists(std::string(kRoot) + "AndroidLog/logcats"));
    // The settings file is expected to keep the value in exactly this tab-separated form.
    EXPECT_NE(readFile(std::string(kRoot) + "log_config.json").find("\"out_date\":\t\"4\""),
              std::string::npos);
    // The log line names the command the clear stands for.
    EXPECT_TRUE(waitForLog(std::string("clear_cmd=rm -rf '") + kRoot + "'!(log_config.json)"));
}

TEST_F(ProtocolTest, PathAcceptsOnlySafeRoots) {
    struct PathCase {
        std::string value;
        int result;
        std::string root;  // -4 line afterwards
    };
    // 6 + 58 = 64 characters.
    const std::string tooLong = "/data/" + std::string(58, 'p');
    // Fits the root but not the settings path beside it.
    const std::string tooLongForSettings = "/data/" + std::string(45, 's') + "/";
    // Each refused case leaves the last accepted root, and "/data/more" is reported with a
    // trailing slash.
    const PathCase cases[] = {
        {"/data/logs/", 0, "/data/logs/"},
        {"/data/more", 0, "/data/more/"},
        {"relative/logs/", 1, "/data/more/"},
        {"/data/../etc/", 1, "/data/more/"},
        {"/", 1, "/data/more/"},
        {tooLong, 1, "/data/more/"},
        {tooLongForSettings, 1, "/data/more/"},
        {"/data/missing/deeper/", 1, "/data/more/"},
        {"/storage/emulated/0/", 1, "/data/more/"},
        {"/sdcard", 1, "/data/more/"},
    };
    auto client = connectClient();
    int serial = 20;
    for (const PathCase& c : cases) {
        ++serial;
        Lines got =
            request(*client, "serial:" + std::to_string(serial) + ";action:path;type:" + c.value,
                    serial, 1);
        ASSERT_EQ(got.size(), 1u) << c.value;
        EXPECT_EQ(got[0], (Reply{serial, "path", c.result})) << c.value;
        // The -4 greeting line is read after every case, so each refusal is seen to keep the root.
        EXPECT_EQ(find(greeting(), -4)->type, c.root) << c.value;
    }
    EXPECT_FALSE(exists(tooLongForSettings)) << "a refused root leaves no folder";
    EXPECT_TRUE(exists("/data/more/AndroidLog/dmesgs"));
    EXPECT_TRUE(exists("/data/more/log_config.json"));
    // The stored property must begin with the new root.
    EXPECT_EQ(readFile("/data/property/persist.vendor.vesk.path").find("/data/more/"), 0u);
    // Logs now go under the new root.
    request(*client, "serial:40;action:catch_log;type:logcat", 40, 1);
    // Passes as soon as any recorded argument starts with the logcat folder under the new root.
    EXPECT_TRUE(device::waitFor(
        [] {
            for (const auto& call : device::readCalls()) {
                for (const auto& arg : call) {
                    if (arg.find("/data/more/AndroidLog/logcats/logcat") == 0) return true;
                }
            }
            return false;
        },
        std::chrono::seconds(10)));
}

TEST_F(ProtocolTest, OutDateTakesWholeDays) {
    auto client = connectClient();
    struct OutDateCase {
        const char* value;
        int result;
        const char* reported;
    };
    // Traced: 7 is accepted; "abc" and "-2" are refused and 7 is kept; 0 is accepted.
    const OutDateCase cases[] = {{"7", 0, "7"}, {"abc", 1, "7"}, {"-2", 1, "7"}, {"0", 0, "0"}};
    int serial = 50;
    for (const OutDateCase& c : cases) {
        ++serial;
        Lines got = request(*client,
                            "serial:" + std::to_string(serial) + ";action:out_date;type:" + c.value,
                            serial, 1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], (Reply{serial, "out_date", c.result})) << c.value;
        // The -5 greeting line reports the stored out_date value.
        EXPECT_EQ(find(greeting(), -5)->type, c.reported) << c.value;
    }
}

TEST_F(ProtocolTest, BugreportIsAnsweredAfterTheReport) {
    auto client = connectClient();
    Lines got = request(*client, "serial:60;action:catch_log;type:bugreport", 60, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Reply{60, "bugreport", 0}));
    EXPECT_TRUE(device::readCalls().empty()) << "a start of bugreport runs nothing";

    got = request(*client, "serial:61;action:stop_log;type:bugreport", 61, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Reply{61, "bugreport", 0}));
    // By the time of the answer the report is written.
    bool reported = false;
    for (const auto& call : device::readCalls()) {
        // Any recorded call whose first element is the bugreport tool counts.
        reported = reported || call[0] == "/system/bin/bugreport";
    }
    EXPECT_TRUE(reported);
    const std::string folder = std::string(kRoot) + "AndroidLog/bugreports/";
    std::vector<std::string> reports;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (std::string(entry->d_name).find("bugreport") == 0) reports.push_back(entry->d_name);
        }
        closedir(dir);
    }
    // Exactly one file whose name starts with "bugreport" must exist.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(readFile(folder + reports[0]).find("Bug report"), std::string::npos);
}

TEST_F(ProtocolTest, RestartAfterRebootKeepsTheLogBuffers) {
    {
        auto client = connectClient();
        Lines got = request(*client, "serial:70;action:reboot_catch_log;type:logcat", 70, 1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], (Reply{70, "logcat", 0}));
    }
    // The start is answered before its routine runs: let its buffer clear be recorded before
    // the restart, so that only the restart's own calls are looked at.
    ASSERT_TRUE(waitForCall("/system/bin/logcat", "-c"));
    killDaemon();
    // The record is emptied so the loop below sees only calls made after the restart.
    device::clearCalls();
    startDaemon();
    ASSERT_TRUE(waitForLog("reboot_log = logcat"));
    // The automatic start has no client to answer.
    ASSERT_TRUE(waitForLog("callback failed , invalid fd or serial"));
    for (const auto& call : device::readCalls()) {
        EXPECT_NE(call, (std::vector<std::string>{"/system/bin/logcat", "-b", "all", "-c"}))
            << "a restart must not clear the log buffers";
    }
    Lines lines = greeting();
    // The restart brings back the restart flag and the active logcat.
    EXPECT_EQ(serialsOf(lines), (std::vector<int>{-1, -2, -3, -6, -4, -5}));
    EXPECT_EQ(find(lines, -3)->type, "logcat,");

    auto client = connectClient();
    EXPECT_EQ(request(*client, "serial:71;action:catch_log;type:logcat", 71, 1),
              (Lines{{71, "logcat", 2}}));
    EXPECT_EQ(request(*client, "serial:72;action:stop_log;type:logcat", 72, 1),
              (Lines{{72, "logcat", 0}}));
    EXPECT_EQ(find(greeting(), -3), nullptr);
}

TEST_F(ProtocolTest, RestartDoesNotTurnAStoredListIntoAnotherAction) {
    {
        // Answered for the logcat inside it; the list is stored as it came.
        auto client = connectClient();
        // The whole type list contains only one keyword, logcat, so exactly one reply comes back.
        EXPECT_EQ(request(*client,
                          "serial:80;action:reboot_catch_log;type:logcat,xaction:clear_log", 80, 1),
                  (Lines{{80, "logcat", 0}}));
    }
    killDaemon();
    const std::string kept = std::string(kRoot) + "AndroidLog/logcats/before-reboot.txt";
    // Written while no daemon runs, so only a clear during the restart could remove it.
    writeFile(kept, "collected before the reboot");
    // The restart has run by the time a client is greeted.
    startDaemon();
    // startDaemon returns only after a greeting, by which time the restart start has run.
    EXPECT_TRUE(exists(kept)) << "the restart ran a clear";
    EXPECT_NE(daemonLog().find("would change the restart command"), std::string::npos);
}

}  // namespace
