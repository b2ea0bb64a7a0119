// The console's process-wide state: the stack handles fetched at start-up and the flags
// and identifiers that commands and callbacks share. Callbacks run on the stack's threads,
// so everything they write is atomic.
#pragma once

#include <hardware/zenk_bluetooth.h>

#include <atomic>
#include <cstdint>

// ---- stack handles (fetched once at start-up, never freed) ----
extern const bt_interface_t* sBtInterface;
extern const btvendor_interface_t* vendor_ops;
extern const btgatt_test_interface_t* test_gatt_ops;
extern const btsmp_test_interface_t* test_smp_ops;
extern const btgap_test_interface_t* test_gap_ops;
extern const btl2cap_test_interface_t* test_l2cap_ops;
extern const btgatt_interface_t* sGattIfaceScan;

// ---- adapter and console flags ----
extern std::atomic<bool> adapter_on;
extern std::atomic<bool> quit_requested;

// ---- GATT client state ----
extern std::atomic<int> g_client_if_scan;
extern std::atomic<int> g_client_if_scan1;
extern std::atomic<uint16_t> g_conn_id;
extern std::atomic<int> g_long_char_len;

// The callback tables handed to the stack.
extern bt_callbacks_t bt_callbacks;
extern bt_os_callouts_t bt_os_callouts;
extern const btgatt_callbacks_t gatt_callbacks;
extern const tGATT_CBACK gatt_test_callbacks;

// The peer of the last PIN request (all zero until one came).
RawAddress pin_peer_get();
void pin_peer_set(const RawAddress& addr);
