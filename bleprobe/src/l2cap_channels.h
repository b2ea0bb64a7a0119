// LE credit-based and classic L2CAP channels: the channel records, the default classic
// configuration and the callback table registered at start-up.
#pragma once

#include <hardware/zenk_bluetooth.h>

#include <atomic>
#include <cstdint>

// One channel record; a listening record stands for a PSM the console listens on.
struct conn_info {
    uint8_t in_use;
    uint16_t psm;
    uint16_t lcid;
    uint16_t psm_configured;
    uint16_t mps;
    uint16_t mtu;
    uint16_t init_credits;
    uint16_t peer_mtu;
    uint8_t listening;
};

constexpr int kChannelRecords = 19;
constexpr uint16_t kClassicMtu = 672;

extern const tL2CAP_APPL_INFO l2cap_callbacks;
extern std::atomic<int> g_omtu;
extern std::atomic<uint8_t> g_congested;

// Fills the default classic configuration record.
void l2cap_default_config_init();
// A copy of the default classic configuration.
tL2CAP_CFG_INFO l2cap_default_config();

// The channel table. Records are handed out as copies; updates go through these calls,
// which callbacks on the stack's threads use as well.
bool le_allocate_conn_info(uint16_t psm, bool listening, int* index);
bool le_get_conn_info_by_lcid(uint16_t lcid, conn_info* out);
bool le_is_listening_on(uint16_t psm);
void le_update_conn_info(int index, const conn_info& record);
conn_info le_conn_info_at(int index);
// Releases the first in-use record of lcid when it is not listening (with only_le_psm:
// only when its PSM is an LE one, 1 to 255).
void le_release_conn_info_by_lcid(uint16_t lcid, bool only_le_psm);
void le_set_peer_mtu(uint16_t lcid, uint16_t mtu);
