// The Bluetooth stack's published interface as the vendor tools use it: the adapter
// interface, the GATT profile interface with its client, server, scanner and advertiser
// parts, their callback tables, and the stack's vendor test operation tables.
//
// The test tables are reached by word position, so each one keeps reserved words where the
// stack has operations no tool here calls; the static assertions at the end pin every word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A device address, most significant byte first as typed.
struct RawAddress {
    // address[0] is the first byte as typed; for 00:11:22:33:44:55 it holds 0x00 and address[5]
    // holds 0x55.
    uint8_t address[6];
};

namespace bluetooth {

// A 128-bit UUID, bytes in the order of its canonical text form.
class Uuid {
  public:
    // Sixteen bytes, the size of UUID128Bit and so of every Uuid.
    static constexpr size_t kNumBytes128 = 16;
    using UUID128Bit = std::array<uint8_t, kNumBytes128>;

    // Parses the 4-, 8- or 36-character text forms; is_valid (when given) tells whether
    // the whole text was understood.
    static Uuid FromString(const std::string& text, bool* is_valid = nullptr);
    // The canonical 36-character form in lower case.
    std::string ToString() const;

    // Returns the stored array itself, already in text order, so nothing is reordered or copied.
    const UUID128Bit& To128BitBE() const { return uu; }
    // Compares all sixteen bytes.
    bool operator==(const Uuid& other) const { return uu == other.uu; }
    bool operator!=(const Uuid& other) const { return uu != other.uu; }

    UUID128Bit uu;  // left trivial so the stack records stay plain data
};

}  // namespace bluetooth

// ---- adapter interface ----------------------------------------------------------------

enum bt_status_t : int {
    BT_STATUS_SUCCESS = 0,
    BT_STATUS_FAIL = 1,
    BT_STATUS_NOT_READY = 2,
    BT_STATUS_NOMEM = 3,
    BT_STATUS_BUSY = 4,
    BT_STATUS_DONE = 5,
    BT_STATUS_UNSUPPORTED = 6,
};

enum bt_state_t : int { BT_STATE_OFF = 0, BT_STATE_ON = 1 };
enum bt_discovery_state_t : int { BT_DISCOVERY_STOPPED = 0, BT_DISCOVERY_STARTED = 1 };
enum bt_acl_state_t : int { BT_ACL_STATE_CONNECTED = 0, BT_ACL_STATE_DISCONNECTED = 1 };
enum bt_bond_state_t : int {
    BT_BOND_STATE_NONE = 0,
    BT_BOND_STATE_BONDING = 1,
    BT_BOND_STATE_BONDED = 2
};

// Only four property types are named; values between them, such as 3 to 6, are left undeclared, so
// callbacks can carry types outside this list.
enum bt_property_type_t : int {
    BT_PROPERTY_BDNAME = 1,
    BT_PROPERTY_BDADDR = 2,
    BT_PROPERTY_ADAPTER_SCAN_MODE = 7,
    BT_PROPERTY_ADAPTER_DISCOVERABLE_TIMEOUT = 9,
};

enum bt_scan_mode_t : int {
    BT_SCAN_MODE_NONE = 0,
    BT_SCAN_MODE_CONNECTABLE = 1,
    BT_SCAN_MODE_CONNECTABLE_DISCOVERABLE = 2,
};

// An int rather than an enum, to match the int transport parameters of create_bond and the GATT
// connect functions.
constexpr int BT_TRANSPORT_LE = 2;

// val points to len bytes laid out by type, for example a bt_bdname_t for BT_PROPERTY_BDNAME;
// nothing here ties len to type.
struct bt_property_t {
    bt_property_type_t type;
    int len;
    void* val;
};

struct bt_bdname_t {
    uint8_t name[249];
};

struct bt_pin_code_t {
    // pin_reply passes the count of bytes used separately as pin_len, which cannot exceed these
    // 16.
    uint8_t pin[16];
};

using bt_ssp_variant_t = int;

using adapter_state_changed_callback = void (*)(bt_state_t state);
using adapter_properties_callback = void (*)(bt_status_t status, int num_properties,
                                             bt_property_t* properties);
using discovery_state_changed_callback = void (*)(bt_discovery_state_t state);
using pin_request_callback = void (*)(RawAddress* remote_bd_addr, bt_bdname_t* bd_name,
                                      uint32_t cod, bool min_16_digit);
using ssp_request_callback = void (*)(RawAddress* remote_bd_addr, bt_bdname_t* bd_name,
                                      uint32_t cod, bt_ssp_variant_t pairing_variant,
                                      uint32_t pass_key);
using bond_state_changed_callback = void (*)(bt_status_t status, RawAddress* remote_bd_addr,
                                             bt_bond_state_t state, int fail_reason);
using acl_state_changed_callback = void (*)(bt_status_t status, RawAddress* remote_bd_addr,
                                            bt_acl_state_t state, int transport_link_type,
                                            int hci_reason);

// Positional table: each void* holds the place of a callback this header gives no type, so the
// typed entries keep their offsets. Removing or reordering an entry shifts all the entries that
// follow it.
struct bt_callbacks_t {
    size_t size;
    adapter_state_changed_callback adapter_state_changed_cb;
    adapter_properties_callback adapter_properties_cb;
    void* remote_device_properties_cb;
    void* device_found_cb;
    discovery_state_changed_callback discovery_state_changed_cb;
    pin_request_callback pin_request_cb;
    ssp_request_callback ssp_request_cb;
    bond_state_changed_callback bond_state_changed_cb;
    void* address_consolidate_cb;
    void* le_address_associate_cb;
    acl_state_changed_callback acl_state_changed_cb;
    void* thread_evt_cb;
    void* energy_info_cb;
    void* link_quality_report_cb;
    void* generate_local_oob_data_cb;
    void* switch_buffer_size_cb;
    void* switch_codec_cb;
};

using alarm_cb = void (*)(void* data);

struct bt_os_callouts_t {
    size_t size;
    bool (*set_wake_alarm)(uint64_t delay_millis, bool should_wake, alarm_cb cb, void* data);
    int (*acquire_wake_lock)(const char* lock_name);
    int (*release_wake_lock)(const char* lock_name);
};

struct bt_interface_t {
    size_t size;
    int (*init)(bt_callbacks_t* callbacks, bool guest_mode, bool is_common_criteria_mode,
                int config_compare_result, const char** init_flags, bool is_atv,
                const char* user_data_directory);
    int (*enable)();
    int (*disable)();
    void (*cleanup)();
    int (*set_adapter_property)(const bt_property_t* property);
    // transport takes a value such as BT_TRANSPORT_LE.
    int (*create_bond)(const RawAddress* bd_addr, int transport);
    int (*remove_bond)(const RawAddress* bd_addr);
    int (*pin_reply)(const RawAddress* bd_addr, uint8_t accept, uint8_t pin_len,
                     bt_pin_code_t* pin_code);
    int (*ssp_reply)(const RawAddress* bd_addr, bt_ssp_variant_t variant, uint8_t accept,
                     uint32_t passkey);
    // Returns an untyped pointer; nothing here checks that the table the caller casts it to
    // matches profile_id.
    const void* (*get_profile_interface)(const char* profile_id);
    int (*set_os_callouts)(bt_os_callouts_t* callouts);
};

// The symbol a stack library exports its interface under.
#define BLUETOOTH_INTERFACE_STRING "bluetoothInterface"

// ---- vendor interface and its test operation tables -----------------------------------

enum : int {
    // Values for get_test_ops; 1 and 2 are not named.
    TEST_APP_L2CAP = 0,
    TEST_APP_GATT = 3,
    TEST_APP_GAP = 4,
    TEST_APP_SMP = 5,
};

// get_test_ops returns its table as void*, so the caller picks the table type. It sits at word 3,
// after size, init and cleanup, which the assertion below pins.
struct btvendor_interface_t {
    size_t size;
    void (*init)();
    void (*cleanup)();
    void* (*get_test_ops)(int test_app_profile);
};

// GATT test callbacks handed to the test application registration.
struct tGATT_CBACK {
    // Unlike the sized tables, this one starts directly with its five callbacks and has no size
    // word.
    void (*p_conn_cb)(uint8_t gatt_if, const RawAddress& bda, uint16_t conn_id, bool connected,
                      uint16_t reason, uint8_t transport);
    void (*p_cmpl_cb)(uint16_t conn_id, uint8_t op, uint8_t status, void* data);
    void (*p_disc_res_cb)(uint16_t conn_id, uint8_t disc_type, void* result);
    void (*p_disc_cmpl_cb)(uint16_t conn_id, uint8_t disc_type, uint8_t status);
    void (*p_req_cb)(uint16_t conn_id, uint32_t trans_id, uint8_t type, void* data);
};

// Bounds the fixed handles array of tGATT_READ_MULTI; a num_handles above this cannot fit.
constexpr int GATT_MAX_READ_MULTI_HANDLES = 10;
// Size of the value arrays in tGATT_VALUE and btgatt_value_t, so a len above 600 cannot fit.
constexpr int GATT_MAX_ATTR_LEN = 600;

struct tGATT_READ_BY_TYPE {
    uint8_t auth_req;
    uint16_t s_handle;
    uint16_t e_handle;
    bluetooth::Uuid uuid;
};

struct tGATT_READ_BY_HANDLE {
    uint8_t auth_req;
    uint16_t handle;
};

struct tGATT_READ_MULTI {
    uint8_t auth_req;
    uint16_t num_handles;
    // Fixed at ten entries whatever num_handles says; the struct's size does not change with the
    // count.
    uint16_t handles[GATT_MAX_READ_MULTI_HANDLES];
    uint8_t variable_len;
};

struct tGATT_READ_PARTIAL {
    uint8_t auth_req;
    uint16_t handle;
    uint16_t offset;
};

// All members share the same bytes, so only the member matching the request holds meaningful
// values.
union tGATT_READ_PARAM {
    tGATT_READ_BY_TYPE by_type;
    tGATT_READ_BY_HANDLE by_handle;
    tGATT_READ_MULTI read_multiple;
    tGATT_READ_PARTIAL partial;
};

struct tGATT_VALUE {
    uint16_t conn_id;
    uint16_t handle;
    uint16_t offset;
    uint16_t len;
    uint8_t auth_req;
    // Trails the header fields here, while btgatt_value_t puts its array first, so the two layouts
    // are not interchangeable.
    uint8_t value[GATT_MAX_ATTR_LEN];
};

// Words: size 0, register_app 1, reserved 2 to 5, listen 6, configure_mtu 7, discover 8, read 9,
// write 10, execute_write 11, reserved 12, set_idle_timeout 13, reserved 14, multi_notification
// 15.
struct btgatt_test_interface_t {
    size_t size;
    uint8_t (*register_app)(const bluetooth::Uuid& app_uuid, const tGATT_CBACK* callbacks,
                            bool eatt_support);
    void* reserved_2;
    void* reserved_3;
    void* reserved_4;
    void* reserved_5;
    bool (*listen)(uint8_t gatt_if, bool start, const RawAddress& bd_addr);
    uint8_t (*configure_mtu)(uint16_t conn_id, uint16_t mtu);
    uint8_t (*discover)(uint16_t conn_id, uint8_t disc_type, uint16_t s_handle, uint16_t e_handle,
                        const bluetooth::Uuid& uuid);
    uint8_t (*read)(uint16_t conn_id, uint8_t type, tGATT_READ_PARAM* param);
    uint8_t (*write)(uint16_t conn_id, uint8_t type, tGATT_VALUE* value);
    uint8_t (*execute_write)(uint16_t conn_id, bool is_execute);
    void* reserved_12;
    void (*set_idle_timeout)(const RawAddress& bd_addr, uint16_t idle_timeout);
    void* reserved_14;
    // handles, lengths and values are parallel arrays of count entries; values[i] goes with
    // handles[i] and lengths[i].
    uint8_t (*multi_notification)(uint16_t conn_id, uint8_t count, const uint16_t* handles,
                                  const uint32_t* lengths, const uint8_t* const* values);
};

// Words: size 0, attr_init 1, conn_param_update 2, both pinned below.
struct btgap_test_interface_t {
    size_t size;
    void (*attr_init)();
    void (*conn_param_update)(const RawAddress& bd_addr, uint16_t min_int, uint16_t max_int,
                              uint16_t latency, uint16_t timeout);
};

// SMP events and their data.
struct tSMP_IO_REQ {
    uint8_t io_cap;
    uint8_t oob_data;
    uint8_t auth_req;
    uint8_t max_key_size;
    uint8_t init_keys;
    uint8_t resp_keys;
};

// Which member is meaningful depends on the event passed alongside it; raw makes the union at
// least sixteen bytes.
union tSMP_EVT_DATA {
    uint32_t passkey;
    tSMP_IO_REQ io_req;
    uint8_t reason;
    uint8_t raw[16];
};

using tSMP_CALLBACK = uint8_t (*)(uint8_t event, const RawAddress& bd_addr,
                                  const tSMP_EVT_DATA* data);

// Words: size 0, init 1, register_callback 2, pair 3, pair_cancel 4, security_grant 5,
// passkey_reply 6. Only the last is pinned below, so any change above it trips that assertion.
struct btsmp_test_interface_t {
    size_t size;
    void (*init)();
    void (*register_callback)(tSMP_CALLBACK callback);
    uint8_t (*pair)(const RawAddress& bd_addr);
    bool (*pair_cancel)(const RawAddress& bd_addr);
    void (*security_grant)(const RawAddress& bd_addr, uint8_t res);
    void (*passkey_reply)(const RawAddress& bd_addr, uint8_t res, uint32_t passkey);
};

// L2CAP packets and configuration.
struct BT_HDR {
    // Four uint16 fields make an 8-byte header with no padding, which is the step bt_hdr_data
    // takes.
    uint16_t event;
    uint16_t len;
    uint16_t offset;
    uint16_t layer_specific;
    // The packet's bytes follow the header.
};

// packet + 1 points just past the header, so the header and its bytes must be one allocation.
inline uint8_t* bt_hdr_data(BT_HDR* packet) { return reinterpret_cast<uint8_t*>(packet + 1); }

struct tL2CAP_FLOW_SPEC {
    uint8_t qos_present;
    uint8_t flow_flags;
    uint8_t service_type;
    uint32_t token_rate;
    uint32_t token_bucket_size;
    uint32_t peak_bandwidth;
    uint32_t latency;
    uint32_t delay_variation;
};

struct tL2CAP_FCR_OPTS {
    uint8_t mode;
    uint8_t tx_win_sz;
    uint8_t max_transmit;
    uint16_t rtrans_tout;
    uint16_t mon_tout;
    uint16_t mps;
};

struct tHCI_EXT_FLOW_SPEC {
    uint8_t id;
    uint8_t stype;
    uint16_t max_sdu_size;
    uint32_t sdu_inter_time;
    uint32_t access_latency;
    uint32_t flush_timeout;
};

// Each optional group is paired with a present flag, so a zero-initialized struct marks every
// group absent.
struct tL2CAP_CFG_INFO {
    uint16_t result;
    bool mtu_present;
    uint16_t mtu;
    bool qos_present;
    tL2CAP_FLOW_SPEC qos;
    bool flush_to_present;
    uint16_t flush_to;
    bool fcr_present;
    tL2CAP_FCR_OPTS fcr;
    bool fcs_present;
    uint8_t fcs;
    bool ext_flow_spec_present;
    tHCI_EXT_FLOW_SPEC ext_flow_spec;
    uint16_t flags;
};

struct tL2CAP_LE_CFG_INFO {
    uint16_t mtu;
    uint16_t mps;
    uint16_t credits;
};

// L2CAP callbacks: eleven entries and a terminating null word.
struct tL2CAP_APPL_INFO {
    void (*pL2CA_ConnectInd_Cb)(const RawAddress& bd_addr, uint16_t lcid, uint16_t psm, uint8_t id);
    void (*pL2CA_ConnectCfm_Cb)(uint16_t lcid, uint16_t result);
    void (*pL2CA_ConnectPnd_Cb)(uint16_t lcid);
    void (*pL2CA_ConfigInd_Cb)(uint16_t lcid, tL2CAP_CFG_INFO* cfg);
    void (*pL2CA_ConfigCfm_Cb)(uint16_t lcid, tL2CAP_CFG_INFO* cfg);
    void (*pL2CA_DisconnectInd_Cb)(uint16_t lcid, bool ack_needed);
    void (*pL2CA_DisconnectCfm_Cb)(uint16_t lcid, uint16_t result);
    void (*pL2CA_QoSViolationInd_Cb)(const RawAddress& bd_addr);
    void (*pL2CA_DataInd_Cb)(uint16_t lcid, BT_HDR* packet);
    void (*pL2CA_CongestionStatus_Cb)(uint16_t lcid, bool congested);
    void (*pL2CA_TxComplete_Cb)(uint16_t lcid, uint16_t sdu_count);
    void* reserved_end;
};

// Words: size 0, register_callbacks 1, reserved 2 to 5, connect_rsp 6, reserved 7 and 8,
// config_req 9, config_rsp 10, disconnect_req 11, disconnect_rsp 12, data_write 13, reserved 14 to
// 33, send_fixed_chnl_data 34, reserved 35, register_security 36, reserved 37, le_connect_req 38,
// le_connect_rsp 39, le_flow_control 40, free_buf 41.
struct btl2cap_test_interface_t {
    size_t size;
    void (*register_callbacks)(const tL2CAP_APPL_INFO* callbacks);
    void* reserved_2[4];
    void (*connect_rsp)(const RawAddress& bd_addr, uint8_t id, uint16_t lcid, uint16_t result,
                        uint16_t status);
    void* reserved_7[2];
    bool (*config_req)(uint16_t cid, tL2CAP_CFG_INFO* cfg);
    bool (*config_rsp)(uint16_t cid, tL2CAP_CFG_INFO* cfg);
    bool (*disconnect_req)(uint16_t cid);
    bool (*disconnect_rsp)(uint16_t cid);
    uint8_t (*data_write)(uint16_t cid, const uint8_t* data, uint16_t len);
    // Twenty words, so send_fixed_chnl_data lands at 14 + 20 = 34.
    void* reserved_14[20];
    uint16_t (*send_fixed_chnl_data)(uint16_t fixed_cid, const RawAddress& bd_addr, BT_HDR* packet);
    void* reserved_35;
    void (*register_security)(uint16_t psm, bool is_originator, uint16_t sec_level,
                              uint16_t service_id);
    void* reserved_37;
    uint16_t (*le_connect_req)(uint16_t psm, const RawAddress& bd_addr, tL2CAP_LE_CFG_INFO* cfg);
    bool (*le_connect_rsp)(const RawAddress& bd_addr, uint8_t id, uint16_t lcid, uint16_t result,
                           uint16_t status, tL2CAP_LE_CFG_INFO* cfg);
    bool (*le_flow_control)(uint16_t lcid, uint16_t credits);
    void (*free_buf)(BT_HDR* packet);
};

// ---- GATT profile interface ------------------------------------------------------------

enum : uint8_t {
    // Values for the type field of btgatt_db_element_t.
    BTGATT_DB_PRIMARY_SERVICE = 0,
    BTGATT_DB_SECONDARY_SERVICE = 1,
    BTGATT_DB_INCLUDED_SERVICE = 2,
    BTGATT_DB_CHARACTERISTIC = 3,
    BTGATT_DB_DESCRIPTOR = 4,
};

// add_service takes an array of service_count of these as one service definition.
struct btgatt_db_element_t {
    uint16_t id;
    bluetooth::Uuid uuid;
    uint8_t type;
    uint16_t attribute_handle;
    uint16_t start_handle;
    uint16_t end_handle;
    uint8_t properties;
    uint16_t extended_properties;
    uint16_t permissions;
};

struct btgatt_value_t {
    uint8_t value[GATT_MAX_ATTR_LEN];
    uint16_t handle;
    uint16_t offset;
    uint16_t len;
    uint8_t auth_req;
};

// Holds either a full value or a bare handle; nothing in the union records which one.
union btgatt_response_t {
    btgatt_value_t attr_value;
    uint16_t handle;
};

// No size word, so register_client sits at word 0 and refresh at 4. The 13 reserved words 5 to 17
// put conn_parameter_update at 18, and 4 more put subrate_request at 23.
struct btgatt_client_interface_t {
    int (*register_client)(const bluetooth::Uuid& uuid, bool eatt_support);
    int (*unregister_client)(int client_if);
    int (*connect)(int client_if, const RawAddress& bd_addr, uint8_t addr_type, bool is_direct,
                   int transport, bool opportunistic, int initiating_phys);
    int (*disconnect)(int client_if, const RawAddress& bd_addr, int conn_id);
    int (*refresh)(int client_if, const RawAddress& bd_addr);
    void* reserved_5[13];
    int (*conn_parameter_update)(const RawAddress& bd_addr, int min_interval, int max_interval,
                                 int latency, int timeout, uint16_t min_ce_len,
                                 uint16_t max_ce_len);
    void* reserved_19[4];
    int (*subrate_request)(const RawAddress& bd_addr, int subrate_min, int subrate_max,
                           int max_latency, int cont_num, int timeout);
};

// No size word: register_server is word 0, add_service 4, send_indication 7 and send_response 8.
struct btgatt_server_interface_t {
    int (*register_server)(const bluetooth::Uuid& uuid, bool eatt_support);
    int (*unregister_server)(int server_if);
    int (*connect)(int server_if, const RawAddress& bd_addr, bool is_direct, int transport);
    int (*disconnect)(int server_if, const RawAddress& bd_addr, int conn_id);
    int (*add_service)(int server_if, const btgatt_db_element_t* service, size_t service_count);
    int (*stop_service)(int server_if, int service_handle);
    int (*delete_service)(int server_if, int service_handle);
    int (*send_indication)(int server_if, int attribute_handle, int conn_id, int confirm,
                           const uint8_t* value, size_t length);
    int (*send_response)(int conn_id, int trans_id, int status, const btgatt_response_t& response);
};

// The scanner: Scan is the fifth entry of its virtual table (after the two destructor
// entries, RegisterScanner and Unregister).
class BleScannerInterface {
  public:
    // Virtual table order follows declaration order, so adding, removing or moving a virtual
    // function ahead of Scan moves its entry.
    virtual ~BleScannerInterface() = default;
    virtual void RegisterScanner(const bluetooth::Uuid& app_uuid) = 0;
    virtual void Unregister(int scanner_id) = 0;
    virtual void Scan(bool start) = 0;
};

// Passed by value to StartAdvertisingSet, so the call gets its own copy.
struct AdvertiseParameters {
    uint16_t advertising_event_properties;
    uint32_t min_interval;
    uint32_t max_interval;
    uint8_t channel_map;
    int8_t tx_power;
    uint8_t primary_advertising_phy;
    uint8_t secondary_advertising_phy;
    uint8_t scan_request_notification_enable;
    int8_t own_address_type;
};

struct PeriodicAdvertisingParameters {
    uint8_t enable;
    uint8_t include_adi;
    uint16_t min_interval;
    uint16_t max_interval;
    uint16_t periodic_advertising_properties;
};

class BleAdvertiserInterface {
  public:
    using IdTxPowerStatusCallback =
        std::function<void(uint8_t advertiser_id, int8_t tx_power, uint8_t status)>;
    using IdStatusCallback = std::function<void(uint8_t advertiser_id, uint8_t status)>;

    virtual ~BleAdvertiserInterface() = default;
    virtual void Unregister(uint8_t advertiser_id) = 0;
    // Every argument is taken by value, so the vectors and callbacks are copied or moved into the
    // call and the caller's own objects are not referenced by it.
    virtual void StartAdvertisingSet(int reg_id, IdTxPowerStatusCallback register_cb,
                                     AdvertiseParameters params,
                                     std::vector<uint8_t> advertise_data,
                                     std::vector<uint8_t> scan_response_data,
                                     PeriodicAdvertisingParameters periodic_params,
                                     std::vector<uint8_t> periodic_data, uint16_t duration,
                                     uint8_t max_ext_adv_events, IdStatusCallback timeout_cb) = 0;
};

using register_client_callback = void (*)(int status, int client_if,
                                          const bluetooth::Uuid& app_uuid);
using connect_callback = void (*)(int conn_id, int status, int client_if, const RawAddress& bda);
using subrate_change_callback = void (*)(uint16_t conn_id, uint16_t subrate_factor,
                                         uint16_t latency, uint16_t cont_num, uint16_t timeout,
                                         uint8_t status);

// Positional like bt_callbacks_t: open_cb is word 1 and subrate_chg_cb is word 20, which holds
// only while all twenty entries before it stay in place.
struct btgatt_client_callbacks_t {
    register_client_callback register_client_cb;
    connect_callback open_cb;
    void* close_cb;
    void* search_complete_cb;
    void* register_for_notification_cb;
    void* notify_cb;
    void* read_characteristic_cb;
    void* write_characteristic_cb;
    void* read_descriptor_cb;
    void* write_descriptor_cb;
    void* execute_write_cb;
    void* read_remote_rssi_cb;
    void* configure_mtu_cb;
    void* congestion_cb;
    void* get_gatt_db_cb;
    void* services_removed_cb;
    void* services_added_cb;
    void* phy_updated_cb;
    void* conn_updated_cb;
    void* service_changed_cb;
    subrate_change_callback subrate_chg_cb;
};

using request_read_callback = void (*)(int conn_id, int trans_id, const RawAddress& bda,
                                       int attr_handle, int offset, bool is_long);
using request_write_callback = void (*)(int conn_id, int trans_id, const RawAddress& bda,
                                        int attr_handle, int offset, bool need_rsp, bool is_prep,
                                        const uint8_t* value, size_t length);

// Typed and void* entries share one order; for example, request_read_characteristic_cb is word 5,
// after two typed entries and three placeholders.
struct btgatt_server_callbacks_t {
    void (*register_server_cb)(int status, int server_if, const bluetooth::Uuid& app_uuid);
    void (*connection_cb)(int conn_id, int server_if, int connected, const RawAddress& bda);
    void* service_added_cb;
    void* service_stopped_cb;
    void* service_deleted_cb;
    request_read_callback request_read_characteristic_cb;
    request_read_callback request_read_descriptor_cb;
    request_write_callback request_write_characteristic_cb;
    request_write_callback request_write_descriptor_cb;
    void (*request_exec_write_cb)(int conn_id, int trans_id, const RawAddress& bda, int exec_write);
    void (*response_confirmation_cb)(int status, int handle);
    void (*indication_sent_cb)(int conn_id, int status);
    void* congestion_cb;
    void* mtu_changed_cb;
    void* phy_updated_cb;
    void* conn_updated_cb;
    void* subrate_chg_cb;
};

using scan_result_callback = void (*)(uint16_t event_type, uint8_t addr_type, const RawAddress* bda,
                                      uint8_t primary_phy, uint8_t secondary_phy,
                                      uint8_t advertising_sid, int8_t tx_power, int8_t rssi,
                                      uint16_t periodic_adv_int, const uint8_t* adv_data,
                                      size_t adv_data_len);

// scan_result_cb is word 0; the three placeholders after it keep the table's length.
struct btgatt_scanner_callbacks_t {
    scan_result_callback scan_result_cb;
    void* batchscan_reports_cb;
    void* batchscan_threshold_cb;
    void* track_adv_event_cb;
};

// Words: size 0, client 1, server 2, scanner 3. Only this wrapper carries a size; the three tables
// it points to do not.
struct btgatt_callbacks_t {
    size_t size;
    const btgatt_client_callbacks_t* client;
    const btgatt_server_callbacks_t* server;
    const btgatt_scanner_callbacks_t* scanner;
};

// Words: size 0, init 1, cleanup 2, then client, server, scanner and advertiser at 3 to 6, as
// pinned below. scanner and advertiser point to objects reached through virtual calls rather than
// tables of function pointers.
struct btgatt_interface_t {
    size_t size;
    int (*init)(const btgatt_callbacks_t* callbacks);
    void (*cleanup)();
    const btgatt_client_interface_t* client;
    const btgatt_server_interface_t* server;
    BleScannerInterface* scanner;
    BleAdvertiserInterface* advertiser;
};

// ---- word positions the tools rely on ------------------------------------------------

#define ZENK_BT_WORD(type, member) (offsetof(type, member) / sizeof(void*))

// ZENK_BT_WORD divides a byte offset by the pointer size, so these counts hold on 32- and 64-bit
// builds while every member before the checked one is one pointer wide. For example, get_test_ops
// follows size, init and cleanup: 24 / 8 = 3 on a 64-bit build.
static_assert(ZENK_BT_WORD(btvendor_interface_t, get_test_ops) == 3);
static_assert(ZENK_BT_WORD(btgatt_interface_t, client) == 3);
static_assert(ZENK_BT_WORD(btgatt_interface_t, server) == 4);
static_assert(ZENK_BT_WORD(btgatt_interface_t, scanner) == 5);
static_assert(ZENK_BT_WORD(btgatt_interface_t, advertiser) == 6);
static_assert(ZENK_BT_WORD(btgatt_client_interface_t, refresh) == 4);
// 5 named words before the reserved array plus its 13 give 18.
static_assert(ZENK_BT_WORD(btgatt_client_interface_t, conn_parameter_update) == 18);
// 18 + 1 + 4 reserved words = 23.
static_assert(ZENK_BT_WORD(btgatt_client_interface_t, subrate_request) == 23);
static_assert(ZENK_BT_WORD(btgatt_server_interface_t, add_service) == 4);
// send_indication at 7 follows stop_service and delete_service.
static_assert(ZENK_BT_WORD(btgatt_server_interface_t, send_indication) == 7);
static_assert(ZENK_BT_WORD(btgatt_server_interface_t, send_response) == 8);
static_assert(ZENK_BT_WORD(btgatt_test_interface_t, register_app) == 1);
// listen at 6 checks that the four reserved words 2 to 5 are still there.
static_assert(ZENK_BT_WORD(btgatt_test_interface_t, listen) == 6);
static_assert(ZENK_BT_WORD(btgatt_test_interface_t, configure_mtu) == 7);
static_assert(ZENK_BT_WORD(btgatt_test_interface_t, discover) == 8);
static_assert(ZENK_BT_WORD(btgatt_test_interface_t, read) == 9);
static_assert(ZENK_BT_WORD(btgatt_test_interface_t, write) == 10);
static_assert(ZENK_BT_WORD(btgatt_test_interface_t, execute_write) == 11);
static_assert(ZENK_BT_WORD(btgatt_test_interface_t, set_idle_timeout) == 13);
// Reserved words 12 and 14 sit between named entries, so 15 also checks that both are still there.
static_assert(ZENK_BT_WORD(btgatt_test_interface_t, multi_notification) == 15);
static_assert(ZENK_BT_WORD(btgap_test_interface_t, attr_init) == 1);
static_assert(ZENK_BT_WORD(btgap_test_interface_t, conn_param_update) == 2);
static_assert(ZENK_BT_WORD(btsmp_test_interface_t, passkey_reply) == 6);
static_assert(ZENK_BT_WORD(btl2cap_test_interface_t, register_callbacks) == 1);
// connect_rsp at 6 checks the four-word reserved array after register_callbacks.
static_assert(ZENK_BT_WORD(btl2cap_test_interface_t, connect_rsp) == 6);
// config_req at 9 checks the two reserved words after connect_rsp.
static_assert(ZENK_BT_WORD(btl2cap_test_interface_t, config_req) == 9);
static_assert(ZENK_BT_WORD(btl2cap_test_interface_t, data_write) == 13);
// Checks the 20-word reserved array: 14 + 20 = 34.
static_assert(ZENK_BT_WORD(btl2cap_test_interface_t, send_fixed_chnl_data) == 34);
static_assert(ZENK_BT_WORD(btl2cap_test_interface_t, register_security) == 36);
static_assert(ZENK_BT_WORD(btl2cap_test_interface_t, le_connect_req) == 38);
// register_security at 36, reserved word 37 and the three LE entries at 38 to 40 bring free_buf to
// 41.
static_assert(ZENK_BT_WORD(btl2cap_test_interface_t, free_buf) == 41);
// Eleven callbacks fill words 0 to 10, which leaves the terminating word at 11.
static_assert(ZENK_BT_WORD(tL2CAP_APPL_INFO, reserved_end) == 11);
