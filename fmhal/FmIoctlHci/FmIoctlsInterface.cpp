// Video4Linux requests on the radio device node, and the calibration record of "lisset".
#include "FmIoctlsInterface.h"

#include <android/log.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// The wrapper's lines carry no tag of their own.
#define WRAPLOGE(...) __android_log_print(ANDROID_LOG_ERROR, nullptr, __VA_ARGS__)

// Tag the wrapper's callers can print; WRAPLOGE itself logs with no tag.
const char* const FmIoctlsInterface::LOGTAG = "FmIoctlsInterface";

namespace {
// set_control makes at most this many attempts in total, with no wait between them.
constexpr int kControlAttempts = 3;
// Example: 98,100 kHz × 16 = 1,569,600 device units, and dividing by 16 gives 98,100 back.
constexpr uint32_t kUnitsPerKhz = 16;  // the device counts in 62.5 Hz
// Buffer number and size that do_selk_calibration dequeues; only the first FM_CALIBRATION_SIZE
// bytes of it are saved.
constexpr uint32_t kCalibrationBufferIndex = 10;
constexpr size_t kCalibrationBufferSize = 128;
// Private control read before the calibration buffer is dequeued; its value is discarded and only
// the read's success gates the rest.
constexpr uint32_t kCalibrationTriggerOffset = 0x2A;
constexpr uint32_t kCalibrationControl = V4L2_CID_BASE + 42;  // 0x0098092A
// Wait before retrying a read that a signal interrupted.
constexpr auto kReadRetryDelay = std::chrono::milliseconds(50);

// Reads tuner 0; zeroing the request first keeps stale bytes out of fields the driver does not
// fill.
int readTuner(int fd, v4l2_tuner& tuner) {
    memset(&tuner, 0, sizeof(tuner));
    tuner.index = 0;
    return ioctl(fd, VIDIOC_G_TUNER, &tuner) < 0 ? -1 : 0;
}
}  // namespace

int FmIoctlsInterface::get_cur_freq(int fd, long& freq) {
    v4l2_frequency request;
    memset(&request, 0, sizeof(request));
    request.tuner = 0;
    request.type = V4L2_TUNER_RADIO;
    if (ioctl(fd, VIDIOC_G_FREQUENCY, &request) < 0) return -1;
    // Converts device units to kHz and keeps the low 28 bits, e.g. 1,569,600 / 16 = 98,100.
    freq = (request.frequency / kUnitsPerKhz) & 0x0FFFFFFF;
    return 0;
}

int FmIoctlsInterface::set_freq(int fd, long freq) {
    v4l2_frequency request;
    memset(&request, 0, sizeof(request));
    request.tuner = 0;
    request.type = V4L2_TUNER_RADIO;
    // Converts kHz to device units, truncated to 32 bits.
    request.frequency = static_cast<uint32_t>(freq * kUnitsPerKhz);
    return ioctl(fd, VIDIOC_S_FREQUENCY, &request) < 0 ? -1 : 0;
}

int FmIoctlsInterface::set_control(int fd, uint32_t id, long value) {
    v4l2_control control;
    // The request is rebuilt on each attempt, since a failed ioctl may have changed its fields.
    for (int attempt = 0; attempt < kControlAttempts; ++attempt) {
        control.id = id;
        control.value = static_cast<int32_t>(value);
        if (ioctl(fd, VIDIOC_S_CTRL, &control) >= 0) return 0;
    }
    return -1;
}

int FmIoctlsInterface::get_control(int fd, uint32_t id, long& value) {
    v4l2_control control;
    control.id = id;
    control.value = 0;
    if (ioctl(fd, VIDIOC_G_CTRL, &control) < 0) return -1;
    value = control.value;
    return 0;
}

int FmIoctlsInterface::start_search(int fd, uint32_t dir) {
    v4l2_hw_freq_seek seek;
    memset(&seek, 0, sizeof(seek));
    seek.tuner = 0;
    seek.type = V4L2_TUNER_RADIO;
    // Passed on as given; the handlers pass 1 to seek up and 0 to seek down.
    seek.seek_upward = dir;
    return ioctl(fd, VIDIOC_S_HW_FREQ_SEEK, &seek) < 0 ? -1 : 0;
}

int FmIoctlsInterface::set_band(int fd, uint32_t low, uint32_t high) {
    v4l2_tuner tuner;
    memset(&tuner, 0, sizeof(tuner));
    tuner.index = 0;
    tuner.rangelow = low * kUnitsPerKhz;
    tuner.rangehigh = high * kUnitsPerKhz;
    // The result returned is that of the control write that follows.
    ioctl(fd, VIDIOC_S_TUNER, &tuner);
    // Private control 0x07 is written with 0 after every band change.
    return set_control(fd, V4L2_CID_PRIVATE_BASE + 0x07, 0);
}

int FmIoctlsInterface::get_rmssi(int fd, long& rmssi) {
    v4l2_tuner tuner;
    if (readTuner(fd, tuner) != 0) return -1;
    rmssi = tuner.signal;
    return 0;
}

int FmIoctlsInterface::get_upperband_limit(int fd, uint32_t& freq) {
    v4l2_tuner tuner;
    if (readTuner(fd, tuner) != 0) return -1;
    // Divides back to kHz, so a band set through set_band reads back unchanged.
    freq = tuner.rangehigh / kUnitsPerKhz;
    return 0;
}

int FmIoctlsInterface::get_lowerband_limit(int fd, uint32_t& freq) {
    v4l2_tuner tuner;
    if (readTuner(fd, tuner) != 0) return -1;
    freq = tuner.rangelow / kUnitsPerKhz;
    return 0;
}

int FmIoctlsInterface::set_audio_mode(int fd, uint32_t mode) {
    v4l2_tuner tuner;
    if (readTuner(fd, tuner) != 0) return -1;
    // Read-modify-write: every other tuner field keeps the value the driver reported.
    tuner.audmode = mode;
    return ioctl(fd, VIDIOC_S_TUNER, &tuner) < 0 ? -1 : 0;
}

int FmIoctlsInterface::get_buffer(int fd, uint8_t* buf, size_t len, unsigned index) {
    // A null buffer or one under 256 bytes is refused, whatever the index.
    if (buf == nullptr || len < FM_DRIVER_BUFFER_SIZE) return -1;
    for (;;) {
        // The driver reads the byte count as the number of the buffer to return.
        const ssize_t ret = read(fd, buf, index);
        if (ret >= 0) return static_cast<int>(ret);
        const int error = errno;
        WRAPLOGE("%s: Read error: %d(%s)", "get_buffer", static_cast<int>(ret), strerror(error));
        if (error != EINTR) return -1;
        WRAPLOGE("%s: interrupted system call, Read again", "get_buffer");
        // Only EINTR is retried, with no cap on attempts; any other error returns -1 at once.
        std::this_thread::sleep_for(kReadRetryDelay);
    }
}

int FmIoctlsInterface::set_ext_control(int fd, struct v4l2_ext_controls* ext_ctl) {
    return ioctl(fd, VIDIOC_S_EXT_CTRLS, ext_ctl) < 0 ? -1 : 0;
}

int FmIoctlsInterface::set_calibration(int fd) {
    const int file = open(FM_CALIBRATION_FILE, O_RDONLY | O_CLOEXEC);
    // A missing file leaves the radio as it is and counts as success.
    if (file < 0) return 0;  // nothing to apply
    uint8_t data[FM_CALIBRATION_SIZE];
    const ssize_t got = read(file, data, sizeof(data));
    ::close(file);
    // A short file or a read error applies nothing.
    if (got != static_cast<ssize_t>(sizeof(data))) {
        WRAPLOGE("%s: calibration file read failed\n", LOGTAG);
        return -1;
    }
    v4l2_ext_control control;
    memset(&control, 0, sizeof(control));
    control.id = kCalibrationControl;
    control.size = sizeof(data);
    // The control points at the stack copy of the 23 bytes, which lives only for this call.
    control.p_u8 = data;
    v4l2_ext_controls controls;
    memset(&controls, 0, sizeof(controls));
    controls.ctrl_class = V4L2_CTRL_CLASS_USER;
    controls.count = 1;
    controls.controls = &control;
    if (set_ext_control(fd, &controls) != 0) {
        WRAPLOGE("%s: ioctl call failed\n", LOGTAG);
        return -1;
    }
    return 0;
}

int FmIoctlsInterface::do_selk_calibration() {
    auto* buffer = static_cast<uint8_t*>(calloc(1, kCalibrationBufferSize));
    if (buffer == nullptr) return -1;
    const int fd = open(FM_RADIO_NODE, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        free(buffer);
        WRAPLOGE("%s:do_selk_calibration open failed\n", LOGTAG);
        return -1;
    }
    // Stays -1 unless every step succeeds, up to a complete write of the file.
    int result = -1;
    long unused = 0;
    // The value read is discarded; only a successful read lets the buffer be fetched.
    if (get_control(fd, V4L2_CID_PRIVATE_BASE + kCalibrationTriggerOffset, unused) == 0) {
        v4l2_buffer request;
        memset(&request, 0, sizeof(request));
        request.index = kCalibrationBufferIndex;
        request.type = V4L2_BUF_TYPE_PRIVATE;
        request.m.userptr = reinterpret_cast<unsigned long>(buffer);
        request.length = kCalibrationBufferSize;
        if (ioctl(fd, VIDIOC_DQBUF, &request) >= 0) {
            const int file =
                open(FM_CALIBRATION_FILE, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (file >= 0) {
                // Saves only the first FM_CALIBRATION_SIZE bytes, the amount set_calibration reads
                // back.
                const ssize_t written = write(file, buffer, FM_CALIBRATION_SIZE);
                ::close(file);
                if (written == static_cast<ssize_t>(FM_CALIBRATION_SIZE)) {
                    // Set again because open's mode applies only when it creates the file and is
                    // reduced by the umask.
                    chmod(FM_CALIBRATION_FILE, 0644);
                    result = 0;
                }
            }
        }
    }
    ::close(fd);
    free(buffer);
    return result;
}
