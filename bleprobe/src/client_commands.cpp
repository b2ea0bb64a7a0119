// GATT client commands: registration, connections, parameters, scanning, discovery, reads
// and writes, through the GATT profile interface and the GATT and GAP test tables.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.h"
#include "console.h"
#include "parsers.h"
#include "probe_log.h"

// Filled by register_client_cb and used as the default client for the commands without an _ext
// form; 0 means no client is registered.
std::atomic<int> g_client_if_scan{0};
std::atomic<int> g_client_if_scan1{0};
// Written by connect_cb and Connection_cb; the default connection for reads, writes, discovery and
// MTU.
std::atomic<uint16_t> g_conn_id{0};
// Changed only by c_set_char_len, which accepts 1 to kMaxCharLen.
std::atomic<int> g_long_char_len{512};

namespace {

// The largest write length accepted, matching the 600 value bytes that tGATT_VALUE holds.
constexpr int kMaxWriteLen = 600;
constexpr int kMaxCharLen = 512;

// Application UUIDs of the client registrations, by index.
const char* const kClientAppUuids[] = {
    nullptr,
    "0000A00C-0000-0000-0123-456789ABCDEF",
    "1122A00C-0000-0000-0123-456789ABCDEF",
};

// Every client command goes through sGattIfaceScan, so that pointer must be set before any of them
// runs.
const btgatt_client_interface_t* client() { return sGattIfaceScan->client; }

uint32_t hex_field(const char** cursor) { return get_hex_any(cursor, kNone, 8); }

// The range check comes before the lookup, so the null entry at index 0 and any index past the end
// are never read.
void do_le_cl_register(int index, bool eatt) {
    if (index < 1 || index > 2) {
        printf("%s:: ERROR: no matching uuid \n", "do_le_cl_register");
        return;
    }
    bluetooth::Uuid uuid = bluetooth::Uuid::FromString(kClientAppUuids[index]);
    int status = client()->register_client(uuid, eatt);
    printf("%s:: ret value %d\n", "do_le_cl_register", status);
}

void do_le_cl_deregister(int client_if, bool given) {
    // A client_if of 0 stands for "none registered": c_deregister passes the stored id and
    // c_deregister_ext passes what was typed.
    if (client_if != 0) {
        int status = client()->unregister_client(client_if);
        printf("%s:: Ret=%d\n", "do_le_cl_deregister", status);
    } else {
        printf("%s:: ERROR: no application registered\n", "do_le_cl_deregister");
    }
}

void do_le_send_connect_req(int client_if, const RawAddress& addr, int transport) {
    printf("%s:: client_if=%d \n", "do_le_send_connect_req", client_if);
    // c_connect and c_connect_auto differ only in the fourth argument, true here and false there.
    int status = client()->connect(client_if, addr, 0, true, transport, false, 1);
    print_ret("do_le_send_connect_req", status != 0);
}

void do_le_cl_disconnect(int number, bool given, const char* text) {
    const char* name = "do_le_cl_disconnect";
    // Consumes the transport field so that GetBdAddr starts at the address.
    parse_decimal(&text, kNone);  // transport: read, not used
    RawAddress addr;
    if (!GetBdAddr(text, &addr)) return;
    printf("%s:: conn_id=%d \n", name, number);
    int status;
    // With an explicit id, the one number serves as both client_if and conn_id; otherwise the
    // stored client and connection are used.
    if (given) {
        printf("%s:: is_ext =%d, conn_id=%d \n", name, 1, number);
        status = client()->disconnect(number, addr, number);
    } else {
        status = client()->disconnect(g_client_if_scan, addr, g_conn_id);
    }
    print_ret(name, status);
}

// Reads "UUIDLen UUID" for discovery and reads by type; false (after the message) when the
// length is not 16, 32 or 128.
bool uuid_field(const char** cursor, const char* name, bluetooth::Uuid* uuid, bool* valid) {
    skip_spaces(cursor);
    // Only a leading digit is parsed, so a word in this position is taken as length 0 and
    // rejected.
    uint32_t bits =
        std::isdigit(static_cast<unsigned char>(**cursor)) ? parse_decimal(cursor, 0) : 0;
    if (bits != 16 && bits != 32 && bits != 128) {
        printf("%s::ERROR - Invalid Parameter. UUID Len should be either 16/32/128 \n", name);
        return false;
    }
    // The bit count becomes a byte count of 2, 4 or 16; for example "16 180D" reads two bytes. An
    // invalid UUID still returns true, with valid false for the caller to print.
    std::string text = get_uuid_str(cursor, static_cast<int>(bits / 8));
    *uuid = bluetooth::Uuid::FromString(text, valid);
    return true;
}

void do_le_cl_read(uint16_t conn_id, uint8_t type, uint8_t auth, const char* text) {
    const char* name = "do_le_cl_read";
    tGATT_READ_PARAM param;
    // Zeroing the whole union means the default case, such as type 255 when none was given, still
    // sends fully zeroed parameters.
    std::memset(&param, 0, sizeof param);
    switch (type) {
        case 1:
        case 4: {
            param.by_type.auth_req = auth;
            param.by_type.s_handle = static_cast<uint16_t>(hex_field(&text));
            param.by_type.e_handle = static_cast<uint16_t>(hex_field(&text));
            bool valid = false;
            if (!uuid_field(&text, name, &param.by_type.uuid, &valid)) return;
            printf("%s:: read_type = %d is_valid = %d\n", name, type, valid);
            break;
        }
        case 2:
            param.by_handle.auth_req = auth;
            param.by_handle.handle = static_cast<uint16_t>(hex_field(&text));
            break;
        case 3:
        case 6: {
            tGATT_READ_MULTI& multi = param.read_multiple;
            multi.auth_req = auth;
            // The count is parsed as hex, so ten handles is written "0A" and "10" means sixteen.
            multi.num_handles = static_cast<uint16_t>(hex_field(&text));
            // Checked before the loop, so at most GATT_MAX_READ_MULTI_HANDLES entries of handles
            // are written.
            if (multi.num_handles > GATT_MAX_READ_MULTI_HANDLES) {
                puts(":: ERROR - invalid param. Max handle value is 10. ");
                return;
            }
            for (int i = 0; i < multi.num_handles; ++i)
                multi.handles[i] = static_cast<uint16_t>(hex_field(&text));
            printf("%s:: Read by MultipleHandle \t Number of handles=%04x \n", name,
                   multi.num_handles);
            // Type 6 is the same multiple-handle read with only variable_len set.
            if (type == 6) multi.variable_len = 1;
            break;
        }
        case 5:
            param.partial.auth_req = auth;
            param.partial.handle = static_cast<uint16_t>(hex_field(&text));
            param.partial.offset = static_cast<uint16_t>(hex_field(&text));
            printf("%s:: Read by Descriptor \t handle=%04x \t offset=%04x \n", name,
                   param.partial.handle, param.partial.offset);
            break;
        default:
            break;
    }
    print_ret(name, test_gatt_ops->read(conn_id, type, &param));
}

void do_le_cl_write(uint16_t conn_id, const char* text) {
    const char* name = "do_le_cl_write";
    // Static, so it is reset with memset on every call and no earlier write leaks into this one.
    static tGATT_VALUE value;  // 600 value bytes: kept off the stack
    std::memset(&value, 0, sizeof value);
    auto type = static_cast<uint8_t>(parse_decimal(&text, 255));
    value.auth_req = static_cast<uint8_t>(parse_decimal(&text, 255));
    value.handle = static_cast<uint16_t>(hex_field(&text));
    value.offset = static_cast<uint16_t>(hex_field(&text));
    value.len = static_cast<uint16_t>(parse_decimal(&text, kNone));
    printf("%s:: length:%d \n", name, value.len);
    // The length is checked before any byte is read, so the loop never writes past the 600-byte
    // value buffer.
    if (value.len > kMaxWriteLen) {
        printf("%s:: ERROR - invalid param. Max length for Write is 600 \n", name);
        return;
    }
    for (int i = 0; i < value.len; ++i)
        value.value[i] = static_cast<uint8_t>(get_hex_any(&text, 0, 2));
    value.conn_id = conn_id;
    print_ret(name, test_gatt_ops->write(conn_id, type, &value));
}

}  // namespace

void do_le_client_register(const char* rest) {
    int index = parse_int(rest);
    printf("%s:: Idx :%d \n", "do_le_client_register", index);
    do_le_cl_register(index, false);
}

void do_le_client_register_ext(const char* rest) {
    const char* name = "do_le_client_register_ext";
    // Only an exact 1 enables EATT; the index follows the flag.
    bool eatt = parse_decimal(&rest, 0) == 1;
    int index = parse_int(rest);
    printf("%s:: eatt_support:%d \n", name, eatt);
    printf("%s:: Idx :%d \n", name, index);
    do_le_cl_register(index, eatt);
}

void do_le_client_deregister(const char*) { do_le_cl_deregister(g_client_if_scan, false); }

void do_le_client_deregister_ext(const char* rest) {
    do_le_cl_deregister(static_cast<int>(parse_decimal(&rest, 0)), true);
}

void do_le_client_connect(const char* rest) {
    auto transport = static_cast<int>(parse_decimal(&rest, kNone));
    RawAddress addr;
    if (GetBdAddr(rest, &addr)) do_le_send_connect_req(g_client_if_scan, addr, transport);
}

void do_le_client_connect_ext(const char* rest) {
    auto transport = static_cast<int>(parse_decimal(&rest, kNone));
    // The client id is taken from the command instead of g_client_if_scan, so any registered
    // client can connect.
    auto client_if = static_cast<int>(parse_decimal(&rest, 0));
    RawAddress addr;
    if (GetBdAddr(rest, &addr)) do_le_send_connect_req(client_if, addr, transport);
}

void do_le_client_connect_auto(const char* rest) {
    auto transport = static_cast<int>(parse_decimal(&rest, kNone));
    RawAddress addr;
    if (!GetBdAddr(rest, &addr)) return;
    int status = client()->connect(g_client_if_scan, addr, 0, false, transport, false, 1);
    print_ret("do_le_client_connect_auto", status != 0);
}

void do_le_client_refresh(const char* rest) {
    RawAddress addr;
    if (!GetBdAddr(rest, &addr)) return;
    print_ret("do_le_client_refresh", client()->refresh(g_client_if_scan, addr) != 0);
}

void do_le_conn_param_update(const char* rest) {
    int values[4];
    // Four hex fields come in order (minimum interval, maximum interval, latency, timeout),
    // followed by the address.
    for (int& v : values) v = static_cast<int>(hex_field(&rest));
    RawAddress addr;
    if (!GetBdAddr(rest, &addr)) return;
    int status =
        client()->conn_parameter_update(addr, values[0], values[1], values[2], values[3], 0, 0);
    print_ret("do_le_conn_param_update", status != 0);
}

void do_le_conn_subrate_req(const char* rest) {
    int values[5];
    // Five hex fields are read in the order of the help text, followed by the address.
    for (int& v : values) v = static_cast<int>(hex_field(&rest));
    RawAddress addr;
    if (!GetBdAddr(rest, &addr)) return;
    int status =
        client()->subrate_request(addr, values[0], values[1], values[2], values[3], values[4]);
    print_ret("do_le_conn_subrate_req", status != 0);
}

void do_le_client_disconnect(const char* rest) {
    do_le_cl_disconnect(g_client_if_scan, false, rest);
}

void do_le_client_disconnect_ext(const char* rest) {
    // Field order is conn_id, transport, address; do_le_cl_disconnect skips the transport itself.
    auto conn_id = static_cast<int>(parse_decimal(&rest, 0));
    printf("%s:: conn_id=%d \n", "do_le_client_disconnect_ext", conn_id);
    do_le_cl_disconnect(conn_id, true, rest);
}

void do_le_client_configureMTU(const char* rest) {
    const char* name = "do_le_client_configureMTU";
    auto mtu = static_cast<uint16_t>(parse_decimal(&rest, kNone));
    printf("%s:: mtu :%d\n", name, mtu);
    // Sent on the stored connection only; no form of this command takes a connection id.
    print_ret(name, test_gatt_ops->configure_mtu(g_conn_id, mtu));
}

void do_le_client_discover(const char* rest) {
    const char* name = "do_le_client_discover";
    auto type = static_cast<uint8_t>(parse_decimal(&rest, kNone));
    auto start = static_cast<uint16_t>(hex_field(&rest));
    auto end = static_cast<uint16_t>(hex_field(&rest));
    bluetooth::Uuid uuid;
    bool valid = false;
    if (!uuid_field(&rest, name, &uuid, &valid)) return;
    printf("%s:: disc_type = %d is_valid = %d\n", name, type, valid);
    // The handle range is parsed as hex and the type as decimal; the request goes out on the
    // stored connection.
    print_ret(name, test_gatt_ops->discover(g_conn_id, type, start, end, uuid));
}

void do_le_client_read(const char* rest) {
    // A missing type comes out as 255, which do_le_cl_read sends as zeroed parameters.
    auto type = static_cast<uint8_t>(parse_decimal(&rest, 255));
    auto auth = static_cast<uint8_t>(parse_decimal(&rest, kNone));
    do_le_cl_read(g_conn_id, type, auth, rest);
}

void do_le_client_read_ext(const char* rest) {
    // The connection id comes first and is decimal, unlike the hex handles after it.
    auto conn_id = static_cast<uint16_t>(parse_decimal(&rest, 0xFFFF));
    auto type = static_cast<uint8_t>(parse_decimal(&rest, 255));
    auto auth = static_cast<uint8_t>(parse_decimal(&rest, kNone));
    do_le_cl_read(conn_id, type, auth, rest);
}

void do_le_client_write(const char* rest) { do_le_cl_write(g_conn_id, rest); }

void do_le_client_write_ext(const char* rest) {
    auto conn_id = static_cast<uint16_t>(parse_decimal(&rest, 0xFFFF));
    do_le_cl_write(conn_id, rest);
}

void do_le_execute_write(const char* rest) {
    const char* name = "do_le_execute_write";
    // Any nonzero value executes the queued prepared writes; 0 passes false.
    bool execute = parse_decimal(&rest, 1) != 0;
    printf("%s:: is_execute=%d \n", name, execute);
    print_ret(name, test_gatt_ops->execute_write(g_conn_id, execute));
}

void do_le_client_scan_start(const char*) { sGattIfaceScan->scanner->Scan(true); }
void do_le_client_scan_stop(const char*) { sGattIfaceScan->scanner->Scan(false); }

void do_le_set_idle_timeout(const char* rest) {
    RawAddress addr;
    // The address comes first here because addr_field moves the cursor past it, whereas GetBdAddr
    // in the other commands only reads the text it is given.
    if (!addr_field(&rest, &addr)) return;
    auto timeout = static_cast<uint16_t>(parse_decimal(&rest, 0xFFFF));
    test_gatt_ops->set_idle_timeout(addr, timeout);
}

void do_le_gap_attr_init(const char*) {
    test_gap_ops->attr_init();
    printf("%s:: GAP Initialization\n", "do_le_gap_attr_init");
}

void do_le_gap_conn_param_update(const char* rest) {
    RawAddress addr;
    if (!GetBdAddr(rest, &addr)) return;
    puts("stage 1");
    test_gap_ops->conn_param_update(addr, 50, 70, 0, 10);
    printf("%s:: GAP connection parameter Update\n", "do_le_gap_conn_param_update");
}

void do_le_set_char_len(const char* rest) {
    skip_spaces(&rest);
    // The digit test rejects text that does not start with a number; with the range check, "100"
    // is stored while "0" and "600" are refused.
    bool digit = std::isdigit(static_cast<unsigned char>(*rest));
    uint32_t len = parse_decimal(&rest, 0);
    if (!digit || len < 1 || len > kMaxCharLen) {
        puts("Invalid length. Enter 1 to 512");
        return;
    }
    g_long_char_len = static_cast<int>(len);
    printf("long characteristic length is %d\n", g_long_char_len.load());
}
