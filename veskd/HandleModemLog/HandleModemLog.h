#pragma once

#include <memory>
#include <string>

#include "modules/LogMessages.h"
#include "modules/LogModule.h"

// Modem diagnostic logs. Each handler runs on the module's looper thread and
// leaves the collecting to the thread pool.
class ModemLogModule : public LogModule {
  public:
    ModemLogModule();
    explicit ModemLogModule(std::string name);

    void handleZorim(std::shared_ptr<ZorimMessage> msg);
};
