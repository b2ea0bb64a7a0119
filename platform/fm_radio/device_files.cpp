// The radio's files in the emulated device: the transport module's parameter file under
// /sys/module (sysfs cannot be written to, so a tmpfs covers /sys/module inside the device's
// private mount namespace only) and the FM data folder.
#include <errno.h>
#include <fm_radio/radio_control.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace fm_radio {

namespace {
constexpr const char* kModuleRoot = "/sys/module";
constexpr const char* kParameterDir = "/sys/module/radio_corva_transport/parameters";
constexpr const char* kParameterFile = "/sys/module/radio_corva_transport/parameters/fmsmd_set";

bool makeDirs(const std::string& path) {
    for (size_t pos = 1; pos != std::string::npos;) {
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}
}  // namespace

bool installDeviceFiles() {
    if (getenv("DEVICE_ROOT") == nullptr) return false;  // never outside the emulated device
    struct stat st;
    if (stat(kParameterDir, &st) != 0 &&
        mount("tmpfs", kModuleRoot, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) {
        return false;
    }
    if (!makeDirs(kParameterDir) || !makeDirs("/data/vendor/fm")) return false;
    std::ofstream(kParameterFile, std::ios::trunc);
    return true;
}

std::string transportModuleParameter() {
    std::ifstream in(kParameterFile);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace fm_radio
