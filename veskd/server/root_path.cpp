/*
 * Validates storage roots. checkRootPath runs its textual checks in order (absolute, no control
 * characters, component walk, reserved folder), then adds the final '/' and checks the length.
 * isReservedRoot just forwards to isReservedFolder.
 */
#include "server/root_path.h"

#include "util/root_folder.h"

namespace {

bool hasControlCharacter(const std::string& path) {
    for (unsigned char c : path) {
        // Rejects bytes 0x00 to 0x1f and DEL.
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
        // Only a whole ".." component is refused; "a..b" passes.
        if (component == "..") return false;
        if (!component.empty() && component != ".") namesSomething = true;
        start = end + 1;
    }
    // "/", "//" and "/./" name nothing, so they fail.
    return namesSomething;
}

}  // namespace

bool isReservedRoot(const std::string& path) { return isReservedFolder(path); }

bool checkRootPath(const std::string& path, std::string& root) {
    if (path.empty() || path.front() != '/') return false;
    if (hasControlCharacter(path) || !componentsAreSafe(path) || isReservedFolder(path))
        return false;
    std::string candidate = path;
    if (candidate.back() != '/') candidate.push_back('/');
    // A 63-character candidate fits the 64-byte buffer with its NUL; 64 characters are refused.
    if (candidate.size() >= kRootPathCapacity) return false;
    root = candidate;
    return true;
}
