// Default behaviour of the framework's card base classes: every slot a card does not
// override reports "nothing here" (null, false or 0). Also the framework's own tables the
// cards point at.
#include <string>

#include "rfa/rfa_testing.h"
#include "rfa/rfc_framework.h"

// Every default notes that it answered, so a test can tell which slot of a card's virtual
// table reached the framework.
#define RFA_DEFAULT_ANSWERS rfa_stub::note_default(__PRETTY_FUNCTION__)

// Supplies the fallback body of every slot of the six card data classes: common, LTE, NR5G, WCDMA,
// GSM and GNSS. Each body records its own qualified name through rfa_stub::note_default and then
// answers null, false or 0. A card that overrides a slot never reaches these bodies, so the names
// a test reads back with take_default_calls are exactly the slots that fell through. The six
// singleton pointers start null. rfa_module's destructor deletes them and resets them. The
// C-linkage tables at the end are constant data that cards refer to by name.
rfc_common_data* rfc_common_data::rfc_common_data_ptr = nullptr;
// Each singleton starts null and goes back to null in rfa_module's destructor, so the next module
// load sees the same starting state.
rfc_lte_data* rfc_lte_data::rfc_lte_data_ptr = nullptr;
rfc_nr5g_data* rfc_nr5g_data::rfc_nr5g_data_ptr = nullptr;
rfc_wcdma_data* rfc_wcdma_data::rfc_wcdma_data_ptr = nullptr;
rfc_gsm_data* rfc_gsm_data::rfc_gsm_data_ptr = nullptr;
rfc_gnss_data* rfc_gnss_data::rfc_gnss_data_ptr = nullptr;

// Runs at the end of deleting any object derived from this class. Each deletion in rfa_module's
// destructor therefore adds "rfc_common_data::~rfc_common_data" to the default calls, even for a
// card that overrides every other slot.
rfc_common_data::~rfc_common_data() { RFA_DEFAULT_ANSWERS; }
// False means no signal information, and the wrapper passed in is not written.
bool rfc_common_data::get_signals_info(rfc_signal_info_wrapper_type*) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
const void* rfc_common_data::get_gnss_gpio_info() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
// Reports a table of 0 entries and does not write the out-pointer, so it keeps whatever value the
// caller gave it.
uint32_t rfc_common_data::sdr_rffe_sig_info_table_get(const rfc_sdr_rffe_sig_info_type**, uint8_t) {
    RFA_DEFAULT_ANSWERS;
    return 0;
}
// Both GRFC table getters below behave the same way: 0 entries and the out-pointer left alone,
// whatever index is passed.
uint32_t rfc_common_data::sdr_grfc_sig_info_table_get(const rfc_sdr_grfc_sig_info_type**, uint8_t) {
    RFA_DEFAULT_ANSWERS;
    return 0;
}
uint32_t rfc_common_data::blank_grfc_sig_info_table_get(const rfc_sdr_grfc_sig_info_type**,
                                                        uint8_t) {
    RFA_DEFAULT_ANSWERS;
    return 0;
}
// The device, path and card-data getters from here on answer null, meaning this card supplies no
// such table.
const rfc_logical_device_info_type* rfc_common_data::get_logical_device_cfg() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
const rfc_phy_device_info_type* rfc_common_data::get_phy_device_cfg() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
const rfc_sig_path_info_type* rfc_common_data::get_sig_path_info_config() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
const rfc_ant_path_info_type* rfc_common_data::get_ant_path_info_config() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
const void* rfc_common_data::get_rfcard_data() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
// False, and the configuration struct passed in is not written.
bool rfc_common_data::get_logical_path_config(rfm_devices_configuration_type*) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
bool rfc_common_data::get_cmn_properties(const rfc_cmn_properties_type**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
const void* rfc_common_data::get_alt_path_selection_tbl() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
const void* rfc_common_data::get_irat_alt_path_selection_tbl() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
const void* rfc_common_data::get_asd_device_info() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
bool rfc_common_data::get_ant_switch_path_info(const rfc_cfg_params_type*,
                                               const rfc_ant_switch_path_data_type**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
const void* rfc_common_data::unique_path_table_get() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
bool rfc_common_data::path_cfg_data_get(const rfc_data_request_type*,
                                        const rfc_sig_path_ag_data_type**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
bool rfc_common_data::fbrx_cfg_data_get(uint32_t, const rfc_fbrx_path_data_type**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
uint32_t rfc_common_data::rfc_cmw_data_get_rfcard_type() {
    RFA_DEFAULT_ANSWERS;
    return 0;
}
const void* rfc_common_data::get_aggressor_device_associations() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
bool rfc_common_data::rfc_get_remapped_device_info(void*, void*) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
const rfc_path_table_info_type* rfc_common_data::get_sig_path_table_cfg() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
const rfc_path_table_info_type* rfc_common_data::get_fbrx_path_table_cfg() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
const rfc_path_table_info_type* rfc_common_data::get_antenna_path_table_cfg() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
// Index arguments are ignored here and in the other indexed getters below, so every index answers
// null.
const rfc_ca_pll_sel_entry_and_unified_tbls_info_type* rfc_common_data::get_res_alloc_tbl(uint8_t) {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
const rfc_final_band_combo_info_type* rfc_common_data::get_rrc_ca_table(uint8_t, uint8_t) {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
const rfc_bands_info_tbl_type* rfc_common_data::get_band_info_rrc_table(uint8_t) {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
const rfc_rfm_path_info_tbl_type* rfc_common_data::get_rfm_path_info_tbl() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
// The override reads as off unless a card replaces this slot.
bool rfc_common_data::is_fbrx_override_enabled() {
    RFA_DEFAULT_ANSWERS;
    return false;
}
const rfc_nr_band_bitmask_type* rfc_common_data::get_nr_bands_bitmask_in_endc(uint8_t) {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
const rfc_nr_band_bitmask_type* rfc_common_data::get_nr_bands_bitmask_in_sa(uint8_t) {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
// This is the only default in this file that writes an out-parameter. Setting length to 0 means a
// caller that reads it after the false result sees an empty version text, not a stale length.
bool rfc_common_data::get_ver_info(uint8_t, uint8_t, uint32_t& length, char*) {
    RFA_DEFAULT_ANSWERS;
    length = 0;
    return false;
}
const rfc_asp_conflict_matrix_type* rfc_common_data::get_asp_conflict_matrix() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}

// The LTE defaults mirror the common ones. Each note carries its own class prefix, so
// "rfc_lte_data::~rfc_lte_data" is told apart from the common destructor.
rfc_lte_data::~rfc_lte_data() { RFA_DEFAULT_ANSWERS; }
bool rfc_lte_data::sig_cfg_data_get(const rfc_cfg_params_type*, const void**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
bool rfc_lte_data::devices_cfg_data_get(const rfc_cfg_params_type*, const void**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
bool rfc_lte_data::timing_cfg_data_get(const rfc_cfg_params_type*, const rfc_timing_info_type**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
bool rfc_lte_data::band_split_cfg_data_get(const rfc_cfg_params_type*,
                                           const rfc_band_split_list_type**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
bool rfc_lte_data::ca_scell_log_path_swap_data_get(const rfc_cfg_params_type*, const void**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
// Recorded as "rfc_lte_data::get_rfcard_data", distinct from "rfc_common_data::get_rfcard_data"
// and from the WCDMA, GSM and GNSS slots of the same name.
const void* rfc_lte_data::get_rfcard_data() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
bool rfc_lte_data::get_lte_properties(const void**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
bool rfc_lte_data::get_lte_srs_grouping_properties(const rfc_ant_switch_srs_grouping_type**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
const void* rfc_lte_data::unique_path_table_get() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}

// NR5G has only its destructor and the band-split and timing slots here. Every other NR5G query
// lands in whatever its class inherits.
rfc_nr5g_data::~rfc_nr5g_data() { RFA_DEFAULT_ANSWERS; }
bool rfc_nr5g_data::band_split_cfg_data_get(const rfc_cfg_params_type*,
                                            const rfc_band_split_list_type**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
// Same name and arguments as the LTE timing slot. The recorded class prefix is what shows which
// technology's default answered.
bool rfc_nr5g_data::timing_cfg_data_get(const rfc_cfg_params_type*, const rfc_timing_info_type**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}

rfc_wcdma_data::~rfc_wcdma_data() { RFA_DEFAULT_ANSWERS; }
bool rfc_wcdma_data::sig_cfg_data_get(const rfc_cfg_params_type*, const void**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
bool rfc_wcdma_data::devices_cfg_data_get(const rfc_cfg_params_type*, const void**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
bool rfc_wcdma_data::band_split_cfg_data_get(const rfc_cfg_params_type*,
                                             const rfc_band_split_list_type**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
bool rfc_wcdma_data::get_wcdma_properties(const rfc_wcdma_properties_type**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
const void* rfc_wcdma_data::get_rfcard_data() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
const void* rfc_wcdma_data::unique_path_table_get() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}

rfc_gsm_data::~rfc_gsm_data() { RFA_DEFAULT_ANSWERS; }
bool rfc_gsm_data::sig_cfg_data_get(const rfc_cfg_params_type*, const void**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
bool rfc_gsm_data::devices_cfg_data_get(const rfc_cfg_params_type*, const void**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
bool rfc_gsm_data::band_split_cfg_data_get(const rfc_cfg_params_type*,
                                           const rfc_band_split_list_type**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
bool rfc_gsm_data::get_gsm_properties(const rfc_gsm_properties_type**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
const void* rfc_gsm_data::get_rfcard_data() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
const void* rfc_gsm_data::unique_path_table_get() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}

rfc_gnss_data::~rfc_gnss_data() { RFA_DEFAULT_ANSWERS; }
bool rfc_gnss_data::sig_cfg_data_get(const rfc_cfg_params_type*, const void**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
bool rfc_gnss_data::devices_cfg_data_get(const rfc_cfg_params_type*, const void**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
bool rfc_gnss_data::band_split_cfg_data_get(const rfc_cfg_params_type*,
                                            const rfc_band_split_list_type**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}
const void* rfc_gnss_data::get_rfcard_data() {
    RFA_DEFAULT_ANSWERS;
    return nullptr;
}
// This GNSS slot takes configuration parameters and a void out-pointer, unlike the common class's
// request-based path_cfg_data_get. Both answer false, told apart by their recorded class prefix.
bool rfc_gnss_data::path_cfg_data_get(const rfc_cfg_params_type*, const void**) {
    RFA_DEFAULT_ANSWERS;
    return false;
}

extern "C" {
// Brace initialisation fills the first four members of rfc_timing_info_type in declaration order,
// with signed values.
const rfc_timing_info_type rfc_zmx_timing_info = {-30, 10, -25, 12};
const rfc_timing_info_type rfc_zmx_nr5g_timing_info = {-20, 8, -18, 9};
// Rows of three values each, the last row all zeros. C linkage keeps the name unmangled so card
// code can refer to it as a C symbol.
const rfc_endc_band_combo_antenna_type rf_endc_band_combo_antenna_table[] = {
    {3, 78, 0x0F}, {1, 78, 0x0F}, {28, 41, 0x03}, {0, 0, 0}};
}
