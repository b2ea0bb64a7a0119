/*
 * Implements the lookups and rules that each card's classes share, called with that card's own
 * tables and trace sites. The signal-path, FBRx and antenna-switch getters all go through
 * rfc_path_lookup. It binary-searches a sorted table with rfc_common_get_path_idx and hands back
 * the entry's data pointer, which each getter casts to its record type. Failures are reported
 * through rfc_trace sites or msg_v2_send_dll messages. Unsupported signal-path and timing requests
 * are traced only while rfc_common_get_ag_error_control() returns 1.
 */
#include "rfc_card_support.h"

namespace {

// rfc_timing_get accepts a request code of 0 as well as RFC_REQ_AG_DATA.
constexpr uint8_t timing_req_default = 0;

// Sign-extends to 32 bits and reads the result as unsigned, so -1 becomes 0xFFFFFFFF while 5 stays
// 5. Negative keys therefore order above all non-negative ones, and tables must be sorted that way
// for the search to work.
uint32_t widened(int16_t key) { return static_cast<uint32_t>(static_cast<int32_t>(key)); }

}  // namespace

// Each overload passes the site's address and 0, 1 or 4 arguments to the matching low-memory trace
// call on the device message handle.
void rfc_trace(const rf_trace_site_type& site) {
    mtrace_type1_var_wb_ind_lowmem_1(rfdevice_message_handle, &site);
}

void rfc_trace(const rf_trace_site_type& site, uint32_t arg1) {
    mtrace_type1_var_wb_ind_lowmem_2(rfdevice_message_handle, &site, arg1);
}

void rfc_trace(const rf_trace_site_type& site, uint32_t arg1, uint32_t arg2, uint32_t arg3,
               uint32_t arg4) {
    mtrace_type1_var_wb_ind_lowmem_5(rfdevice_message_handle, &site, arg1, arg2, arg3, arg4);
}

uint16_t rfc_common_get_path_idx(const rfc_path_table_info_type* table, int16_t key,
                                 const msg_v2_const_type& empty_table) {
    // Only a null or empty table sends empty_table; a key that is absent from a non-empty table
    // returns invalid without any message.
    if (table == nullptr || table->entries == nullptr || table->num_entries <= 0) {
        msg_v2_send_dll(&empty_table);
        return RFC_INVALID_PATH_IDX;
    }
    const rfc_path_table_entry_type* entries = table->entries;
    const uint32_t wanted = widened(key);
    const uint16_t last = static_cast<uint16_t>(table->num_entries - 1);
    // Rejecting keys outside the first and last keys before searching also means that when wanted
    // < at, middle cannot be 0, so high never wraps around.
    if (wanted < widened(entries[0].key) || wanted > widened(entries[last].key)) {
        return RFC_INVALID_PATH_IDX;
    }
    uint16_t low = 0, high = last;
    while (low <= high) {
        // Example with keys {3, 8, 20}. For key 8, middle 1 matches at once. For key 10, middle 1
        // holds 8 < 10, so low becomes 2, which equals high; entries[2] is 20, so the result is
        // invalid.
        if (low == high) return widened(entries[low].key) == wanted ? low : RFC_INVALID_PATH_IDX;
        const uint16_t middle = static_cast<uint16_t>((low + high) / 2);
        const uint32_t at = widened(entries[middle].key);
        if (at == wanted) return middle;
        if (wanted > at) {
            low = static_cast<uint16_t>(middle + 1);
        } else {
            // The range check above keeps middle above 0 here: entries[0] <= wanted < at.
            high = static_cast<uint16_t>(middle - 1);
        }
    }
    // Reached when a downward step moves high below low, for example when the range is 2..3 and
    // entries[2] is already above wanted.
    return RFC_INVALID_PATH_IDX;
}

const void* rfc_path_lookup(const rfc_path_table_info_type* table, int16_t key,
                            const msg_v2_const_type& empty_table) {
    // A valid index is only returned after the table passed the null and empty checks, so
    // table->entries is read only then.
    const uint16_t index = rfc_common_get_path_idx(table, key, empty_table);
    return index == RFC_INVALID_PATH_IDX ? nullptr : table->entries[index].data;
}

bool rfc_sig_path_get(const rfc_path_table_info_type* table, const rfc_data_request_type* request,
                      const rfc_sig_path_ag_data_type** out, const msg_v2_const_type& empty_table,
                      const rf_trace_site_type& unsupported) {
    if (request == nullptr || out == nullptr) return false;
    *out = nullptr;
    // sig_path is taken as its low 16 bits read as signed, to match the table's int16_t keys. *out
    // is already null, so every later false return leaves it null.
    const int16_t key = static_cast<int16_t>(request->sig_path);
    // Requests other than RFC_REQ_AG_DATA skip the search and fail like a missing key, including
    // the trace.
    const void* found =
        request->req == RFC_REQ_AG_DATA ? rfc_path_lookup(table, key, empty_table) : nullptr;
    if (found == nullptr) {
        if (rfc_common_get_ag_error_control() == 1) {
            rfc_trace(unsupported, static_cast<uint32_t>(static_cast<int32_t>(key)));
        }
        return false;
    }
    *out = static_cast<const rfc_sig_path_ag_data_type*>(found);
    return true;
}

bool rfc_fbrx_path_get(const rfc_path_table_info_type* table, uint32_t key,
                       const rfc_fbrx_path_data_type** out, const msg_v2_const_type& empty_table) {
    if (out == nullptr) return false;
    *out = nullptr;
    // Only the low 16 bits are searched, so key 0x10005 finds the entry stored under 5.
    const void* found = rfc_path_lookup(table, static_cast<int16_t>(key & 0xFFFF), empty_table);
    if (found == nullptr) return false;
    *out = static_cast<const rfc_fbrx_path_data_type*>(found);
    return true;
}

bool rfc_ant_switch_path_get(const rfc_path_table_info_type* table, const rfc_cfg_params_type* cfg,
                             const rfc_ant_switch_path_data_type** out,
                             const msg_v2_const_type& empty_table,
                             const rf_trace_site_type& null_cfg,
                             const rf_trace_site_type& null_out) {
    // Each null argument has its own trace site. No empty-table message is sent because the table
    // is not searched.
    if (cfg == nullptr) {
        rfc_trace(null_cfg);
        return false;
    }
    if (out == nullptr) {
        rfc_trace(null_out);
        return false;
    }
    *out = nullptr;
    // Requests other than RFC_REQ_AG_DATA fail without any trace, leaving *out null.
    if (cfg->req != RFC_REQ_AG_DATA) return false;
    const void* found =
        rfc_path_lookup(table, static_cast<int16_t>(cfg->ant_switch_path), empty_table);
    if (found == nullptr) return false;
    *out = static_cast<const rfc_ant_switch_path_data_type*>(found);
    return true;
}

bool rfc_timing_get(const rfc_timing_info_type& timing, int32_t last_band,
                    const rfc_cfg_params_type* cfg, const rfc_timing_info_type** out,
                    const rf_trace_site_type& unsupported) {
    if (out == nullptr || cfg == nullptr) return false;
    *out = nullptr;
    // rx_tx is read as uint8_t, so only 0 and 1 pass; -1 becomes 255 and fails. Every accepted
    // band up to last_band gets the same table.
    if (static_cast<uint8_t>(cfg->rx_tx) <= 1 &&
        (cfg->req == RFC_REQ_AG_DATA || cfg->req == timing_req_default) && cfg->band <= last_band) {
        *out = &timing;
        return true;
    }
    if (rfc_common_get_ag_error_control() == 1) {
        // The trace carries sig_path, band, rx_tx sign-extended, and the request code.
        rfc_trace(unsupported, cfg->sig_path, static_cast<uint32_t>(cfg->band),
                  static_cast<uint32_t>(static_cast<int32_t>(cfg->rx_tx)), cfg->req);
    }
    return false;
}

bool rfc_band_split_get(const rfc_band_split_rules_type& rules, const rfc_cfg_params_type* cfg,
                        const rfc_band_split_list_type** out) {
    if (out == nullptr || cfg == nullptr) return false;
    *out = nullptr;
    bool found = false;
    // Every matching row applies in turn: the last one wins.
    for (std::size_t i = 0; i < rules.count; ++i) {
        if (rules.rows[i].rx_tx == cfg->rx_tx && rules.rows[i].band == cfg->band) {
            *out = rules.rows[i].table;
            found = true;
        }
    }
    // When count is 0 or no row matches, the result is false and *out stays null.
    return found;
}

bool rfc_ver_info_get(const rfc_ver_text_type texts[RFC_VER_TYPES], uint8_t sub_cap, uint8_t type,
                      uint32_t& length, char* text, const rf_trace_site_type& not_supported,
                      const rf_trace_site_type& truncated) {
    // length is cleared first, so every failure reports 0. A non-zero sub_cap fails without any
    // trace.
    length = 0;
    if (sub_cap != 0) return false;
    if (type < RFC_VER_TYPES) {
        // Nowhere to copy the text to.
        if (text == nullptr) return false;
        // The generator keeps every text within the caller's room, terminating zero included.
        length = static_cast<uint32_t>(
            memscpy(text, RFC_VER_INFO_MAX_LEN, texts[type].text, texts[type].size));
        // Only types 0 to 2 return true here. Type 3 is copied, then falls through to the
        // truncated trace and returns false.
        if (type < RFC_VER_TYPES - 1) return true;
    } else {
        // A type out of range gets this trace with the type, then the truncated trace as well.
        rfc_trace(not_supported, type);
    }
    rfc_trace(truncated);
    return false;
}

bool rfc_rffe_speeds_get(const rfc_cmn_properties_type& properties, uint8_t channel,
                         const rfc_rffe_clk_setting_type** out, const rf_trace_site_type& null_out,
                         const rf_trace_site_type& unsupported) {
    if (out == nullptr) {
        rfc_trace(null_out);
        return false;
    }
    // Channels count from RFC_RFFE_FIRST_CHANNEL, so the first channel maps to rffe_clk[0]. On
    // failure *out is left unchanged.
    if (channel >= RFC_RFFE_FIRST_CHANNEL && channel < RFC_RFFE_FIRST_CHANNEL + RFC_RFFE_CHANNELS) {
        *out = &properties.rffe_clk[channel - RFC_RFFE_FIRST_CHANNEL];
        return true;
    }
    rfc_trace(unsupported, uint32_t{channel});
    return false;
}

bool rfc_logical_path_config_get(const rfc_logical_device_properties_type& properties,
                                 rfm_devices_configuration_type* out,
                                 const msg_v2_const_type& invalid_container) {
    if (out == nullptr) {
        msg_v2_send_dll(&invalid_container);
        return false;
    }
    // The destination's size is passed first, as the bound for the copy.
    memscpy(out, sizeof(rfm_devices_configuration_type), &properties, sizeof properties);
    return true;
}

bool rfc_signals_info_get(rfc_signal_info_wrapper_type* wrapper, const rfc_signal_info_type* table,
                          uint8_t count, const rfc_tech_object_type* techs, std::size_t tech_count,
                          const rf_trace_site_type& invalid_params) {
    if (wrapper == nullptr) {
        rfc_trace(invalid_params);
        return false;
    }
    // Table and count are set first. Calling each technology's get_instance creates that object on
    // first use; if one returns null, its own site is traced and num_signals becomes 0, yet the
    // call still returns true.
    wrapper->num_signals = count;
    wrapper->signal_info_table = table;
    for (std::size_t i = 0; i < tech_count; ++i) {
        if (techs[i].get_instance() == nullptr) {
            rfc_trace(techs[i].not_created);
            wrapper->num_signals = 0;
        }
    }
    return true;
}
