// GATT server commands: registration, connections, services, indications and multiple
// notifications.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands.h"
#include "console.h"
#include "parsers.h"
#include "probe_log.h"
#include "server.h"
#include "test_database.h"

namespace {

// Most attributes one multiple-notification command takes; it sizes the local arrays.
constexpr int kMaxNotifications = GATT_MAX_READ_MULTI_HANDLES;

// Application UUIDs of the server registrations, by index; 6 and 7 reuse the first.
const char* const kServerAppUuids[] = {
    nullptr,
    "0000A00C-0000-0000-0123-456789ABCDEF",
    "1122A00C-0000-0000-0123-456789ABCDEF",
    "2222A00C-0000-0000-0123-456789ABCDEF",
    "3322A00C-0000-0000-0123-456789ABCDEF",
    "4422A00C-0000-0000-0123-456789ABCDEF",
    "0000A00C-0000-0000-0123-456789ABCDEF",
    "0000A00C-0000-0000-0123-456789ABCDEF",
};

const btgatt_server_interface_t* server() { return sGattIfaceScan->server; }

void do_le_sr_register(int index, bool eatt) {
    const char* name = "do_le_sr_register";
    // Index 0 has no UUID, so valid indexes run from 1 to 7.
    if (index < 1 || index > 7) {
        printf("%s:: ERROR: no matching uuid \n", name);
        return;
    }
    bluetooth::Uuid uuid = bluetooth::Uuid::FromString(kServerAppUuids[index]);
    // The checks switched on here stay on for later registrations too.
    if (index == 6) server_enable_short_write_check();
    if (index == 7) server_enable_long_read_check();
    print_ret(name, server()->register_server(uuid, eatt));
}

void do_le_sr_connect(int server_if, const char* text) {
    // The transport number comes first, then the address.
    auto transport = static_cast<int>(parse_decimal(&text, kNone));
    RawAddress addr;
    if (!GetBdAddr(text, &addr)) return;
    // The Ret line shows 1 for any nonzero result of connect and 0 otherwise.
    print_ret("do_le_sr_connect", server()->connect(server_if, addr, true, transport) != 0);
}

void do_le_sr_disconnect(int server_if, int conn_id, bool given, const char* text) {
    parse_decimal(&text, kNone);  // transport: read, not used
    RawAddress addr;
    if (!GetBdAddr(text, &addr)) return;
    // With an explicit number, it goes both as the interface and as the connection id; otherwise
    // the registered interface and the last connection are used.
    int status = given ? server()->disconnect(server_if, addr, server_if)
                       : server()->disconnect(g_server_if, addr, g_conn_id);
    print_ret("do_le_sr_disconnect", status);
}

btgatt_db_element_t primary_service(const bluetooth::Uuid& uuid) {
    btgatt_db_element_t e{};
    e.uuid = uuid;
    e.type = BTGATT_DB_PRIMARY_SERVICE;
    return e;
}

}  // namespace

void do_le_server_register(const char* rest) {
    skip_spaces(&rest);
    // A missing or non-numeric index reads as 0, which the range check reports.
    do_le_sr_register(parse_int(rest), false);
}

void do_le_server_register_ext(const char* rest) {
    const char* name = "do_le_server_register_ext";
    // Only a first number of exactly 1 turns EATT on; a missing one reads as 0.
    bool eatt = parse_decimal(&rest, 0) == 1;
    skip_spaces(&rest);
    int index = parse_int(rest);
    printf("%s:: eatt_support:%d \n", name, eatt);
    printf("%s:: Idx :%d \n", name, index);
    do_le_sr_register(index, eatt);
}

void do_le_server_connect(const char* rest) { do_le_sr_connect(g_server_if, rest); }

void do_le_server_connect_ext(const char* rest) {
    // A missing interface number reads as 0; the transport and address follow it.
    auto server_if = static_cast<int>(parse_decimal(&rest, 0));
    do_le_sr_connect(server_if, rest);
}

void do_le_server_connect_auto(const char* rest) {
    RawAddress addr;
    if (!GetBdAddr(rest, &addr)) return;
    // Passes false where do_le_sr_connect passes true, and fixes the LE transport.
    int status = server()->connect(g_server_if, addr, false, BT_TRANSPORT_LE);
    print_ret("do_le_server_connect_auto", status != 0);
}

void do_le_server_disconnect(const char* rest) { do_le_sr_disconnect(0, 0, false, rest); }

void do_le_server_disconnect_ext(const char* rest) {
    auto number = static_cast<int>(parse_decimal(&rest, 0));
    do_le_sr_disconnect(number, number, true, rest);
}

void do_le_server_add_service(const char* rest) {
    // Both services go in one add_service call; the rest of the line is not read.
    const btgatt_db_element_t services[] = {primary_service(uuid16(0x1800)),
                                            primary_service(uuid16(0x1801))};
    print_ret("do_le_server_add_service", server()->add_service(g_server_if, services, 2));
}

void do_le_server_add_custom_service(const char* rest) {
    const char* name = "do_le_server_add_custom_service";
    auto length = static_cast<int>(parse_decimal(&rest, kNone));
    // Length 2, 4 or 16 selects the UUID size; any other gives empty text.
    std::string text = get_uuid_str(&rest, length);
    printf("%s:: uuid_str=%s \n", name, text.c_str());
    const btgatt_db_element_t service = primary_service(bluetooth::Uuid::FromString(text));
    print_ret(name, server()->add_service(g_server_if, &service, 1));
}

void do_le_server_send_indication(const char* rest) {
    // The handle takes up to 8 hex digits and the confirm flag follows as a decimal; the value
    // sent is always the same four bytes.
    auto handle = static_cast<int>(get_hex_any(&rest, kNone, 8));
    auto confirm = static_cast<int>(parse_decimal(&rest, kNone));
    static const uint8_t value[] = {0x01, 0x02, 0x03, 0x04};
    int status =
        server()->send_indication(g_server_if, handle, g_conn_id, confirm, value, sizeof value);
    print_ret("do_le_server_send_indication", status);
}

void do_le_server_send_multi_notification(const char* rest) {
    const char* name = "do_le_server_send_multi_notification";
    // A missing count reads as kNone, which fails the range check.
    uint32_t count = parse_decimal(&rest, kNone);
    if (count > static_cast<uint32_t>(kMaxNotifications)) {
        printf("%s:: ERROR - invalid param. NumAttributes must be 0 to 10 \n", name);
        return;
    }
    uint16_t handles[kMaxNotifications] = {};
    uint32_t lengths[kMaxNotifications] = {};
    // Static, so the large value table stays off the stack; rows from earlier calls stay in it.
    static uint8_t values[kMaxNotifications][GATT_MAX_ATTR_LEN];
    const uint8_t* value_list[kMaxNotifications] = {};
    // The line gives the count, then that many hex handles, then as many decimal lengths, then the
    // bytes; e.g. "2 2A 2B 1 2 FF 01 02" sends {FF} to 0x2A and {01 02} to 0x2B.
    for (uint32_t i = 0; i < count; ++i)
        handles[i] = static_cast<uint16_t>(get_hex_any(&rest, kNone, 8));
    for (uint32_t i = 0; i < count; ++i) {
        lengths[i] = parse_decimal(&rest, 0);
        // Checked before any byte is read, so one bad length sends nothing.
        if (lengths[i] > GATT_MAX_ATTR_LEN) {
            printf("%s:: ERROR - invalid param. Max length of an attribute value is 600 \n", name);
            return;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t b = 0; b < lengths[i]; ++b)
            values[i][b] = static_cast<uint8_t>(get_hex_any(&rest, 0, 2));
        value_list[i] = values[i];
    }
    print_ret(name, test_gatt_ops->multi_notification(g_conn_id, static_cast<uint8_t>(count),
                                                      handles, lengths, value_list));
}
