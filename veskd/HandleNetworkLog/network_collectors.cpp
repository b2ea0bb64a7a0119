/*
 * Starts tcpdump through start_process with a capture path built from the quoted root,
 * g_fold_network and the quoted time, and stops it through RunCommand::stopProcess; both calls are
 * handed pid_tcpdump.
 */
#include "HandleNetworkLog/network_collectors.h"

#include "util/collector_support.h"
#include "util/format.h"
#include "util/run_command.h"
#include "util/vesk_paths.h"

const char* const tcp_dump = "/system/bin/tcpdump -i any -w {0}{1}any{2}.pcap";
std::atomic<int> pid_tcpdump{-1};

int start_tcpdump() {
    return start_process(pid_tcpdump, util::Format(tcp_dump, quoted_root().c_str(), g_fold_network,
                                                   quoted_time().c_str()));
}

int stop_tcpdump() { return RunCommand::stopProcess(pid_tcpdump); }
