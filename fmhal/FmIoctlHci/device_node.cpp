// Opening the radio device node, with the transport module and calibration of "lisset".
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "../hal_log.h"
#include "FmIoctlHal.h"
#include "FmIoctlsInterface.h"

namespace vendor::zenk::hardware::fm::V1_0::implementation {

namespace {
constexpr const char* kTransportModuleParameter =
    "/sys/module/radio_corva_transport/parameters/fmsmd_set";
constexpr auto kModuleSettleTime = std::chrono::milliseconds(50);

// Writes "1" to the transport module's parameter file, then waits kModuleSettleTime before
// closing; returns 0, -1 when the file cannot be opened, or the negative write result.
int insertTransportModule() {
    FMLOGD("%s: inserting the radio transport module", "fmDeviceNodeInit");
    const int fd = open(kTransportModuleParameter, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        FMLOGE("fmsmd_set device node open failed");
        return -1;
    }
    const ssize_t ret = write(fd, "1", 1);
    if (ret < 0) {
        FMLOGE("%s: write error: %d (%s)", "fmDeviceNodeInit", static_cast<int>(ret),
               strerror(errno));
        ::close(fd);
        return static_cast<int>(ret);
    }
    std::this_thread::sleep_for(kModuleSettleTime);
    ::close(fd);
    FMLOGD("%s: inserted the radio transport module", "fmDeviceNodeInit");
    return 0;
}

// Complete only when a single read returns exactly FM_CALIBRATION_SIZE bytes; a missing file or a
// shorter first read counts as incomplete, and bytes beyond that size are never looked at.
bool calibrationFileComplete() {
    const int fd = open(FM_CALIBRATION_FILE, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint8_t data[FM_CALIBRATION_SIZE];
    const ssize_t got = read(fd, data, sizeof(data));
    ::close(fd);
    return got == static_cast<ssize_t>(sizeof(data));
}
}  // namespace

// Returns -1 only when the node cannot be opened, which the worker reports as an initialisation
// error; any other result is passed on to initializationCompleteCallBack. Only "lisset" also needs
// the transport module and the calibration check.
int FmIoctlHal::fmDeviceNodeInit() {
    fmhal->radio_fd = open(FM_RADIO_NODE, O_RDONLY | O_CLOEXEC);
    FMLOGD("%s:fmDoIoctlThread: Opened %d", "fmDeviceNodeInit", fmhal->radio_fd);
    if (fmhal->radio_fd < 0) return -1;

    v4l2_capability cap;
    memset(&cap, 0, sizeof(cap));
    // The capability query is only logged; its result does not stop initialisation.
    const int ret = ioctl(fmhal->radio_fd, VIDIOC_QUERYCAP, &cap);
    FMLOGD("%s:VIDIOC_QUERYCAP returns :%d: version: %d \n", "fmDeviceNodeInit", ret,
           static_cast<int>(cap.version));

    if (!socIs("lisset")) return 0;
    const int inserted = insertTransportModule();
    if (inserted != 0) return inserted;
    // The data are applied at every turn-on; a missing or short file is produced anew.
    if (calibrationFileComplete()) return 0;
    return FmIoctlsInterface::do_selk_calibration();
}

}  // namespace vendor::zenk::hardware::fm::V1_0::implementation
