/*
 * Registers three handlers in the constructor, then calls init; each handler passes its message to
 * handleSlot with its own slot number, Bluetooth 0, GNSS 1 and Wi-Fi 2, together with that
 * collector's start and stop functions.
 */
#include "HandleOtherLog/HandleOtherLog.h"

#include "HandleOtherLog/other_collectors.h"

OtherLogModule::OtherLogModule() : OtherLogModule("OtherLogModule") {}

OtherLogModule::OtherLogModule(std::string name) : LogModule(std::move(name)) {
    addHandler(&OtherLogModule::handleBT);
    addHandler(&OtherLogModule::handleGNSS);
    addHandler(&OtherLogModule::handleWifi);
    init();
}

void OtherLogModule::handleBT(std::shared_ptr<BTMessage> msg) {
    handleSlot(msg, 0, start_bt, stop_bt);
}

void OtherLogModule::handleGNSS(std::shared_ptr<GNSSMessage> msg) {
    handleSlot(msg, 1, start_gnss, stop_gnss);
}

void OtherLogModule::handleWifi(std::shared_ptr<WifiMessage> msg) {
    handleSlot(msg, 2, start_wifi, stop_wifi);
}

// Built before main; lives until the process ends.
OtherLogModule g_other_log_module;
