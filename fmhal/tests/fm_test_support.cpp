// Helpers of the FM HAL tests.
#include "fm_test_support.h"

#include <android/log.h>
#include <device/device_testing.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <iterator>
#include <mutex>

namespace fmtest {

namespace {
// Shared by every LogCapture and guarded by g_lock, since captureLine runs on whichever thread
// logs.
std::mutex g_lock;
std::vector<LogLine> g_lines;

void captureLine(const struct __android_logger_data* data, const char* message) {
    std::lock_guard<std::mutex> guard(g_lock);
    // A null tag or message is kept as an empty string, so count compares strings without null
    // checks.
    g_lines.push_back({data->priority, data->tag ? data->tag : "", message ? message : ""});
}
}  // namespace

LogCapture::LogCapture() {
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // Lines from an earlier capture in the same process are dropped, so each fixture counts
        // only its own.
        g_lines.clear();
    }
    __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
    __android_log_set_logger(captureLine);
}

// Only the logger is put back; the minimum priority stays verbose.
LogCapture::~LogCapture() { __android_log_set_logger(__android_log_stderr_logger); }

// Returns a copy taken under the lock, so callers walk a snapshot while other threads go on
// logging.
std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_lines;
}

size_t LogCapture::count(const std::string& text, const char* tag) const {
    size_t n = 0;
    // A line counts only when both tag and whole text match exactly; a line that merely contains
    // `text` is not counted.
    for (const auto& line : lines()) n += line.tag == tag && line.text == text;
    return n;
}

size_t LogCapture::count(int priority, const std::string& text, const char* tag) const {
    size_t n = 0;
    for (const auto& line : lines()) {
        n += line.priority == priority && line.tag == tag && line.text == text;
    }
    return n;
}

bool LogCapture::waitFor(const std::string& text, const char* tag,
                         std::chrono::milliseconds timeout) const {
    return device::waitFor([&] { return count(text, tag) > 0; }, timeout);
}

size_t threadCount() {
    size_t n = 0;
    // Counts the entries of /proc/self/task other than "." and ".."; if the folder cannot be
    // opened the result is 0.
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) n += entry->d_name[0] != '.';
        closedir(dir);
    }
    return n;
}

bool waitForThreadCount(size_t count, std::chrono::milliseconds timeout) {
    return device::waitFor([&] { return threadCount() == count; }, timeout);
}

bool returnsWithin(const std::function<void()>& call, std::chrono::milliseconds timeout) {
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(timeout) == std::future_status::ready) return true;
    while (done.wait_for(100ms) != std::future_status::ready) fm_radio::postEvents({0x12});
    return false;
}

void writeCalibrationFile(const Bytes& bytes) {
    // Results are ignored: an existing folder only makes mkdir fail with EEXIST, which changes
    // nothing.
    mkdir("/data/vendor", 0755);
    mkdir("/data/vendor/fm", 0755);
    // trunc drops earlier content, so a 22-byte file written after a 23-byte one is exactly 22
    // bytes long.
    std::ofstream out(kCalibrationFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void FmHalTest::SetUp() {
    ASSERT_TRUE(device::insideDevice()) << "run through device-run";
    ASSERT_TRUE(fm_radio::installDeviceFiles());
    unlink(kCalibrationFile);  // each test starts without one
    fm_radio::reset();
    bt_transport::reset();
    tamu_standin::reset();
}

void FmHalTest::TearDown() {
    // The radio answers the closing FM off as it does by default.
    fm_radio::setReactions(true);
    // The transport thread lets go of what its actions held before the HAL closes.
    bt_transport::drain();
    // Tests that closed the HAL themselves, or whose client death closed it, set `closed` so it is
    // not closed twice; a fixture that never loaded has no HAL to close.
    if (host.hal() != nullptr && !closed) host.close();
}

void FmHalTest::load(const char* soc) {
    // Unset means unset, whatever an earlier test of the same process set.
    if (soc != nullptr) {
        device::setDeviceProperty(kSocProperty, soc);
    } else {
        device::clearDeviceProperty(kSocProperty);
    }
    std::string error;
    // A failed ASSERT here only returns from load, so callers wrap load in ASSERT_NO_FATAL_FAILURE
    // to stop the test.
    ASSERT_TRUE(host.load(FMHAL_LIBRARY, &error)) << error;
}

void FmHalTest::ready(const char* soc) {
    ASSERT_NO_FATAL_FAILURE(load(soc));
    host.initialize();
    const auto status = host.client()->waitForInit(kWait);
    ASSERT_TRUE(status.has_value());
    ASSERT_EQ(fm_service::Status::SUCCESS, *status);
}

void FmHalTest::radioOn() {
    // Counts on from the events already there: with none, FM on's completion makes 1 and the
    // answer to the follow-up command makes 2.
    const auto before = host.client()->events().size();
    host.send({0x01, 0x4C, 0x00});
    ASSERT_TRUE(host.client()->waitForEventCount(before + 1, kWait));
    // The radio reports ready before FM on has finished (calibration); a command answered
    // after it shows the worker is done.
    host.send({0x03, 0x4C, 0x00});
    ASSERT_TRUE(host.client()->waitForEventCount(before + 2, kWait));
}

std::vector<Bytes> FmHalTest::exchange(const Bytes& packet, size_t answers) {
    const auto before = host.client()->events().size();
    host.send(packet);
    // EXPECT rather than ASSERT: after a timeout the events that did arrive are still returned,
    // possibly fewer than `answers`.
    EXPECT_TRUE(host.client()->waitForEventCount(before + answers, kWait))
        << "no answer to " << fm_service::toHex(packet);
    auto all = eventBytes();
    // Keeps only the events after `before`: with 3 earlier events and 1 answer, the slice starts
    // at index 3.
    return std::vector<Bytes>(all.begin() + static_cast<long>(before), all.end());
}

std::vector<Bytes> FmHalTest::eventBytes() const {
    std::vector<Bytes> out;
    for (const auto& e : host.client()->events()) out.push_back(e.bytes);
    return out;
}

}  // namespace fmtest
