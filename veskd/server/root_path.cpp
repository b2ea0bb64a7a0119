#include "server/root_path.h"

#include <cstdlib>
#include <vector>

namespace {

bool hasControlCharacter(const std::string& path) {
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

// Walks the '/'-separated components: a ".." anywhere is refused, and a path made only of
// empty and "." components names the file-system root.
bool componentsAreSafe(const std::string& path) {
    bool namesSomething = false;
    std::string::size_type start = 0;
    while (start <= path.size()) {
        std::string::size_type end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(start, end - start);
        if (component == "..") return false;
        if (!component.empty() && component != ".") namesSomething = true;
        start = end + 1;
    }
    return namesSomething;
}

// The system's own folders and the user's shared storage: a root there would let a clear
// or the space manager delete what the daemon never wrote. A folder below them is fine.
constexpr const char* kReservedFolders[] = {
    "/",
    "/data/",
    "/data/vendor/",
    "/storage/",
    "/storage/emulated/",
    "/storage/emulated/0/",
    "/sdcard/",
    "/system/",
    "/vendor/",
    "/mnt/",
    "/proc/",
    "/sys/",
    "/dev/",
    "/etc/",
    "/tmp/",
};

// The path with empty and "." components dropped, ending in '/'.
std::string canonicalFolder(const std::string& path) {
    std::string folder = "/";
    std::string::size_type start = 0;
    while (start <= path.size()) {
        std::string::size_type end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(start, end - start);
        if (!component.empty() && component != ".") folder += component + "/";
        start = end + 1;
    }
    return folder;
}

bool isReserved(const std::string& path) {
    std::vector<std::string> forms = {canonicalFolder(path)};
    // A link to one of them is refused too.
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        forms.push_back(canonicalFolder(resolved));
        free(resolved);
    }
    for (const std::string& form : forms) {
        for (const char* reserved : kReservedFolders) {
            if (form == reserved) return true;
        }
    }
    return false;
}

}  // namespace

bool isReservedRoot(const std::string& path) { return isReserved(path); }

bool checkRootPath(const std::string& path, std::string& root) {
    if (path.empty() || path.front() != '/') return false;
    if (hasControlCharacter(path) || !componentsAreSafe(path) || isReserved(path)) return false;
    std::string candidate = path;
    if (candidate.back() != '/') candidate.push_back('/');
    if (candidate.size() >= kRootPathCapacity) return false;
    root = candidate;
    return true;
}
