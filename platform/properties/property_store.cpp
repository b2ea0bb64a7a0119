/*
 * This is a persistent property store with one file per key in storeDirectory. Keys and values are
 * validated before the disk is touched. set writes a temporary file, syncs it and renames it over
 * the key's file. get reads the whole file and rejects one that is too long. forEach lists the
 * valid file names in sorted order and reads each one through get. The folder is read from the
 * environment on every call.
 */
#include "property_store.h"

#include <cutils/properties.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform::properties {
namespace {

constexpr const char* kDefaultStore = "/data/property";
// Temporary names start with '.', which isValidKey rejects, so get and forEach never pick up a
// half-written file.
constexpr const char* kTempPrefix = ".tmp.";

// '/' is not accepted here, and isValidKey rejects "..", so pathOf always stays inside the store
// folder.
bool isKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == ':' || c == '@';
}

std::string pathOf(const std::string& key) { return storeDirectory() + "/" + key; }

// Writes interrupted by a signal (EINTR) are retried. A write of zero bytes counts as failure, so
// the loop cannot spin forever.
bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// For example, with /a missing, "/a/b" fails with ENOENT, "/a" is created, and "/a/b" is retried.
// When the first slash is the only one, there is no parent left to create, so the failure stands.
bool makeStore(const std::string& dir) {
    if (mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST) return true;
    // Create missing parents once, then retry.
    size_t slash = dir.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return false;
    if (!makeStore(dir.substr(0, slash))) return false;
    return mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

// The final fallback covers values outside the enumerators, such as an integer cast to SetResult.
const char* describe(SetResult result) {
    switch (result) {
        case SetResult::Ok:
            return "ok";
        case SetResult::BadKey:
            return "invalid property name";
        case SetResult::BadValue:
            return "invalid property value";
        case SetResult::ReadOnly:
            return "read-only property is already set";
        case SetResult::StoreError:
            return "property store cannot be written";
    }
    return "unknown error";
}

std::string storeDirectory() {
    const char* dir = getenv("ZENK_PROPERTY_DIR");
    // An empty environment variable counts as unset.
    return (dir && *dir) ? dir : kDefaultStore;
}

bool isValidKey(const std::string& key) {
    if (key.empty() || key.size() > kMaxKeyLength) return false;
    if (key.front() == '.' || key.back() == '.' || key.find("..") != std::string::npos) {
        return false;
    }
    return std::all_of(key.begin(), key.end(), isKeyChar);
}

bool isValidValue(const std::string& value) {
    // At most 91 bytes are allowed, which leaves room for the terminator in property_get's buffer.
    // NUL and newline are refused.
    if (value.size() >= PROPERTY_VALUE_MAX) return false;
    return std::none_of(value.begin(), value.end(), [](char c) { return c == '\0' || c == '\n'; });
}

std::optional<std::string> get(const std::string& key) {
    if (!isValidKey(key)) return std::nullopt;
    int fd = open(pathOf(key).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buf[PROPERTY_VALUE_MAX];
    size_t len = 0;
    while (len < sizeof(buf)) {
        ssize_t n = read(fd, buf + len, sizeof(buf) - len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        len += static_cast<size_t>(n);
    }
    close(fd);
    // A stored value is at most 91 bytes, so filling all 92 bytes of the buffer means the file is
    // longer than any value. Such a file is rejected rather than truncated.
    if (len >= sizeof(buf)) return std::nullopt;  // not written by us: too long to be a value
    return std::string(buf, len);
}

SetResult set(const std::string& key, const std::string& value) {
    if (!isValidKey(key)) return SetResult::BadKey;
    if (!isValidValue(value)) return SetResult::BadValue;
    // Read-only properties are written once per boot, as on a device.
    if (key.rfind("ro.", 0) == 0 && get(key)) return SetResult::ReadOnly;

    const std::string dir = storeDirectory();
    if (!makeStore(dir)) return SetResult::StoreError;
    // Readers in other processes see the old value or the new one, never a torn write.
    std::string tmp = dir + "/" + kTempPrefix + key + "." + std::to_string(getpid());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return SetResult::StoreError;
    bool ok = writeAll(fd, value) && fsync(fd) == 0;
    // close always runs, and its result counts because write errors can surface there.
    ok = (close(fd) == 0) && ok;
    // The rename stays within one directory, so readers see either the whole old file or the whole
    // new one. On any failure the temporary file is removed.
    if (!ok || rename(tmp.c_str(), pathOf(key).c_str()) != 0) {
        unlink(tmp.c_str());
        return SetResult::StoreError;
    }
    return SetResult::Ok;
}

void forEach(const std::function<void(const std::string&, const std::string&)>& visit) {
    DIR* dir = opendir(storeDirectory().c_str());
    if (!dir) return;
    std::vector<std::string> keys;
    // "." and "..", like the temporary files, fail isValidKey. The names are gathered and the
    // directory closed before any value is read. Keys whose read fails are skipped.
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (isValidKey(name)) keys.push_back(name);
    }
    closedir(dir);
    std::sort(keys.begin(), keys.end());
    for (const auto& key : keys) {
        if (auto value = get(key)) visit(key, *value);
    }
}

}  // namespace platform::properties
