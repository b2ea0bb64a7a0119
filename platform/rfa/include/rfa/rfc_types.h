// Records the modem RF framework exchanges with RF card modules. The modem DSP is a 32-bit
// target: every record below has a fixed size and fixed byte positions, checked at compile
// time. 64-bit members are avoided, since i386 aligns them to 4 bytes only.
#pragma once

#include <cstddef>
#include <cstdint>

// Every pointer member counts as 4 bytes in the size and position checks below; a 64-bit build
// fails here first.
static_assert(sizeof(void*) == 4, "RF card records are laid out for a 32-bit target");

// #type turns the type name into the assertion message, so a failed check names the record.
#define RFA_CHECK_SIZE(type, size) static_assert(sizeof(type) == (size), #type " size")
// offsetof is defined for standard-layout types; these plain structs keep the check valid.
#define RFA_CHECK_AT(type, field, pos) \
    static_assert(offsetof(type, field) == (pos), #type "::" #field " position")

// Technology numbers of band entries and slots of the path information table.
enum rfc_tech : uint32_t {
    // Technology numbers differ from slot indices: RFC_TECH_LTE is 8, while RFC_SLOT_LTE is 2.
    RFC_TECH_WCDMA = 1,
    RFC_TECH_GSM = 2,
    RFC_TECH_GNSS = 7,
    RFC_TECH_LTE = 8,
    RFC_TECH_NR5G = 19,
};

// Marker of the last entry of the signal tables.
constexpr uint32_t RFC_SIG_END = 0xFFFF;
constexpr uint32_t RFC_GRFC_END_TAG = 0x52465357;
// Lookup index meaning "not found".
constexpr uint16_t RFC_INVALID_PATH_IDX = 0xDEAD;
// A value of the req field; it fits both the uint8_t req of rfc_cfg_params_type and the int8_t req
// of rfc_data_request_type.
constexpr uint8_t RFC_REQ_AG_DATA = 9;
// Room a caller of get_ver_info gives the version text, terminating zero included.
constexpr uint32_t RFC_VER_INFO_MAX_LEN = 41;

// Each field sits at a multiple of its own size, so there is no padding: 4, then 1+1+2, 4, 1+1+2,
// 4, and four 2-byte fields give 28.
struct rfc_cfg_params_type {
    uint32_t logical_device;
    int8_t rx_tx;
    uint8_t carrier_index;
    uint16_t path_type;
    int32_t band;
    uint8_t req;
    uint8_t alt_path;
    uint16_t port;
    uint32_t channel;
    uint16_t sub_band;
    uint16_t sig_path;
    uint16_t ant_switch_path;
    uint16_t reserved;
};
RFA_CHECK_SIZE(rfc_cfg_params_type, 28);
RFA_CHECK_AT(rfc_cfg_params_type, rx_tx, 4);
RFA_CHECK_AT(rfc_cfg_params_type, band, 8);
RFA_CHECK_AT(rfc_cfg_params_type, req, 12);
RFA_CHECK_AT(rfc_cfg_params_type, sig_path, 22);
RFA_CHECK_AT(rfc_cfg_params_type, ant_switch_path, 24);

// 2+2, then four 4-byte fields, then tech at 20, req at 21 and reserved at 22 give 24.
struct rfc_data_request_type {
    uint16_t rfm_device;
    uint16_t sig_path;
    uint32_t band;
    uint32_t channel;
    uint32_t path_index;
    uint32_t flags;
    uint8_t tech;
    int8_t req;
    uint16_t reserved;
};
RFA_CHECK_SIZE(rfc_data_request_type, 24);
RFA_CHECK_AT(rfc_data_request_type, sig_path, 2);
RFA_CHECK_AT(rfc_data_request_type, req, 21);

// 4 bytes of number and 4 of name pointer, then four bytes at 8 to 11, and six 4-byte fields from
// 12 give 36.
struct rfc_signal_info_type {
    uint32_t signal_num;
    const char* signal_name;
    uint8_t signal_type;
    uint8_t output_type;
    uint8_t grfc_num;
    uint8_t reserved;
    uint32_t init_state;
    uint32_t on_delay;
    uint32_t off_delay;
    uint32_t timing_ref;
    uint32_t active_high;
    uint32_t flags;
};
RFA_CHECK_SIZE(rfc_signal_info_type, 36);
RFA_CHECK_AT(rfc_signal_info_type, signal_type, 8);
RFA_CHECK_AT(rfc_signal_info_type, init_state, 12);

// num_signals takes one byte at 4, then three padding bytes put the table pointer at 8, for 12 in
// total.
struct rfc_signal_info_wrapper_type {
    uint32_t version;
    uint8_t num_signals;
    const rfc_signal_info_type* signal_info_table;
};
RFA_CHECK_SIZE(rfc_signal_info_wrapper_type, 12);
RFA_CHECK_AT(rfc_signal_info_wrapper_type, num_signals, 4);
RFA_CHECK_AT(rfc_signal_info_wrapper_type, signal_info_table, 8);

struct rfc_sdr_rffe_sig_info_type {
    uint32_t sig_index;
    uint32_t kind;
};
RFA_CHECK_SIZE(rfc_sdr_rffe_sig_info_type, 8);

struct rfc_sdr_grfc_sig_info_type {
    uint32_t sig_index;
    uint32_t owner;
    uint32_t grfc_num;
    uint32_t init_state;
};
RFA_CHECK_SIZE(rfc_sdr_grfc_sig_info_type, 16);

// These device tables have no size checks; each list is a count followed by a pointer to that many
// entries.
struct rfc_phy_device_type {
    uint32_t phy_id;
    uint32_t device_type;
    uint32_t bus;
    uint32_t usid;
};
struct rfc_phy_device_info_type {
    uint32_t num_devices;
    const rfc_phy_device_type* devices;
};
struct rfc_logical_device_type {
    uint32_t logical_id;
    uint32_t phy_index;
    uint32_t device_type;
    uint32_t instance;
};
struct rfc_logical_device_info_type {
    uint32_t num_devices;
    const rfc_logical_device_type* devices;
};

// The card's logical device properties; the framework receives a copy of them.
struct rfc_logical_device_properties_type {
    uint32_t hardware_id;
    uint32_t logical_device_flag;
    uint32_t num_transceivers;
    uint32_t reserved[2];
};
RFA_CHECK_SIZE(rfc_logical_device_properties_type, 20);
using rfm_devices_configuration_type = rfc_logical_device_properties_type;

// Two single bytes, with no padding, give 2.
struct rfc_rffe_clk_setting_type {
    uint8_t channel;
    uint8_t setting;
};
RFA_CHECK_SIZE(rfc_rffe_clk_setting_type, 2);
constexpr uint8_t RFC_RFFE_FIRST_CHANNEL = 0x20;
// Sets the length of rffe_clk in rfc_cmn_properties_type.
constexpr unsigned RFC_RFFE_CHANNELS = 6;

// Three 4-byte fields end at 12, the two counts take 12 and 13, rffe_clk takes 6×2 bytes from 14
// to 25, asdiv_config takes 26 and 27, and 11 reserved words from 28 give 72.
struct rfc_cmn_properties_type {
    uint32_t version;
    uint32_t hardware_id;
    uint32_t revision;
    uint8_t num_transceivers;
    uint8_t num_rffe_channels;
    rfc_rffe_clk_setting_type rffe_clk[RFC_RFFE_CHANNELS];
    uint16_t asdiv_config;
    uint32_t reserved[11];
};
RFA_CHECK_SIZE(rfc_cmn_properties_type, 72);
RFA_CHECK_AT(rfc_cmn_properties_type, rffe_clk, 14);

// One receive or transmit path of a band.
struct rfc_path_entry_type {
    uint32_t sig_path;
    uint32_t ant_switch_path;
    uint32_t logical_device;
    uint32_t path_index;
    uint32_t band;
    uint32_t rx_tx;
    uint32_t fbrx_path;
    uint32_t carrier_mask;
    uint32_t reserved[20];
};
RFA_CHECK_SIZE(rfc_path_entry_type, 112);

// tech, band_id and reserved0 take 0 to 11, num_rx_paths 12, rx_paths 16, reserved1 20 to 27,
// num_tx_paths 28, tx_paths 32, and 14 reserved words from 36 to 91, for 92.
struct rfc_band_path_info_type {
    uint32_t tech;
    uint32_t band_id;
    uint32_t reserved0;
    uint32_t num_rx_paths;
    const rfc_path_entry_type* rx_paths;
    uint32_t reserved1[2];
    uint32_t num_tx_paths;
    const rfc_path_entry_type* tx_paths;
    uint32_t reserved2[14];
};
RFA_CHECK_SIZE(rfc_band_path_info_type, 92);
RFA_CHECK_AT(rfc_band_path_info_type, num_rx_paths, 12);
RFA_CHECK_AT(rfc_band_path_info_type, num_tx_paths, 28);
constexpr uint32_t RFC_BAND_ID_BASE = 0x400;

struct rfc_band_tbl_type {
    uint32_t num_bands;
    const rfc_band_path_info_type* bands;
};

// Technology slots of the path information table, in table order.
enum rfc_path_info_slot : unsigned {
    RFC_SLOT_CDMA,
    RFC_SLOT_GSM,
    RFC_SLOT_LTE,
    RFC_SLOT_TDSCDMA,
    RFC_SLOT_WCDMA,
    RFC_SLOT_WLAN,
    RFC_SLOT_NR5G,
    RFC_SLOT_GNSS,
    RFC_SLOT_BT,
    RFC_SLOT_COUNT,
};
// The version word plus nine 4-byte pointers give 40; a slot holds the band table of that
// technology.
struct rfc_rfm_path_info_tbl_type {
    uint32_t version;
    const rfc_band_tbl_type* tech[RFC_SLOT_COUNT];
};
RFA_CHECK_SIZE(rfc_rfm_path_info_tbl_type, 40);

// 2+1+1+4 give 8.
struct rfc_sig_path_device_type {
    uint16_t logical_device;
    uint8_t port;
    uint8_t setting;
    uint32_t state;
};
RFA_CHECK_SIZE(rfc_sig_path_device_type, 8);

// The 8 bytes of fields up to ant_switch_path, then the count at 8, the pointer at 12 and 80
// reserved bytes give 96.
struct rfc_sig_path_ag_data_type {
    uint16_t sig_path;
    uint16_t band;
    uint8_t tech;
    uint8_t rx_tx;
    uint16_t ant_switch_path;
    uint32_t num_devices;
    const rfc_sig_path_device_type* devices;
    uint32_t reserved[20];
};
RFA_CHECK_SIZE(rfc_sig_path_ag_data_type, 96);

struct rfc_fbrx_path_data_type {
    uint16_t fbrx_path;
    uint16_t logical_device;
    uint32_t port;
};
RFA_CHECK_SIZE(rfc_fbrx_path_data_type, 8);

struct rfc_ant_switch_path_data_type {
    uint16_t ant_switch_path;
    uint16_t antenna;
    uint32_t switch_device;
    uint32_t position;
};
RFA_CHECK_SIZE(rfc_ant_switch_path_data_type, 12);

// Sorted lookup table: ascending 16-bit keys, each with the record it stands for.
struct rfc_path_table_entry_type {
    int16_t key;
    const void* data;
};
RFA_CHECK_SIZE(rfc_path_table_entry_type, 8);
RFA_CHECK_AT(rfc_path_table_entry_type, data, 4);
// The signed 16-bit count is followed by 2 padding bytes, so entries sits at 4.
struct rfc_path_table_info_type {
    int16_t num_entries;
    const rfc_path_table_entry_type* entries;
};
RFA_CHECK_SIZE(rfc_path_table_info_type, 8);
RFA_CHECK_AT(rfc_path_table_info_type, entries, 4);

struct rfc_path_pair_type {
    uint16_t first;
    uint16_t second;
};
RFA_CHECK_SIZE(rfc_path_pair_type, 4);
// Counted list; the pair lists below all use this form.
struct rfc_path_pair_list_type {
    uint32_t num_entries;
    const rfc_path_pair_type* entries;
};

// Five 4-byte pointers give 20.
struct rfc_sig_path_info_type {
    const rfc_path_pair_list_type* concurrency_allowed;
    const rfc_path_pair_list_type* concurrency_disallowed;
    const rfc_path_pair_list_type* msim_concurrency_allowed;
    const rfc_path_pair_list_type* msim_concurrency_disallowed;
    const rfc_path_pair_list_type* ant_sharing_allowed;
};
RFA_CHECK_SIZE(rfc_sig_path_info_type, 20);

// Four 4-byte pointers give 16.
struct rfc_ant_path_info_type {
    const rfc_path_pair_list_type* exception_allowed;
    const rfc_path_pair_list_type* exception_disallowed;
    const rfc_path_pair_list_type* path_sel_table;
    const rfc_path_pair_list_type* sel_tbl_idx_mapping;
};
RFA_CHECK_SIZE(rfc_ant_path_info_type, 16);

// Six 4-byte fields give 24.
struct rfc_asp_conflict_entry_type {
    uint32_t ant_switch_path_a;
    uint32_t ant_switch_path_b;
    uint32_t tech_a;
    uint32_t tech_b;
    uint32_t band_mask;
    uint32_t resolution;
};
RFA_CHECK_SIZE(rfc_asp_conflict_entry_type, 24);
struct rfc_asp_conflict_matrix_type {
    uint32_t num_entries;
    const rfc_asp_conflict_entry_type* entries;
};

struct rfc_ant_pair_type {
    uint8_t first;
    uint8_t second;
};
struct rfc_ant_switch_srs_grouping_type {
    uint32_t num_pairs;
    const rfc_ant_pair_type* pairs;
};

// Two words give 8; WCDMA and GSM share this layout through the aliases below.
struct rfc_tech_properties_type {
    uint32_t flags;
    uint32_t reserved;
};
RFA_CHECK_SIZE(rfc_tech_properties_type, 8);
using rfc_wcdma_properties_type = rfc_tech_properties_type;
using rfc_gsm_properties_type = rfc_tech_properties_type;

// Six 4-byte fields give 24; first_channel and last_channel bound the entry's range.
struct rfc_band_split_entry_type {
    uint32_t first_channel;
    uint32_t last_channel;
    uint32_t sel_word0;
    uint32_t sel_word1;
    uint32_t sub_band;
    uint32_t end_marker;
};
RFA_CHECK_SIZE(rfc_band_split_entry_type, 24);
struct rfc_band_split_list_type {
    uint32_t num_entries;
    const rfc_band_split_entry_type* entries;
};

// Carrier-aggregation resource allocation and PLL selection.
struct rfc_sr_info_type {
    uint16_t resource_id;
    uint16_t tech_mask;
    uint32_t pll_mask;
};
RFA_CHECK_SIZE(rfc_sr_info_type, 8);
struct rfc_sr_info_tbl_type {
    uint32_t num_entries;
    const rfc_sr_info_type* entries;
};
// Three 16-bit band keys plus pll_index give 8.
struct rfc_pll_sel_search_key_type {
    uint16_t band[3];
    uint16_t pll_index;
};
RFA_CHECK_SIZE(rfc_pll_sel_search_key_type, 8);
struct rfc_pll_sel_key_set_type {
    uint32_t num_carriers;
    const uint32_t* num_keys;
    const rfc_pll_sel_search_key_type* keys;
};
// Pointer-based and without a size check, unlike the record that bundles it below.
struct rfc_pll_sel_tbl_type {
    uint32_t num_key_sets;
    const rfc_pll_sel_key_set_type* key_sets;
    uint32_t num_resources;
    const uint8_t* rsrc_tbl;
    const uint8_t* rsrc_indices_map;
};
// One table per case, five 4-byte pointers, 20 in total.
struct rfc_ca_pll_sel_tbls_info_type {
    const rfc_pll_sel_tbl_type* lte;
    const rfc_pll_sel_tbl_type* nr5g;
    const rfc_pll_sel_tbl_type* lte_nr5g;
    const rfc_pll_sel_tbl_type* wcdma;
    const rfc_pll_sel_tbl_type* srs_carrier_switching;
};
RFA_CHECK_SIZE(rfc_ca_pll_sel_tbls_info_type, 20);
// Two pointers give 8.
struct rfc_ca_pll_sel_entry_and_unified_tbls_info_type {
    const rfc_ca_pll_sel_tbls_info_type* pll_sel;
    const rfc_sr_info_tbl_type* sr_info;
};
RFA_CHECK_SIZE(rfc_ca_pll_sel_entry_and_unified_tbls_info_type, 8);

// Band combinations reported to the radio resource control layer.
struct rfc_band_combo_info_per_band_type {
    uint16_t band;
    uint16_t bw_class;
    uint16_t words[23];
};
RFA_CHECK_SIZE(rfc_band_combo_info_per_band_type, 50);
struct rfc_nr_band_group_type {
    uint16_t group;
    uint16_t band;
};
struct rfc_nr_band_group_table_type {
    uint32_t num_entries;
    const rfc_nr_band_group_type* entries;
};
struct rfc_endc_band_combo_antenna_type {
    uint16_t lte_band;
    uint16_t nr_band;
    uint32_t antenna_mask;
};
// The count plus three pointers give 16.
struct rfc_combos_info_table_type {
    uint32_t num_combos;
    const rfc_band_combo_info_per_band_type* info_per_band;
    const rfc_nr_band_group_table_type* band_groups;
    const rfc_endc_band_combo_antenna_type* antenna_table;
};
RFA_CHECK_SIZE(rfc_combos_info_table_type, 16);
// Three pointers give 12.
struct rfc_final_band_combo_info_type {
    const rfc_combos_info_table_type* lte;
    const rfc_combos_info_table_type* nr5g;
    const rfc_combos_info_table_type* lte_nr5g;
};
RFA_CHECK_SIZE(rfc_final_band_combo_info_type, 12);

// 2+12×2 give 26, with 16-bit alignment only.
struct rfc_nr5g_band_info_type {
    uint16_t band;
    uint16_t words[12];
};
RFA_CHECK_SIZE(rfc_nr5g_band_info_type, 26);
struct rfc_nr5g_bands_info_list_type {
    uint32_t num_bands;
    const rfc_nr5g_band_info_type* bands;
};
struct rfc_bands_info_tbl_type {
    const rfc_nr5g_bands_info_list_type* nr5g;
};

// Eight 32-bit words, 256 bits in all, give 32.
struct rfc_nr_band_bitmask_type {
    uint32_t words[8];
};
RFA_CHECK_SIZE(rfc_nr_band_bitmask_type, 32);

// Timing of the front-end control events, owned by the framework.
struct rfc_timing_info_type {
    int32_t rx_on_offset;
    int32_t rx_off_offset;
    int32_t tx_on_offset;
    int32_t tx_off_offset;
};
