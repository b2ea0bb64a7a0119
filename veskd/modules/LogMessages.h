#pragma once

#include "modules/LogMessage.h"

// One message class per log type; the class name is the registered kind name.
VESK_LOG_MESSAGE(AndroidLogMessage);
VESK_LOG_MESSAGE(ANRMessage);
VESK_LOG_MESSAGE(DmesgMessage);
VESK_LOG_MESSAGE(TombstoneMessage);
VESK_LOG_MESSAGE(BugreportMessage);
VESK_LOG_MESSAGE(ZorimMessage);
VESK_LOG_MESSAGE(TCPDumpMessage);
VESK_LOG_MESSAGE(BTMessage);
VESK_LOG_MESSAGE(GNSSMessage);
VESK_LOG_MESSAGE(WifiMessage);
