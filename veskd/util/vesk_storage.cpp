#include "util/vesk_storage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "util/format.h"
#include "util/log.h"
#include "util/log_config.h"
#include "util/tree_ops.h"
#include "util/vesk_paths.h"

namespace {

constexpr size_t kFolderPathSize = 128;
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

int create_vesk_folder() {
    std::string root = vesk_root();
    if (create_folder(root.c_str()) != 0) return 1;
    for (const char* sub : g_vesk_sub_fold) {
        char folder[kFolderPathSize];
        int length = std::snprintf(folder, sizeof(folder), "%s%s", root.c_str(), sub);
        if (length < 0 || static_cast<size_t>(length) >= sizeof(folder)) return 1;
        if (create_folder(folder) != 0) return 1;
    }
    update_log_config(root.c_str(), "log_path");
    return 0;
}

int clear_all_vesk() {
    std::string root = vesk_root();
    // The clear is done directly; the log line shows the command it stands for.
    VLOGD(kTagServer, "clear_cmd=%s",
          util::Format(kClearTemplate, util::ShellQuote(root).c_str()).c_str());
    int failed = removeEntriesExcept(root, kVeskConfigName);
    if (failed != 0) VLOGE(kTagServer, "clear left %d entries in %s", failed, root.c_str());
    create_vesk_folder();
    return 0;
}
