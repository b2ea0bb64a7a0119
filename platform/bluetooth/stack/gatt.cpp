// The GATT profile interface: client, server, scanner and advertiser parts.
#include "standin.h"

namespace zenkbt {

namespace {

// Every GATT entry below goes through this. stack_call writes one record line "op args" and looks
// up the scenario's status for the per-call key "op#N" first, then for plain "op", and otherwise
// uses 0. It plays any immediate reactions before returning, and the long long result is narrowed
// to int.
int status_of(const std::string& op, const std::string& args) {
    return static_cast<int>(stack_call(op, args));
}

// The callbacks are stored before the stack call because immediate reactions to gatt.init are
// played before stack_call returns, and they would otherwise find the previous pointer in
// registered().
int gatt_init(const btgatt_callbacks_t* callbacks) {
    registered().gatt = callbacks;
    return status_of("gatt.init", "");
}

// The status is ignored and registered().gatt is left as it was, so a later init simply overwrites
// it.
void gatt_cleanup() { stack_call("gatt.cleanup", ""); }

// ---- client ----

int register_client(const bluetooth::Uuid& uuid, bool eatt) {
    // strf prints the bool with %d, so the line ends in eatt=0 or eatt=1.
    return status_of("client.register_client", uuid_text(uuid) + strf(" eatt=%d", eatt));
}

int unregister_client(int client_if) {
    return status_of("client.unregister_client", std::to_string(client_if));
}

// All seven arguments land in one record line after the address, with addr_type printed unsigned
// and the bools as 0 or 1.
int client_connect(int client_if, const RawAddress& addr, uint8_t addr_type, bool direct,
                   int transport, bool opportunistic, int phys) {
    return status_of("client.connect",
                     strf("%d ", client_if) + addr_text(addr) +
                         strf(" addr_type=%u direct=%d transport=%d opportunistic=%d phys=%d",
                              addr_type, direct, transport, opportunistic, phys));
}

// conn_id is recorded but not checked against any earlier connect; the scenario alone decides the
// status.
int client_disconnect(int client_if, const RawAddress& addr, int conn_id) {
    return status_of("client.disconnect",
                     strf("%d ", client_if) + addr_text(addr) + strf(" conn_id=%d", conn_id));
}

int refresh(int client_if, const RawAddress& addr) {
    return status_of("client.refresh", strf("%d ", client_if) + addr_text(addr));
}

// The two connection-event lengths share one field as "ce=min,max", e.g. ce=0,0.
int conn_parameter_update(const RawAddress& addr, int min_int, int max_int, int latency,
                          int timeout, uint16_t min_ce, uint16_t max_ce) {
    return status_of("client.conn_parameter_update",
                     addr_text(addr) + strf(" min=%d max=%d latency=%d timeout=%d ce=%u,%u",
                                            min_int, max_int, latency, timeout, min_ce, max_ce));
}

int subrate_request(const RawAddress& addr, int subrate_min, int subrate_max, int max_latency,
                    int cont_num, int timeout) {
    return status_of(
        "client.subrate_request",
        addr_text(addr) + strf(" min=%d max=%d latency=%d cont=%d timeout=%d", subrate_min,
                               subrate_max, max_latency, cont_num, timeout));
}

// Built from a value-initialized struct, so every client slot not assigned in this lambda stays
// null, and only these seven operations can be reached through the table.
const btgatt_client_interface_t client_interface = [] {
    btgatt_client_interface_t c{};
    c.register_client = register_client;
    c.unregister_client = unregister_client;
    c.connect = client_connect;
    c.disconnect = client_disconnect;
    c.refresh = refresh;
    c.conn_parameter_update = conn_parameter_update;
    c.subrate_request = subrate_request;
    return c;
}();

// ---- server ----

int register_server(const bluetooth::Uuid& uuid, bool eatt) {
    // The same text shape as register_client, under the server's own op name, so the two are
    // counted separately.
    return status_of("server.register_server", uuid_text(uuid) + strf(" eatt=%d", eatt));
}

int unregister_server(int server_if) {
    return status_of("server.unregister_server", std::to_string(server_if));
}

int server_connect(int server_if, const RawAddress& addr, bool direct, int transport) {
    return status_of("server.connect", strf("%d ", server_if) + addr_text(addr) +
                                           strf(" direct=%d transport=%d", direct, transport));
}

int server_disconnect(int server_if, const RawAddress& addr, int conn_id) {
    return status_of("server.disconnect",
                     strf("%d ", server_if) + addr_text(addr) + strf(" conn_id=%d", conn_id));
}

// One record line per element after the call's own line, so long databases stay readable.
int add_service(int server_if, const btgatt_db_element_t* elements, size_t count) {
    // Indexed by the raw element type; a type of 5 or more is recorded as "?" instead of reading
    // past the array.
    static const char* const kinds[] = {"service", "secondary", "included", "char", "desc"};
    std::string list;
    // With a null elements pointer no element text is added, but count is still recorded as
    // passed.
    for (size_t i = 0; elements && i < count; ++i) {
        const btgatt_db_element_t& e = elements[i];
        const char* kind = e.type < 5 ? kinds[e.type] : "?";
        list += strf(" | %s %s", kind, uuid_text(e.uuid).c_str());
        // Properties are written only for characteristics, and permissions for every kind except a
        // primary service.
        if (e.type == BTGATT_DB_CHARACTERISTIC) list += strf(" props=0x%02x", e.properties);
        if (e.type != BTGATT_DB_PRIMARY_SERVICE) list += strf(" perm=0x%04x", e.permissions);
        // Any nonzero value among these five fields adds only a marker, not the values themselves.
        if (e.id || e.attribute_handle || e.start_handle || e.end_handle || e.extended_properties)
            list += " (handles set)";
    }
    // The element segments are appended to the single args string, so all of them land on this one
    // record line, each introduced by " | ".
    return status_of("server.add_service", strf("%d count=%zu", server_if, count) + list);
}

int stop_service(int server_if, int handle) {
    return status_of("server.stop_service", strf("%d %d", server_if, handle));
}

int delete_service(int server_if, int handle) {
    return status_of("server.delete_service", strf("%d %d", server_if, handle));
}

int send_indication(int server_if, int handle, int conn_id, int confirm, const uint8_t* value,
                    size_t length) {
    // A null value is recorded as an empty hex field whatever length says.
    return status_of(
        "server.send_indication",
        strf("%d handle=%d conn_id=%d confirm=%d value=", server_if, handle, conn_id, confirm) +
            hex_bytes(value, value ? length : 0));
}

int send_response(int conn_id, int trans_id, int status, const btgatt_response_t& response) {
    const btgatt_value_t& v = response.attr_value;
    // Only the dumped bytes are capped at GATT_MAX_ATTR_LEN; the len= field below prints the
    // caller's v.len unchanged, so a larger length shows its full value with a capped dump.
    size_t len = v.len < GATT_MAX_ATTR_LEN ? v.len : GATT_MAX_ATTR_LEN;
    return status_of("server.send_response",
                     strf("conn_id=%d trans_id=%d status=0x%02x handle=%u offset=%u len=%u "
                          "auth=%u value=",
                          conn_id, trans_id, status, v.handle, v.offset, v.len, v.auth_req) +
                         hex_bytes(v.value, len));
}

// Positional aggregate initialization, so these functions must stay in the field order of
// btgatt_server_interface_t or they bind to the wrong slots.
const btgatt_server_interface_t server_interface = {
    register_server, unregister_server, server_connect,  server_disconnect, add_service,
    stop_service,    delete_service,    send_indication, send_response,
};

// ---- scanner and advertiser ----

class Scanner : public BleScannerInterface {
  public:
    // Scanner calls are void, so any scenario status for these ops is looked up and discarded;
    // their reactions still play.
    void RegisterScanner(const bluetooth::Uuid& uuid) override {
        stack_call("scanner.register", uuid_text(uuid));
    }
    void Unregister(int scanner_id) override {
        stack_call("scanner.unregister", std::to_string(scanner_id));
    }
    void Scan(bool start) override { stack_call("scanner.scan", strf("start=%d", start)); }
};

class Advertiser : public BleAdvertiserInterface {
  public:
    void Unregister(uint8_t advertiser_id) override {
        stack_call("advertiser.unregister", std::to_string(advertiser_id));
    }
    // adv_data is recorded as hex, while scan_response and periodic_data are recorded only by
    // their sizes.
    void StartAdvertisingSet(int reg_id, IdTxPowerStatusCallback register_cb, AdvertiseParameters p,
                             std::vector<uint8_t> adv_data, std::vector<uint8_t> scan_response,
                             PeriodicAdvertisingParameters periodic,
                             std::vector<uint8_t> periodic_data, uint16_t duration,
                             uint8_t max_events, IdStatusCallback timeout_cb) override {
        // register_cb is kept so that reactions played during start_set can report the new set
        // through it; timeout_cb is not kept and is recorded only as 0 or 1.
        registered().adv_started = register_cb;
        stack_call(
            "advertiser.start_set",
            strf("reg_id=%d props=0x%x interval=%u-%u channels=0x%x tx_power=%d phy=%u,%u "
                 "scan_notify=%u own_addr_type=%d data=",
                 reg_id, p.advertising_event_properties, p.min_interval, p.max_interval,
                 p.channel_map, p.tx_power, p.primary_advertising_phy, p.secondary_advertising_phy,
                 p.scan_request_notification_enable, p.own_address_type) +
                hex_bytes(adv_data.data(), adv_data.size()) +
                strf(" scan_rsp=%zu periodic=%u,%u,%u,%u,%u periodic_data=%zu duration=%u "
                     "max_events=%u timeout_cb=%d",
                     scan_response.size(), periodic.enable, periodic.include_adi,
                     periodic.min_interval, periodic.max_interval,
                     periodic.periodic_advertising_properties, periodic_data.size(), duration,
                     max_events, static_cast<bool>(timeout_cb)));
    }
};

// File-scope instances whose addresses are handed out in gatt_interface, so they live for the
// whole process.
Scanner scanner;
Advertiser advertiser;

}  // namespace

// Positional, with the struct size first; the client and server tables and both objects are given
// by address.
const btgatt_interface_t gatt_interface = {
    sizeof(btgatt_interface_t), gatt_init, gatt_cleanup, &client_interface,
    &server_interface,          &scanner,  &advertiser,
};

}  // namespace zenkbt
