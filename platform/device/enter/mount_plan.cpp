#include "mount_plan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace device::enter {

const std::vector<std::string> kSharedFolders = {
    "/tmp",  "/usr", "/bin", "/sbin", "/lib", "/lib64", "/lib32", "/libx32",
    "/proc", "/sys", "/run", "/root", "/var", "/opt",   "/home",
};
const std::vector<std::string> kMergedFolders = {"/etc", "/dev"};

namespace {

std::string failure(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + strerror(errno);
}

std::string readLink(const std::string& path) {
    char buf[4096];
    ssize_t n = readlink(path.c_str(), buf, sizeof(buf) - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

bool makeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (mkdir(path.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// Creates what a bind of `source` onto `target` needs: a folder for a folder, a file otherwise.
bool makeMountPoint(const std::string& target, bool folder) {
    if (folder) return mkdir(target.c_str(), 0755) == 0 || errno == EEXIST;
    int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    close(fd);
    return true;
}

std::string bind(const std::string& source, const std::string& target, bool folder) {
    if (!makeMountPoint(target, folder)) return failure("cannot create mount point", target);
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        return failure("cannot bind " + source + " on", target);
    }
    return "";
}

// Mirrors a host symbolic link, replacing an empty folder an older layout may have left.
std::string mirrorLink(const std::string& linkTarget, const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode) && readLink(path) == linkTarget) return "";
        if (S_ISDIR(st.st_mode)) rmdir(path.c_str());
    }
    if (symlink(linkTarget.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        return failure("cannot link", path);
    }
    return "";
}

std::string shareFolder(const std::string& root, const std::string& host) {
    struct stat st {};
    if (lstat(host.c_str(), &st) != 0) return "";  // not every host has every folder
    if (S_ISLNK(st.st_mode)) return mirrorLink(readLink(host), root + host);
    return bind(host, root + host, true);
}

struct OwnEntry {
    std::string name;
    int pathFd;  // O_PATH handle kept across the tmpfs that hides the entry
    bool folder;
    std::string linkTo;  // set for symbolic links
};

std::vector<OwnEntry> listOwnEntries(const std::string& folder) {
    std::vector<OwnEntry> entries;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return entries;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        int fd = openat(dirfd(dir), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0) continue;
        std::string link = S_ISLNK(st.st_mode) ? readLink(folder + "/" + name) : "";
        entries.push_back({name, fd, S_ISDIR(st.st_mode), link});
    }
    closedir(dir);
    return entries;
}

// The device's own entries of `folder` and every other entry of the same host folder, in a
// tmpfs so that the mount points never reach the device root on the host.
std::string mergeFolder(const std::string& root, const std::string& host) {
    const std::string target = root + host;
    if (!makeFolders(target)) return failure("cannot create", target);
    std::vector<OwnEntry> own = listOwnEntries(target);
    if (mount("tmpfs", target.c_str(), "tmpfs", MS_NOSUID, "mode=0755") != 0) {
        return failure("cannot mount tmpfs on", target);
    }
    std::string error;
    std::set<std::string> taken;
    for (const auto& entry : own) {
        taken.insert(entry.name);
        const std::string path = target + "/" + entry.name;
        if (error.empty()) {
            error = entry.linkTo.empty()
                        ? bind("/proc/self/fd/" + std::to_string(entry.pathFd), path, entry.folder)
                        : mirrorLink(entry.linkTo, path);
        }
        close(entry.pathFd);
    }
    if (!error.empty()) return error;

    DIR* dir = opendir(host.c_str());
    if (!dir) return "";
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || taken.count(name)) continue;
        const std::string source = host + "/" + name;
        struct stat st {};
        if (lstat(source.c_str(), &st) != 0) continue;
        std::string problem = S_ISLNK(st.st_mode)
                                  ? mirrorLink(readLink(source), target + "/" + name)
                                  : bind(source, target + "/" + name, S_ISDIR(st.st_mode));
        // One unusual host entry must not keep the device from starting.
        if (!problem.empty()) fprintf(stderr, "device-enter: %s\n", problem.c_str());
    }
    closedir(dir);
    return "";
}

// True when `a` and `b` name the very same folder.
bool sameFolder(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Shows a host folder at its own path; folders already visible through a shared one are left.
// A kept root still holds the empty mount point of an earlier run, which must be bound again.
std::string bindAtSamePath(const std::string& root, const std::string& host) {
    const std::string target = root + host;
    if (sameFolder(host, target)) return "";
    if (!makeFolders(target)) return failure("cannot create", target);
    return bind(host, target, true);
}

}  // namespace

std::string applyMountPlan(const MountPlan& plan) {
    if (unshare(CLONE_NEWNS) != 0) return failure("cannot create a mount namespace for", plan.root);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return failure("cannot make mounts private under", "/");
    }
    for (const auto& folder : kSharedFolders) {
        if (auto error = shareFolder(plan.root, folder); !error.empty()) return error;
    }
    for (const auto& folder : kMergedFolders) {
        if (auto error = mergeFolder(plan.root, folder); !error.empty()) return error;
    }
    for (const auto& folder : plan.binds) {
        if (folder.empty() || folder[0] != '/') return "bind folder must be absolute: " + folder;
        if (auto error = bindAtSamePath(plan.root, folder); !error.empty()) return error;
    }
    return "";
}

}  // namespace device::enter
