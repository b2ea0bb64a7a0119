/*
 * Wi-Fi logging is switched by a vendor property, Bluetooth by shell commands that raise trace
 * levels and turn snoop logging on and off, and GNSS by a child tool tracked in pid_gnss. The
 * Wi-Fi and Bluetooth stops copy their data folder into the root's other folder.
 */
#include "HandleOtherLog/other_collectors.h"

#include <cutils/properties.h>

#include "util/collector_support.h"
#include "util/format.h"
#include "util/log.h"
#include "util/run_command.h"
#include "util/vesk_paths.h"

const char* const gnss = "/vendor/bin/mudrak -f /vendor/etc/GNSS_New.cfg -o {0}{1}gnss";
std::atomic<int> pid_gnss{-1};

namespace {

void setWifiDiag(const char* value) {
    // A failed set is only logged, so start_wifi returns 0 either way.
    if (property_set(kWifiDiagProperty, value) != 0) {
        VLOGE(kTagAndroid, "set %s to %s failed", kWifiDiagProperty, value);
    }
}

}  // namespace

int start_wifi() {
    setWifiDiag("1");
    return 0;
}

int stop_wifi() {
    setWifiDiag("0");
    return copy_into_root(kWifiDataDir, g_fold_other);
}

int start_bt() {
    RunCommand::system(kBtTraceUpCommand);
    RunCommand::system(kBtSnoopOnCommand);
    return 0;
}

int stop_bt() {
    RunCommand::system(kBtSnoopOffCommand);
    return copy_into_root(kBluetoothDataDir, g_fold_other);
}

int start_gnss() {
    return start_process(pid_gnss, util::Format(gnss, quoted_root().c_str(), g_fold_other));
}

int stop_gnss() { return RunCommand::stopProcess(pid_gnss); }
