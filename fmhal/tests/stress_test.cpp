// Random interleavings of FM on, FM off, commands, close, client death and a second
// initialise from several threads, against a radio that answers, stays silent or refuses to
// turn off. Every round ends with the HAL closed, no thread of it left, the radio off and
// every command answered unless the client was gone first.
#include <atomic>
#include <random>
#include <thread>

#include "fm_test_support.h"

namespace fmtest {
namespace {

using fm_service::RecordingCallbacks;

const Bytes kFmOn = {0x01, 0x4C, 0x00};
const Bytes kFmOff = {0x02, 0x4C, 0x00};
const Bytes kNop = {0x03, 0x4C, 0x00};
const Bytes kNopAnswer = {0x0F, 0x04, 0x01, 0x03, 0x4C, 0x00};
const Bytes kTune = {0x01, 0x54, 0x04, 0xA4, 0x7F, 0x01, 0x00};  // 98 212 kHz
constexpr uint32_t kRadioState = 0x08000000 + 0x04;              // V4L2_CID_PRIVATE_BASE + 0x04
constexpr int kRounds = 40;

enum class Radio { Answers, Silent, RefusesOff };

size_t answersIn(const std::vector<fm_service::Event>& events) {
    size_t n = 0;
    for (const auto& e : events) n += e.bytes == kNopAnswer;
    return n;
}

struct Round {
    explicit Round(std::mt19937::result_type seed) : rng(seed) {}

    std::mt19937 rng;
    android::sp<fm_service::IFmHci> hal;
    android::sp<RecordingCallbacks> client = new RecordingCallbacks();
    std::atomic<bool> first_sent{false};
    std::atomic<bool> gone{false};
    std::atomic<int> unanswered{0};

    int upTo(int n) { return std::uniform_int_distribution<int>(0, n)(rng); }

    // The client: one command at a time (a second sender could replace a command in the
    // slot, which then rightly goes unanswered); the one the worker answers itself must be
    // answered, unless close or death came first.
    void commands(std::mt19937::result_type seed) {
        std::mt19937 own(seed);
        const int count = 1 + static_cast<int>(own() % 6);
        for (int i = 0; i < count && !gone; ++i) {
            // A client starts by turning the radio on.
            switch (i == 0 ? 0 : own() % 4) {
                case 0:
                    hal->sendHciCommand(kFmOn);
                    first_sent = true;
                    break;
                case 1:
                    hal->sendHciCommand(kFmOff);
                    break;
                case 2:
                    hal->sendHciCommand(kTune);
                    break;
                default: {
                    const size_t before = answersIn(client->events());
                    hal->sendHciCommand(kNop);
                    bool answered = false;
                    for (auto waited = 0ms; !answered && !gone && waited < kWait; waited += 20ms) {
                        answered = client->waitForEvents(
                            [&](const std::vector<fm_service::Event>& events) {
                                return answersIn(events) > before;
                            },
                            20ms);
                    }
                    if (!answered && !gone) ++unanswered;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(own() % 300));
        }
    }
};

TEST_F(FmHalTest, StressCloseDeathAndTurnOnUnderAnyTiming) {
    ASSERT_NO_FATAL_FAILURE(load("kestrel"));
    const size_t baseline = threadCount();
    const auto seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Round r(rng());
        r.hal = host.hal();
        const auto radio = static_cast<Radio>(r.upTo(2));
        fm_radio::reset();
        r.hal->initialize(r.client);
        const auto status = r.client->waitForInit(kWait);
        ASSERT_TRUE(status.has_value());
        ASSERT_EQ(fm_service::Status::SUCCESS, *status);
        if (radio == Radio::Silent) fm_radio::setReactions(false);
        if (radio == Radio::RefusesOff) fm_radio::failNext(fm_radio::Op::SetCtrl, 6, kRadioState);

        const bool dies = r.upTo(1) == 1;
        const bool reinitialises = r.upTo(2) == 0;
        // Half the rounds end right after the first FM on, the others at any time.
        const bool right_after_on = r.upTo(1) == 1;
        const int end_after_us = right_after_on ? r.upTo(100) : r.upTo(3000);
        android::sp<RecordingCallbacks> second = new RecordingCallbacks();
        bool ending_returned = false;
        std::thread client([&r, s = r.rng()] { r.commands(s); });
        std::thread ender([&] {
            while (right_after_on && !r.first_sent) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::microseconds(end_after_us));
            r.gone = true;
            ending_returned = returnsWithin([&] {
                if (dies) {
                    r.client->failDeliveries(true);
                    android::hardware::notifyObjectDied(r.client);
                } else {
                    r.hal->close();
                }
            });
        });
        std::thread again([&, wait_us = r.upTo(3000)] {
            if (!reinitialises) return;
            std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
            r.hal->initialize(second);
        });
        client.join();
        ender.join();
        again.join();
        // Whatever the round left open (a second initialise after close) is closed too.
        EXPECT_TRUE(ending_returned) << (dies ? "death" : "close") << " hangs";
        ASSERT_TRUE(returnsWithin([&] { r.hal->close(); })) << "close hangs";

        EXPECT_EQ(0, r.unanswered.load());
        EXPECT_EQ(0, fm_radio::openDescriptors());
        EXPECT_TRUE(waitForThreadCount(baseline)) << threadCount() << " threads left";
        if (radio != Radio::RefusesOff) {
            EXPECT_EQ(0, fm_radio::control(kRadioState)) << "radio left on";
        }
    }
    closed = true;
}

}  // namespace
}  // namespace fmtest
