/*
 * Checks that formatCall and parseCalls agree on the format of call log lines.
 */
#include "call_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace device::records {
namespace {

TEST(CallRecord, FieldsSurviveTheRoundTrip) {
    // Tabs separate the fields and a newline ends the call; a tab, newline or backslash inside a
    // field is escaped, and empty fields survive, including a trailing one.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"/system/bin/logcat", "-b", "all", "-c"}, "/system/bin/logcat\t-b\tall\t-c\n"},
        {{"/vendor/bin/sh", "-c", "a\tb"}, "/vendor/bin/sh\t-c\ta\\tb\n"},
        {{"/vendor/bin/sh", "x\ny"}, "/vendor/bin/sh\tx\\ny\n"},
        {{"/vendor/bin/sh", "back\\slash\\t"}, "/vendor/bin/sh\tback\\\\slash\\\\t\n"},
        {{"/system/bin/getprop", ""}, "/system/bin/getprop\t\n"},
        {{"/system/bin/getprop", "", ""}, "/system/bin/getprop\t\t\n"},
    };
    for (const auto& [argv, line] : cases) {
        EXPECT_EQ(formatCall(argv), line);
        EXPECT_EQ(parseCalls(line), std::vector<std::vector<std::string>>{argv}) << line;
    }
}

TEST(CallRecord, UnfinishedLastLineIsNotACall) {
    // A last line without its newline is left out of the result.
    EXPECT_EQ(parseCalls("/a\tb\n/c\td"), (std::vector<std::vector<std::string>>{{"/a", "b"}}));
}

}  // namespace
}  // namespace device::records
