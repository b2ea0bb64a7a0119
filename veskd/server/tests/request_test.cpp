/*
 * Checks the request text helpers. parseAction splits a "key:value;…" command into serial, action
 * and type. logTypeSplit keeps the known log-type names from a delimited list, and formatReply
 * builds one reply line.
 */
#include "server/request.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct ParseCase {
    const char* text;
    bool valid;
    int serial;
    const char* action;
    const char* type;
};

class ParseActionTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseActionTest, SplitsTheFields) {
    const ParseCase& c = GetParam();
    const ParsedRequest request = parseAction(c.text);
    EXPECT_EQ(request.valid, c.valid) << c.text;
    // Invalid cases check only the flag, so their zero and empty fields carry no meaning.
    if (!c.valid) return;
    EXPECT_EQ(request.serial, c.serial);
    EXPECT_EQ(request.action, c.action);
    EXPECT_EQ(request.type, c.type);
}

// The serial must be a plain decimal within int range. "2147483647" and "-2147483648" pass, while
// "2147483648", a leading space, "0x10", a bare "-" and trailing letters fail.
INSTANTIATE_TEST_SUITE_P(
    Requests, ParseActionTest,
    ::testing::Values(
        ParseCase{"serial:12;action:catch_log;type:logcat,dmesg", true, 12, "catch_log",
                  "logcat,dmesg"},
        // Field order is free, other text is ignored, the first occurrence counts.
        ParseCase{"type:anr;junk;action:stop_log;serial:-7", true, -7, "stop_log", "anr"},
        ParseCase{"serial:1;serial:2;action:a;action:b;type:x;type:y", true, 1, "a", "x"},
        // A missing type is empty; an empty type stays empty.
        ParseCase{"serial:3;action:catch_log", true, 3, "catch_log", ""},
        ParseCase{"serial:3;action:catch_log;type:", true, 3, "catch_log", ""},
        ParseCase{"serial:2147483647;action:x", true, INT_MAX, "x", ""},
        ParseCase{"serial:-2147483648;action:x", true, INT_MIN, "x", ""},
        // Missing keys, and serials that are not decimal numbers.
        ParseCase{"action:stop_log;type:logcat", false, 0, "", ""},
        ParseCase{"serial:4;type:logcat", false, 0, "", ""}, ParseCase{"exit\n", false, 0, "", ""},
        ParseCase{"", false, 0, "", ""}, ParseCase{"serial:;action:x", false, 0, "", ""},
        ParseCase{"serial:12a;action:x", false, 0, "", ""},
        ParseCase{"serial: 12;action:x", false, 0, "", ""},
        ParseCase{"serial:0x10;action:x", false, 0, "", ""},
        ParseCase{"serial:-;action:x", false, 0, "", ""},
        ParseCase{"serial:2147483648;action:x", false, 0, "", ""},
        ParseCase{"serial:99999999999999999999999;action:x", false, 0, "", ""}));

TEST(LogTypeSplitTest, KeepsOnlyKnownNonEmptyPieces) {
    std::set<std::string> out;
    // Empty pieces and the unknown "nonsense" are dropped, and the set orders the rest.
    logTypeSplit("logcat,,nonsense,anr,", ',', out);
    EXPECT_EQ(out, (std::set<std::string>{"anr", "logcat"}));

    std::set<std::string> embedded;
    // A piece must equal a known name exactly, so surrounding letters, a trailing space or upper
    // case all fail.
    logTypeSplit("xlogcatx,logcat ,LOGCAT", ',', embedded);
    EXPECT_TRUE(embedded.empty());

    std::set<std::string> all;
    logTypeSplit("logcat,anr,dmesg,tombstone,bugreport,zorim,tcpdump,wifi,bt,gnss,bt", ',', all);
    // Eleven pieces with "bt" twice leave ten distinct names.
    EXPECT_EQ(all.size(), 10u);
}

TEST(FormatReplyTest, HasNoTerminator) {
    EXPECT_EQ(formatReply(3, "logcat", 0), "serial:3;type:logcat;result:0");
    // The type text is copied as given, trailing comma included, and the serial keeps its sign.
    EXPECT_EQ(formatReply(-3, "dmesg,logcat,", 0), "serial:-3;type:dmesg,logcat,;result:0");
}

}  // namespace
