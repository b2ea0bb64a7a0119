/*
 * Starts and stops the modem logging tool through start_process and RunCommand::stopProcess, both
 * handed pid_zorim; {0} and {1} in the command take the quoted root and g_fold_modem.
 */
#include "HandleModemLog/modem_collectors.h"

#include "util/collector_support.h"
#include "util/format.h"
#include "util/run_command.h"
#include "util/vesk_paths.h"

const char* const zorim = "/vendor/bin/mudrak -f /vendor/etc/default_logmask_5G.cfg -o {0}{1}";
std::atomic<int> pid_zorim{-1};

int start_zorim() {
    return start_process(pid_zorim, util::Format(zorim, quoted_root().c_str(), g_fold_modem));
}

int stop_zorim() { return RunCommand::stopProcess(pid_zorim); }
