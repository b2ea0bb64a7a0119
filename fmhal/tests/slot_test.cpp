// The pending-command slot: a newer command replaces one the worker has not taken.
#include <android/log.h>
#include <fcntl.h>

#include "FmIoctlHci/FmIoctlHal.h"
#include "fm_test_support.h"

namespace fmtest {
namespace {

using vendor::zenk::hardware::fm::V1_0::implementation::FmIoctlHal;

TEST(FmSlotTest, NewerCommandReplacesOneNotYetTaken) {
    ASSERT_TRUE(fm_radio::installDeviceFiles());
    fm_radio::reset();
    LogCapture logs;
    android::sp<FmIoctlHal> hal = new FmIoctlHal("kestrel");
    android::sp<fm_service::RecordingCallbacks> client = new fm_service::RecordingCallbacks();

    // A ready state without a worker: nothing takes the slot until DoFmIoctl runs.
    auto* state = new fm_hal_state_t();
    state->radio_fd = open("/dev/radio0", O_RDONLY);
    state->hal_state = FM_HAL_READY;
    FmIoctlHal::fmhal = state;
    FmIoctlHal::event_cb = client;

    hal->sendHciCommand(Bytes{0x08, 0x4C, 0x01, 0x05});  // signal threshold 5
    hal->sendHciCommand(Bytes{0x03, 0x4C, 0x00});
    ASSERT_NE(nullptr, state->pending_cmd);
    EXPECT_EQ((Bytes{0x03, 0x4C, 0x00}),
              Bytes(state->pending_cmd, state->pending_cmd + state->pending_len));

    FmIoctlHal::DoFmIoctl();
    EXPECT_EQ(nullptr, state->pending_cmd);
    ASSERT_EQ(1u, client->events().size());
    EXPECT_EQ((Bytes{0x0F, 0x04, 0x01, 0x03, 0x4C, 0x00}), client->events()[0].bytes);
    EXPECT_TRUE(fm_radio::requestTexts().size() == 1);  // the open only: 0x4C08 never ran

    // An empty slot is only logged.
    FmIoctlHal::DoFmIoctl();
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_ERROR, "DoFmIoctl: No more FM CMDs are available "));

    close(state->radio_fd);
    delete state;
    FmIoctlHal::fmhal = nullptr;
    FmIoctlHal::event_cb.clear();
}

}  // namespace
}  // namespace fmtest
