#pragma once

#include <memory>
#include <string>

#include "modules/LogMessages.h"
#include "modules/LogModule.h"

// Android logs: logcat, ANR traces, kernel log, tombstones and bug reports. Each handler runs on
// the module's looper thread and leaves the collecting to the thread pool.
class AndroidLogModule : public LogModule {
  public:
    AndroidLogModule();
    explicit AndroidLogModule(std::string name);

    void handleLogcat(std::shared_ptr<AndroidLogMessage> msg);
    void handleANR(std::shared_ptr<ANRMessage> msg);
    void handleDmesg(std::shared_ptr<DmesgMessage> msg);
    void handleTombstone(std::shared_ptr<TombstoneMessage> msg);
    void handleBugreport(std::shared_ptr<BugreportMessage> msg);
};
