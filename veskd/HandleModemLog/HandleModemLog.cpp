/*
 * Routes each modem logging message to handleSlot as slot 0 with start_zorim and stop_zorim; the
 * constructor registers the handler before calling init.
 */
#include "HandleModemLog/HandleModemLog.h"

#include "HandleModemLog/modem_collectors.h"

ModemLogModule::ModemLogModule() : ModemLogModule("ModemLogModule") {}

ModemLogModule::ModemLogModule(std::string name) : LogModule(std::move(name)) {
    addHandler(&ModemLogModule::handleZorim);
    init();
}

void ModemLogModule::handleZorim(std::shared_ptr<ZorimMessage> msg) {
    handleSlot(msg, 0, start_zorim, stop_zorim);
}

// Built before main; lives until the process ends.
ModemLogModule g_modem_log_module;
