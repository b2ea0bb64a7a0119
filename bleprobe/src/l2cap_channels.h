// LE credit-based and classic L2CAP channels: the channel records, the default classic
// configuration and the callback table registered at start-up.
#pragma once

#include <hardware/zenk_bluetooth.h>

extern const tL2CAP_APPL_INFO l2cap_callbacks;

// Fills the default classic configuration record.
void l2cap_default_config_init();
