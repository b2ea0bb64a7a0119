#include "server/startup.h"

#include <cutils/properties.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "server/commands.h"
#include "server/root_path.h"
#include "util/log.h"
#include "util/log_config.h"
#include "util/run_command.h"
#include "util/vesk_paths.h"
#include "util/vesk_storage.h"

namespace {

constexpr char kPathProperty[] = "persist.vendor.vesk.path";
// A root named by the property may appear a little after the daemon starts (storage
// mounted late); it is looked for this many more times, a second apart.
constexpr int kRootChecks = 3;

// Makes the root named by the property the storage root once it exists. False keeps the
// default root: no property, a root that never appeared, or one that fails the checks.
bool adoptPropertyRoot(const char* value) {
    if (value[0] == '\0') return false;
    for (int check = 0; check < kRootChecks && access(value, F_OK) != 0; ++check) sleep(1);
    std::string root;
    // The property can be set by anyone who may set properties: it gets the same checks
    // as a client's path command.
    if (access(value, F_OK) != 0 || !checkRootPath(value, root)) return false;
    VLOGD(kTagServer, "log patch changed was %s, now", vesk_root().c_str());
    if (set_vesk_root(root.c_str()) != 0) return false;
    create_vesk_folder();
    return true;
}

}  // namespace

void catch_signal(int sig) {
    if (sig != SIGCHLD) return;
    const int savedErrno = errno;
    RunCommand::reapChildren();
    errno = savedErrno;
}

void settle_storage_root() {
    char value[PROPERTY_VALUE_MAX] = {};
    property_get(kPathProperty, value, "");
    if (!adoptPropertyRoot(value)) VLOGD(kTagServer, "use default log patch");
}

// init_android_version logs the release it settles on.
void read_release() { init_android_version(); }

void restore_settings() {
    SessionSettings& settings = sessionSettings();
    char outDate[PROPERTY_VALUE_MAX] = {};
    if (parse_log_config(outDate, "out_date") == 0) {
        int days = 0;
        if (parseDecimalInt(outDate, days) && days >= 0) {
            settings.out_date = days;
            g_retention_days.store(days);
        } else {
            VLOGE(kTagServer, "out_date %s in the settings is not a number of days, 0 kept",
                  outDate);
        }
    }
    // A value that does not fit the flag is refused and the flag stays "no".
    parse_log_config(settings.log_auto, "log_auto");
}

void restart_collection() {
    char types[PROPERTY_VALUE_MAX] = {};
    if (parse_log_config(types, "log_type") != 0) return;
    if (strstr(sessionSettings().log_auto, "yes") == nullptr) return;
    VLOGD(kTagServer, "reboot_log = %s", types);
    // The list is formatted into a request: a ';' or an "action:" in it would make the first
    // action found another one (a clear, say). The settings file lies in shared storage.
    if (strchr(types, ';') != nullptr || strstr(types, "action:") != nullptr) {
        VLOGE(kTagServer, "log_type %s would change the restart command, not restarted", types);
        return;
    }
    cmdhandle cmd{};
    const int length =
        snprintf(cmd.text, sizeof(cmd.text), "serial:-1;type:%s;action:reboot_catch_log", types);
    if (length < 0 || static_cast<size_t>(length) >= sizeof(cmd.text)) {
        // Cut short, the command would lose its action or part of its list.
        VLOGE(kTagServer, "log_type %s too long to restart", types);
        return;
    }
    cmd.socket = -1;
    msg_handler(cmd);
}
