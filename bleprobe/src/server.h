// GATT server state and callbacks shared with the other command areas.
#pragma once

#include <hardware/zenk_bluetooth.h>

#include <atomic>

extern std::atomic<int> g_server_if;
extern const btgatt_server_callbacks_t server_callbacks;

// Switch on the short-write (index 6) and long-read (index 7) checks of the server.
void server_enable_short_write_check();
void server_enable_long_read_check();

void AttributeReq_cb(uint16_t conn_id, uint32_t trans_id, uint8_t type, void* data);
