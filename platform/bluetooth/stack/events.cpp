// Scenario events: each calls one of the console's callbacks with the scenario's values.
// Numbers may be decimal or 0x-prefixed hex, addresses 12 hex digits, UUIDs 4 or 32 hex
// digits (dashes allowed).
#include <algorithm>
#include <cstring>

#include "standin.h"

namespace zenkbt {

namespace {

// Wraps one event's argument words. Each accessor parses the word at an index. On failure it
// clears ok_ and still returns a default value, so a handler can read every argument and then
// check ok() once. Indexes are not bounds-checked, so a handler may only use indexes below its
// Event::args count, which run_event guarantees.
class Args {
  public:
    explicit Args(const std::vector<std::string>& words) : words_(words) {}

    // Yields 0 when the word is not a number.
    long long num(size_t i) {
        long long v = 0;
        if (!parse_number(words_[i], &v)) ok_ = false;
        return v;
    }
    // Yields a value-initialised address when parsing fails.
    RawAddress addr(size_t i) {
        RawAddress a{};
        if (!parse_addr(words_[i], &a)) ok_ = false;
        return a;
    }
    bluetooth::Uuid uuid(size_t i) {
        bluetooth::Uuid u{};
        if (!parse_uuid(words_[i], &u)) ok_ = false;
        return u;
    }
    const std::string& str(size_t i) const { return words_[i]; }
    // Hex digit pairs; "-" is no bytes.
    std::vector<uint8_t> bytes(size_t i) {
        // A word of text is split into two-character pairs. An odd length marks failure but still
        // keeps every complete pair, so "abc" gives {0xab} with ok() false.
        std::vector<uint8_t> out;
        const std::string& text = words_[i];
        if (text == "-") return out;
        if (text.size() % 2) ok_ = false;
        for (size_t p = 0; p + 1 < text.size(); p += 2) {
            long long v = 0;
            // The "0x" prefix makes parse_number read the pair as hex, so "1f" becomes 31. A
            // non-hex pair marks failure and pushes 0.
            if (!parse_number("0x" + text.substr(p, 2), &v)) ok_ = false;
            out.push_back(static_cast<uint8_t>(v));
        }
        return out;
    }
    bool ok() const { return ok_; }

  private:
    // A reference, not a copy, so an Args must not outlive the vector it wraps. run_event keeps it
    // within one handler call.
    const std::vector<std::string>& words_;
    // Once false, it stays false for the rest of the event.
    bool ok_ = true;
};

Registered& reg() { return registered(); }

// The callback table the console gave for each area; null until it registered one.
const bt_callbacks_t* bt() { return reg().bt; }
// Null both when no GATT table is registered and when the table has no client part; call() then
// records no-callback. The server and scanner accessors below work the same way.
const btgatt_client_callbacks_t* client() { return reg().gatt ? reg().gatt->client : nullptr; }
const btgatt_server_callbacks_t* server() { return reg().gatt ? reg().gatt->server : nullptr; }
const tL2CAP_APPL_INFO* l2cap() { return reg().l2cap; }
const btgatt_scanner_callbacks_t* scanner() { return reg().gatt ? reg().gatt->scanner : nullptr; }

// Calls member of table when both are there; a missing callback is recorded, not fatal.
template <typename Table, typename Fn, typename... A>
void call(const Table* table, Fn Table::*member, const char* name, A&&... args) {
    // Both the table and the chosen member must be non-null. Otherwise the event name is recorded
    // as "no-callback NAME" and the scenario carries on.
    if (table && table->*member) {
        (table->*member)(std::forward<A>(args)...);
    } else {
        record_line(std::string("no-callback ") + name);
    }
}

// Turns the opaque pointer back into the integer the scenario gave. "wake_alarm 500 42" therefore
// records "alarm_fired 42" when the alarm goes off.
void alarm_fired(void* data) {
    record_line("alarm_fired " + std::to_string(reinterpret_cast<uintptr_t>(data)));
}

// Shared by the characteristic and descriptor read events. Only the member pointer differs, so
// both callbacks receive the same argument list.
void read_request(Args& a, bool descriptor) {
    int conn = static_cast<int>(a.num(0));
    int trans = static_cast<int>(a.num(1));
    RawAddress addr = a.addr(2);
    int handle = static_cast<int>(a.num(3));
    int offset = static_cast<int>(a.num(4));
    bool is_long = a.num(5) != 0;
    // All six words are parsed before this single check, so one bad word stops the callback.
    if (!a.ok()) return;
    auto member = descriptor ? &btgatt_server_callbacks_t::request_read_descriptor_cb
                             : &btgatt_server_callbacks_t::request_read_characteristic_cb;
    call(server(), member, "read_request", conn, trans, addr, handle, offset, is_long);
}

// Shared by both write events. The value buffer is a local vector, destroyed when this function
// returns, so a callback that keeps the data must copy it during the call.
void write_request(Args& a, bool descriptor) {
    int conn = static_cast<int>(a.num(0));
    int trans = static_cast<int>(a.num(1));
    RawAddress addr = a.addr(2);
    int handle = static_cast<int>(a.num(3));
    int offset = static_cast<int>(a.num(4));
    bool need_rsp = a.num(5) != 0;
    bool is_prep = a.num(6) != 0;
    // "-" gives an empty value, passed with size 0.
    std::vector<uint8_t> value = a.bytes(7);
    if (!a.ok()) return;
    auto member = descriptor ? &btgatt_server_callbacks_t::request_write_descriptor_cb
                             : &btgatt_server_callbacks_t::request_write_characteristic_cb;
    call(server(), member, "write_request", conn, trans, addr, handle, offset, need_rsp, is_prep,
         value.data(), value.size());
}

// One scenario event: its name, the exact number of argument words it takes, and the handler that
// fires it.
struct Event {
    const char* name;
    // Must match exactly; event_known and run_event reject any other count.
    size_t args;
    void (*fire)(Args& a);
};

// Searched linearly by find, which returns the first entry with a matching name, so a repeated
// name would leave the later entry unreachable.
const Event events[] = {
    {"adapter_state", 1,
     [](Args& a) {
         auto state = static_cast<bt_state_t>(a.num(0));
         if (a.ok()) call(bt(), &bt_callbacks_t::adapter_state_changed_cb, "adapter_state", state);
     }},
    // adapter_properties STATUS TYPE|null: one property of that type, or a null list
    {"adapter_properties", 2,
     [](Args& a) {
         auto status = static_cast<bt_status_t>(a.num(0));
         // Static, so the property's pointer stays valid after the handler returns. Nothing here
         // writes to it.
         static uint8_t value[6];
         bt_property_t prop{};
         bool null_list = a.str(1) == "null";
         // With "null" the second word is never parsed, so it cannot fail. The callback then gets
         // a count of 1 with a null list.
         if (!null_list) prop = {static_cast<bt_property_type_t>(a.num(1)), 6, value};
         if (a.ok())
             call(bt(), &bt_callbacks_t::adapter_properties_cb, "adapter_properties", status, 1,
                  null_list ? nullptr : &prop);
     }},
    {"discovery_state", 1,
     [](Args& a) {
         auto state = static_cast<bt_discovery_state_t>(a.num(0));
         if (a.ok())
             call(bt(), &bt_callbacks_t::discovery_state_changed_cb, "discovery_state", state);
     }},
    {"pin_request", 1,
     [](Args& a) {
         RawAddress addr = a.addr(0);
         // The name is passed zero-initialised, together with the fixed values 0u and false.
         bt_bdname_t name{};
         if (a.ok())
             call(bt(), &bt_callbacks_t::pin_request_cb, "pin_request", &addr, &name, 0u, false);
     }},
    // ssp_request ADDR NAME VARIANT PASSKEY
    {"ssp_request", 4,
     [](Args& a) {
         RawAddress addr = a.addr(0);
         bt_bdname_t name{};
         // At most size-1 bytes are copied into the zeroed name, so it stays terminated. A longer
         // scenario name is cut short.
         std::strncpy(reinterpret_cast<char*>(name.name), a.str(1).c_str(), sizeof name.name - 1);
         int variant = static_cast<int>(a.num(2));
         auto passkey = static_cast<uint32_t>(a.num(3));
         if (a.ok())
             call(bt(), &bt_callbacks_t::ssp_request_cb, "ssp_request", &addr, &name, 0u, variant,
                  passkey);
     }},
    {"bond_state", 3,
     [](Args& a) {
         auto status = static_cast<bt_status_t>(a.num(0));
         RawAddress addr = a.addr(1);
         auto state = static_cast<bt_bond_state_t>(a.num(2));
         if (a.ok())
             call(bt(), &bt_callbacks_t::bond_state_changed_cb, "bond_state", status, &addr, state,
                  0);
     }},
    // acl_state STATUS ADDR STATE
    {"acl_state", 3,
     [](Args& a) {
         auto status = static_cast<bt_status_t>(a.num(0));
         RawAddress addr = a.addr(1);
         // The transport is always BT_TRANSPORT_LE, whatever the scenario says.
         auto state = static_cast<bt_acl_state_t>(a.num(2));
         if (a.ok())
             call(bt(), &bt_callbacks_t::acl_state_changed_cb, "acl_state", status, &addr, state,
                  BT_TRANSPORT_LE, 0);
     }},
    // wake_alarm MS DATA: the stack asks the console's callouts for an alarm; it records
    // "alarm_fired DATA" when it goes off
    {"wake_alarm", 2,
     [](Args& a) {
         auto ms = static_cast<uint64_t>(a.num(0));
         auto data = static_cast<uintptr_t>(a.num(1));
         if (!a.ok()) return;
         // The alarm is armed through the console's own callouts. The record gets alarm_armed 1 or
         // 0 from their answer, and alarm_fired only when they later run the callback.
         if (reg().os && reg().os->set_wake_alarm) {
             bool armed =
                 reg().os->set_wake_alarm(ms, true, alarm_fired, reinterpret_cast<void*>(data));
             record_line(std::string("alarm_armed ") + (armed ? "1" : "0"));
         } else {
             record_line("no-callback wake_alarm");
         }
     }},
    // register_client STATUS CLIENT_IF UUID
    {"register_client", 3,
     [](Args& a) {
         int status = static_cast<int>(a.num(0));
         int client_if = static_cast<int>(a.num(1));
         bluetooth::Uuid uuid = a.uuid(2);
         if (a.ok())
             call(client(), &btgatt_client_callbacks_t::register_client_cb, "register_client",
                  status, client_if, uuid);
     }},
    // connect CONN_ID STATUS CLIENT_IF ADDR
    {"connect", 4,
     [](Args& a) {
         int conn_id = static_cast<int>(a.num(0));
         int status = static_cast<int>(a.num(1));
         int client_if = static_cast<int>(a.num(2));
         RawAddress addr = a.addr(3);
         if (a.ok())
             call(client(), &btgatt_client_callbacks_t::open_cb, "connect", conn_id, status,
                  client_if, addr);
     }},
    // subrate_change CONN_ID FACTOR LATENCY CONT_NUM TIMEOUT STATUS
    {"subrate_change", 6,
     [](Args& a) {
         // Each value is cut to 16 bits, so 65541 (0x10005) becomes 5.
         auto v = [&](size_t i) { return static_cast<uint16_t>(a.num(i)); };
         uint16_t conn = v(0), factor = v(1), latency = v(2), cont = v(3), timeout = v(4);
         auto status = static_cast<uint8_t>(a.num(5));
         if (a.ok())
             call(client(), &btgatt_client_callbacks_t::subrate_chg_cb, "subrate_change", conn,
                  factor, latency, cont, timeout, status);
     }},
    // scan_result EVENT_TYPE ADDR_TYPE ADDR
    {"scan_result", 3,
     [](Args& a) {
         auto type = static_cast<uint16_t>(a.num(0));
         auto addr_type = static_cast<uint8_t>(a.num(1));
         RawAddress addr = a.addr(2);
         // Every scan result carries these same three advertising bytes and the fixed values that
         // follow. Only the type, address type and address come from the scenario.
         static const uint8_t adv[] = {0x02, 0x01, 0x06};
         if (a.ok())
             call(scanner(), &btgatt_scanner_callbacks_t::scan_result_cb, "scan_result", type,
                  addr_type, &addr, uint8_t{1}, uint8_t{0}, uint8_t{0xff}, int8_t{127}, int8_t{-60},
                  uint16_t{0}, adv, sizeof adv);
     }},
    // test_connection GATT_IF ADDR CONN_ID CONNECTED REASON TRANSPORT
    {"test_connection", 6,
     [](Args& a) {
         // Narrowing casts keep only the low bits, so a gatt_if of 256 arrives as 0.
         auto gatt_if = static_cast<uint8_t>(a.num(0));
         RawAddress addr = a.addr(1);
         auto conn = static_cast<uint16_t>(a.num(2));
         bool connected = a.num(3) != 0;
         auto reason = static_cast<uint16_t>(a.num(4));
         auto transport = static_cast<uint8_t>(a.num(5));
         // The test GATT table is kept in reg().test_gatt; while it is null, call() records
         // no-callback.
         if (a.ok())
             call(reg().test_gatt, &tGATT_CBACK::p_conn_cb, "test_connection", gatt_if, addr, conn,
                  connected, reason, transport);
     }},
    // test_operation CONN_ID OP STATUS
    {"test_operation", 3,
     [](Args& a) {
         auto conn = static_cast<uint16_t>(a.num(0));
         auto op = static_cast<uint8_t>(a.num(1));
         auto status = static_cast<uint8_t>(a.num(2));
         // No completion data is passed, only a null pointer.
         if (a.ok())
             call(reg().test_gatt, &tGATT_CBACK::p_cmpl_cb, "test_operation", conn, op, status,
                  nullptr);
     }},
    // test_discover_result CONN_ID TYPE
    {"test_discover_result", 2,
     [](Args& a) {
         auto conn = static_cast<uint16_t>(a.num(0));
         auto type = static_cast<uint8_t>(a.num(1));
         if (a.ok())
             call(reg().test_gatt, &tGATT_CBACK::p_disc_res_cb, "test_discover_result", conn, type,
                  nullptr);
     }},
    // test_discover_done CONN_ID TYPE STATUS
    {"test_discover_done", 3,
     [](Args& a) {
         auto conn = static_cast<uint16_t>(a.num(0));
         auto type = static_cast<uint8_t>(a.num(1));
         auto status = static_cast<uint8_t>(a.num(2));
         if (a.ok())
             call(reg().test_gatt, &tGATT_CBACK::p_disc_cmpl_cb, "test_discover_done", conn, type,
                  status);
     }},
    // ---- GATT server ----
    // register_server STATUS SERVER_IF UUID
    {"register_server", 3,
     [](Args& a) {
         int status = static_cast<int>(a.num(0));
         int server_if = static_cast<int>(a.num(1));
         bluetooth::Uuid uuid = a.uuid(2);
         if (a.ok())
             call(server(), &btgatt_server_callbacks_t::register_server_cb, "register_server",
                  status, server_if, uuid);
     }},
    // server_connection CONN_ID SERVER_IF CONNECTED ADDR
    {"server_connection", 4,
     [](Args& a) {
         int conn = static_cast<int>(a.num(0));
         int server_if = static_cast<int>(a.num(1));
         // Connected is passed as the raw int, not reduced to 0 or 1.
         int connected = static_cast<int>(a.num(2));
         RawAddress addr = a.addr(3);
         if (a.ok())
             call(server(), &btgatt_server_callbacks_t::connection_cb, "server_connection", conn,
                  server_if, connected, addr);
     }},
    // read_request CONN_ID TRANS_ID ADDR HANDLE OFFSET IS_LONG (a characteristic)
    {"read_request", 6, [](Args& a) { read_request(a, false); }},
    {"read_descriptor_request", 6, [](Args& a) { read_request(a, true); }},
    // write_request CONN_ID TRANS_ID ADDR HANDLE OFFSET NEED_RSP IS_PREP HEX_VALUE|-
    {"write_request", 8, [](Args& a) { write_request(a, false); }},
    {"write_descriptor_request", 8, [](Args& a) { write_request(a, true); }},
    // exec_write CONN_ID TRANS_ID ADDR EXECUTE
    {"exec_write", 4,
     [](Args& a) {
         int conn = static_cast<int>(a.num(0));
         int trans = static_cast<int>(a.num(1));
         RawAddress addr = a.addr(2);
         int execute = static_cast<int>(a.num(3));
         if (a.ok())
             call(server(), &btgatt_server_callbacks_t::request_exec_write_cb, "exec_write", conn,
                  trans, addr, execute);
     }},
    // response_confirmation STATUS HANDLE
    {"response_confirmation", 2,
     [](Args& a) {
         int status = static_cast<int>(a.num(0));
         int handle = static_cast<int>(a.num(1));
         if (a.ok())
             call(server(), &btgatt_server_callbacks_t::response_confirmation_cb,
                  "response_confirmation", status, handle);
     }},
    // indication_sent CONN_ID STATUS
    {"indication_sent", 2,
     [](Args& a) {
         int conn = static_cast<int>(a.num(0));
         int status = static_cast<int>(a.num(1));
         if (a.ok())
             call(server(), &btgatt_server_callbacks_t::indication_sent_cb, "indication_sent", conn,
                  status);
     }},
    // test_attribute_request CONN_ID TRANS_ID TYPE
    {"test_attribute_request", 3,
     [](Args& a) {
         auto conn = static_cast<uint16_t>(a.num(0));
         auto trans = static_cast<uint32_t>(a.num(1));
         auto type = static_cast<uint8_t>(a.num(2));
         if (a.ok())
             call(reg().test_gatt, &tGATT_CBACK::p_req_cb, "test_attribute_request", conn, trans,
                  type, nullptr);
     }},
    // ---- SMP and advertising ----
    // smp EVENT ADDR HEX_DATA (the event data's bytes in memory order)
    {"smp", 3,
     [](Args& a) {
         auto event = static_cast<uint8_t>(a.num(0));
         RawAddress addr = a.addr(1);
         // Zeroed first, so data shorter than raw leaves the remaining bytes zero. Bytes beyond
         // the size of raw are dropped by the std::min.
         tSMP_EVT_DATA data{};
         std::vector<uint8_t> bytes = a.bytes(2);
         // Empty data ("-") skips the copy and leaves the data all zero.
         if (!bytes.empty())
             std::memcpy(data.raw, bytes.data(), std::min(bytes.size(), sizeof data.raw));
         if (!a.ok()) return;
         // The SMP callback is a single function pointer rather than a table, so it is checked
         // directly instead of going through call().
         if (reg().smp) {
             reg().smp(event, addr, &data);
         } else {
             record_line("no-callback smp");
         }
     }},
    // adv_started ADVERTISER_ID TX_POWER STATUS: completes the last advertising set start
    {"adv_started", 3,
     [](Args& a) {
         auto id = static_cast<uint8_t>(a.num(0));
         auto power = static_cast<int8_t>(a.num(1));
         auto status = static_cast<uint8_t>(a.num(2));
         if (!a.ok()) return;
         // Checked directly for the same reason as smp. When it is missing, the start stays
         // uncompleted and only no-callback is recorded.
         if (reg().adv_started) {
             reg().adv_started(id, power, status);
         } else {
             record_line("no-callback adv_started");
         }
     }},
    // ---- L2CAP ----
    // l2cap_connect_ind ADDR LCID PSM ID
    {"l2cap_connect_ind", 4,
     [](Args& a) {
         RawAddress addr = a.addr(0);
         auto lcid = static_cast<uint16_t>(a.num(1));
         auto psm = static_cast<uint16_t>(a.num(2));
         auto id = static_cast<uint8_t>(a.num(3));
         if (a.ok())
             call(l2cap(), &tL2CAP_APPL_INFO::pL2CA_ConnectInd_Cb, "l2cap_connect_ind", addr, lcid,
                  psm, id);
     }},
    // l2cap_connect_cfm LCID RESULT
    {"l2cap_connect_cfm", 2,
     [](Args& a) {
         auto lcid = static_cast<uint16_t>(a.num(0));
         auto result = static_cast<uint16_t>(a.num(1));
         if (a.ok())
             call(l2cap(), &tL2CAP_APPL_INFO::pL2CA_ConnectCfm_Cb, "l2cap_connect_cfm", lcid,
                  result);
     }},
    {"l2cap_connect_pnd", 1,
     [](Args& a) {
         auto lcid = static_cast<uint16_t>(a.num(0));
         if (a.ok())
             call(l2cap(), &tL2CAP_APPL_INFO::pL2CA_ConnectPnd_Cb, "l2cap_connect_pnd", lcid);
     }},
    // l2cap_config_ind LCID MTU|none: the record then holds the configuration answered
    {"l2cap_config_ind", 2,
     [](Args& a) {
         auto lcid = static_cast<uint16_t>(a.num(0));
         // The indication always carries result 5 and fcr_present true; only the MTU comes from
         // the scenario.
         tL2CAP_CFG_INFO cfg{};
         cfg.result = 5;
         cfg.fcr_present = true;
         // "none" leaves mtu_present false and never parses the word, so it cannot mark a failure.
         if (a.str(1) != "none") {
             cfg.mtu_present = true;
             cfg.mtu = static_cast<uint16_t>(a.num(1));
         }
         if (a.ok())
             call(l2cap(), &tL2CAP_APPL_INFO::pL2CA_ConfigInd_Cb, "l2cap_config_ind", lcid, &cfg);
     }},
    // l2cap_config_cfm LCID RESULT FCR_PRESENT
    {"l2cap_config_cfm", 3,
     [](Args& a) {
         auto lcid = static_cast<uint16_t>(a.num(0));
         tL2CAP_CFG_INFO cfg{};
         cfg.result = static_cast<uint16_t>(a.num(1));
         cfg.fcr_present = a.num(2) != 0;
         if (a.ok())
             call(l2cap(), &tL2CAP_APPL_INFO::pL2CA_ConfigCfm_Cb, "l2cap_config_cfm", lcid, &cfg);
     }},
    // l2cap_disconnect_ind LCID ACK_NEEDED
    {"l2cap_disconnect_ind", 2,
     [](Args& a) {
         auto lcid = static_cast<uint16_t>(a.num(0));
         bool ack = a.num(1) != 0;
         if (a.ok())
             call(l2cap(), &tL2CAP_APPL_INFO::pL2CA_DisconnectInd_Cb, "l2cap_disconnect_ind", lcid,
                  ack);
     }},
    // l2cap_disconnect_cfm LCID RESULT
    {"l2cap_disconnect_cfm", 2,
     [](Args& a) {
         auto lcid = static_cast<uint16_t>(a.num(0));
         auto result = static_cast<uint16_t>(a.num(1));
         if (a.ok())
             call(l2cap(), &tL2CAP_APPL_INFO::pL2CA_DisconnectCfm_Cb, "l2cap_disconnect_cfm", lcid,
                  result);
     }},
    {"l2cap_qos_violation", 1,
     [](Args& a) {
         RawAddress addr = a.addr(0);
         if (a.ok())
             call(l2cap(), &tL2CAP_APPL_INFO::pL2CA_QoSViolationInd_Cb, "l2cap_qos_violation",
                  addr);
     }},
    // l2cap_data LCID HEX_DATA: a packet the console hands back with free_buf
    {"l2cap_data", 2,
     [](Args& a) {
         auto lcid = static_cast<uint16_t>(a.num(0));
         std::vector<uint8_t> bytes = a.bytes(1);
         if (!a.ok()) return;
         // The header and payload share one new[] block, the payload following the header. For
         // "aabbcc" the block is sizeof(BT_HDR)+3 bytes with length 3. Ownership passes to the
         // callback.
         auto* packet = reinterpret_cast<BT_HDR*>(new uint8_t[sizeof(BT_HDR) + bytes.size()]);
         *packet = BT_HDR{0x1100, static_cast<uint16_t>(bytes.size()), 0, 7};
         // Nothing is copied for empty data, which leaves a header-only packet.
         if (!bytes.empty()) std::memcpy(bt_hdr_data(packet), bytes.data(), bytes.size());
         if (l2cap() && l2cap()->pL2CA_DataInd_Cb) {
             l2cap()->pL2CA_DataInd_Cb(lcid, packet);
         } else {
             // Cast back to the uint8_t array type it was allocated as, so delete[] matches the
             // new[].
             delete[] reinterpret_cast<uint8_t*>(packet);
             record_line("no-callback l2cap_data");
         }
     }},
    // l2cap_congestion LCID CONGESTED
    {"l2cap_congestion", 2,
     [](Args& a) {
         auto lcid = static_cast<uint16_t>(a.num(0));
         bool congested = a.num(1) != 0;
         if (a.ok())
             call(l2cap(), &tL2CAP_APPL_INFO::pL2CA_CongestionStatus_Cb, "l2cap_congestion", lcid,
                  congested);
     }},
    // l2cap_tx_complete LCID COUNT
    {"l2cap_tx_complete", 2,
     [](Args& a) {
         auto lcid = static_cast<uint16_t>(a.num(0));
         auto count = static_cast<uint16_t>(a.num(1));
         if (a.ok())
             call(l2cap(), &tL2CAP_APPL_INFO::pL2CA_TxComplete_Cb, "l2cap_tx_complete", lcid,
                  count);
     }},
};

// Linear search; the first matching name wins. Unknown names give null.
const Event* find(const std::string& name) {
    for (const auto& e : events)
        if (name == e.name) return &e;
    return nullptr;
}

}  // namespace

// True only when the name exists and the word count matches that event exactly.
bool event_known(const std::string& name, size_t arg_count) {
    const Event* e = find(name);
    return e && e->args == arg_count;
}

// Returns false for an unknown name, a wrong count, or any argument that failed to parse. Every
// handler checks ok() before calling back, so a false result from parsing means no callback was
// made. A missing callback still returns true, with only its no-callback line recorded.
bool run_event(const Reaction& reaction) {
    const Event* e = find(reaction.event);
    if (!e || e->args != reaction.args.size()) return false;
    Args args(reaction.args);
    e->fire(args);
    return args.ok();
}

}  // namespace zenkbt
