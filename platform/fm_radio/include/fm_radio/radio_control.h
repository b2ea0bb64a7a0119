#pragma once

// The radio driver behind /dev/radio0 as a test drives and inspects it. Programs linked with
// this library (or started with it preloaded) reach the modelled driver through the real
// open, ioctl, read and close calls on that path; every other path and descriptor is
// passed to the system untouched.
#include <stdint.h>

#include <chrono>
#include <string>
#include <vector>

namespace fm_radio {

// Kinds of requests the driver records.
enum class Op {
    Open,
    QueryCap,
    GetCtrl,
    SetCtrl,
    GetFreq,
    SetFreq,
    GetTuner,
    SetTuner,
    Seek,
    DqBuf,
    SetExtCtrls,
    Read,
    Close
};

struct Request {
    Op op;
    uint32_t id;    // control id, buffer index, or 0
    int64_t value;  // value written, frequency in device units, seek direction, or 0
    bool ok;
    // Every field of a tuner write, a seek or an extended-controls write, as "name=value"
    // words ("" for the other requests).
    std::string fields;
    // "S_CTRL priv+0x04 = 1", "G_CTRL priv+0x2c", "S_FREQUENCY 1569600", "READ 1",
    // "S_HW_FREQ_SEEK up=1 wrap=0 spacing=0 low=0 high=0", with " !" appended when the
    // driver refused the request.
    std::string text() const;
};

struct Tuner {
    uint32_t rangelow;  // device units (62.5 Hz)
    uint32_t rangehigh;
    int32_t signal;
    uint32_t audmode;
};

// A fresh driver: controls 0, 87.5-108 MHz band, frequency 87.5 MHz, no events, no records,
// reactions on. Blocked event reads end with EIO.
void reset();

void setControl(uint32_t id, int32_t value);
int32_t control(uint32_t id);
// Makes the next `times` requests of `op` fail (for control requests only those of control
// `id`, for reads only those of buffer `id`, when `id` is not 0). Reads fail with EIO, open
// with ENOENT.
void failNext(Op op, int times, uint32_t id = 0);
// The next `times` reads fail with EINTR.
void interruptReads(int times);

void setFrequency(uint32_t device_units);
uint32_t frequency();
void setTuner(const Tuner& tuner);
Tuner tuner();
void setCapabilityVersion(uint32_t version);

// The content of numbered buffer `index` (at most 256 bytes are returned by a read).
void setBuffer(unsigned index, std::vector<uint8_t> bytes);
// Appends one batch of event codes to buffer 1; a blocked reader gets the whole batch.
void postEvents(std::vector<uint8_t> codes);
// Event codes posted but not read yet.
size_t pendingEvents();

// What VIDIOC_DQBUF of private buffer 10 yields, and what the calibration control received.
void setCalibrationResult(std::vector<uint8_t> bytes);
std::vector<uint8_t> appliedCalibration();

// Whether the driver reacts to requests as the radio does: radio on/off posts the ready and
// disabled events, a frequency change posts the tune event, a seek moves by 100 kHz and
// posts the seek-complete event, RDS group processing turned on posts RDS available and
// radio text.
void setReactions(bool on);

std::vector<Request> requests();
std::vector<std::string> requestTexts(bool with_reads = false);
void clearRequests();
int openDescriptors();
// Waits until `count` requests matching `op` have been recorded.
bool waitForRequests(Op op, size_t count, std::chrono::milliseconds timeout);

// Inside the emulated device: provides the radio transport module's parameter file (a tmpfs
// over /sys/module in the device's own mount namespace) and the FM data folder. False
// outside a device or when the mount fails.
bool installDeviceFiles();
// What was written to the transport module's parameter file ("" when nothing).
std::string transportModuleParameter();

}  // namespace fm_radio
