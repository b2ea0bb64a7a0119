// What every RF card module shares: the keyed lookups over the sorted tables, the timing,
// band-split, version and RFFE-speed rules, and the traces, all parameterised by the card's
// own tables and source file names. Internal to each module (hidden symbols).
#pragma once

#include <rfa/rfc_framework.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>

#define RFC_EXPORT __attribute__((visibility("default")))
// An all-zero table: kept out of the file, the loader zero-fills it.
#define RFC_ZERO_TABLE __attribute__((section(".bss.rfc_zero_tables")))
#define RFC_CAT_(a, b) a##b
#define RFC_CAT(a, b) RFC_CAT_(a, b)
#define RFC_STR_(a) #a
#define RFC_STR(a) RFC_STR_(a)

// Traces through the framework. A site holds the line, level, source file and message format
// of one trace; each is defined in the card's own source, so the line and the file it names
// are those of one and the same source.
void rfc_trace(const rf_trace_site_type& site);
void rfc_trace(const rf_trace_site_type& site, uint32_t arg1);
void rfc_trace(const rf_trace_site_type& site, uint32_t arg1, uint32_t arg2, uint32_t arg3,
               uint32_t arg4);

// Index of key in the sorted table, or RFC_INVALID_PATH_IDX. Keys compare as sign-extended
// 16-bit values taken as unsigned 32-bit numbers. An empty table sends empty_table.
uint16_t rfc_common_get_path_idx(const rfc_path_table_info_type* table, int16_t key,
                                 const msg_v2_const_type& empty_table);
// The record stored under key, or null.
const void* rfc_path_lookup(const rfc_path_table_info_type* table, int16_t key,
                            const msg_v2_const_type& empty_table);

bool rfc_sig_path_get(const rfc_path_table_info_type* table, const rfc_data_request_type* request,
                      const rfc_sig_path_ag_data_type** out, const msg_v2_const_type& empty_table,
                      const rf_trace_site_type& unsupported);
bool rfc_fbrx_path_get(const rfc_path_table_info_type* table, uint32_t key,
                       const rfc_fbrx_path_data_type** out, const msg_v2_const_type& empty_table);
bool rfc_ant_switch_path_get(const rfc_path_table_info_type* table, const rfc_cfg_params_type* cfg,
                             const rfc_ant_switch_path_data_type** out,
                             const msg_v2_const_type& empty_table,
                             const rf_trace_site_type& null_cfg,
                             const rf_trace_site_type& null_out);

// The technology's timing table for every accepted band up to last_band.
bool rfc_timing_get(const rfc_timing_info_type& timing, int32_t last_band,
                    const rfc_cfg_params_type* cfg, const rfc_timing_info_type** out,
                    const rf_trace_site_type& unsupported);

// One (direction, band, table) row of a technology's band-split list.
struct rfc_band_split_rule_type {
    int8_t rx_tx;
    int32_t band;
    const rfc_band_split_list_type* table;
};
// A technology's band-split list; an empty one has no rows.
struct rfc_band_split_rules_type {
    std::size_t count;
    const rfc_band_split_rule_type* rows;
};
bool rfc_band_split_get(const rfc_band_split_rules_type& rules, const rfc_cfg_params_type* cfg,
                        const rfc_band_split_list_type** out);

// Version texts by type: 0 release, 1 tool, 2 board revision, 3 source revision. Each comes
// with its size, terminating zero included, so copying it needs no measuring.
constexpr unsigned RFC_VER_TYPES = 4;
struct rfc_ver_text_type {
    const char* text;
    uint32_t size;
};
bool rfc_ver_info_get(const rfc_ver_text_type texts[RFC_VER_TYPES], uint8_t sub_cap, uint8_t type,
                      uint32_t& length, char* text, const rf_trace_site_type& not_supported,
                      const rf_trace_site_type& truncated);

bool rfc_rffe_speeds_get(const rfc_cmn_properties_type& properties, uint8_t channel,
                         const rfc_rffe_clk_setting_type** out, const rf_trace_site_type& null_out,
                         const rf_trace_site_type& unsupported);

bool rfc_logical_path_config_get(const rfc_logical_device_properties_type& properties,
                                 rfm_devices_configuration_type* out,
                                 const msg_v2_const_type& invalid_container);

// A card's signal table for one transceiver selector (1 or 2): its entry count, or 0.
template <typename Entry>
uint32_t rfc_sig_table_get(const Entry** out, uint8_t transceiver, const Entry* first,
                           uint32_t first_count, const Entry* second, uint32_t second_count) {
    if (out == nullptr) return 0;
    if (transceiver == 1) {
        *out = first;
        return first_count;
    }
    if (transceiver == 2) {
        *out = second;
        return second_count;
    }
    return 0;
}

// The object in the framework's singleton slot, created through the framework's allocator on
// first use.
template <typename Derived, typename Base>
Base* rfc_card_instance(Base*& slot) {
    if (slot == nullptr) {
        void* block = rfa::operator new(sizeof(Derived));
        if (block != nullptr) slot = new (block) Derived();
    }
    return slot;
}

// A technology object to create in get_signals_info, with the trace for when it cannot be.
struct rfc_tech_object_type {
    rf_trace_site_type not_created;
    const void* (*get_instance)();
};
bool rfc_signals_info_get(rfc_signal_info_wrapper_type* wrapper, const rfc_signal_info_type* table,
                          uint8_t count, const rfc_tech_object_type* techs, std::size_t tech_count,
                          const rf_trace_site_type& invalid_params);
