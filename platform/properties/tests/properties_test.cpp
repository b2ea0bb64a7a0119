/*
 * Tests the C property calls property_get and property_set, and the getprop and setprop tools,
 * against a fresh store for each test. SetUp makes a private temporary directory and points the
 * ZENK_PROPERTY_DIR environment variable at a store folder inside it. TearDown removes that
 * directory again. The run helper starts a tool through the shell, so the tool inherits that
 * variable and reads the same store as the test process. The tests cover default values and
 * returned lengths, refused keys and values, write-once read-only keys, and the tools' output and
 * exit codes.
 */
#include <cutils/properties.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

class PropertiesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the template must be a writable array rather
        // than a string literal.
        char tmpl[] = "/tmp/props.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        // A store folder that does not exist yet: the first write creates it.
        dir_ = std::string(tmpl) + "/store";
        // The overwrite flag 1 replaces the folder left by an earlier test; processes started by
        // run inherit the variable.
        setenv("ZENK_PROPERTY_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        // Cutting at the last '/' removes the whole mkdtemp directory, not only the store folder:
        // "/tmp/props.ab12Cd/store" becomes "/tmp/props.ab12Cd".
        std::string cmd = "rm -rf '" + dir_.substr(0, dir_.rfind('/')) + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    // Runs a command line and returns its standard output and exit status.
    static std::pair<std::string, int> run(const std::string& cmd) {
        // popen goes through the shell, so a command may carry redirections such as "2>&1", which
        // ToolsReportRefusals uses to read standard error.
        FILE* pipe = popen(cmd.c_str(), "r");
        std::string out;
        std::array<char, 256> buf{};
        while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
        int status = pclose(pipe);
        // The exit status is read only after a normal exit; a command killed by a signal reports
        // -1.
        return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }

    std::string dir_;
};

TEST_F(PropertiesTest, RoundTripAndDefaults) {
    char value[PROPERTY_VALUE_MAX];
    // An unset key copies the default and returns its length: "fallback" gives 8.
    EXPECT_EQ(property_get("persist.vendor.vesk.path", value, "fallback"), 8);
    EXPECT_STREQ(value, "fallback");
    EXPECT_EQ(property_get("persist.vendor.vesk.path", value, nullptr), 0);
    EXPECT_STREQ(value, "");

    EXPECT_EQ(property_set("persist.vendor.vesk.path", "/sdcard/logs/"), 0);
    EXPECT_EQ(property_get("persist.vendor.vesk.path", value, "fallback"), 13);
    EXPECT_STREQ(value, "/sdcard/logs/");

    // Storing an empty value makes the key read as unset, so get falls back to the default "x" and
    // returns 1.
    EXPECT_EQ(property_set("persist.vendor.vesk.path", ""), 0);
    EXPECT_EQ(property_get("persist.vendor.vesk.path", value, "x"), 1);
    EXPECT_STREQ(value, "x");
    EXPECT_EQ(property_get("persist.vendor.vesk.path", value, nullptr), 0);
    EXPECT_STREQ(value, "");
}

TEST_F(PropertiesTest, RefusesBadKeysAndValues) {
    // PROPERTY_VALUE_MAX - 1 characters is the longest accepted value, because the caller's buffer
    // also holds the terminating zero; one more character is refused.
    const std::string longest(PROPERTY_VALUE_MAX - 1, 'v');
    EXPECT_EQ(property_set("a.b", longest.c_str()), 0);
    const std::string tooLong(PROPERTY_VALUE_MAX, 'v');
    EXPECT_EQ(property_set("a.b", tooLong.c_str()), -1);
    EXPECT_EQ(property_set("a.b", "two\nlines"), -1);

    // Refused key shapes: empty, a slash, a leading, trailing or doubled dot, a space and a
    // semicolon.
    for (const char* key : {"", "a/b", "../etc", "a..b", ".a", "a.", "sp ace", "semi;colon"}) {
        EXPECT_EQ(property_set(key, "1"), -1) << key;
    }
    // 256 characters is one more than kMaxKeyLength.
    EXPECT_EQ(property_set(std::string(256, 'k').c_str(), "1"), -1);
    EXPECT_EQ(property_set(nullptr, "1"), -1);

    char value[PROPERTY_VALUE_MAX];
    EXPECT_EQ(property_get("a.b", value, nullptr), PROPERTY_VALUE_MAX - 1);
    // An invalid key on get is not an error; it returns the default, here "d" with length 1.
    EXPECT_EQ(property_get("../a.b", value, "d"), 1);
}

TEST_F(PropertiesTest, DefaultIsCutToFit) {
    const std::string longDefault(200, 'd');
    char value[PROPERTY_VALUE_MAX];
    // A default longer than the buffer is cut to PROPERTY_VALUE_MAX - 1 characters, and the
    // returned length matches the cut text.
    EXPECT_EQ(property_get("unset.key", value, longDefault.c_str()), PROPERTY_VALUE_MAX - 1);
    EXPECT_EQ(std::string(value), longDefault.substr(0, PROPERTY_VALUE_MAX - 1));
}

TEST_F(PropertiesTest, ReadOnlyPropertiesAreWrittenOnce) {
    // A key starting with "ro." accepts its first write, refuses the second, and keeps the first
    // value.
    EXPECT_EQ(property_set("ro.system.build.version.release", "11"), 0);
    EXPECT_EQ(property_set("ro.system.build.version.release", "12"), -1);
    char value[PROPERTY_VALUE_MAX];
    property_get("ro.system.build.version.release", value, "");
    EXPECT_STREQ(value, "11");
}

TEST_F(PropertiesTest, ToolsShareTheStoreAcrossProcesses) {
    // SETPROP_PATH and GETPROP_PATH name the tool binaries; a value set in one process is read in
    // the other.
    auto [out, rc] = run(std::string(SETPROP_PATH) + " persist.bluetooth.btsnooplogmode full");
    EXPECT_EQ(rc, 0);
    char value[PROPERTY_VALUE_MAX];
    property_get("persist.bluetooth.btsnooplogmode", value, "");
    EXPECT_STREQ(value, "full");

    ASSERT_EQ(property_set("persist.vendor.vesk.log_level", "D"), 0);
    std::tie(out, rc) = run(std::string(GETPROP_PATH) + " persist.vendor.vesk.log_level");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "D\n");
    std::tie(out, rc) = run(std::string(GETPROP_PATH) + " missing.key dflt");
    EXPECT_EQ(out, "dflt\n");
    std::tie(out, rc) = run(std::string(GETPROP_PATH));
    // With no arguments, getprop lists every property in key order, one "[key]: [value]" line
    // each.
    EXPECT_EQ(out,
              "[persist.bluetooth.btsnooplogmode]: [full]\n"
              "[persist.vendor.vesk.log_level]: [D]\n");
}

TEST_F(PropertiesTest, ToolsReportRefusals) {
    // The shell quotes keep "bad key" as one argument, and 2>&1 captures the refusal text; the
    // tool exits with 1.
    auto [out, rc] = run(std::string(SETPROP_PATH) + " 'bad key' 1 2>&1");
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(out, "setprop: failed to set property 'bad key' to '1': invalid property name\n");
    std::tie(out, rc) = run(std::string(SETPROP_PATH) + " only-key 2>&1");
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(out, "usage: setprop KEY VALUE\n");
    std::tie(out, rc) = run(std::string(GETPROP_PATH) + " a/b 2>&1");
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(out, "getprop: invalid property name 'a/b'\n");
}

}  // namespace
