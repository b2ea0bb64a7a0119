#include "device/device_testing.h"

#include <cutils/properties.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "call_record.h"

namespace device {
namespace {

constexpr const char* kRootVariable = "DEVICE_ROOT";
constexpr const char* kKernelLog = "/dev/kmsg";
constexpr const char* kPropertyStore = "/data/property";
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// A missing or unreadable file gives an empty string.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string propertyStore() {
    const char* dir = getenv("ZENK_PROPERTY_DIR");
    return dir && *dir ? dir : kPropertyStore;
}

// The process group field of /proc/PID/stat, or -1; zombies and dead entries count as gone.
pid_t liveGroupOf(const std::string& pid) {
    std::string stat = readWholeFile("/proc/" + pid + "/stat");
    size_t close = stat.rfind(')');  // the command name may hold spaces and parentheses
    if (close == std::string::npos) return -1;
    // After the name come the state letter, the parent pid and the group id; a process that exited
    // before the read leaves an empty string and fails the search above.
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    long parent = 0, group = -1;
    fields >> state >> parent >> group;
    if (!fields || state == 'Z' || state == 'X') return -1;
    return static_cast<pid_t>(group);
}

}  // namespace

bool insideDevice() {
    const char* root = getenv(kRootVariable);
    // Both the variable and the device's own /data/device folder must be present.
    return root && *root && access("/data/device", F_OK) == 0;
}

std::string deviceRoot() {
    const char* root = getenv(kRootVariable);
    return root ? root : "";
}

std::vector<std::vector<std::string>> readCalls() {
    return records::parseCalls(readWholeFile(records::kCallLogPath));
}

void clearCalls() {
    // A missing log counts as already cleared.
    if (truncate(records::kCallLogPath, 0) != 0 && errno != ENOENT) {
        throw std::runtime_error(std::string("cannot clear the call log: ") + strerror(errno));
    }
}

void feedKernelLog(const std::string& text) {
    int fd = open(kKernelLog, O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(std::string("cannot open /dev/kmsg: ") + strerror(errno));
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    // The descriptor is closed before throwing, so a short write doesn't leave it open.
    if (done != text.size()) throw std::runtime_error("short write to /dev/kmsg");
}

void setDeviceProperty(const std::string& key, const std::string& value) {
    // Removing the stored value first lets a key be set again, as the read-only release property
    // is in the layout test.
    clearDeviceProperty(key);
    if (property_set(key.c_str(), value.c_str()) != 0) {
        throw std::runtime_error("property store refused " + key + "=" + value);
    }
}

void clearDeviceProperty(const std::string& key) {
    // Rejecting '/' and a leading '.' keeps the file inside the store, e.g. "../escape" throws; a
    // missing file is not an error.
    if (key.empty() || key.find('/') != std::string::npos || key[0] == '.') {
        throw std::runtime_error("invalid property name " + key);
    }
    unlink((propertyStore() + "/" + key).c_str());
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // One last check at the deadline, so a condition that turned true during the final sleep
        // still counts.
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

std::vector<pid_t> processesInGroup(pid_t pgid) {
    std::vector<pid_t> members;
    DIR* proc = opendir("/proc");
    if (!proc) return members;
    while (dirent* entry = readdir(proc)) {
        std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (liveGroupOf(name) == pgid) members.push_back(static_cast<pid_t>(std::stol(name)));
    }
    closedir(proc);
    return members;
}

}  // namespace device
