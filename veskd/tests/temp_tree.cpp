/*
 * Test helpers around a private temporary folder. TempTree makes a unique folder with mkdtemp and
 * removes it recursively when destroyed. The free functions write, read, stat, time-stamp and list
 * files by path. writeFile and writeSparseFile create missing parent folders first, so tests can
 * name deep paths directly.
 */
#include "tests/temp_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "util/tree_ops.h"

TempTree::TempTree() {
    char pattern[] = "/tmp/vesk-test.XXXXXX";
    const char* made = mkdtemp(pattern);
    // When mkdtemp fails, the path stays empty; the destructor then has nothing to remove.
    m_path = made != nullptr ? std::string(made) + "/" : std::string();
}

TempTree::~TempTree() {
    if (!m_path.empty()) removeTree(m_path);
}

namespace {

void makeParents(const std::string& path) {
    // The search starts at index 1 so a leading slash gives no empty name. Each prefix ending
    // before a slash is made in turn: "/tmp/a/b/f" makes "/tmp", "/tmp/a" and "/tmp/a/b". Errors
    // such as EEXIST are ignored, and the open that follows reports any real failure.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0777);
    }
}

}  // namespace

bool writeFile(const std::string& path, const std::string& content) {
    makeParents(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
}

bool writeSparseFile(const std::string& path, long long size) {
    makeParents(path);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // ftruncate extends the empty file with a hole, so the size is reported without any data
    // blocks being written.
    bool ok = ftruncate(fd, size) == 0;
    close(fd);
    return ok;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path) {
    struct stat st {};
    // lstat, so that a symbolic link counts as existing even when its target is gone.
    return lstat(path.c_str(), &st) == 0;
}

bool setModified(const std::string& path, std::time_t when) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    // Both access and modification times are set. AT_SYMLINK_NOFOLLOW changes a link's own times
    // rather than its target's.
    return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return names;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    // readdir order is unspecified; sorting makes results comparable with fixed lists.
    std::sort(names.begin(), names.end());
    return names;
}
