/*
 * Holds the storage root and the configuration path as fixed 64-byte texts under one mutex:
 * set_vesk_root writes both while holding it, and vesk_root and vesk_config_path return copies
 * taken under it. Also holds the log folder names, the retention period, and the platform release,
 * which init_android_version reads from a property and parses with leading_number.
 */
#include "util/vesk_paths.h"

#include <cutils/properties.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "util/log.h"

// The default configuration path below is this root followed by kVeskConfigName, and set_vesk_root
// keeps the two in step.
char g_vesk_path[kVeskPathSize] = "/storage/emulated/0/Vesk/";
char g_vesk_config_path[kVeskPathSize] = "/storage/emulated/0/Vesk/log_config.json";

// Each parent folder appears before its sub-folders.
const char* const g_vesk_sub_fold[kVeskSubFoldCount] = {"AndroidLog/",
                                                        "ModemLog/",
                                                        "NetworkLog/",
                                                        "OtherLog/",
                                                        "AndroidLog/anrs/",
                                                        "AndroidLog/tomestones/",
                                                        "AndroidLog/bugreports/",
                                                        "AndroidLog/dmesgs/",
                                                        "AndroidLog/logcats/"};

const char* const g_fold_logcat = "AndroidLog/logcats/";
const char* const g_fold_dmesg = "AndroidLog/dmesgs/";
const char* const g_fold_tomestone = "AndroidLog/tomestones/";
const char* const g_fold_anr = "AndroidLog/anrs/";
const char* const g_fold_bugreport = "AndroidLog/bugreports/";
const char* const g_fold_modem = "ModemLog";
const char* const g_fold_network = "NetworkLog/";
const char* const g_fold_other = "OtherLog/";

// Stays 10 until init_android_version runs.
std::atomic<int> g_android_version{10};
std::atomic<int> g_retention_days{0};

namespace {

// A function-local static is built on first use, so callers in other files can use the lock during
// their own static setup.
std::mutex& rootLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

std::string vesk_root() {
    std::lock_guard<std::mutex> guard(rootLock());
    // The copy is made while the lock is held, so a concurrent set_vesk_root can never hand back
    // half-written text.
    return g_vesk_path;
}

std::string vesk_config_path() {
    std::lock_guard<std::mutex> guard(rootLock());
    return g_vesk_config_path;
}

bool vesk_root_fits(const char* root) {
    // A configuration path cut to fit would name another file; such a root is refused.
    return root != nullptr && std::strlen(root) + std::strlen(kVeskConfigName) < kVeskPathSize;
}

int set_vesk_root(const char* root) {
    if (!vesk_root_fits(root)) {
        VLOGE(kTagServer, "root %s too long", root != nullptr ? root : "(null)");
        return 1;
    }
    size_t length = std::strlen(root);
    std::lock_guard<std::mutex> guard(rootLock());
    // Root and configuration path change under the same lock, so readers never see a new root with
    // the old configuration path.
    std::memcpy(g_vesk_path, root, length + 1);
    std::snprintf(g_vesk_config_path, kVeskPathSize, "%s%s", root, kVeskConfigName);
    return 0;
}

int leading_number(const char* text, int fallback) {
    // A first character that is not a digit, such as '-', '+' or a blank, returns the fallback
    // before strtol could accept it.
    if (text == nullptr || !std::isdigit(static_cast<unsigned char>(text[0]))) return fallback;
    errno = 0;
    long value = std::strtol(text, nullptr, 10);
    // "13" gives 13 and "8.1.0" gives 8, because strtol stops at '.'. A value above INT_MAX gives
    // the fallback.
    if (errno == ERANGE || value > INT_MAX) return fallback;
    return static_cast<int>(value);
}

void init_android_version() {
    char value[PROPERTY_VALUE_MAX] = {};
    property_get("ro.system.build.version.release", value, "10");
    // With the property unset, the default "10" yields 10.
    g_android_version.store(leading_number(value, 10));
    VLOGD(kTagServer, "android release version = %d", g_android_version.load());
}
