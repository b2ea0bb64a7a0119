#pragma once

#include <atomic>

// Wi-Fi, Bluetooth and GNSS collectors.
extern const char* const gnss;
extern std::atomic<int> pid_gnss;

constexpr const char* kWifiDiagProperty = "persist.vendor.vesk.pomel_diag";
constexpr const char* kWifiDataDir = "/data/vendor/wifi";
constexpr const char* kBluetoothDataDir = "/data/misc/bluetooth";
// Raises every Bluetooth stack trace level written "=2" to 6.
constexpr const char* kBtTraceUpCommand =
    "/system/bin/sed  -i -e 's/\\(TRC_.*\\)=2/\\1=6/g' /etc/bluetooth/bt_stack.conf";
constexpr const char* kBtSnoopOnCommand =
    "setprop persist.bluetooth.btsnooplogmode full && setprop persist.bluetooth.btsnoopenable "
    "true";
constexpr const char* kBtSnoopOffCommand =
    "setprop persist.bluetooth.btsnooplogmode disabled && setprop "
    "persist.bluetooth.btsnoopenable false";

int start_wifi();
// 1 when the copy command does not fit its buffer.
int stop_wifi();
int start_bt();
// 1 when the copy command does not fit its buffer.
int stop_bt();
int start_gnss();
int stop_gnss();
