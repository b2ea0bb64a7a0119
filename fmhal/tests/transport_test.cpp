// The transport path: packets cross the Bluetooth HAL's transport unchanged.
#include <android/log.h>

#include "fm_test_support.h"

namespace fmtest {
namespace {

// This protocol number is used for every transport call here; the journal entries "send 1" and
// "cleanup 1" carry it.
constexpr int kFm = 1;

class FmTransportTest : public FmHalTest {
  protected:
    void readyTransport() {
        ASSERT_NO_FATAL_FAILURE(load("vandrel"));
        host.initialize();
        // Initialisation completes only after the transport reports FM up and its queued callbacks
        // are drained. The client's status then reads SUCCESS.
        bt_transport::reportStatus(kFm, true);
        bt_transport::drain();
        const auto status = host.client()->waitForInit(kWait);
        ASSERT_TRUE(status.has_value());
        ASSERT_EQ(fm_service::Status::SUCCESS, *status);
    }
};

TEST_F(FmTransportTest, CommandsTravelUnchangedAsFmCommandPackets) {
    ASSERT_NO_FATAL_FAILURE(readyTransport());
    const Bytes tune = {0x01, 0x54, 0x04, 0x34, 0x7F, 0x01, 0x00};
    const Bytes odd = {0x99};  // not inspected, however short
    host.send(tune);
    host.send(odd);
    // Each send yields exactly one transport packet with the bytes as given, even a one-byte one,
    // typed 0x11 under protocol kFm.
    const auto sent = bt_transport::sentPackets();
    ASSERT_EQ(2u, sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(kFm, sent[i].protocol);
        EXPECT_EQ(0x11, sent[i].packet_type);
    }
    EXPECT_EQ(tune, sent[0].bytes);
    EXPECT_EQ(odd, sent[1].bytes);
    EXPECT_EQ(2u, logs.count(ANDROID_LOG_INFO, "sendFmCommand"));
}

TEST_F(FmTransportTest, InitialisationErrors) {
    // Refused by the transport: the error is reported at once.
    ASSERT_NO_FATAL_FAILURE(load("vandrel"));
    // An init the transport refuses is reported as INITIALIZATION_ERROR at once, with no status
    // report or drain needed.
    bt_transport::acceptInit(false);
    host.initialize();
    auto status = host.client()->waitForInit(kWait);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(fm_service::Status::INITIALIZATION_ERROR, *status);

    // Accepted, but the transport does not come up.
    host.close();
    bt_transport::acceptInit(true);
    host.killClient();  // a fresh client object
    host.initialize();
    // Here init is accepted but the status report says FM is down, which also ends in
    // INITIALIZATION_ERROR once the callbacks are drained.
    bt_transport::reportStatus(kFm, false);
    bt_transport::drain();
    status = host.client()->waitForInit(kWait);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(fm_service::Status::INITIALIZATION_ERROR, *status);
}

TEST_F(FmTransportTest, FmEventsDeliveredOtherTypesDropped) {
    ASSERT_NO_FATAL_FAILURE(readyTransport());
    // Only packets typed 0x14 reach the client. The type 0x04 packet is logged with its type
    // number and dropped.
    bt_transport::deliverPacket(kFm, 0x04, {0x0E, 0x01});
    bt_transport::deliverPacket(kFm, 0x14, {0x0F, 0x04, 0x01, 0x01, 0x4C, 0x00});
    bt_transport::drain();
    ASSERT_EQ(1u, host.client()->events().size());
    EXPECT_EQ((Bytes{0x0F, 0x04, 0x01, 0x01, 0x4C, 0x00}), host.client()->events()[0].bytes);
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_ERROR, "operator() Unexpected event type 4"));
}

TEST_F(FmTransportTest, FailedDeliveryMarksClientGone) {
    ASSERT_NO_FATAL_FAILURE(readyTransport());
    // One failed delivery logs once and marks the client as no longer served. From then on packets
    // are dropped without reaching the client and without a second log.
    host.client()->failDeliveries(true);
    bt_transport::deliverPacket(kFm, 0x14, {0x01, 0x00});
    bt_transport::drain();
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_ERROR, " Unable to call hciEventReceived()"));
    EXPECT_FALSE(bt_transport::clientServed(kFm));

    host.client()->failDeliveries(false);
    bt_transport::deliverPacket(kFm, 0x14, {0x02, 0x00});
    bt_transport::drain();
    EXPECT_TRUE(host.client()->events().empty());  // later packets are dropped silently
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_ERROR, " Unable to call hciEventReceived()"));
}

TEST_F(FmTransportTest, ClientDeathSendsFmOffBeforeCleanUp) {
    ASSERT_NO_FATAL_FAILURE(readyTransport());
    // Client death sends the FM off bytes 02 4C 00 through the transport before cleanup, in that
    // order, and skips unlinking the death recipient.
    EXPECT_EQ(1u, host.killClient());
    closed = true;
    EXPECT_EQ((std::vector<std::string>{"send 1 0x11 02 4C 00", "cleanup 1"}),
              bt_transport::journal());
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_ERROR, "FmDeathRecipient::serviceDied - Fm service died"));
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_ERROR, "FM died sending fmOff command to Soc"));
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_INFO, "Skipping unlink call, service died."));
}

TEST_F(FmTransportTest, CloseEndsUseAndUnlinks) {
    ASSERT_NO_FATAL_FAILURE(readyTransport());
    auto client = host.client();
    // Close cleans up the transport once and removes the single death link the client had.
    EXPECT_EQ(1u, client->deathLinkCount());
    host.close();
    closed = true;
    EXPECT_EQ(1, bt_transport::cleanUpCount(kFm));
    EXPECT_EQ(0u, client->deathLinkCount());
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_INFO, " unlink  to death recipient "));

    // No transport any more: commands are dropped with their line.
    host.send({0x01, 0x4C, 0x00});
    // After close, a command finds no transport handler and is dropped with this log line.
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_INFO, "sendDataToController: data_handler is null"));
}

TEST_F(FmTransportTest, NullCallbackReportsNothing) {
    ASSERT_NO_FATAL_FAILURE(load("vandrel"));
    // A null callback gets only an error log, and FM is never registered with the transport.
    host.hal()->initialize(nullptr);
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_ERROR,
                             "cb == nullptr! -> Unable to call initializationComplete(ERR)"));
    EXPECT_FALSE(bt_transport::registered(kFm));
}

}  // namespace
}  // namespace fmtest
