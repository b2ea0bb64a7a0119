// The event reader: batches of driver event codes turned into FM HCI events.
#include <android/log.h>

#include "fm_test_support.h"

namespace fmtest {
namespace {

// Driver buffer content: 256 bytes counting up from `first`.
Bytes pattern(uint8_t first) {
    // Byte i is first + i truncated to 8 bits, so pattern(0x40) runs from 0x40 up to 0xFF, then
    // from 0x00 up to 0x3F. The leading byte shows which buffer an event copied.
    Bytes out(256);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(first + i);
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class FmReaderTest : public FmHalTest {
  protected:
    // The radio is on before each test, and with reactions off it makes no events of its own.
    // `base` counts what arrived during setup, so every later event comes from a posted batch.
    void SetUp() override {
        FmHalTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(ready("kestrel"));
        ASSERT_NO_FATAL_FAILURE(radioOn());
        fm_radio::setReactions(false);
        base = host.client()->events().size();
    }

    // Posts one batch and waits for `count` events from it.
    std::vector<Bytes> batch(const Bytes& codes, size_t count) {
        host.client()->waitForEventCount(base, kWait);
        fm_radio::postEvents(codes);
        // Everything after `base` is returned, not just `count` events, so an extra event that
        // arrived in time makes the equality checks fail. Advancing `base` keeps the next batch
        // from seeing these events again.
        EXPECT_TRUE(host.client()->waitForEventCount(base + count, kWait));
        auto all = eventBytes();
        std::vector<Bytes> out(all.begin() + static_cast<long>(base), all.end());
        base = all.size();
        return out;
    }

    size_t base = 0;
};

TEST_F(FmReaderTest, EveryBuilder) {
    struct Case {
        uint8_t code;
        Bytes expected;
    };
    // Each data buffer holds its own pattern.
    for (unsigned b : {2u, 3u, 4u, 5u, 11u, 12u})
        fm_radio::setBuffer(b, pattern(static_cast<uint8_t>(b * 0x10)));
    // The driver frequency is 98100 * 16. Codes 0x01 and 0x02 report it as 0x34 0x7F 0x01 0x00,
    // which is 98100 little-endian, so the value is divided by 16 on the way.
    fm_radio::setFrequency(98100 * 16);
    // Buffer b holds pattern(b * 0x10), so the payloads show code 0x05 reading buffer 2, 0x06
    // buffer 3, 0x04 buffer 4, 0x0F buffer 5, 0x14 buffer 11 and 0x15 buffer 12.
    const Case cases[] = {
        {0x00, concat({{0x0F, 0x13, 0x01, 0x01, 0x4C, 0x00}, Bytes(15, 0)})},
        {0x01, {0x01, 0x0C, 0x00, 0x34, 0x7F, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0}},
        {0x02, {0x12, 0x0C, 0x00, 0x34, 0x7F, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0}},
        {0x03, {0x05, 0x00}},
        {0x04, concat({{0x08, 0xFF}, pattern(0x40)})},
        {0x05, concat({{0x1B, 0xFF, 0x0A}, pattern(0x20)})},
        {0x06, concat({{0x1B, 0xFF, 0x09}, pattern(0x30)})},
        {0x0A, {0x03, 0x01, 0x01}},
        {0x0B, {0x03, 0x01, 0x00}},
        {0x0C, {0x02, 0x01, 0x01}},
        {0x0D, {0x02, 0x01, 0x00}},
        {0x0F, concat({{0x1B, 0xFF, 0x0B}, pattern(0x50)})},
        {0x14, concat({{0x1B, 0xFF}, pattern(0xB0), {0x00}})},
        {0x15, concat({{0x1B, 0xFF}, pattern(0xC0), {0x00}})},
        {0x16, {0x0F, 0x04, 0x01, 0x08, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Each code is posted alone and must give exactly one event.
        EXPECT_EQ((std::vector<Bytes>{c.expected}), batch({c.code}, 1));
    }
}

TEST_F(FmReaderTest, RdsAvailableThenRadioText) {
    fm_radio::setBuffer(2, {'H', 'i'});  // a short buffer is sent whole, zero-filled
    // Both codes in one batch give their events in posting order. The radio text event is 3 header
    // bytes, 'H', 'i' and 254 zeros: 259 bytes, the same length as one built from a full 256-byte
    // buffer.
    const auto events = batch({0x0C, 0x05}, 2);
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ((Bytes{0x02, 0x01, 0x01}), events[0]);
    EXPECT_EQ(concat({{0x1B, 0xFF, 0x0A, 'H', 'i'}, Bytes(254, 0)}), events[1]);
}

TEST_F(FmReaderTest, StationListCarriesItsFirstByte) {
    fm_radio::setBuffer(0, {0x05, 0x09, 0x09});
    // Only the first byte of buffer 0 follows the 0x00: the two 0x09 bytes are not copied. The
    // event is 2 header bytes plus 256 payload bytes.
    EXPECT_EQ((std::vector<Bytes>{concat({{0x14, 0xFF, 0x00, 0x05}, Bytes(254, 0)})}),
              batch({0x0E}, 1));
}

TEST_F(FmReaderTest, UnknownAndIgnoredCodesSendNothing) {
    // Only the trailing 0x0A produces an event, which shows the reader went on past the five codes
    // before it. Two of those codes log as unknown and the rest pass without a log.
    EXPECT_EQ((std::vector<Bytes>{{0x03, 0x01, 0x01}}),
              batch({0x10, 0x08, 0x09, 0x13, 0x11, 0x0A}, 1));
    EXPECT_EQ(2u, logs.count(ANDROID_LOG_DEBUG, "fmReaderThread: Unknown event"));
}

TEST_F(FmReaderTest, BatchLongerThanOneBufferIsReadInTurns) {
    // 300 codes are posted at once. Every one must be answered, in order, and none may be left
    // pending in the driver.
    const Bytes codes(300, 0x03);
    EXPECT_EQ(std::vector<Bytes>(codes.size(), Bytes{0x05, 0x00}), batch(codes, codes.size()));
    EXPECT_EQ(0u, fm_radio::pendingEvents());
}

TEST_F(FmReaderTest, FailedDataReadDropsOnlyThatEvent) {
    fm_radio::failNext(fm_radio::Op::Read, 1, 2);  // the radio text buffer
    fm_radio::setBuffer(3, {'P', 'S'});
    // The failed buffer-2 read drops only the radio text event from code 0x05. Code 0x06 still
    // reads buffer 3, and only its first 5 bytes are checked.
    const auto events = batch({0x05, 0x06}, 1);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ((Bytes{0x1B, 0xFF, 0x09, 'P', 'S'}), Bytes(events[0].begin(), events[0].begin() + 5));
    EXPECT_EQ(1u,
              logs.count(ANDROID_LOG_ERROR, "vendor.zenk.hardware.fm@1.0-FmHci:fmRtEvent failed"));
    // Still reading.
    EXPECT_EQ((std::vector<Bytes>{{0x05, 0x00}}), batch({0x03}, 1));
}

TEST_F(FmReaderTest, SeekCompleteWithoutFrequencyIsNotSentTuneIs) {
    // Both frequency reads fail. The seek-complete event from 0x02 is dropped, while the tune
    // event from 0x01 is still sent with zeros where the frequency goes, and each failure is
    // logged.
    fm_radio::failNext(fm_radio::Op::GetFreq, 2);
    EXPECT_EQ((std::vector<Bytes>{{0x01, 0x0C, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}),
              batch({0x02, 0x01}, 1));
    EXPECT_EQ(2u, logs.count(ANDROID_LOG_ERROR, "get freq failed\n"));
}

TEST_F(FmReaderTest, FailedEventReadEndsTheReader) {
    // A failure on the event-code buffer itself stops the thread instead of dropping one event, so
    // the posted code is never consumed.
    fm_radio::failNext(fm_radio::Op::Read, 1, 1);  // the event code buffer
    fm_radio::postEvents({0x0A});
    ASSERT_TRUE(logs.waitFor("Exiting fmReaderThread Worker thread"));
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_ERROR, "fmReaderThread get_buffer returned failure"));
    EXPECT_FALSE(host.client()->waitForEventCount(base + 1, std::chrono::milliseconds(200)));
    EXPECT_EQ(1u, fm_radio::pendingEvents());  // nobody reads any more
}

struct EndCase {
    const char* name;
    Bytes codes;
    std::vector<Bytes> events;
};

class FmReaderEndTest : public FmReaderTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(FmReaderEndTest, ReaderEndsAfterTheBatch) {
    fm_radio::setFrequency(98100 * 16);
    // The events of the whole batch arrive, including those of codes after the ending one (0x01
    // after 0x12, 0x03 after 0x07). Only then does the thread exit, and a later post stays
    // pending.
    EXPECT_EQ(GetParam().events, batch(GetParam().codes, GetParam().events.size()));
    ASSERT_TRUE(logs.waitFor("Exiting fmReaderThread Worker thread"));
    fm_radio::postEvents({0x0A});  // nobody reads any more
    EXPECT_FALSE(host.client()->waitForEventCount(base + 1, std::chrono::milliseconds(200)));
    EXPECT_EQ(1u, fm_radio::pendingEvents());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, FmReaderEndTest,
    ::testing::Values(EndCase{"disabled",
                              {0x12, 0x01},
                              {{0x0F, 0x04, 0x01, 0x02, 0x4C, 0x00},
                               {0x01, 0x0C, 0x00, 0x34, 0x7F, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0}}},
                      EndCase{"hardware_error", {0x07, 0x03}, {{0x1A, 0x00}, {0x05, 0x00}}}),
    [](const ::testing::TestParamInfo<EndCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace fmtest
