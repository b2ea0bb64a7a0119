/*
 * Checks util::Format's placeholder expansion, util::ShellQuote by running its output through a
 * real shell, and the underscore-joined time stamps of vesk_format_time against isTimestamp. Each
 * test walks a table of inputs and expected results, and labels each failure with its input.
 */
#include "util/format.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "tests/pattern_match.h"
#include "util/vesk_time.h"

namespace {

struct FormatCase {
    const char* tpl;
    std::string expected;
};

TEST(FormatTest, ExpandsTemplatesWithTwoTextArgumentsAndANumber) {
    // Arguments are "/r" at index 0, "AndroidLog/logcats/" at 1 and 7 at 2. A width pads to its
    // size: "{0,6}" gives four spaces then "/r", a negative width pads on the right, and "{2,4:x}"
    // right-aligns 7 in four places.
    const FormatCase cases[] = {
        {"{0}{1}logcat{2}.txt", "/rAndroidLog/logcats/logcat7.txt"},
        {"{{0}", "{0}"},                                   // a doubled brace is one literal brace
        {"a{{b}}", "a{b}}"},                               // a lone closing brace stays
        {"x{3}y", "xy"},                                   // index not below the argument count
        {"x{-1}y", "xy"},                                  // negative index
        {"x{zz}y", "x/ry"},                                // no digits read as index 0
        {"keep {0 and the rest", "keep {0 and the rest"},  // no closing brace
        {"tail {", "tail {"},
        {"[{0,6}]", "[    /r]"},
        {"[{0,-6}]", "[/r    ]"},
        {"[{0,0}]", "[/r]"},
        {"[{2,4:x}]", "[   7]"},  // the format text is ignored
        {"{1}}", "AndroidLog/logcats/}"},
        {"", ""},
        {"plain", "plain"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(util::Format(c.tpl, "/r", "AndroidLog/logcats/", 7), c.expected) << c.tpl;
    }
}

TEST(FormatTest, WidthOfTheDocumentedExample) {
    EXPECT_EQ(util::Format("{0,6}", "ab"), "    ab");
    EXPECT_EQ(util::Format("{0,-6}", "ab"), "ab    ");
    char mutableText[] = "cd";
    // Non-const char arrays and negative integers are accepted as arguments.
    EXPECT_EQ(util::Format("{0}{1}", mutableText, -3), "cd-3");
}

TEST(FormatTest, ShellQuotedTextStaysOneLiteralWord) {
    const std::string texts[] = {
        "/storage/emulated/0/Vesk/", "it's",      "a b\tc",   "$(touch /tmp/x)", "`id`", "''",
        "semi;colon && more",        "new\nline", "*?[glob]", "back\\slash",
    };
    for (const std::string& text : texts) {
        // printf repeats '%s|' for each argument, so the output "text|x|" shows the quoted text
        // stayed exactly one word ahead of x.
        std::string cmd = "printf '%s|' " + util::ShellQuote(text) + " x";
        FILE* pipe = popen(cmd.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof(buf), pipe)) out.append(buf, n);
        EXPECT_EQ(pclose(pipe), 0);
        EXPECT_EQ(out, text + "|x|") << text;
    }
}

TEST(VeskTimeTest, PlainNumbersJoinedByUnderscores) {
    // Pins the zone to UTC so local time matches the moments built by timegm below.
    setenv("TZ", "UTC0", 1);
    tzset();
    struct Moment {
        int year, month, day, hour, minute, second;
        const char* text;
    };
    const Moment moments[] = {
        {2024, 3, 5, 7, 8, 9, "2024_3_5_7_8_9"},
        {2024, 12, 31, 23, 59, 0, "2024_12_31_23_59_0"},
        {2000, 1, 1, 0, 0, 0, "2000_1_1_0_0_0"},
    };
    for (const Moment& m : moments) {
        struct tm when {};
        when.tm_year = m.year - 1900;
        when.tm_mon = m.month - 1;
        when.tm_mday = m.day;
        when.tm_hour = m.hour;
        when.tm_min = m.minute;
        when.tm_sec = m.second;
        // Fields print without leading zeros, so March 5 at 07:08:09 becomes "2024_3_5_7_8_9".
        EXPECT_EQ(vesk_format_time(timegm(&when)), m.text);
    }

    EXPECT_TRUE(isTimestamp(vesk_gettime())) << vesk_gettime();
    // Rejected in turn: a leading zero, five parts, month 13, and a trailing underscore that makes
    // an empty seventh part.
    for (const char* wrong :
         {"2024_03_5_7_8_9", "2024_3_5_7_8", "2024_13_5_7_8_9", "2024_3_5_7_8_9_"}) {
        EXPECT_FALSE(isTimestamp(wrong)) << wrong;
    }
}

}  // namespace
