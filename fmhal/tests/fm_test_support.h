#pragma once

// Helpers of the FM HAL tests: log capture, the emulated device's radio files, and a fixture
// that loads the HAL through the service host with every stand-in reset.
#include <bluetooth_hal/transport_control.h>
#include <fm_radio/radio_control.h>
#include <fm_service/service_host.h>
#include <gtest/gtest.h>
#include <tamu/tamu_control.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace fmtest {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr const char* kHalTag = "vendor.zenk.hardware.fm@1.0-FmHci";
constexpr const char* kSocProperty = "persist.vendor.marl.bluetooth.soc";
constexpr const char* kCalibrationFile = "/data/vendor/fm/Selk_fm_cal";
constexpr auto kWait = 10s;

struct LogLine {
    int priority;
    std::string tag;
    std::string text;
};

// While alive, every log line of the process is kept in memory, all priorities on.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    std::vector<LogLine> lines() const;
    // Lines of the HAL's tag (or of `tag`) with exactly `text`.
    size_t count(const std::string& text, const char* tag = kHalTag) const;
    size_t count(int priority, const std::string& text, const char* tag = kHalTag) const;
    bool waitFor(const std::string& text, const char* tag = kHalTag,
                 std::chrono::milliseconds timeout = kWait) const;
};

// Threads of this process now, and a wait until they are back to `count`.
size_t threadCount();
bool waitForThreadCount(size_t count, std::chrono::milliseconds timeout = kWait);

// Runs `call` on its own thread; false when it has not returned within `timeout`. A call
// still blocked is then freed by posting the radio's "disabled" report (so that a hung
// close fails its test instead of hanging it) and waited for.
bool returnsWithin(const std::function<void()>& call, std::chrono::milliseconds timeout = kWait);

// Writes `bytes` as the calibration file (created with its folder).
void writeCalibrationFile(const Bytes& bytes);
Bytes readFile(const std::string& path);

// Loads the HAL in the emulated device with the chip family property set (or unset).
class FmHalTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void load(const char* soc);
    // Loads, initialises and waits for the successful completion.
    void ready(const char* soc = nullptr);
    // Sends FM on and waits for its completion event and the end of the command.
    void radioOn();
    // Sends a packet and waits until `answers` more events arrived.
    std::vector<Bytes> exchange(const Bytes& packet, size_t answers);
    std::vector<Bytes> eventBytes() const;
    // Waits until the reader thread and worker have nothing left to do and drops the records.
    void clearRecords();

    LogCapture logs;
    fm_service::ServiceHost host;
    bool closed = false;
};

}  // namespace fmtest
