/*
 * Exercises ReplyStream splitting at several chunk sizes, its handling of trailing digits and its
 * skipping of noise. Also checks the types buildRequest expects and the requests it refuses.
 */
#include "veskctl/reply_stream.h"

#include <gtest/gtest.h>

#include "veskctl/client.h"

namespace {

// Takes replies after each piece without atRest, then once with atRest at the end, as readUntil
// does when the stream ends.
std::vector<Reply> feedInPieces(const std::string& bytes, std::size_t piece) {
    ReplyStream stream;
    std::vector<Reply> all;
    for (std::size_t i = 0; i < bytes.size(); i += piece) {
        const std::string part = bytes.substr(i, piece);
        stream.feed(part.data(), part.size());
        for (Reply& r : stream.take(false)) all.push_back(r);
    }
    for (Reply& r : stream.take(true)) all.push_back(r);
    return all;
}

TEST(ReplyStreamTest, SplitsConcatenatedRepliesAtAnyChunking) {
    // The "/data/v;x/" type contains ';' yet parses whole, since a type ends only at ";result:".
    const std::string bytes =
        "serial:-1;type:version 1.2;result:0serial:-3;type:dmesg,logcat,;result:0"
        "serial:-4;type:/data/v;x/;result:0serial:12;type:logcat;result:12"
        "serial:12;type:dmesg;result:2";
    const std::vector<Reply> expected = {{-1, "version 1.2", 0},
                                         {-3, "dmesg,logcat,", 0},
                                         {-4, "/data/v;x/", 0},
                                         {12, "logcat", 12},
                                         {12, "dmesg", 2}};
    // Pieces of 1 split every key and number, while 4096 feeds everything at once.
    for (std::size_t piece : {1u, 2u, 7u, 4096u}) {
        EXPECT_EQ(feedInPieces(bytes, piece), expected) << "pieces of " << piece;
    }
}

TEST(ReplyStreamTest, WaitsForTheEndOfTrailingDigits) {
    ReplyStream stream;
    // The 26 bytes are the whole text, ending in the result digit 1.
    stream.feed("serial:5;type:anr;result:1", 26);
    EXPECT_TRUE(stream.take(false).empty());
    stream.feed("0", 1);
    EXPECT_EQ(stream.take(true), (std::vector<Reply>{{5, "anr", 10}}));
}

TEST(ReplyStreamTest, SkipsNoiseAndMalformedReplies) {
    const std::string bytes =
        "garbageserial:x;type:a;result:0serial:7;type:b;result:serial:8;type:c;result:3tail";
    EXPECT_EQ(feedInPieces(bytes, 3), (std::vector<Reply>{{8, "c", 3}}));
}

struct RequestCase {
    std::string action;
    std::string value;
    bool ok;
    std::vector<std::string> expect;
};

TEST(BuildRequestTest, ExpectsTheTypesTheDaemonDispatches) {
    // The cases cover the order of expected types, substring matching, unknown actions, a ';' in
    // the value and a 146-character request.
    const RequestCase cases[] = {
        {"catch_log", "logcat,dmesg", true, {"logcat", "dmesg"}},
        {"stop_log", "bugreport,anr", true, {"anr", "bugreport"}},
        {"catch_log", "xlogcatx", true, {"logcat"}},
        {"catch_log", "nothing", false, {}},
        {"clear_log", "", true, {"clear_log"}},
        {"path", "/sdcard/logs/", true, {"path"}},
        {"path", "/a;action:clear_log", false, {}},
        {"frobnicate", "", false, {}},
        {"path", std::string(120, 'a'), false, {}},
    };
    // The request text is checked only when building succeeds.
    for (const RequestCase& c : cases) {
        ClientRequest request;
        std::string error;
        EXPECT_EQ(buildRequest(9, c.action, c.value, request, error), c.ok) << c.action;
        if (!c.ok) continue;
        EXPECT_EQ(request.expectTypes, c.expect);
        EXPECT_EQ(request.text, "serial:9;action:" + c.action + ";type:" + c.value);
    }
}

}  // namespace
