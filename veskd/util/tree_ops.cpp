#include "util/tree_ops.h"

#include <dirent.h>
#include <ftw.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Folder descriptors nftw may keep open while it walks.
constexpr int kWalkDescriptors = 16;

// nftw passes no context; each thread walks with its own.
thread_local std::vector<TreeFile>* t_files = nullptr;
thread_local const char* t_spared = nullptr;
thread_local int t_failures = 0;

const char* baseName(const char* path, int nameOffset) { return path + nameOffset; }

int collectFile(const char* path, const struct stat* st, int type, struct FTW* ftw) {
    if (type == FTW_F && S_ISREG(st->st_mode) &&
        std::strcmp(baseName(path, ftw->base), t_spared) != 0) {
        t_files->push_back(TreeFile{path, st->st_mtim, static_cast<int64_t>(st->st_size)});
    }
    return 0;
}

int removeEntry(const char* path, const struct stat* /*st*/, int type, struct FTW* /*ftw*/) {
    int rc = type == FTW_DP ? rmdir(path) : unlink(path);
    if (rc != 0 && errno != ENOENT) ++t_failures;
    return 0;
}

}  // namespace

std::string joinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::vector<TreeFile> listRegularFiles(const std::string& root, const char* spared) {
    std::vector<TreeFile> files;
    t_files = &files;
    t_spared = spared;
    nftw(root.c_str(), collectFile, kWalkDescriptors, FTW_PHYS);
    t_files = nullptr;
    return files;
}

bool removeTree(const std::string& path) {
    t_failures = 0;
    if (nftw(path.c_str(), removeEntry, kWalkDescriptors, FTW_PHYS | FTW_DEPTH) != 0) {
        return errno == ENOENT;
    }
    return t_failures == 0;
}

int removeEntriesExcept(const std::string& folder, const char* spared) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return 1;
    std::vector<std::string> names;
    while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
            std::strcmp(name, spared) == 0) {
            continue;
        }
        names.emplace_back(name);
    }
    closedir(dir);
    int failed = 0;
    for (const std::string& name : names) {
        if (!removeTree(joinPath(folder, name))) ++failed;
    }
    return failed;
}
