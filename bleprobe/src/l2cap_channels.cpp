/*
 * Keeps up to 19 channel records under one mutex and registers the callbacks through which the
 * stack reports L2CAP channel events. Console commands and stack callbacks both reach the records
 * only through the le_* calls, which copy records in and out, so a change is a read, an edit and a
 * write back. An incoming connection on PSM 1 to 255 is answered as an LE credit-based channel and
 * may get a record of its own; other PSMs take the classic path with configuration requests. The
 * configuration callbacks feed g_omtu and the record's peer_mtu, the congestion callback feeds
 * g_congested for senders, and the disconnect callbacks release every record that is not
 * listening. l2cap_default_config_init must run before any classic connection copies the default
 * configuration.
 */
#include "l2cap_channels.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "console.h"

// The peer's MTU from the latest configuration. It is 0 until one arrives, and do_send_file also
// overwrites it with a record's peer_mtu.
std::atomic<int> g_omtu{0};
// Written by the congestion callback on a stack thread and polled by do_send_file, which waits
// while it is non-zero.
std::atomic<uint8_t> g_congested{0};

namespace {

constexpr uint16_t kLeChannelMtu = 512;
constexpr uint16_t kLeChannelMps = 230;
constexpr uint16_t kLeChannelCredits = 1;
// Test PSMs in the LE range: a connection to 200 is refused with result 4 and one to 201 with
// result 6, and no record is made for either.
constexpr uint16_t kPsmNoResources = 200;
constexpr uint16_t kPsmUnauthorised = 201;
constexpr uint16_t kResultNoResources = 4;
constexpr uint16_t kResultInsufficientAuthorisation = 6;

std::mutex table_lock;
conn_info table[kChannelRecords];

tL2CAP_CFG_INFO default_config;
std::atomic<uint16_t> classic_cid{0};
std::atomic<int> received_packets{0};

// PSMs 1 to 255 are treated as LE credit-based channels; 0 and anything above take the classic
// path.
bool is_le_psm(uint16_t psm) { return psm >= 1 && psm <= 255; }

// Clears only the identity fields, so mtu, mps, init_credits and peer_mtu keep their old values
// until the next user of the slot overwrites them.
void release(conn_info& record) {
    record.in_use = 0;
    record.psm = 0;
    record.lcid = 0;
    record.psm_configured = 0;
    record.listening = 0;
}

void connect_ind_cb(const RawAddress& bda, uint16_t lcid, uint16_t psm, uint8_t id) {
    tL2CAP_LE_CFG_INFO le_config{kLeChannelMtu, kLeChannelMps, kLeChannelCredits};
    if (is_le_psm(psm)) {
        uint16_t result = 0;
        if (psm == kPsmUnauthorised) {
            puts("L2CAP_LE_CONN_INSUFFI_AUTHORIZATION ");
            result = kResultInsufficientAuthorisation;
        } else if (psm == kPsmNoResources) {
            puts("No Resources Available");
            result = kResultNoResources;
        } else {
            // The accepted channel gets a record of its own so that its id and MTU can
            // be looked up by the data commands.
            int index;
            // When all 19 records are in use, the channel is still accepted, just without a
            // record.
            if (le_allocate_conn_info(psm, false, &index)) {
                conn_info record = le_conn_info_at(index);
                record.lcid = lcid;
                record.psm_configured = psm;
                record.mtu = record.peer_mtu = kLeChannelMtu;
                record.mps = kLeChannelMps;
                record.init_credits = kLeChannelCredits;
                le_update_conn_info(index, record);
            }
        }
        // The response carries the fixed LE sizes, and result 0 accepts the channel.
        test_l2cap_ops->le_connect_rsp(bda, id, lcid, result, 0, &le_config);
        return;
    }
    test_l2cap_ops->connect_rsp(bda, id, lcid, 0, 0);
    tL2CAP_CFG_INFO config = l2cap_default_config();
    // If the request returns 0 while FCR with a non-zero mode was asked for, it is sent a second
    // time with FCR off.
    if (!test_l2cap_ops->config_req(lcid, &config) && config.fcr_present && config.fcr.mode != 0) {
        config.fcr_present = false;
        config.fcr.mode = 0;
        test_l2cap_ops->config_req(lcid, &config);
    }
    // Only the latest classic channel is remembered; both disconnect callbacks set it back to 0.
    classic_cid = lcid;
}

void connect_cfm_cb(uint16_t lcid, uint16_t result) {
    // A failed connection frees its record only when the PSM is an LE one, and never frees a
    // listening record.
    if (result != 0) le_release_conn_info_by_lcid(lcid, true);
}

void connect_pnd_cb(uint16_t) {}

void config_ind_cb(uint16_t lcid, tL2CAP_CFG_INFO* config) {
    config->result = 0;
    config->fcr_present = false;
    // Example: a configuration without an MTU gives 672 both in g_omtu and in the matching
    // record's peer_mtu; the answer accepts with FCR off.
    g_omtu = config->mtu_present ? config->mtu : kClassicMtu;
    le_set_peer_mtu(lcid, static_cast<uint16_t>(g_omtu.load()));
    test_l2cap_ops->config_rsp(lcid, config);
}

void config_cfm_cb(uint16_t lcid, tL2CAP_CFG_INFO* config) {
    if (config->result == 0) {
        puts("\nleprobe_l2c_config_cfm_cb Success");
    } else if (config->fcr_present) {
        // A refusal that names FCR is retried with the default configuration minus FCR; returning
        // here leaves g_omtu alone until the retry is confirmed.
        tL2CAP_CFG_INFO retry = l2cap_default_config();
        retry.fcr_present = false;
        test_l2cap_ops->config_req(lcid, &retry);
        return;
    } else {
        // Any other refusal drops the channel.
        test_l2cap_ops->disconnect_req(lcid);
    }
    int none = 0;
    // g_omtu falls back to 672 only when no configuration has set it yet.
    g_omtu.compare_exchange_strong(none, kClassicMtu);
}

void disconnect_ind_cb(uint16_t lcid, bool ack_needed) {
    // Listening records survive, so the PSM keeps accepting connections after a disconnect; the
    // response is sent only when the stack asks for one.
    le_release_conn_info_by_lcid(lcid, false);
    printf("leprobe_le_l2c_disconnect_ind_cb, cid=0x%x, acks=%d\n", lcid, ack_needed);
    if (ack_needed) test_l2cap_ops->disconnect_rsp(lcid);
    classic_cid = 0;
}

void disconnect_cfm_cb(uint16_t lcid, uint16_t result) {
    le_release_conn_info_by_lcid(lcid, false);
    printf("leprobe_le_l2c_disconnect_cfm_cb, cid=0x%x, result=%d\n", lcid, result);
    classic_cid = 0;
}

void qos_violation_cb(const RawAddress&) { puts("leprobe_l2c_QoSViolationInd"); }

void data_ind_cb(uint16_t lcid, BT_HDR* packet) {
    int count = ++received_packets;
    // The header is copied before free_buf, so the second print reads the copy and not the freed
    // packet.
    const BT_HDR header = *packet;
    printf(
        "leprobe_l2c_data_ind_cb:: itration=%d, event=%u, len=%u, offset=%u, "
        "layer_specific=%u\n",
        count, header.event, header.len, header.offset, header.layer_specific);
    test_l2cap_ops->free_buf(packet);
    printf("leprobe_l2c_data_ind_cb:: event=%u, len=%u, offset=%u, layer_specific=%u\n",
           header.event, header.len, header.offset, header.layer_specific);
}

void congestion_cb(uint16_t, bool congested) {
    g_congested = congested;
    printf("leprobe_l2c_congestion_ind_cb is_congested %d\n ", congested);
}

void tx_complete_cb(uint16_t lcid, uint16_t sdu_count) {
    printf("leprobe_l2c_tx_complete_cb, cid=0x%x, SDUs=%u\n", lcid, sdu_count);
}

}  // namespace

// The stack calls these entries by position, so their order must match the fields of
// tL2CAP_APPL_INFO; the last slot is left null.
const tL2CAP_APPL_INFO l2cap_callbacks = {
    connect_ind_cb, connect_cfm_cb,    connect_pnd_cb,    config_ind_cb,
    config_cfm_cb,  disconnect_ind_cb, disconnect_cfm_cb, qos_violation_cb,
    data_ind_cb,    congestion_cb,     tx_complete_cb,    nullptr,
};

void l2cap_default_config_init() {
    std::memset(&default_config, 0, sizeof default_config);
    default_config.mtu_present = true;
    default_config.mtu = kClassicMtu;
    default_config.flush_to_present = true;
    default_config.flush_to = 0xFFFF;
    default_config.fcs_present = true;
    default_config.fcs = 0;  // no FCS
    default_config.fcr.tx_win_sz = 3;
}

tL2CAP_CFG_INFO l2cap_default_config() { return default_config; }

// The first free slot is taken, and only in_use, psm and listening are set, so callers fill the
// rest through le_conn_info_at and le_update_conn_info. When all 19 slots are taken, it returns
// false and leaves *index untouched.
bool le_allocate_conn_info(uint16_t psm, bool listening, int* index) {
    std::lock_guard<std::mutex> hold(table_lock);
    for (int i = 0; i < kChannelRecords; ++i) {
        if (table[i].in_use) continue;
        table[i].in_use = 1;
        table[i].psm = psm;
        table[i].listening = listening;
        *index = i;
        return true;
    }
    return false;
}

bool le_get_conn_info_by_lcid(uint16_t lcid, conn_info* out) {
    std::lock_guard<std::mutex> hold(table_lock);
    for (const conn_info& record : table) {
        if (record.in_use && record.lcid == lcid) {
            *out = record;
            return true;
        }
    }
    return false;
}

bool le_is_listening_on(uint16_t psm) {
    std::lock_guard<std::mutex> hold(table_lock);
    for (const conn_info& record : table)
        if (record.in_use && record.psm == psm && record.listening) return true;
    return false;
}

void le_update_conn_info(int index, const conn_info& record) {
    std::lock_guard<std::mutex> hold(table_lock);
    // The whole record is replaced. The lock is dropped between le_conn_info_at and this call, so
    // a change a callback made in between is overwritten.
    table[index] = record;
}

conn_info le_conn_info_at(int index) {
    std::lock_guard<std::mutex> hold(table_lock);
    return table[index];
}

void le_release_conn_info_by_lcid(uint16_t lcid, bool only_le_psm) {
    std::lock_guard<std::mutex> hold(table_lock);
    // Only the first in-use record of the channel id is looked at, as in every lookup.
    for (conn_info& record : table) {
        if (!record.in_use || record.lcid != lcid) continue;
        // Example: with only_le_psm set, a record on PSM 4097 is kept while one on PSM 25 is
        // released.
        if (!record.listening && (!only_le_psm || is_le_psm(record.psm))) release(record);
        return;
    }
}

void le_set_peer_mtu(uint16_t lcid, uint16_t mtu) {
    std::lock_guard<std::mutex> hold(table_lock);
    // Unlike the lookups, this updates every in-use record with this channel id, not just the
    // first.
    for (conn_info& record : table)
        if (record.in_use && record.lcid == lcid) record.peer_mtu = mtu;
}
