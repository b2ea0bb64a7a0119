#pragma once

#include <memory>
#include <string>

#include "modules/LogMessages.h"
#include "modules/LogModule.h"

// Packet captures. Each handler runs on the module's looper thread and
// leaves the collecting to the thread pool.
class NetworkLogModule : public LogModule {
  public:
    NetworkLogModule();
    explicit NetworkLogModule(std::string name);

    void handleTcpDump(std::shared_ptr<TCPDumpMessage> msg);
};
