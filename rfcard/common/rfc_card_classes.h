// The card's classes, named after the card (RFC_CARD, set by the card's generated header):
// one common class and one class per technology the card has, each deriving from the
// framework's base class and created once through the framework's allocator.
#pragma once

#include "rfc_card_support.h"

#ifndef RFC_CARD
#error "include the card's generated header first"
#endif

#define RFC_CLASS(suffix) RFC_CAT(RFC_CARD, suffix)
#define RFC_CMN RFC_CLASS(_cmn_ag)
#define RFC_LTE RFC_CLASS(_lte_ag)
#define RFC_NR5G RFC_CLASS(_nr5g_ag)
#define RFC_WCDMA RFC_CLASS(_wcdma_ag)
#define RFC_GSM RFC_CLASS(_gsm_ag)
#define RFC_GNSS RFC_CLASS(_gnss_ag)
// A table of the card: card name + "_" + family.
#define RFC_TBL(family) RFC_CAT(RFC_CARD, RFC_CAT(_, family))

// Source file names the card's traces and diagnostic messages carry: the common source's,
// except for the version information, which names the resource-allocation source. The
// generator writes the shared class code into those sources, so each trace site names a line of
// the very file it names.
#define RFC_CMN_FILE RFC_STR(RFC_CARD) "_cmn_ag.cpp"
#define RFC_RES_ALLOC_FILE RFC_STR(RFC_CARD) "_res_alloc_info_ag.cpp"
// A trace site on one line, so the line it names holds its text.
#define RFC_ERROR_SITE(file, format) \
    { __LINE__, RF_TRACE_LEVEL_ERROR, file, format }

// Frees through the framework's allocator, which created the object.
#define RFC_FRAMEWORK_DELETE \
    static void operator delete(void* ptr) { rfa::operator delete(ptr); }

class RFC_EXPORT RFC_CMN : public rfc_common_data {
  public:
    static rfc_common_data* get_instance();
    RFC_FRAMEWORK_DELETE

    bool get_signals_info(rfc_signal_info_wrapper_type* wrapper) override;
    uint32_t sdr_rffe_sig_info_table_get(const rfc_sdr_rffe_sig_info_type** out,
                                         uint8_t transceiver) override;
    uint32_t sdr_grfc_sig_info_table_get(const rfc_sdr_grfc_sig_info_type** out,
                                         uint8_t transceiver) override;
    const rfc_logical_device_info_type* get_logical_device_cfg() override;
    const rfc_phy_device_info_type* get_phy_device_cfg() override;
    const rfc_sig_path_info_type* get_sig_path_info_config() override;
    const rfc_ant_path_info_type* get_ant_path_info_config() override;
    bool get_logical_path_config(rfm_devices_configuration_type* out) override;
    bool get_cmn_properties(const rfc_cmn_properties_type** out) override;
    bool get_ant_switch_path_info(const rfc_cfg_params_type* cfg,
                                  const rfc_ant_switch_path_data_type** out) override;
    bool path_cfg_data_get(const rfc_data_request_type* request,
                           const rfc_sig_path_ag_data_type** out) override;
    bool fbrx_cfg_data_get(uint32_t key, const rfc_fbrx_path_data_type** out) override;
    bool rfc_get_remapped_device_info(void* device, void* remapped) override;
    const rfc_path_table_info_type* get_sig_path_table_cfg() override;
    const rfc_path_table_info_type* get_fbrx_path_table_cfg() override;
    const rfc_path_table_info_type* get_antenna_path_table_cfg() override;
    const rfc_ca_pll_sel_entry_and_unified_tbls_info_type* get_res_alloc_tbl(
        uint8_t sub_cap) override;
    const rfc_final_band_combo_info_type* get_rrc_ca_table(uint8_t sub_cap,
                                                           uint8_t internal) override;
#if RFC_CARD_HAS_BAND_INFO_RRC
    const rfc_bands_info_tbl_type* get_band_info_rrc_table(uint8_t sub_cap) override;
#endif
    const rfc_rfm_path_info_tbl_type* get_rfm_path_info_tbl() override;
    bool is_fbrx_override_enabled() override;
    const rfc_nr_band_bitmask_type* get_nr_bands_bitmask_in_endc(uint8_t sub_cap) override;
    const rfc_nr_band_bitmask_type* get_nr_bands_bitmask_in_sa(uint8_t sub_cap) override;
    bool get_ver_info(uint8_t sub_cap, uint8_t type, uint32_t& length, char* text) override;
    const rfc_asp_conflict_matrix_type* get_asp_conflict_matrix() override;

    bool get_rffe_speeds_info(uint8_t channel, const rfc_rffe_clk_setting_type** out);
};

#if RFC_CARD_HAS_LTE
class RFC_EXPORT RFC_LTE : public rfc_lte_data {
  public:
    static rfc_lte_data* get_instance();
    RFC_FRAMEWORK_DELETE

    bool timing_cfg_data_get(const rfc_cfg_params_type* cfg,
                             const rfc_timing_info_type** out) override;
    bool band_split_cfg_data_get(const rfc_cfg_params_type* cfg,
                                 const rfc_band_split_list_type** out) override;
    bool get_lte_srs_grouping_properties(const rfc_ant_switch_srs_grouping_type** out) override;
};
#endif

#if RFC_CARD_HAS_NR5G
class RFC_EXPORT RFC_NR5G : public rfc_nr5g_data {
  public:
    static rfc_nr5g_data* get_instance();
    RFC_FRAMEWORK_DELETE

    bool band_split_cfg_data_get(const rfc_cfg_params_type* cfg,
                                 const rfc_band_split_list_type** out) override;
    bool timing_cfg_data_get(const rfc_cfg_params_type* cfg,
                             const rfc_timing_info_type** out) override;
};
#endif

#if RFC_CARD_HAS_WCDMA
class RFC_EXPORT RFC_WCDMA : public rfc_wcdma_data {
  public:
    static rfc_wcdma_data* get_instance();
    RFC_FRAMEWORK_DELETE

    bool band_split_cfg_data_get(const rfc_cfg_params_type* cfg,
                                 const rfc_band_split_list_type** out) override;
    bool get_wcdma_properties(const rfc_wcdma_properties_type** out) override;
};
#endif

#if RFC_CARD_HAS_GSM
class RFC_EXPORT RFC_GSM : public rfc_gsm_data {
  public:
    static rfc_gsm_data* get_instance();
    RFC_FRAMEWORK_DELETE

    bool band_split_cfg_data_get(const rfc_cfg_params_type* cfg,
                                 const rfc_band_split_list_type** out) override;
    bool get_gsm_properties(const rfc_gsm_properties_type** out) override;
};
#endif

#if RFC_CARD_HAS_GNSS
class RFC_EXPORT RFC_GNSS : public rfc_gnss_data {
  public:
    static rfc_gnss_data* get_instance();
    RFC_FRAMEWORK_DELETE
};
#endif
