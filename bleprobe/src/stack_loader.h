// Loading, initialising, enabling and disabling the Bluetooth stack.
#pragma once

// Opens libbluetooth_zenk.so and takes its interface; false when either is missing.
bool HAL_load();
// Initialises the stack; exits the process when the vendor interface is missing.
void probe_init();
void probe_enable();
void probe_disable();
// Logs "HAL REQUEST SUCCESS" or the failure with the status name.
void check_return_status(int status);
const char* dump_bt_status(int status);
// Fetches the test tables and the GATT interface and registers the GATT and L2CAP
// callbacks (start-up steps after the enable pauses).
void probe_fetch_interfaces();
