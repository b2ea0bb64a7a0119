// Closing, client death and turning the radio on again at awkward moments: the HAL never
// crashes, never hangs and never loses the radio's later reports.
#include <android/log.h>

#include <atomic>
#include <thread>

#include "fm_test_support.h"

namespace fmtest {
namespace {

const Bytes kFmOn = {0x01, 0x4C, 0x00};
const Bytes kFmOff = {0x02, 0x4C, 0x00};
const Bytes kDisabled = {0x0F, 0x04, 0x01, 0x02, 0x4C, 0x00};
const Bytes kStereo = {0x03, 0x01, 0x01};
constexpr uint32_t kRadioState = 0x08000000 + 0x04;  // V4L2_CID_PRIVATE_BASE + 0x04

class FmClosingTest : public FmHalTest {
  protected:
    // Initialises with a fresh client and waits for the successful completion.
    void initialiseAgain() {
        host.killClient();  // a fresh client object (the old one is unlinked already)
        host.initialize();
        const auto status = host.client()->waitForInit(kWait);
        ASSERT_TRUE(status.has_value());
        ASSERT_EQ(fm_service::Status::SUCCESS, *status);
    }

    void expectAllReleased() {
        EXPECT_EQ(0, fm_radio::control(kRadioState)) << "radio left on";
        EXPECT_EQ(0, fm_radio::openDescriptors());
        EXPECT_TRUE(waitForThreadCount(baseline_threads)) << threadCount() << " threads";
    }

    size_t baseline_threads = 0;
};

TEST_F(FmClosingTest, CloseRightAfterFmOnTurnsTheRadioOffAndEndsEveryThread) {
    ASSERT_NO_FATAL_FAILURE(load("kestrel"));
    baseline_threads = threadCount();
    // FM on still in the slot, being executed or done when close comes.
    const std::chrono::microseconds gaps[] = {0us, 0us, 0us, 50us, 100us, 200us, 1000us};
    for (int cycle = 0; cycle < 3; ++cycle) {
        for (const auto gap : gaps) {
            SCOPED_TRACE(gap.count());
            ASSERT_NO_FATAL_FAILURE(initialiseAgain());
            host.send(kFmOn);
            std::this_thread::sleep_for(gap);
            EXPECT_TRUE(returnsWithin([&] { host.close(); })) << "close hangs";
            expectAllReleased();
        }
    }
    closed = true;
}

TEST_F(FmClosingTest, RadioThatNeverTurnsOffDoesNotHoldCloseOrDeathUp) {
    struct Case {
        const char* name;
        bool refuses_off;  // every write of the radio state fails; else it never reports
        bool client_dies;
    };
    const Case cases[] = {
        {"refused, close", true, false},
        {"refused, death", true, true},
        {"silent, close", false, false},
        {"silent, death", false, true},
    };
    ASSERT_NO_FATAL_FAILURE(load("kestrel"));
    baseline_threads = threadCount();
    size_t ended_early = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fm_radio::reset();
        ASSERT_NO_FATAL_FAILURE(initialiseAgain());
        ASSERT_NO_FATAL_FAILURE(radioOn());
        if (c.refuses_off) {
            fm_radio::failNext(fm_radio::Op::SetCtrl, 1000, kRadioState);
        } else {
            fm_radio::setReactions(false);
        }
        EXPECT_TRUE(returnsWithin([&] {
            if (c.client_dies) {
                host.killClient();
            } else {
                host.close();
            }
        })) << "close hangs";
        EXPECT_EQ(0, fm_radio::openDescriptors());
        EXPECT_TRUE(waitForThreadCount(baseline_threads)) << threadCount() << " threads";
        EXPECT_EQ(++ended_early,
                  logs.count(ANDROID_LOG_ERROR,
                             "endReader: the radio did not report disabled, ending the reader"));
    }
    closed = true;
}

TEST_F(FmClosingTest, FmOnBeforeTheLateDisabledReportStartsAFreshReader) {
    ASSERT_NO_FATAL_FAILURE(load("kestrel"));
    baseline_threads = threadCount();
    ASSERT_NO_FATAL_FAILURE(initialiseAgain());
    ASSERT_NO_FATAL_FAILURE(radioOn());
    // The radio reports late: FM off and FM on both reach it before its "disabled" report
    // is read.
    fm_radio::setReactions(false);
    fm_radio::clearRequests();
    host.send(kFmOff);
    ASSERT_TRUE(fm_radio::waitForRequests(fm_radio::Op::SetCtrl, 1, kWait));
    host.send(kFmOn);
    fm_radio::postEvents({0x12});
    ASSERT_TRUE(fm_radio::waitForRequests(fm_radio::Op::SetCtrl, 2, kWait));
    fm_radio::postEvents({0x00, 0x0A});
    EXPECT_TRUE(host.client()->waitForEvents(
        [](const std::vector<fm_service::Event>& events) {
            return !events.empty() && events.back().bytes == kStereo;
        },
        kWait))
        << "the stereo report was never read";
    EXPECT_EQ((std::vector<std::string>{"S_CTRL priv+0x04 = 0", "S_CTRL priv+0x04 = 1"}),
              fm_radio::requestTexts());

    fm_radio::setReactions(true);
    EXPECT_TRUE(returnsWithin([&] { host.close(); })) << "close hangs";
    closed = true;
    EXPECT_EQ(kDisabled, eventBytes().back());
    expectAllReleased();
}

TEST_F(FmClosingTest, CommandsInFlightDuringDeathNeitherKeepTheRadioOnNorOutliveTheState) {
    ASSERT_NO_FATAL_FAILURE(load("kestrel"));
    baseline_threads = threadCount();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(initialiseAgain());
        ASSERT_NO_FATAL_FAILURE(radioOn());
        std::atomic<bool> dead{false};
        // The dying client's last calls: FM on again and again while its death is handled.
        std::thread last_calls([&] {
            while (!dead) host.send(kFmOn);
            for (int i = 0; i < 20; ++i) host.send(kFmOn);
        });
        EXPECT_TRUE(returnsWithin([&] { host.killClient(); })) << "death hangs";
        dead = true;
        last_calls.join();
        expectAllReleased();
    }
    closed = true;
}

}  // namespace
}  // namespace fmtest
