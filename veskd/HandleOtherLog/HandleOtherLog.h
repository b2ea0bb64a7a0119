#pragma once

#include <memory>
#include <string>

#include "modules/LogMessages.h"
#include "modules/LogModule.h"

// Wi-Fi, Bluetooth and GNSS logs. Each handler runs on the module's looper thread and
// leaves the collecting to the thread pool.
class OtherLogModule : public LogModule {
  public:
    OtherLogModule();
    explicit OtherLogModule(std::string name);

    void handleBT(std::shared_ptr<BTMessage> msg);
    void handleGNSS(std::shared_ptr<GNSSMessage> msg);
    void handleWifi(std::shared_ptr<WifiMessage> msg);
};
