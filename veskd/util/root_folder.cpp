/*
 * Keeps the storage root away from reserved folders and opens folders and files beneath it without
 * following links. isReservedFolder compares a canonical form of both the written path and its
 * real path against a fixed list. openStorageRoot resolves the root, refuses reserved results,
 * then reopens the real path one component at a time from "/". openFolderBeneath walks those
 * components with O_NOFOLLOW, and createFileBeneathRoot builds on both to create a file. Each step
 * closes the descriptor it no longer needs.
 */
#include "util/root_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "util/log.h"

namespace {

// Every entry ends in '/' because canonicalFolder always appends one, so "/data" and "/data/" both
// match "/data/".
constexpr const char* kReservedFolders[] = {
    "/",
    "/data/",
    "/data/vendor/",
    // The folders behind shared storage: "/storage/emulated/0/" is a view of them.
    "/data/media/",
    "/data/media/0/",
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

// The non-empty components other than ".".
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    // "<=" lets the text after the last '/' be read: for "a//b" the parts are "a", an empty one
    // that is skipped, and "b", after which start is 5 and the loop ends. ".." is kept as a
    // component.
    while (start <= path.size()) {
        std::string::size_type end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

// The path with empty and "." components dropped, ending in '/'.
std::string canonicalFolder(const std::string& path) {
    // For example, "//data/./vendor" becomes "/data/vendor/".
    std::string folder = "/";
    for (const std::string& part : components(path)) folder += part + "/";
    return folder;
}

bool isReservedForm(const std::string& path) {
    const std::string form = canonicalFolder(path);
    for (const char* reserved : kReservedFolders) {
        if (form == reserved) return true;
    }
    return false;
}

// The real path, "" when it cannot be resolved.
std::string resolved(const std::string& path) {
    // With a null buffer, realpath allocates the result, which is why it is freed after the copy.
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return {};
    std::string result = real;
    free(real);
    return result;
}

int openFolderAt(int base, const char* name, bool create) {
    // O_NOFOLLOW makes the open fail when the final component is a symbolic link, and O_DIRECTORY
    // makes it fail on a file.
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(base, name, flags);
    // Only a missing entry is created. EEXIST means it appeared between the open and mkdirat, so
    // the open is simply retried.
    if (fd < 0 && errno == ENOENT && create) {
        if (mkdirat(base, name, 0777) != 0 && errno != EEXIST) return -1;
        fd = openat(base, name, flags);
    }
    return fd;
}

}  // namespace

bool isReservedFolder(const std::string& path) {
    // The written form is checked first, so a reserved folder counts even when it cannot be
    // resolved. The real path then catches links and other spellings.
    if (isReservedForm(path)) return true;
    const std::string real = resolved(path);
    return !real.empty() && isReservedForm(real);
}

int openFolderBeneath(int base, const std::string& relative, bool create) {
    // The duplicate lets the loop close each step's descriptor, the first one included, without
    // closing the caller's `base`. An empty `relative` returns this copy.
    int current = fcntl(base, F_DUPFD_CLOEXEC, 0);
    for (const std::string& part : components(relative)) {
        // After one step fails, the remaining components are skipped and -1 is returned.
        if (current < 0) break;
        // ".." would climb out of the folder the caller trusts.
        const int next = part == ".." ? -1 : openFolderAt(current, part.c_str(), create);
        close(current);
        current = next;
    }
    return current;
}

int openStorageRoot(const std::string& root) {
    const std::string real = resolved(root);
    if (real.empty() || isReservedForm(real)) {
        VLOGE(kTagUtil, "storage root %s (%s) refused", root.c_str(),
              real.empty() ? "missing" : real.c_str());
        return -1;
    }
    // The real path is absolute; components() drops its leading empty part, so the walk starts at
    // "/".
    const int top = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) return -1;
    // The real path holds no links: one appearing now was swapped in after the check.
    const int folder = openFolderBeneath(top, real);
    close(top);
    if (folder < 0) VLOGE(kTagUtil, "storage root %s changed under the check", root.c_str());
    return folder;
}

int createFileBeneathRoot(const std::string& root, const std::string& relative) {
    const int rootFd = openStorageRoot(root);
    if (rootFd < 0) return -1;
    // "logcats/a.txt" splits into the folder "logcats" and the name "a.txt". "a.txt" alone gives
    // the folder "", which is the root itself.
    const std::string::size_type slash = relative.rfind('/');
    const std::string folderPart = slash == std::string::npos ? "" : relative.substr(0, slash);
    const std::string name = relative.substr(slash == std::string::npos ? 0 : slash + 1);
    const int folder = openFolderBeneath(rootFd, folderPart);
    close(rootFd);
    if (folder < 0) return -1;
    // An empty name comes from a `relative` that ends in '/'.
    const int fd = name.empty() || name == ".." || name == "."
                       ? -1
                       : openat(folder, name.c_str(),
                                O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    close(folder);
    return fd;
}
