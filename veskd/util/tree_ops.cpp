/*
 * Lists and deletes entries beneath a folder descriptor without following links. collectFiles and
 * removeAt recurse by opening each child folder relative to its parent with O_NOFOLLOW, and stop
 * at kMaxDepth. entryNames reads the names of a folder before anything in it is touched.
 * unlinkBeneath reopens a listed file's folder through openFolderBeneath, and removeTree starts
 * from the working directory.
 */
#include "util/tree_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/root_folder.h"

namespace {

// Folders nested deeper than this are left alone: each level holds a descriptor.
constexpr int kMaxDepth = 64;

int openChildFolder(int parent, const char* name) {
    return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Names in the folder, without "." and "..".
std::vector<std::string> entryNames(int folder) {
    std::vector<std::string> names;
    // Opening "." gives a separate descriptor for fdopendir to own and closedir to close, so the
    // caller's folder stays open.
    const int copy = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return names;
    DIR* dir = fdopendir(copy);
    if (dir == nullptr) {
        close(copy);
        return names;
    }
    // All names are gathered first, so the removals that follow never change a folder while it is
    // being read.
    while (struct dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    return names;
}

int removeEntriesAt(int folder, const char* spared, int depth);

// Removes `name` in `parent` with everything beneath it. Returns the failures.
int removeAt(int parent, const char* name, int depth) {
    struct stat st {};
    // A link is examined as a link, not as its target. An entry that is already gone counts as
    // removed, not as a failure.
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : 1;
    if (S_ISDIR(st.st_mode)) {
        // A folder at depth 64 is reported as one failure instead of being entered.
        if (depth >= kMaxDepth) return 1;
        const int child = openChildFolder(parent, name);
        if (child >= 0) {
            int failed = removeEntriesAt(child, nullptr, depth + 1);
            close(child);
            // The folder is removed after its contents. If anything inside remained, this removal
            // fails too and adds to the count.
            if (unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) ++failed;
            return failed;
        }
        // Swapped for a link or a file since the status was taken: removed as what it is.
        if (errno != ELOOP && errno != ENOTDIR) return errno == ENOENT ? 0 : 1;
    }
    // Reached for files, links, and a folder swapped for one of those: the entry itself is
    // unlinked.
    return unlinkat(parent, name, 0) == 0 || errno == ENOENT ? 0 : 1;
}

int removeEntriesAt(int folder, const char* spared, int depth) {
    int failed = 0;
    for (const std::string& name : entryNames(folder)) {
        if (spared != nullptr && name == spared) continue;
        // Each entry adds at most 1, however many failures lie beneath it.
        failed += removeAt(folder, name.c_str(), depth) != 0 ? 1 : 0;
    }
    return failed;
}

void collectFiles(int folder, const std::string& prefix, const char* spared, int depth,
                  std::vector<TreeFile>& files) {
    for (const std::string& name : entryNames(folder)) {
        struct stat st {};
        if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // `spared` is matched at every depth, so a file named log_config.json in a sub-folder is
        // skipped too.
        if (S_ISREG(st.st_mode) && (spared == nullptr || name != spared)) {
            // The prefix carries the folders passed through: "x.txt" inside "logcats" becomes
            // "logcats/x.txt".
            files.push_back(TreeFile{prefix + name, st.st_mtim, static_cast<int64_t>(st.st_size)});
        } else if (S_ISDIR(st.st_mode) && depth < kMaxDepth) {
            const int child = openChildFolder(folder, name.c_str());
            if (child < 0) continue;
            collectFiles(child, prefix + name + "/", spared, depth + 1, files);
            close(child);
        }
    }
}

}  // namespace

std::vector<TreeFile> listRegularFiles(int root, const char* spared) {
    std::vector<TreeFile> files;
    collectFiles(root, "", spared, 0, files);
    return files;
}

bool unlinkBeneath(int root, const std::string& relative) {
    const std::string::size_type slash = relative.rfind('/');
    const std::string name = relative.substr(slash == std::string::npos ? 0 : slash + 1);
    // openFolderBeneath refuses ".." and links on the way, so a folder replaced after the listing
    // makes this return false.
    const int folder =
        openFolderBeneath(root, slash == std::string::npos ? "" : relative.substr(0, slash));
    if (folder < 0) return false;
    const bool gone = unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT;
    close(folder);
    return gone;
}

int removeEntriesExcept(int folder, const char* spared) {
    return removeEntriesAt(folder, spared, 0);
}

bool removeTree(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    // Earlier components of `path` are resolved as usual; only the final one is handled without
    // following links.
    return removeAt(AT_FDCWD, trimmed.c_str(), 0) == 0;
}
