// The modem RF framework as RF card modules see it: base classes with their default
// behaviour, allocation, bounded copy, module registration, traces and diagnostic messages.
#pragma once

#include <rfa/rfc_types.h>

#include <cstddef>
#include <cstdint>

// The framework's allocator; card objects are created and freed through it.
class rfa {
  public:
    // Null when memory is exhausted.
    static void* operator new(std::size_t size) noexcept;
    // Frees blocks that operator new above returned; live_allocations in rfa_testing.h counts
    // blocks not yet returned here.
    static void operator delete(void* ptr);
};

// Base of a card's common object. A card module derives from it and overrides the operations it
// supports; any operation left alone answers with the base default. The same pattern of static
// instance pointer, virtual destructor and protected constructor repeats for each technology class
// below.
class rfc_common_data {
  public:
    // Process-wide instance pointer, one per class, in line with the one-module-at-a-time rule of
    // rfa_loader.h.
    static rfc_common_data* rfc_common_data_ptr;

    // Virtual, so that rfa_module can delete a card's derived object through this base type.
    virtual ~rfc_common_data();
    // The callee fills wrapper: the count in num_signals and the table in signal_info_table.
    virtual bool get_signals_info(rfc_signal_info_wrapper_type* wrapper);
    virtual const void* get_gnss_gpio_info();
    // The table for the given transceiver is returned through out.
    virtual uint32_t sdr_rffe_sig_info_table_get(const rfc_sdr_rffe_sig_info_type** out,
                                                 uint8_t transceiver);
    virtual uint32_t sdr_grfc_sig_info_table_get(const rfc_sdr_grfc_sig_info_type** out,
                                                 uint8_t transceiver);
    virtual uint32_t blank_grfc_sig_info_table_get(const rfc_sdr_grfc_sig_info_type** out,
                                                   uint8_t transceiver);
    virtual const rfc_logical_device_info_type* get_logical_device_cfg();
    virtual const rfc_phy_device_info_type* get_phy_device_cfg();
    virtual const rfc_sig_path_info_type* get_sig_path_info_config();
    virtual const rfc_ant_path_info_type* get_ant_path_info_config();
    virtual const void* get_rfcard_data();
    // out receives a copy of the card's logical device properties, not a pointer to them.
    virtual bool get_logical_path_config(rfm_devices_configuration_type* out);
    virtual bool get_cmn_properties(const rfc_cmn_properties_type** out);
    virtual const void* get_alt_path_selection_tbl();
    virtual const void* get_irat_alt_path_selection_tbl();
    virtual const void* get_asd_device_info();
    virtual bool get_ant_switch_path_info(const rfc_cfg_params_type* cfg,
                                          const rfc_ant_switch_path_data_type** out);
    virtual const void* unique_path_table_get();
    // request names the wanted path; on success out points at the matching record.
    virtual bool path_cfg_data_get(const rfc_data_request_type* request,
                                   const rfc_sig_path_ag_data_type** out);
    // key selects the feedback receive path; the record comes back through out.
    virtual bool fbrx_cfg_data_get(uint32_t key, const rfc_fbrx_path_data_type** out);
    virtual uint32_t rfc_cmw_data_get_rfcard_type();
    virtual const void* get_aggressor_device_associations();
    virtual bool rfc_get_remapped_device_info(void* device, void* remapped);
    virtual const rfc_path_table_info_type* get_sig_path_table_cfg();
    virtual const rfc_path_table_info_type* get_fbrx_path_table_cfg();
    virtual const rfc_path_table_info_type* get_antenna_path_table_cfg();
    // The returned record bundles the PLL selection tables and the resource table, both selected
    // by sub_cap.
    virtual const rfc_ca_pll_sel_entry_and_unified_tbls_info_type* get_res_alloc_tbl(
        uint8_t sub_cap);
    virtual const rfc_final_band_combo_info_type* get_rrc_ca_table(uint8_t sub_cap,
                                                                   uint8_t internal);
    virtual const rfc_bands_info_tbl_type* get_band_info_rrc_table(uint8_t sub_cap);
    virtual const rfc_rfm_path_info_tbl_type* get_rfm_path_info_tbl();
    // A plain flag with no output parameter, unlike most operations here.
    virtual bool is_fbrx_override_enabled();
    virtual const rfc_nr_band_bitmask_type* get_nr_bands_bitmask_in_endc(uint8_t sub_cap);
    virtual const rfc_nr_band_bitmask_type* get_nr_bands_bitmask_in_sa(uint8_t sub_cap);
    // Copies the version text of type into text, which holds RFC_VER_INFO_MAX_LEN bytes.
    virtual bool get_ver_info(uint8_t sub_cap, uint8_t type, uint32_t& length, char* text);
    // The matrix is a counted array of conflict entries between two antenna switch paths.
    virtual const rfc_asp_conflict_matrix_type* get_asp_conflict_matrix();

  protected:
    // Protected, so only a derived card class can create an object; the base class alone cannot be
    // constructed.
    rfc_common_data() = default;
};

class rfc_lte_data {
  public:
    static rfc_lte_data* rfc_lte_data_ptr;

    virtual ~rfc_lte_data();
    virtual bool sig_cfg_data_get(const rfc_cfg_params_type* cfg, const void** out);
    virtual bool devices_cfg_data_get(const rfc_cfg_params_type* cfg, const void** out);
    // out can point at framework-owned timing records, such as the rfc_zmx timing tables declared
    // at the end.
    virtual bool timing_cfg_data_get(const rfc_cfg_params_type* cfg,
                                     const rfc_timing_info_type** out);
    // The band's channel ranges come back as a counted list of split entries.
    virtual bool band_split_cfg_data_get(const rfc_cfg_params_type* cfg,
                                         const rfc_band_split_list_type** out);
    virtual bool ca_scell_log_path_swap_data_get(const rfc_cfg_params_type* cfg, const void** out);
    virtual const void* get_rfcard_data();
    virtual bool get_lte_properties(const void** out);
    // The antenna pairs used for SRS grouping come back through out.
    virtual bool get_lte_srs_grouping_properties(const rfc_ant_switch_srs_grouping_type** out);
    virtual const void* unique_path_table_get();

  protected:
    rfc_lte_data() = default;
};

class rfc_nr5g_data {
  public:
    static rfc_nr5g_data* rfc_nr5g_data_ptr;

    virtual ~rfc_nr5g_data();
    // The NR5G class offers only band split and timing; everything else about NR5G goes through
    // rfc_common_data.
    virtual bool band_split_cfg_data_get(const rfc_cfg_params_type* cfg,
                                         const rfc_band_split_list_type** out);
    virtual bool timing_cfg_data_get(const rfc_cfg_params_type* cfg,
                                     const rfc_timing_info_type** out);

  protected:
    rfc_nr5g_data() = default;
};

class rfc_wcdma_data {
  public:
    static rfc_wcdma_data* rfc_wcdma_data_ptr;

    virtual ~rfc_wcdma_data();
    virtual bool sig_cfg_data_get(const rfc_cfg_params_type* cfg, const void** out);
    virtual bool devices_cfg_data_get(const rfc_cfg_params_type* cfg, const void** out);
    virtual bool band_split_cfg_data_get(const rfc_cfg_params_type* cfg,
                                         const rfc_band_split_list_type** out);
    virtual bool get_wcdma_properties(const rfc_wcdma_properties_type** out);
    virtual const void* get_rfcard_data();
    virtual const void* unique_path_table_get();

  protected:
    rfc_wcdma_data() = default;
};

class rfc_gsm_data {
  public:
    static rfc_gsm_data* rfc_gsm_data_ptr;

    virtual ~rfc_gsm_data();
    virtual bool sig_cfg_data_get(const rfc_cfg_params_type* cfg, const void** out);
    virtual bool devices_cfg_data_get(const rfc_cfg_params_type* cfg, const void** out);
    virtual bool band_split_cfg_data_get(const rfc_cfg_params_type* cfg,
                                         const rfc_band_split_list_type** out);
    virtual bool get_gsm_properties(const rfc_gsm_properties_type** out);
    virtual const void* get_rfcard_data();
    virtual const void* unique_path_table_get();

  protected:
    rfc_gsm_data() = default;
};

class rfc_gnss_data {
  public:
    static rfc_gnss_data* rfc_gnss_data_ptr;

    virtual ~rfc_gnss_data();
    virtual bool sig_cfg_data_get(const rfc_cfg_params_type* cfg, const void** out);
    virtual bool devices_cfg_data_get(const rfc_cfg_params_type* cfg, const void** out);
    virtual bool band_split_cfg_data_get(const rfc_cfg_params_type* cfg,
                                         const rfc_band_split_list_type** out);
    virtual const void* get_rfcard_data();
    virtual bool path_cfg_data_get(const rfc_cfg_params_type* cfg, const void** out);

  protected:
    rfc_gnss_data() = default;
};

// Trace call site: the line, level and source file that head the trace text, and the
// message format (printf conversions, 32-bit arguments).
struct rf_trace_site_type {
    uint32_t line;
    uint32_t level;
    const char* file;
    // Arguments reach the format as 32-bit values only, so 64-bit conversions do not fit.
    const char* format;
};
// Trace level placed in the site's level field.
constexpr uint32_t RF_TRACE_LEVEL_LIFECYCLE = 2;
constexpr uint32_t RF_TRACE_LEVEL_ERROR = 3;

// Diagnostic message descriptor, constant at its call site.
struct msg_v2_const_type {
    // Level and line come first here, the reverse of rf_trace_site_type.
    uint32_t level;
    uint32_t line;
    const char* file;
    const char* text;
};
// Level used in msg_v2_const_type::level.
constexpr uint32_t MSG_LEVEL_ERROR = 8;

// Registration record of a dynamically loaded module.
struct rfc_dm_iface_type {
    // rfa_module forwards its init, deinit, resume and suspend calls to these, passing ref_id
    // through unchanged.
    int (*init)(unsigned long ref_id);
    int (*deinit)(unsigned long ref_id);
    int (*resume)(unsigned long ref_id);
    int (*suspend)(unsigned long ref_id);
};
struct rfc_card_iface_names_type {
    // Per rfa_loader.h, this creates the card's common object on first use.
    rfc_common_data* (*rfc_card_instance_get)();
};
// The module hands this record to dmm_register_dm; everything after registration is reached
// through its two pointers.
struct rfc_dm_record_type {
    const rfc_dm_iface_type* iface;
    const rfc_card_iface_names_type* names;
};
// Four function pointers of 4 bytes each on the 32-bit target give 16.
RFA_CHECK_SIZE(rfc_dm_iface_type, 16);
// Two 4-byte pointers give 8.
RFA_CHECK_SIZE(rfc_dm_record_type, 8);

extern "C" {
// Trace handle the card modules log through.
extern void* rfdevice_message_handle;

// The suffix counts the site plus its arguments: _1 takes none, _2 takes one, and _5 takes four.
void mtrace_type1_var_wb_ind_lowmem_1(void* handle, const rf_trace_site_type* site);
void mtrace_type1_var_wb_ind_lowmem_2(void* handle, const rf_trace_site_type* site, uint32_t arg1);
void mtrace_type1_var_wb_ind_lowmem_5(void* handle, const rf_trace_site_type* site, uint32_t arg1,
                                      uint32_t arg2, uint32_t arg3, uint32_t arg4);
// Sends the descriptor's text alone; the _1 form below adds one 32-bit argument.
void msg_v2_send_dll(const msg_v2_const_type* desc);
void msg_v2_send_1_dll(const msg_v2_const_type* desc, uint32_t arg1);

// Copies at most dst_size bytes; returns the number copied.
std::size_t memscpy(void* dst, std::size_t dst_size, const void* src, std::size_t src_size);

// Hands a module's registration record to the dynamic module manager; 0 on success.
int dmm_register_dm(int flags, const rfc_dm_record_type* record);

// 1 when the card modules should trace unsupported parameter combinations.
int rfc_common_get_ag_error_control();

// Framework-owned timing records that card modules refer to instead of holding their own.
extern const rfc_timing_info_type rfc_zmx_timing_info;
extern const rfc_timing_info_type rfc_zmx_nr5g_timing_info;
// Declared without a bound, so the length is not known from this declaration.
extern const rfc_endc_band_combo_antenna_type rf_endc_band_combo_antenna_table[];
}
