// The command table: every command word, its handler and the help text `help` prints.
#include "commands.h"

// clang-format off
const command_entry command_table[] = {
    {"help", do_help, "lists all available console commands"},
    {"quit", do_quit, ""},
    {"enable", do_enable, ":: enables bluetooth"},
    {"disable", do_disable, ":: disables bluetooth"},
    {"c_register", do_le_client_register, "::UUID: 1<1111..> 2<12323..> 3<321111..>, EATTSupport <0 or 1>"},
    {"c_register_ext", do_le_client_register_ext, "::EATTSupport <0 or 1>, UUID: 1<1111..> 2<12323..> 3<321111..>"},
    {"c_deregister", do_le_client_deregister, "::UUID: 1<1111..> 2<12323..> 3<321111..>"},
    {"c_deregister_ext", do_le_client_deregister_ext, "::clientIf "},
    {"c_connect", do_le_client_connect, ":: transport-type<0,1...> , BdAddr<00112233445566>"},
    {"c_connect_ext", do_le_client_connect_ext, ":: transport-type<0,1...> , connId, BdAddr<00112233445566> "},
    {"c_refresh", do_le_client_refresh, ":: BdAddr<00112233445566>"},
    {"c_conn_param_update", do_le_conn_param_update, ":: min_interval(hex), max_interval(hex), latency(hex), timeout(hex), BdAddr<00112233445566>"},
    {"c_conn_subrate_req", do_le_conn_subrate_req, ":: subrate_min(hex), subrate_max(hex), max_latency(hex), cont_num(hex), timeout(hex), BdAddr<00112233445566>"},
    {"c_connect_auto", do_le_client_connect_auto, ":: transport-type<0,1...> , BdAddr<00112233445566>"},
    {"c_disconnect", do_le_client_disconnect, ":: transport-type<0,1...>, BdAddr<00112233445566>"},
    {"c_disconnect_ext", do_le_client_disconnect_ext, ":: connId, transport-type<0,1...>, BdAddr<00112233445566>"},
    {"c_configureMTU", do_le_client_configureMTU, ":: int mtu_size"},
    {"c_discover", do_le_client_discover,
        "type(1-PrimaryService, 2-PrimaryService using UUID, 3-Included Service, 4-Characteristic, 5-Characteristic Descriptor)                                             \n"
        "\t s.handle(hex) e.handle(hex) UUIDLen(16/32/128) UUID(hex)"},
    {"c_read", do_le_client_read,
        "Type(1-ByType, 2-ByHandle, 3-ByMultiple, 4-CharValue, 5-Partial (blob)), 6-MultipleVariable Auth_Req                                     \n"
        "\t ByType       :: s.handle(hex) e.handle(hex) UUIDLen(16/32/128) UUID(hex)                                     \n"
        "\t ByHandle     :: Handle(hex)                                     \n"
        "\t ByMultiple   :: NumOfHandle<1-10> Handle_1(hex) Handle_2(hex) ... Handle_N(hex)                                     \n"
        "\t CharValue    :: s.handle(hex) e.handle(hex) UUIDLen(16/32/128) UUID(hex)                                     \n"
        "\t Partial/Blob :: Handle(hex) Offset(hex)"},
    {"c_read_ext", do_le_client_read_ext,
        "ConnId, Type(1-ByType, 2-ByHandle, 3-ByMultiple, 4-CharValue, 5-Partial (blob)), 6-MultipleVariable Auth_Req                                            \n"
        "\t ByType       :: s.handle(hex) e.handle(hex) UUIDLen(16/32/128) UUID(hex)                                            \n"
        "\t ByHandle     :: Handle(hex)                                            \n"
        "\t ByMultiple   :: NumOfHandle<1-10> Handle_1(hex) Handle_2(hex) ... Handle_N(hex)                                            \n"
        "\t CharValue    :: s.handle(hex) e.handle(hex) UUIDLen(16/32/128) UUID(hex)                                            \n"
        "\t Partial/Blob :: Handle(hex) Offset(hex)"},
    {"c_write", do_le_client_write, "Type(1-No response, 2-write, 3-prepare write) Auth_req Handle Offset Len(0-600) Value(hex)"},
    {"c_write_ext", do_le_client_write_ext, "ConnId, Type(1-No response, 2-write, 3-prepare write) Auth_req Handle Offset Len(0-600) Value(hex)"},
    {"c_execute_write", do_le_execute_write, "is_execute"},
    {"c_scan_start", do_le_client_scan_start, "::"},
    {"c_scan_stop", do_le_client_scan_stop, "::"},
    {"c_set_idle_timeout", do_le_set_idle_timeout, "bd_addr, time_out(int)"},
    {"c_gap_attr_init", do_le_gap_attr_init, "::"},
    {"c_gap_conn_param_update", do_le_gap_conn_param_update, "::"},
    {"c_set_char_len", do_le_set_char_len, ":: <Default value: 512>"},
    {"s_register", do_le_server_register, "::UUID: 1<1111..> 2<12323..> 3<321111..>"},
    {"s_register_ext", do_le_server_register_ext, "::UUID: 1<1111..> 2<12323..> 3<321111..>, EATTSupport <0 or 1>"},
    {"s_connect", do_le_server_connect, ":: transport, BdAddr<00112233445566>"},
    {"s_connect_ext", do_le_server_connect_ext, ":: serverIf, transport, BdAddr<00112233445566>"},
    {"s_connect_auto", do_le_server_connect_auto, ":: BdAddr<00112233445566>"},
    {"s_disconnect", do_le_server_disconnect, ":: transport, BdAddr<00112233445566>"},
    {"s_disconnect_ext", do_le_server_disconnect_ext, ":: serverIf, transport, BdAddr<00112233445566>"},
    {"s_add_service", do_le_server_add_service, "::"},
    {"s_add_custom_service", do_le_server_add_custom_service, "::UUID length: 2, 4 or 16, UUID<1856>"},
    {"s_send_indication", do_le_server_send_indication, "::handle(hex), confirm (1 for indication, 0 for notification)"},
    {"s_send_multi_notification", do_le_server_send_multi_notification, "::NumAttributes, handles(hex), AttrValueLengths, AttrValueOfAttributes"},
    {"pair", do_pairing, ":: BdAddr<00112233445566>"},
    {"smp_init", do_smp_init, "::"},
    {"smp_pair", do_smp_pair, ":: BdAddr<00112233445566>"},
    {"smp_pair_cancel", do_smp_pair_cancel, ":: BdAddr<00112233445566>"},
    {"smp_security_grant", do_smp_security_grant, ":: BdAddr<00112233445566>, res<>"},
    {"smp_passkey_reply", do_smp_passkey_reply, ":: BdAddr<00112233445566>, res<>, passkey<>"},
    {"remove_bond", do_remove_bond, "bd_addr"},
    {"l2cap_send_data_cid", do_l2cap_send_data_cid, ":: BdAddr<00112233445566>, CID<>"},
    {"set_local_name", do_set_local_name, ":: setName<name>"},
    {"start_adv_set", do_start_adv_set,
        ":: adv_evt_properties(hex eg:13 for connectable and scannable legacy adv), \n"
        " interval(1-interval low, 2-interval medium, 3-interval high),\n"
        " primary phy(1 for LE 1M, 3 for LE Coded),\n"
        " secondary phy (1 for LE 1M, 2 for LE 2M and 3 for LE Coded),\n"
        " advertisement type (0 for PUBLIC TYPE, 1 for RANDOM TYPE)"},
    {"unregister_advertiser", do_unregister_advertiser, ":: UnregisterAdvertiser"},
    {" ", nullptr,
        "\n"
        "\t\t\x1b[0m\x1b[34mLE L2CAP CoC Commands\x1b[0m"},
    {" ", nullptr, "\x1b[0m\x1b[34mCommands\t\t\tParameters\x1b[0m"},
    {"start_adv", do_start_adv,
        "\t\t::\tuuid [0 - registernone (or) 1 - register uuid] , \n"
        "\t\t\t\tflag [0- stop adv (or) 1 - start adv] \n"
        "  "},
    {"le_l2cap_listen", do_le_l2cap_listen,
        "\t::\tle_psm [1 to 255], \n"
        "\t\t\t\tle_mtu [23 to 65535], \n"
        "\t\t\t\tle_mps [23 to 65533], \n"
        "\t\t\t\tinit_credits [0 to 65535], \n"
        "\t\t\t\tsec_level [0 - None, 1 - Authentication, 2 - Auth and Encryption]"},
    {"le_l2cap_coc_connect", do_le_l2cap_coc_connect,
        "\t::\tle_psm [128 to 255],\n"
        "\t\t\t\tle_mtu [23 to 65535], \n"
        "\t\t\t\tle_mps [23 to 65533], \n"
        "\t\t\t\tinit_credits [0 to 65535], \n"
        "\t\t\t\tsec_level [0 - None, 1 - Authentication, 2 - Encryption], \n"
        "\t\t\t\tbd_addr [001122334455] "},
    {"le_l2cap_coc_flow_ctrl", do_le_l2cap_coc_flow_ctrl,
        "\t::\tchnl_id [chnl idinfo from conn_ind or conn_cnf], \n"
        "\t\t\t\tcredits [1 to 65535]"},
    {"send_data_on_le_coc", do_send_data_on_le_coc,
        "\t::\tchnl_id [chnl id info from conn_ind or conn_cnf] , \n"
        "\t\t\t\tdata_type [0 - Unsegmented data ,1 - Segmented data]"},
    {"send_file", do_send_file,
        "\t\t::\tchnl_id [chnl_id info from conn_indor conn_cnf], \n"
        "\t\t\t\tfile_name"},
    {"le_coc_disconnect", do_le_coc_disconnect, "\t::\tchnl_id [chnl_id infofrom conn_ind or conn_cnf]"},
    {nullptr, nullptr, nullptr},
};
// clang-format on

static_assert(sizeof command_table / sizeof command_table[0] == kCommandCount + 1);
