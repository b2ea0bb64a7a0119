// The ioctl path's front: opening the device, the pending-command slot and closing.
#include <android/log.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

#include "fm_test_support.h"

namespace fmtest {
namespace {

const Bytes kFmOn = {0x01, 0x4C, 0x00};
const Bytes kFmOff = {0x02, 0x4C, 0x00};
// kEnabled is the first event a client has after radioOn, and kDisabled the answer to kFmOff.
const Bytes kEnabled = {0x0F, 0x13, 0x01, 0x01, 0x4C, 0x00, 0, 0, 0, 0, 0,
                        0,    0,    0,    0,    0,    0,    0, 0, 0, 0};
const Bytes kDisabled = {0x0F, 0x04, 0x01, 0x02, 0x4C, 0x00};

using FmIoctlPathTest = FmHalTest;

// Before initialize, commands are logged and dropped: no driver request and no event.
TEST_F(FmIoctlPathTest, CommandBeforeReadyIsDropped) {
    ASSERT_NO_FATAL_FAILURE(load("kestrel"));
    host.send(kFmOn);
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_ERROR,
                             "sendHciCommand fmhal is not initialized, Igonre the command"));
    EXPECT_TRUE(fm_radio::requests().empty());
    EXPECT_TRUE(host.client()->events().empty());
}

TEST_F(FmIoctlPathTest, DeviceThatCannotBeOpenedFailsInitialisation) {
    ASSERT_NO_FATAL_FAILURE(load("kestrel"));
    fm_radio::failNext(fm_radio::Op::Open, 1);
    host.initialize();
    const auto status = host.client()->waitForInit(kWait);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(fm_service::Status::INITIALIZATION_ERROR, *status);
    // waitFor, since the worker's line may come after the completion has been delivered.
    EXPECT_TRUE(logs.waitFor("fmDoIoctlThread: failed to intialize radio device node"));
    // Initialisation never succeeded, so later commands are still refused.
    host.send(kFmOn);  // never ready
    EXPECT_EQ(1u, logs.count("sendHciCommand fmhal is not initialized, Igonre the command"));
}

TEST_F(FmIoctlPathTest, FailedCompletionReportIsOnlyLogged) {
    struct Case {
        bool open_fails;
        const char* line;
    };
    // Delivery of the completion fails; the HAL only logs it, with "(ERR)" when the completion
    // itself reported a failure.
    const Case cases[] = {
        {false, "initializationCompleteCallBack:Unable to call initializationComplete()"},
        {true, "initializationCompleteCallBack:Unable to call initializationComplete(ERR)"},
    };
    ASSERT_NO_FATAL_FAILURE(load("kestrel"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        if (c.open_fails) fm_radio::failNext(fm_radio::Op::Open, 1);
        host.client()->failDeliveries(true);
        host.initialize();
        EXPECT_TRUE(logs.waitFor(c.line));
        host.client()->failDeliveries(false);
        // Ready all the same after a successful opening: commands are taken.
        host.send({0x03, 0x4C, 0x00});
        // The count runs over the whole test: the first case adds none and the second one, so 0
        // and then 1.
        EXPECT_EQ(c.open_fails ? 1u : 0u,
                  logs.count("sendHciCommand fmhal is not initialized, Igonre the command"));
        // Each case closes and takes a fresh client, so the next initialize starts over.
        host.close();
        host.killClient();  // a fresh client object
    }
    closed = true;
}

TEST_F(FmIoctlPathTest, OtherFamiliesSkipTransportModuleAndCalibration) {
    // For "kestrel" no transport module parameter is written and no calibration runs: the driver
    // sees only OPEN and QUERYCAP.
    ASSERT_NO_FATAL_FAILURE(ready("kestrel"));
    EXPECT_EQ("", fm_radio::transportModuleParameter());
    EXPECT_EQ((std::vector<std::string>{"OPEN", "QUERYCAP"}), fm_radio::requestTexts());
}

struct CalibrationCase {
    size_t file_bytes;  // 0: no file
    bool recalibrates;
};

class FmCalibrationTest : public FmHalTest,
                          public ::testing::WithParamInterface<CalibrationCase> {};

// With the property unset, a missing or 22-byte file starts a calibration run on a second
// descriptor before the completion, replacing the file, while a 23-byte file is kept.
TEST_P(FmCalibrationTest, LissetCalibratesWhenFileMissingOrShort) {
    const auto& c = GetParam();
    const Bytes old(c.file_bytes, 0x11);
    if (c.file_bytes) writeCalibrationFile(old);
    const Bytes fresh(23, 0xC3);
    fm_radio::setCalibrationResult(fresh);

    ASSERT_NO_FATAL_FAILURE(ready(nullptr));  // property unset: "lisset"
    // This family writes "1" to the transport module parameter.
    EXPECT_EQ("1", fm_radio::transportModuleParameter());
    const auto texts = fm_radio::requestTexts();
    if (c.recalibrates) {
        EXPECT_EQ((std::vector<std::string>{"OPEN", "QUERYCAP", "OPEN", "G_CTRL priv+0x2a",
                                            "DQBUF 10", "CLOSE"}),
                  texts);
        EXPECT_EQ(fresh, readFile(kCalibrationFile));
        struct stat st;
        ASSERT_EQ(0, stat(kCalibrationFile, &st));
        // The fresh file's permission bits are 0644.
        EXPECT_EQ(0644u, st.st_mode & 07777);
    } else {
        EXPECT_EQ((std::vector<std::string>{"OPEN", "QUERYCAP"}), texts);
        EXPECT_EQ(old, readFile(kCalibrationFile));
    }

    // Turning the radio on applies the file (after the radio reports ready).
    ASSERT_NO_FATAL_FAILURE(radioOn());
    ASSERT_TRUE(fm_radio::waitForRequests(fm_radio::Op::SetExtCtrls, 1, kWait));
    // Whichever file is present, fresh or kept, is what reaches the driver.
    EXPECT_EQ(readFile(kCalibrationFile), fm_radio::appliedCalibration());
}

INSTANTIATE_TEST_SUITE_P(Files, FmCalibrationTest,
                         ::testing::Values(CalibrationCase{0, true}, CalibrationCase{22, true},
                                           CalibrationCase{23, false}),
                         [](const ::testing::TestParamInfo<CalibrationCase>& param) {
                             // Names the cases "0_bytes", "22_bytes" and "23_bytes".
                             return std::to_string(param.param.file_bytes) + "_bytes";
                         });

TEST_F(FmIoctlPathTest, FailedCalibrationFailsInitialisation) {
    // SetUp removed any file, so the default family calibrates, and its DQBUF failing fails the
    // initialisation.
    fm_radio::failNext(fm_radio::Op::DqBuf, 1);
    ASSERT_NO_FATAL_FAILURE(load(nullptr));
    host.initialize();
    const auto status = host.client()->waitForInit(kWait);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(fm_service::Status::INITIALIZATION_ERROR, *status);
}

TEST_F(FmIoctlPathTest, TransportModuleFailuresFailInitialisation) {
    static const char kParameter[] = "/sys/module/radio_corva_transport/parameters/fmsmd_set";
    struct Case {
        const char* parameter_link;  // null: no parameter file at all
        const char* line;
    };
    const Case cases[] = {
        {nullptr, "fmsmd_set device node open failed"},
        {"/dev/full", "fmDeviceNodeInit: write error: -1 (No space left on device)"},
    };
    ASSERT_NO_FATAL_FAILURE(load("lisset"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The parameter file must exist here, as installDeviceFiles put it back.
        ASSERT_EQ(0, unlink(kParameter));
        // Null leaves no file, so its open fails; /dev/full can be opened but every write to it
        // fails with ENOSPC.
        if (c.parameter_link) {
            ASSERT_EQ(0, symlink(c.parameter_link, kParameter));
        }
        host.initialize();
        const auto status = host.client()->waitForInit(kWait);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(fm_service::Status::INITIALIZATION_ERROR, *status);
        EXPECT_EQ(1u, logs.count(ANDROID_LOG_ERROR, c.line));
        // Neither case may log the module as inserted.
        EXPECT_EQ(0u, logs.count("fmDeviceNodeInit: inserted the radio transport module"));
        host.close();
        EXPECT_EQ(0, fm_radio::openDescriptors());
        host.killClient();  // a fresh client object
        unlink(kParameter);
        // Reinstalls the device files so the next case, and the fixture's teardown, find the
        // parameter file again.
        ASSERT_TRUE(fm_radio::installDeviceFiles());
    }
    // Each case failed the worker's device setup once.
    EXPECT_EQ(2u, logs.count(ANDROID_LOG_ERROR,
                             "fmDoIoctlThread: failed to intialize radio device node"));
    closed = true;
}

TEST_F(FmIoctlPathTest, ShortPacketIsDroppedWithItsLine) {
    ASSERT_NO_FATAL_FAILURE(ready("kestrel"));
    fm_radio::clearRequests();
    // Two bytes only, with no length byte after the opcode.
    host.send({0x01, 0x4C});
    EXPECT_EQ(1u,
              logs.count(ANDROID_LOG_ERROR,
                         "sendHciCommand command of 2 bytes is shorter than its header, dropped"));
    // The next command is answered, and the short one never was.
    EXPECT_EQ((std::vector<Bytes>{{0x0F, 0x04, 0x01, 0x03, 0x4C, 0x00}}),
              exchange({0x03, 0x4C, 0x00}, 1));
    // Neither packet reached the driver: the short one was dropped and the 0x03 command is
    // answered without a request.
    EXPECT_TRUE(fm_radio::requestTexts().empty());
}

TEST_F(FmIoctlPathTest, ClientDeathWithRadioOnEndsBothThreadsAndFreesState) {
    ASSERT_NO_FATAL_FAILURE(ready(nullptr));
    ASSERT_NO_FATAL_FAILURE(radioOn());
    EXPECT_EQ(kEnabled, host.client()->events().front().bytes);
    fm_radio::clearRequests();

    // Killing the client with the radio on makes the death handler set private control 0x04 to 0
    // and close the device, ending both reader and worker threads.
    EXPECT_EQ(1u, host.killClient());
    // The death already closed the HAL.
    closed = true;
    EXPECT_EQ((std::vector<std::string>{"S_CTRL priv+0x04 = 0", "CLOSE"}),
              fm_radio::requestTexts());
    EXPECT_EQ(0, fm_radio::openDescriptors());
    for (const char* line :
         {"FmIoctlDeathRecipient::serviceDied - Fm service died",
          "Exiting fmReaderThread Worker thread", "Exiting fmDoIoctlThread Worker thread"}) {
        EXPECT_EQ(1u, logs.count(ANDROID_LOG_ERROR, line)) << line;
    }
    // A dead client is not unlinked from its death recipient.
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_DEBUG, "Skipping unlink call, service died."));
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_DEBUG, "close done for ioctl based hal"));

    // The state is gone: a new client starts from scratch.
    host.initialize();
    const auto status = host.client()->waitForInit(kWait);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(fm_service::Status::SUCCESS, *status);
    // A new session is open again, so TearDown must close it.
    closed = false;
}

TEST_F(FmIoctlPathTest, CloseWithRadioOnTurnsItOffFirst) {
    ASSERT_NO_FATAL_FAILURE(ready("kestrel"));
    ASSERT_NO_FATAL_FAILURE(radioOn());
    // Kept before close so this client's events can still be read afterwards.
    auto client = host.client();
    auto done = std::async(std::launch::async, [&] { host.close(); });
    ASSERT_EQ(std::future_status::ready, done.wait_for(kWait)) << "close hangs";
    closed = true;
    // Close sent FM off first: the last event is its answer.
    EXPECT_EQ(kDisabled, client->events().back().bytes);
    EXPECT_EQ(0, fm_radio::openDescriptors());
    EXPECT_EQ(0u, client->deathLinkCount());
    // Close removed the death link and logged it.
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_DEBUG, " unlink  to death recipient "));
}

TEST_F(FmIoctlPathTest, CloseRightAfterInitialiseDoesNotHang) {
    // The worker may not have started opening the device yet when close comes: it must
    // still end instead of reporting ready and waiting for commands nobody sends.
    ASSERT_NO_FATAL_FAILURE(load("kestrel"));
    // Repeated 20 times so that close meets the worker both before and after it has opened the
    // device.
    for (int cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE(cycle);
        auto done = std::async(std::launch::async, [&] {
            host.initialize();
            host.close();
        });
        ASSERT_EQ(std::future_status::ready, done.wait_for(kWait)) << "close hangs";
        EXPECT_EQ(0, fm_radio::openDescriptors());
        host.killClient();  // a fresh client object
    }
    closed = true;
}

TEST_F(FmIoctlPathTest, CloseAndInitialiseAgain) {
    ASSERT_NO_FATAL_FAILURE(load(nullptr));
    // Four full cycles: each one leaves no descriptor open and the next initialisation still
    // succeeds.
    for (int cycle = 0; cycle < 4; ++cycle) {
        SCOPED_TRACE(cycle);
        host.initialize();
        const auto status = host.client()->waitForInit(kWait);
        ASSERT_TRUE(status.has_value());
        ASSERT_EQ(fm_service::Status::SUCCESS, *status);
        ASSERT_NO_FATAL_FAILURE(radioOn());
        EXPECT_EQ((std::vector<Bytes>{kDisabled}), exchange(kFmOff, 1));
        host.close();
        EXPECT_EQ(0, fm_radio::openDescriptors());
        host.killClient();  // unlinked already: only a fresh client object
    }
    closed = true;
}

}  // namespace
}  // namespace fmtest

namespace fmtest {
namespace {

// Commands sent from inside event callbacks must be served on both threads that deliver events.
TEST_F(FmIoctlPathTest, ClientAnsweringAnEventWithACommandIsServed) {
    const Bytes kNopAnswer = {0x0F, 0x04, 0x01, 0x03, 0x4C, 0x00};
    const Bytes kSecondAnswer = {0x0F, 0x04, 0x01, 0x09, 0x4C, 0x00};
    ASSERT_NO_FATAL_FAILURE(ready("kestrel"));
    ASSERT_NO_FATAL_FAILURE(radioOn());
    // On the worker's thread (a command answer) and on the reader's (the disabled report).
    host.client()->onEvent([&](const fm_service::Event& e) {
        // The answer to 0x03 sends 0x09, whose answer kSecondAnswer ends the first wait.
        if (e.bytes == kNopAnswer) host.send({0x09, 0x4C, 0x00});
        // FM off's disabled report sends FM on, whose enabled answer must come right after it.
        if (e.bytes == kDisabled) host.send(kFmOn);
    });
    host.send({0x03, 0x4C, 0x00});
    EXPECT_TRUE(host.client()->waitForEvents(
        [&](const std::vector<fm_service::Event>& events) {
            return events.back().bytes == kSecondAnswer;
        },
        kWait));
    host.send(kFmOff);
    EXPECT_TRUE(host.client()->waitForEvents(
        [&](const std::vector<fm_service::Event>& events) {
            return events.size() >= 2 && events[events.size() - 2].bytes == kDisabled &&
                   events.back().bytes == kEnabled;
        },
        kWait));
    // Removed before close, so the events close produces start no new commands.
    host.client()->onEvent(nullptr);
    // returnsWithin frees a close that blocks, so a deadlock fails the test instead of hanging it.
    EXPECT_TRUE(returnsWithin([&] { host.close(); })) << "close hangs";
    closed = true;
}

}  // namespace
}  // namespace fmtest

namespace fmtest {
namespace {

TEST_F(FmIoctlPathTest, SecondInitialiseIsRefusedWithItsCompletion) {
    ASSERT_NO_FATAL_FAILURE(ready("kestrel"));
    // A second client on the same, already initialised HAL.
    android::sp<fm_service::RecordingCallbacks> second = new fm_service::RecordingCallbacks();
    host.hal()->initialize(second);
    const auto status = second->waitForInit(kWait);
    ASSERT_TRUE(status.has_value()) << "no completion for the refused initialise";
    // The refusal comes as a completion of its own, with INITIALIZATION_ERROR.
    EXPECT_EQ(fm_service::Status::INITIALIZATION_ERROR, *status);
    // The first client is still served.
    EXPECT_EQ((std::vector<Bytes>{{0x0F, 0x04, 0x01, 0x03, 0x4C, 0x00}}),
              exchange({0x03, 0x4C, 0x00}, 1));
    // The second client gets none of the first client's events.
    EXPECT_TRUE(second->events().empty());
}

TEST_F(FmIoctlPathTest, ClientDeathClosesAHalTheServiceLetGoOf) {
    ASSERT_NO_FATAL_FAILURE(ready("kestrel"));
    ASSERT_NO_FATAL_FAILURE(radioOn());
    // Once the service has let go of the HAL, the client's death must still close it.
    host.drop();
    EXPECT_TRUE(returnsWithin([&] { host.killClient(); })) << "death hangs";
    // The control read here must be 0 once the death has closed the HAL.
    EXPECT_EQ(0, fm_radio::control(0x08000000 + 0x04)) << "radio left on";
    EXPECT_EQ(0, fm_radio::openDescriptors());
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_DEBUG, "close done for ioctl based hal"));
}

}  // namespace
}  // namespace fmtest
