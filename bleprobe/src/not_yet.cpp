// Commands and callbacks of the GATT server, pairing, advertising and L2CAP areas that
// are still to come: the commands only say so.
#include <cstdio>

#include "commands.h"
#include "l2cap_channels.h"
#include "server.h"

// Starts at 0.
std::atomic<int> g_server_if{0};
// Value-initialised, so every callback pointer in the table is null.
const btgatt_server_callbacks_t server_callbacks{};
const tL2CAP_APPL_INFO l2cap_callbacks{};

// Prints the connection id, the transaction id and the type; the request data itself is ignored.
void AttributeReq_cb(uint16_t conn_id, uint32_t trans_id, uint8_t type, void*) {
    printf("%s:: conn_id=%d, trans_id=%d, type=%u\n", "AttributeReq_cb", conn_id, trans_id, type);
}

// Leaves the default configuration as it is.
void l2cap_default_config_init() {}

// Each use expands to a complete handler definition that ignores the text after the command word
// and prints the same line.
#define NOT_YET(handler) \
    void handler(const char*) { puts("not available yet"); }
NOT_YET(do_le_server_register)
NOT_YET(do_le_server_register_ext)
NOT_YET(do_le_server_connect)
NOT_YET(do_le_server_connect_ext)
NOT_YET(do_le_server_connect_auto)
NOT_YET(do_le_server_disconnect)
NOT_YET(do_le_server_disconnect_ext)
NOT_YET(do_le_server_add_service)
NOT_YET(do_le_server_add_custom_service)
NOT_YET(do_le_server_send_indication)
NOT_YET(do_le_server_send_multi_notification)
NOT_YET(do_pairing)
NOT_YET(do_smp_init)
NOT_YET(do_smp_pair)
NOT_YET(do_smp_pair_cancel)
NOT_YET(do_smp_security_grant)
NOT_YET(do_smp_passkey_reply)
NOT_YET(do_remove_bond)
NOT_YET(do_l2cap_send_data_cid)
NOT_YET(do_set_local_name)
NOT_YET(do_start_adv_set)
NOT_YET(do_unregister_advertiser)
NOT_YET(do_start_adv)
NOT_YET(do_le_l2cap_listen)
NOT_YET(do_le_l2cap_coc_connect)
NOT_YET(do_le_l2cap_coc_flow_ctrl)
NOT_YET(do_send_data_on_le_coc)
NOT_YET(do_send_file)
NOT_YET(do_le_coc_disconnect)
