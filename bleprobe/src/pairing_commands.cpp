// Bonding through the adapter, the local name, and the Security Manager test commands with
// their event callback.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "console.h"
#include "parsers.h"
#include "probe_log.h"

namespace {

// Event codes that SMP_cb acts on; code 5 has no name and falls to the default case.
enum SmpEvent : uint8_t {
    kIoCapRequest = 1,
    kSecurityRequest = 2,
    kPasskeyNotification = 3,
    kPasskeyRequest = 4,
    kComplete = 6,
    kPairingComplete = 7,
};

uint8_t SMP_cb(uint8_t event, const RawAddress& bda, const tSMP_EVT_DATA* data) {
    tSMP_EVT_DATA none{};
    // A null event payload is replaced by a zeroed one, so the prints and replies below read
    // zeros.
    if (!data) data = &none;
    const uint8_t* a = bda.address;
    printf(
        "%s:: event=%d(1-SMP_IO_CAP_REQ_EVT, 2-SMP_SEC_REQUEST_EVT,                       "
        "3-SMP_PASSKEY_NOTIF_EVT, 4-SMP_PASSKEY_REQ_EVT, 6-SMP_COMPLT_EVT),                     "
        "\nremote_bd_addr=%02x:%02x:%02x:%02x:%02x:%02x, PassKey=%u \n",
        "SMP_cb", event, a[0], a[1], a[2], a[3], a[4], a[5], data->passkey);
    switch (event) {
        case kIoCapRequest:
            printf("Io_Caps=%d, auth_req=%d, max_key_size=%d, init_keys=%d, resp_keys=%d \n",
                   data->raw[0], data->raw[2], data->raw[3], data->raw[4], data->raw[5]);
            break;
        case kSecurityRequest:
        case kPairingComplete:
            printf("SMP Complete Event:: Reason=%d \n", data->raw[0]);
            // Reason 0 is answered with a grant of 0 to the same peer; a non-zero reason is only
            // printed.
            if (data->raw[0] == 0) {
                test_smp_ops->security_grant(bda, 0);
                puts("Granting Security ");
            }
            break;
        case kPasskeyNotification:
        case kPasskeyRequest:
            printf("passkey value=%u\n", data->passkey);
            // The shown or requested passkey is sent straight back with result 0, so pairing goes
            // on without user input.
            test_smp_ops->passkey_reply(bda, 0, data->passkey);
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace

void do_pairing(const char* rest) {
    RawAddress addr;
    if (!GetBdAddr(rest, &addr)) return;
    // Bonding always uses the LE transport; a non-zero return prints a failure.
    if (sBtInterface->create_bond(&addr, BT_TRANSPORT_LE) != 0) puts("Failed to Initiate Pairing ");
}

void do_remove_bond(const char* rest) {
    RawAddress addr;
    if (!GetBdAddr(rest, &addr)) return;
    const uint8_t* a = addr.address;
    printf("%s:: remote_bd_addr=%02x:%02x:%02x:%02x:%02x:%02x \n", "do_remove_bond", a[0], a[1],
           a[2], a[3], a[4], a[5]);
    sBtInterface->remove_bond(&addr);
}

void do_set_local_name(const char* rest) {
    printf("set name in progress: %s\n", rest);
    std::string name = rest;
    // The text goes in as it is, including the character that ended the command word and with no
    // terminator: "name probe" sets " probe", with length 6.
    bt_property_t property{BT_PROPERTY_BDNAME, static_cast<int>(name.size()), &name[0]};
    sBtInterface->set_adapter_property(&property);
}

void do_smp_init(const char*) {
    test_smp_ops->init();
    // The callback is registered only after init, and a one-second pause follows each call.
    sleep(1);
    test_smp_ops->register_callback(SMP_cb);
    sleep(1);
}

void do_smp_pair(const char* rest) {
    RawAddress addr;
    if (!GetBdAddr(rest, &addr)) return;
    print_ret("do_smp_pair", test_smp_ops->pair(addr));
}

void do_smp_pair_cancel(const char* rest) {
    RawAddress addr;
    if (!GetBdAddr(rest, &addr)) return;
    // The bool result is printed as 1 or 0.
    print_ret("do_smp_pair_cancel", test_smp_ops->pair_cancel(addr) ? 1 : 0);
}

void do_smp_security_grant(const char* rest) {
    RawAddress addr;
    if (!addr_field(&rest, &addr)) return;
    // The input is the address, then the result; the result is cut to 8 bits, so 256 becomes 0.
    auto res = static_cast<uint8_t>(parse_decimal(&rest, kNone));
    test_smp_ops->security_grant(addr, res);
    print_ret("do_smp_security_grant", res);
}

void do_smp_passkey_reply(const char* rest) {
    RawAddress addr;
    if (!addr_field(&rest, &addr)) return;
    puts("get res value");
    auto res = static_cast<uint8_t>(parse_decimal(&rest, kNone));
    uint32_t passkey = parse_decimal(&rest, kNone);
    printf("res value=%d\n", res);
    printf("passkey value=%d\n", static_cast<int32_t>(passkey));
    test_smp_ops->passkey_reply(addr, res, passkey);
    // The printed value is res, not anything returned by the reply call.
    print_ret("do_smp_passkey_reply", res);
}
