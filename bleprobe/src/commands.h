// The command table, the dispatcher and every command handler. A handler gets the text
// that follows its command word, starting at the character that ended the word.
#pragma once

#include <cstddef>

using command_handler = void (*)(const char* rest);

struct command_entry {
    const char* name;
    command_handler handler;  // null only for the heading rows
    const char* help;
};

// 60 rows and a terminating row whose name is null.
extern const command_entry command_table[];
constexpr size_t kCommandCount = 60;

// Runs one input line (without its line terminator).
void process_cmd(const char* line);
// Prints every row of the table.
void print_command_list();

// ---- console ----
void do_help(const char* rest);
void do_quit(const char* rest);
void do_enable(const char* rest);
void do_disable(const char* rest);

// ---- GATT client ----
void do_le_client_register(const char* rest);
void do_le_client_register_ext(const char* rest);
void do_le_client_deregister(const char* rest);
void do_le_client_deregister_ext(const char* rest);
void do_le_client_connect(const char* rest);
void do_le_client_connect_ext(const char* rest);
void do_le_client_refresh(const char* rest);
void do_le_conn_param_update(const char* rest);
void do_le_conn_subrate_req(const char* rest);
void do_le_client_connect_auto(const char* rest);
void do_le_client_disconnect(const char* rest);
void do_le_client_disconnect_ext(const char* rest);
void do_le_client_configureMTU(const char* rest);
void do_le_client_discover(const char* rest);
void do_le_client_read(const char* rest);
void do_le_client_read_ext(const char* rest);
void do_le_client_write(const char* rest);
void do_le_client_write_ext(const char* rest);
void do_le_execute_write(const char* rest);
void do_le_client_scan_start(const char* rest);
void do_le_client_scan_stop(const char* rest);
void do_le_set_idle_timeout(const char* rest);
void do_le_gap_attr_init(const char* rest);
void do_le_gap_conn_param_update(const char* rest);
void do_le_set_char_len(const char* rest);

// ---- GATT server ----
void do_le_server_register(const char* rest);
void do_le_server_register_ext(const char* rest);
void do_le_server_connect(const char* rest);
void do_le_server_connect_ext(const char* rest);
void do_le_server_connect_auto(const char* rest);
void do_le_server_disconnect(const char* rest);
void do_le_server_disconnect_ext(const char* rest);
void do_le_server_add_service(const char* rest);
void do_le_server_add_custom_service(const char* rest);
void do_le_server_send_indication(const char* rest);
void do_le_server_send_multi_notification(const char* rest);

// ---- pairing, SMP, advertising, L2CAP ----
void do_pairing(const char* rest);
void do_smp_init(const char* rest);
void do_smp_pair(const char* rest);
void do_smp_pair_cancel(const char* rest);
void do_smp_security_grant(const char* rest);
void do_smp_passkey_reply(const char* rest);
void do_remove_bond(const char* rest);
void do_l2cap_send_data_cid(const char* rest);
void do_set_local_name(const char* rest);
void do_start_adv_set(const char* rest);
void do_unregister_advertiser(const char* rest);
void do_start_adv(const char* rest);
void do_le_l2cap_listen(const char* rest);
void do_le_l2cap_coc_connect(const char* rest);
void do_le_l2cap_coc_flow_ctrl(const char* rest);
void do_send_data_on_le_coc(const char* rest);
void do_send_file(const char* rest);
void do_le_coc_disconnect(const char* rest);
