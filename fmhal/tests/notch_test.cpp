// Notch filter selection from the modem's active band.
#include <android/log.h>

#include "FmIoctlHci/FmIoctlHal.h"
#include "fm_test_support.h"

namespace fmtest {
namespace {

using vendor::zenk::hardware::fm::V1_0::implementation::FmIoctlHal;

class FmNotchTest : public ::testing::Test {
  protected:
    void SetUp() override { tamu_standin::reset(); }
    // A fixture object is built per test, so each test has its own capture and its log counts
    // start from zero.
    LogCapture logs;
};

const std::vector<std::string> kFullQuery = {
    "service 1 0x141 6", "init 0xffff cb null data null params clear timeout 4 -> client 1",
    "send client 1 0x31 req null 0 resp 684 timeout 4", "release client 1"};

TEST_F(FmNotchTest, ResetAsksNoModem) {
    // An argument of 0 returns 0 without touching the modem: the call log stays empty and only the
    // reset line is logged.
    EXPECT_EQ(0, FmIoctlHal::fmSetDesiredNotchFilter(0));
    EXPECT_TRUE(tamu_standin::calls().empty());
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_DEBUG, "Resetting the notchfilters"));
}

TEST_F(FmNotchTest, ActiveBandChoosesTheSetting) {
    tamu_standin::setBandInfo(1, {{8, 47}});
    // Active band 47 is inside the set checked in BandSetBoundaries, and the call returns 2 and
    // logs High band. Band 49 is outside it and returns 1 with Low band, even with argument 7
    // instead of 1.
    EXPECT_EQ(2, FmIoctlHal::fmSetDesiredNotchFilter(1));
    EXPECT_EQ(kFullQuery, tamu_standin::calls());
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_DEBUG, "0: radio_if: 8  active_band: 47\n"));
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_DEBUG, "fmSetDesiredNotchFilter: It is High band"));

    tamu_standin::setBandInfo(1, {{8, 49}});
    EXPECT_EQ(1, FmIoctlHal::fmSetDesiredNotchFilter(7));
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_DEBUG, "fmSetDesiredNotchFilter: It is Low band"));
    // Both queries released the client they opened.
    EXPECT_EQ(0, tamu_standin::liveClients());
}

TEST_F(FmNotchTest, FailuresReleaseTheClient) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::vector<std::string> calls;
        const char* line;
    };
    const Case cases[] = {
        {"no service",
         [] { tamu_standin::setServiceAvailable(false); },
         {"service 1 0x141 6"},
         "fmSetDesiredNotchFilter: Not able to get nas service handle\n"},
        {"init fails",
         [] { tamu_standin::setInitResult(-3, true); },
         {"service 1 0x141 6", "init 0xffff cb null data null params clear timeout 4 -> client 1",
          "release client 1"},
         "tamu_client_init_instance failed error -3"},
        {"send fails", [] { tamu_standin::setSendResult(-2); }, kFullQuery,
         "tamu_client_send_msg_sync failed error -2"},
        {"two entries",
         [] {
             // Only a count of one entry is accepted: two entries and zero entries both fail after
             // the full query, so the release still happens.
             tamu_standin::setBandInfo(2, {{8, 47}, {9, 3}});
         },
         kFullQuery, "fmSetDesiredNotchFilter: band info in not valid"},
        {"no entry", [] { tamu_standin::setBandInfo(0, {}); }, kFullQuery,
         "fmSetDesiredNotchFilter: band info in not valid"},
    };
    // The cases share one test, so reset restores the defaults between them and `seen` takes the
    // error count before each call. Each case must return -1, leave no client open and add exactly
    // one matching error line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tamu_standin::reset();
        c.setup();
        const size_t seen = logs.count(ANDROID_LOG_ERROR, c.line);
        EXPECT_EQ(-1, FmIoctlHal::fmSetDesiredNotchFilter(1));
        EXPECT_EQ(c.calls, tamu_standin::calls());
        EXPECT_EQ(0, tamu_standin::liveClients());
        EXPECT_EQ(seen + 1, logs.count(ANDROID_LOG_ERROR, c.line));
    }

    // A failed release is logged; the answer stands.
    tamu_standin::reset();
    // After reset the query yields 1, the low-band answer. A release error of -1 changes only the
    // log.
    tamu_standin::setReleaseResult(-1);
    EXPECT_EQ(1, FmIoctlHal::fmSetDesiredNotchFilter(1));
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_ERROR,
                             "fmSetDesiredNotchFilter: Error while releasing tamu_client: -1"));
}

TEST_F(FmNotchTest, BandSetBoundaries) {
    // Each value inside the set is paired with neighbours outside it, so the edges are pinned: 14
    // and 17 are in while 13 and 18 are out, and 4, 6 and 8 are in with 5, 7 and 9 out between
    // them. Values between the probes, such as 136 to 141, are not checked.
    for (int band : {4, 6, 8, 14, 17, 47, 48, 80, 83, 88, 90, 110, 123, 126, 128, 130, 135, 142}) {
        EXPECT_EQ(1, FmIoctlHal::fmBandMayAffectFmRf(band)) << band;
    }
    for (int band :
         {-1, 0, 3, 5, 7, 9, 13, 18, 46, 49, 79, 84, 89, 91, 109, 124, 125, 127, 131, 134, 143}) {
        EXPECT_EQ(0, FmIoctlHal::fmBandMayAffectFmRf(band)) << band;
    }
}

}  // namespace
}  // namespace fmtest
