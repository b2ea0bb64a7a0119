/*
 * Routes each packet capture message to handleSlot as slot 0 with start_tcpdump and stop_tcpdump;
 * the constructor registers the handler before calling init.
 */
#include "HandleNetworkLog/HandleNetworkLog.h"

#include "HandleNetworkLog/network_collectors.h"

NetworkLogModule::NetworkLogModule() : NetworkLogModule("NetworkLogModule") {}

NetworkLogModule::NetworkLogModule(std::string name) : LogModule(std::move(name)) {
    addHandler(&NetworkLogModule::handleTcpDump);
    init();
}

void NetworkLogModule::handleTcpDump(std::shared_ptr<TCPDumpMessage> msg) {
    handleSlot(msg, 0, start_tcpdump, stop_tcpdump);
}

// Built before main; lives until the process ends.
NetworkLogModule g_network_log_module;
