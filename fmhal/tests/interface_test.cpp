// The device wrapper's requests as the radio driver receives them.
#include <android/log.h>
#include <fcntl.h>
#include <unistd.h>

#include "FmIoctlHci/FmIoctlsInterface.h"
#include "fm_test_support.h"

namespace fmtest {
namespace {

// Calls the wrapper's static functions directly, with no HAL loaded, on a descriptor of
// /dev/radio0 the fixture opens itself.
class FmInterfaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fm_radio::installDeviceFiles());
        unlink(kCalibrationFile);
        fm_radio::reset();
        fd = open("/dev/radio0", O_RDONLY);
        ASSERT_GE(fd, 0);
        // Drops the fixture's own open, so each test sees only the wrapper's requests.
        fm_radio::clearRequests();
    }
    void TearDown() override { close(fd); }

    LogCapture logs;
    int fd = -1;
};

TEST_F(FmInterfaceTest, FrequenciesCrossInKilohertz) {
    // The wrapper takes kHz while the driver gets sixteenths of a kHz: 98100 is sent as 98100 × 16
    // = 1569600 and read back as 98100.
    ASSERT_EQ(0, FmIoctlsInterface::set_freq(fd, 98100));
    EXPECT_EQ(1569600u, fm_radio::frequency());
    fm_radio::setFrequency(1569600);
    long khz = 0;
    ASSERT_EQ(0, FmIoctlsInterface::get_cur_freq(fd, khz));
    EXPECT_EQ(98100, khz);

    // Both edges convert the same way (87500 to 1400000, 108000 to 1728000) in one S_TUNER,
    // followed by private control 0x07 set to 0.
    ASSERT_EQ(0, FmIoctlsInterface::set_band(fd, 87500, 108000));
    EXPECT_EQ(87500u * 16, fm_radio::tuner().rangelow);
    EXPECT_EQ(108000u * 16, fm_radio::tuner().rangehigh);
    uint32_t low = 0, high = 0;
    ASSERT_EQ(0, FmIoctlsInterface::get_lowerband_limit(fd, low));
    ASSERT_EQ(0, FmIoctlsInterface::get_upperband_limit(fd, high));
    EXPECT_EQ(87500u, low);
    EXPECT_EQ(108000u, high);
    // Each band limit read issues its own G_TUNER.
    EXPECT_EQ((std::vector<std::string>{"S_FREQUENCY 1569600", "G_FREQUENCY",
                                        "S_TUNER audmode=0 low=1400000 high=1728000 rest=0",
                                        "S_CTRL priv+0x07 = 0", "G_TUNER", "G_TUNER"}),
              fm_radio::requestTexts());
}

TEST_F(FmInterfaceTest, ControlWritesTryThreeTimes) {
    const uint32_t id = fm_private_control(0x08);
    // The first two attempts fail (marked "!") and the third succeeds, so 7 is stored.
    fm_radio::failNext(fm_radio::Op::SetCtrl, 2, id);
    EXPECT_EQ(0, FmIoctlsInterface::set_control(fd, id, 7));
    EXPECT_EQ(7, fm_radio::control(id));
    fm_radio::failNext(fm_radio::Op::SetCtrl, 3, id);
    // Three failures use up all tries: -1, and the earlier 7 stays.
    EXPECT_EQ(-1, FmIoctlsInterface::set_control(fd, id, 9));
    EXPECT_EQ(7, fm_radio::control(id));
    EXPECT_EQ((std::vector<std::string>{"S_CTRL priv+0x08 = 7 !", "S_CTRL priv+0x08 = 7 !",
                                        "S_CTRL priv+0x08 = 7", "S_CTRL priv+0x08 = 9 !",
                                        "S_CTRL priv+0x08 = 9 !", "S_CTRL priv+0x08 = 9 !"}),
              fm_radio::requestTexts());

    long value = 0;
    fm_radio::setControl(fm_private_control(0x2C), -3);
    ASSERT_EQ(0, FmIoctlsInterface::get_control(fd, fm_private_control(0x2C), value));
    EXPECT_EQ(-3, value);
    fm_radio::failNext(fm_radio::Op::GetCtrl, 1);
    value = 5;
    // A failed read leaves the caller's value as it was.
    EXPECT_EQ(-1, FmIoctlsInterface::get_control(fd, fm_private_control(0x2C), value));
    EXPECT_EQ(5, value);  // unchanged on failure
}

TEST_F(FmInterfaceTest, AudioModeKeepsTheTunerRecord) {
    // The third field of this record is what get_rmssi reports back (55).
    fm_radio::setTuner({1000, 2000, 55, V4L2_TUNER_MODE_STEREO});
    // The tuner record is read and written back with only audmode changed, so rangelow stays 1000;
    // when that read fails, the mode is not set.
    ASSERT_EQ(0, FmIoctlsInterface::set_audio_mode(fd, V4L2_TUNER_MODE_MONO));
    EXPECT_EQ(static_cast<uint32_t>(V4L2_TUNER_MODE_MONO), fm_radio::tuner().audmode);
    EXPECT_EQ(1000u, fm_radio::tuner().rangelow);
    long rmssi = 0;
    ASSERT_EQ(0, FmIoctlsInterface::get_rmssi(fd, rmssi));
    EXPECT_EQ(55, rmssi);
    fm_radio::failNext(fm_radio::Op::GetTuner, 1);
    EXPECT_EQ(-1, FmIoctlsInterface::set_audio_mode(fd, V4L2_TUNER_MODE_STEREO));
}

TEST_F(FmInterfaceTest, BufferReads) {
    uint8_t buf[256] = {};
    fm_radio::setBuffer(3, {'R', 'A', 'D', 'I', 'O'});
    // Too small a buffer: refused before the device is asked.
    EXPECT_EQ(-1, FmIoctlsInterface::get_buffer(fd, buf, 255, 3));
    EXPECT_EQ(-1, FmIoctlsInterface::get_buffer(fd, nullptr, 256, 3));
    EXPECT_TRUE(fm_radio::requestTexts(true).empty());

    // Interrupted reads are retried.
    fm_radio::interruptReads(2);
    // Returns the number of bytes read, 5 for "RADIO", after the two interrupted attempts.
    EXPECT_EQ(5, FmIoctlsInterface::get_buffer(fd, buf, sizeof(buf), 3));
    EXPECT_EQ('R', buf[0]);
    EXPECT_EQ((std::vector<std::string>{"READ 3 !", "READ 3 !", "READ 3"}),
              fm_radio::requestTexts(true));
    // The wrapper logs under its own tag, here taken from the first captured line instead of
    // kHalTag.
    EXPECT_EQ(2u, logs.count(ANDROID_LOG_ERROR, "get_buffer: interrupted system call, Read again",
                             logs.lines()[0].tag.c_str()));

    // Any other failure is final.
    fm_radio::failNext(fm_radio::Op::Read, 1);
    EXPECT_EQ(-1, FmIoctlsInterface::get_buffer(fd, buf, sizeof(buf), 3));
}

TEST_F(FmInterfaceTest, CalibrationIsAppliedFromAWholeFile) {
    // No file: nothing to apply, no request.
    EXPECT_EQ(0, FmIoctlsInterface::set_calibration(fd));
    EXPECT_TRUE(fm_radio::requestTexts().empty());

    writeCalibrationFile(Bytes(22, 1));
    // A 22-byte file is refused without asking the driver.
    EXPECT_EQ(-1, FmIoctlsInterface::set_calibration(fd));
    EXPECT_TRUE(fm_radio::requestTexts().empty());

    Bytes data(23);
    // Distinct byte values, so appliedCalibration shows that the whole file went through in order.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    writeCalibrationFile(data);
    EXPECT_EQ(0, FmIoctlsInterface::set_calibration(fd));
    EXPECT_EQ((std::vector<std::string>{"S_EXT_CTRLS class=0x980000 count=1 id=0x98092a size=23"}),
              fm_radio::requestTexts());
    EXPECT_EQ(data, fm_radio::appliedCalibration());

    fm_radio::failNext(fm_radio::Op::SetExtCtrls, 1);
    EXPECT_EQ(-1, FmIoctlsInterface::set_calibration(fd));
}

TEST_F(FmInterfaceTest, CalibrationRunWritesTheDriversRecord) {
    Bytes record(23, 0x42);
    fm_radio::setCalibrationResult(record);
    // do_selk_calibration opens its own descriptor, reads the driver's result and writes it as the
    // calibration file.
    ASSERT_EQ(0, FmIoctlsInterface::do_selk_calibration());
    EXPECT_EQ(record, readFile(kCalibrationFile));
    EXPECT_EQ((std::vector<std::string>{"OPEN", "G_CTRL priv+0x2a", "DQBUF 10", "CLOSE"}),
              fm_radio::requestTexts());

    // A failure at any one of the open, control read or buffer read makes the run return -1.
    for (auto op : {fm_radio::Op::GetCtrl, fm_radio::Op::DqBuf, fm_radio::Op::Open}) {
        fm_radio::failNext(op, 1);
        EXPECT_EQ(-1, FmIoctlsInterface::do_selk_calibration());
    }
    // Only the fixture's descriptor remains, so the failed runs closed whatever they had opened.
    EXPECT_EQ(1, fm_radio::openDescriptors());  // only the test's own
}

}  // namespace
}  // namespace fmtest
