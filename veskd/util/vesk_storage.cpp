#include "util/vesk_storage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "util/format.h"
#include "util/log.h"
#include "util/log_config.h"
#include "util/root_folder.h"
#include "util/tree_ops.h"
#include "util/vesk_paths.h"

namespace {

constexpr const char* kClearTemplate = "rm -rf {0}!(log_config.json)";

}  // namespace

int create_folder(const char* path) {
    if (access(path, F_OK) == 0) {
        VLOGD(kTagServer, "%s folder EXISITS!", path);
        return 0;
    }
    int rc = mkdir(path, 0777);
    if (rc != 0) {
        VLOGE(kTagServer, "create %s path failed! error code : %d ", path, rc);
        return 1;
    }
    VLOGD(kTagServer, "create path:%s", path);
    return 0;
}

namespace {

// The sub-folders in order, each created beneath the opened root without following links.
int createSubFolders(int rootFd, const std::string& root) {
    for (const char* sub : g_vesk_sub_fold) {
        const int folder = openFolderBeneath(rootFd, sub, true);
        if (folder < 0) {
            VLOGE(kTagServer, "create %s%s path failed! error code : %d ", root.c_str(), sub,
                  errno);
            return 1;
        }
        close(folder);
    }
    return 0;
}

}  // namespace

int create_vesk_folder() {
    std::string root = vesk_root();
    if (create_folder(root.c_str()) != 0) return 1;
    const int rootFd = openStorageRoot(root);
    if (rootFd < 0) return 1;
    const int failed = createSubFolders(rootFd, root);
    close(rootFd);
    if (failed != 0) return 1;
    update_log_config(root.c_str(), "log_path");
    return 0;
}

int clear_all_vesk() {
    std::string root = vesk_root();
    // The clear is done directly; the log line shows the command it stands for.
    VLOGD(kTagServer, "clear_cmd=%s",
          util::Format(kClearTemplate, util::ShellQuote(root).c_str()).c_str());
    // Opened once and deleted beneath: a root swapped for a link to a system folder is
    // refused, and one swapped during the clear redirects nothing.
    const int rootFd = openStorageRoot(root);
    if (rootFd < 0) return 1;
    int failed = removeEntriesExcept(rootFd, kVeskConfigName);
    if (failed != 0) VLOGE(kTagServer, "clear left %d entries in %s", failed, root.c_str());
    failed = createSubFolders(rootFd, root);
    close(rootFd);
    if (failed == 0) update_log_config(root.c_str(), "log_path");
    return failed;
}
