/*
 * Walks a loaded RF card module's common object through its accessors and writes every answer as
 * plain text. Lines are space-separated fields, grouped under "== " section titles, and functions
 * and tables appear by their exported symbol names rather than their addresses. dump_card is the
 * only entry point. It checks for a card, silences error control, runs each section in a fixed
 * order, then takes the traces and turns error control back on. The section helpers share nothing
 * but the listing and the card. dump_technologies reads the technology objects through their
 * static instance pointers instead of the card.
 */
#include "card_dump.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "rfa/rfa_testing.h"

namespace {

// Highest framework band number probed for band splits and timing.
constexpr int32_t probe_bands = 256;

// Wraps a borrowed stream, which must outlive the listing, and holds no state of its own.
class listing {
  public:
    explicit listing(std::ostream& out) : out_(out) {}

    void title(const std::string& text) { out_ << "\n== " << text << "\n"; }

    // The comma fold runs left to right: the first field gets the empty separator, then sep
    // becomes " ". So line("a", 1, "b") writes "a 1 b\n", and line() with no fields writes just
    // "\n". An empty-string field still gets its separator, which leaves a doubled or trailing
    // space.
    template <typename... Fields>
    void line(const Fields&... fields) {
        const char* sep = "";
        ((out_ << sep << fields, sep = " "), ...);
        out_ << "\n";
    }

    // For lines built piece by piece, such as loops over arrays; whoever uses it must write the
    // closing "\n".
    std::ostream& raw() { return out_; }

  private:
    std::ostream& out_;
};

// Uppercase digits with no padding, e.g. 255 gives "0xFF". Sixteen bytes hold "0x", eight digits
// and the terminator.
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Produces name=value, e.g. field("count", 3) gives "count=3".
std::string field(const char* name, uint32_t value) {
    return std::string(name) + "=" + std::to_string(value);
}

// The exported name at address, as the dynamic linker knows it.
std::string symbol_name(const void* address) {
    // A null address is reported before dladdr is asked. dladdr failing, or finding no symbol
    // name, gives "unnamed". Otherwise the name is copied into the returned string.
    Dl_info info{};
    if (address == nullptr) return "null";
    if (dladdr(address, &info) == 0 || info.dli_sname == nullptr) return "unnamed";
    return info.dli_sname;
}

// Turns a function pointer into a data pointer only so dladdr can look it up.
template <typename Fn>
std::string function_name(Fn* fn) {
    return symbol_name(reinterpret_cast<const void*>(fn));
}

// Prints the module's register result, then the names behind the record, its iface and four
// callbacks, and its names table. record.iface and record.names are dereferenced without a check.
void dump_registration(listing& l, const rfa_module& module) {
    const rfc_dm_record_type& record = module.record();
    l.title("registration");
    l.line("dm_register_so", module.register_result());
    l.line("record", symbol_name(&record));
    l.line("iface", symbol_name(record.iface));
    l.line("  init", function_name(record.iface->init));
    l.line("  deinit", function_name(record.iface->deinit));
    l.line("  resume", function_name(record.iface->resume));
    l.line("  suspend", function_name(record.iface->suspend));
    l.line("names", symbol_name(record.names));
    l.line("  rfc_card_instance_get", function_name(record.names->rfc_card_instance_get));
}

// A null list prints "<name> none". Otherwise it prints the count line and then one indented line
// per entry: index, first, second.
void dump_pairs(listing& l, const char* name, const rfc_path_pair_list_type* list) {
    if (list == nullptr) {
        l.line(name, "none");
        return;
    }
    l.line(name, field("count", list->num_entries));
    for (uint32_t i = 0; i < list->num_entries; ++i) {
        l.line(" ", i, list->entries[i].first, list->entries[i].second);
    }
}

// The signal count is printed even when get_signals_info returns false, but entries are read only
// when it returns true.
void dump_signals(listing& l, rfc_common_data* card) {
    rfc_signal_info_wrapper_type wrapper{};
    const bool ok = card->get_signals_info(&wrapper);
    l.title("signals");
    l.line("get_signals_info", ok ? "true" : "false", field("count", wrapper.num_signals));
    for (unsigned i = 0; ok && i < wrapper.num_signals; ++i) {
        const rfc_signal_info_type& s = wrapper.signal_info_table[i];
        l.line(" ", i, hex(s.signal_num), s.signal_name != nullptr ? s.signal_name : "-",
               field("type", s.signal_type), field("output", s.output_type),
               field("grfc", s.grfc_num), field("init", s.init_state), field("on", s.on_delay),
               field("off", s.off_delay), field("timing", s.timing_ref),
               field("active_high", s.active_high), field("flags", s.flags));
    }
    // Transceivers 1 and 2 are each asked for their RFFE and GRFC signal tables.
    for (uint8_t sdr : {1, 2}) {
        const rfc_sdr_rffe_sig_info_type* rffe = nullptr;
        // The returned count bounds the loop, so with a count of zero the table pointer is never
        // read.
        const uint32_t n = card->sdr_rffe_sig_info_table_get(&rffe, sdr);
        l.line("sdr_rffe_sig_info", field("transceiver", sdr), field("count", n));
        for (uint32_t i = 0; i < n; ++i) l.line(" ", i, hex(rffe[i].sig_index), hex(rffe[i].kind));
        const rfc_sdr_grfc_sig_info_type* grfc = nullptr;
        const uint32_t g = card->sdr_grfc_sig_info_table_get(&grfc, sdr);
        l.line("sdr_grfc_sig_info", field("transceiver", sdr), field("count", g));
        for (uint32_t i = 0; i < g; ++i) {
            l.line(" ", i, hex(grfc[i].sig_index), hex(grfc[i].owner), grfc[i].grfc_num,
                   grfc[i].init_state);
        }
    }
}

void dump_devices(listing& l, rfc_common_data* card, const rfa_module& module) {
    l.title("devices and properties");
    // The physical and logical device tables are used as returned, with no null check.
    const rfc_phy_device_info_type* phy = card->get_phy_device_cfg();
    l.line("phy_devices", field("count", phy->num_devices));
    for (uint32_t i = 0; i < phy->num_devices; ++i) {
        const rfc_phy_device_type& d = phy->devices[i];
        l.line(" ", i, field("id", d.phy_id), field("type", d.device_type), field("bus", d.bus),
               field("usid", d.usid));
    }
    const rfc_logical_device_info_type* logical = card->get_logical_device_cfg();
    l.line("logical_devices", field("count", logical->num_devices));
    for (uint32_t i = 0; i < logical->num_devices; ++i) {
        const rfc_logical_device_type& d = logical->devices[i];
        l.line(" ", i, field("id", d.logical_id), field("phy", d.phy_index),
               field("type", d.device_type), field("instance", d.instance));
    }
    rfm_devices_configuration_type config{};
    card->get_logical_path_config(&config);
    l.line("logical_device_properties", field("hwid", config.hardware_id),
           field("flag", config.logical_device_flag),
           field("transceivers", config.num_transceivers));
    const rfc_cmn_properties_type* p = nullptr;
    card->get_cmn_properties(&p);
    l.line("cmn_properties", field("version", p->version), field("hwid", p->hardware_id),
           field("revision", p->revision), field("transceivers", p->num_transceivers),
           field("rffe_channels", p->num_rffe_channels));
    // When the module offers no speeds function the loop does not run. Otherwise channels 0x00 to
    // 0x3F are probed, and only channels whose call succeeds are printed.
    const rfa_module::rffe_speeds_fn speeds = module.rffe_speeds_info();
    for (uint8_t channel = 0; speeds != nullptr && channel < 0x40; ++channel) {
        const rfc_rffe_clk_setting_type* clk = nullptr;
        if (speeds(card, channel, &clk))
            l.line("rffe_speed", hex(channel), field("setting", clk->setting));
    }
}

// Each path prints three spaces deep, under the band line that called it.
void dump_paths(listing& l, const char* what, const rfc_path_entry_type* paths, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        const rfc_path_entry_type& p = paths[i];
        l.line("   ", what, i, field("sig_path", p.sig_path), field("ant", p.ant_switch_path),
               field("device", p.logical_device), field("fbrx", p.fbrx_path),
               field("carriers", p.carrier_mask));
    }
}

void dump_bands(listing& l, rfc_common_data* card) {
    // The names label info->tech[s], in that index order; one line per slot gives its band count.
    static const char* const slots[RFC_SLOT_COUNT] = {"cdma", "gsm",  "lte",  "tdscdma", "wcdma",
                                                      "wlan", "nr5g", "gnss", "bt"};
    const rfc_rfm_path_info_tbl_type* info = card->get_rfm_path_info_tbl();
    l.title("bands");
    l.line("rfm_path_info_tbl", field("version", info->version));
    for (unsigned s = 0; s < RFC_SLOT_COUNT; ++s) {
        const rfc_band_tbl_type* t = info->tech[s];
        l.line(slots[s], field("bands", t->num_bands));
        for (uint32_t b = 0; b < t->num_bands; ++b) {
            const rfc_band_path_info_type& band = t->bands[b];
            l.line(" ", b, field("tech", band.tech), "id=" + hex(band.band_id),
                   field("rx", band.num_rx_paths), field("tx", band.num_tx_paths));
            // Every band gets its rx paths listed first and its tx paths second, each bounded by
            // the band's own counts.
            dump_paths(l, "rx", band.rx_paths, band.num_rx_paths);
            dump_paths(l, "tx", band.tx_paths, band.num_tx_paths);
        }
    }
}

// For each key a table lists, asks the matching lookup for that key. "MISSING" marks keys the
// table holds but the lookup refuses.
void dump_lookups(listing& l, rfc_common_data* card) {
    l.title("lookup tables");
    // One request is reused; only sig_path changes between iterations, and req stays
    // RFC_REQ_AG_DATA.
    rfc_data_request_type request{};
    request.req = RFC_REQ_AG_DATA;
    const rfc_path_table_info_type* sig = card->get_sig_path_table_cfg();
    l.line("sig_path_table", field("count", static_cast<uint32_t>(sig->num_entries)));
    for (int16_t i = 0; i < sig->num_entries; ++i) {
        request.sig_path = static_cast<uint16_t>(sig->entries[i].key);
        const rfc_sig_path_ag_data_type* r = nullptr;
        const bool found = card->path_cfg_data_get(&request, &r);
        // The device lines under a found key are bounded by r->num_devices.
        l.line(" ", sig->entries[i].key, found ? "found" : "MISSING");
        if (!found) continue;
        l.line("   ", field("band", r->band), field("tech", r->tech), field("rxtx", r->rx_tx),
               field("ant", r->ant_switch_path), field("devices", r->num_devices));
        for (uint32_t d = 0; d < r->num_devices; ++d) {
            l.line("    ", field("device", r->devices[d].logical_device),
                   field("port", r->devices[d].port), field("setting", r->devices[d].setting),
                   "state=" + hex(r->devices[d].state));
        }
    }
    const rfc_path_table_info_type* fbrx = card->get_fbrx_path_table_cfg();
    l.line("fbrx_path_table", field("count", static_cast<uint32_t>(fbrx->num_entries)));
    for (int16_t i = 0; i < fbrx->num_entries; ++i) {
        const rfc_fbrx_path_data_type* f = nullptr;
        // On a refusal the detail field is an empty string, so the line ends "MISSING " with a
        // trailing space.
        const bool found = card->fbrx_cfg_data_get(static_cast<uint16_t>(fbrx->entries[i].key), &f);
        l.line(" ", fbrx->entries[i].key, found ? "found" : "MISSING",
               found ? field("device", f->logical_device) + " " + field("port", f->port) : "");
    }
    const rfc_path_table_info_type* ant = card->get_antenna_path_table_cfg();
    l.line("antenna_path_table", field("count", static_cast<uint32_t>(ant->num_entries)));
    rfc_cfg_params_type cfg{};
    // The antenna lookups reuse one cfg, changing only ant_switch_path per key.
    cfg.req = RFC_REQ_AG_DATA;
    for (int16_t i = 0; i < ant->num_entries; ++i) {
        cfg.ant_switch_path = static_cast<uint16_t>(ant->entries[i].key);
        const rfc_ant_switch_path_data_type* a = nullptr;
        const bool found = card->get_ant_switch_path_info(&cfg, &a);
        l.line(" ", ant->entries[i].key, found ? "found" : "MISSING",
               found ? field("antenna", a->antenna) + " " + field("switch", a->switch_device) +
                           " " + field("position", a->position)
                     : "");
    }
}

// Lists each concurrency and antenna pair list, with "none" for any that is null, then the ASP
// conflict entries.
void dump_lists(listing& l, rfc_common_data* card) {
    l.title("concurrency and antenna lists");
    const rfc_sig_path_info_type* sig = card->get_sig_path_info_config();
    dump_pairs(l, "concurrency_allowed", sig->concurrency_allowed);
    dump_pairs(l, "concurrency_disallowed", sig->concurrency_disallowed);
    dump_pairs(l, "msim_concurrency_allowed", sig->msim_concurrency_allowed);
    dump_pairs(l, "msim_concurrency_disallowed", sig->msim_concurrency_disallowed);
    dump_pairs(l, "ant_sharing_allowed", sig->ant_sharing_allowed);
    const rfc_ant_path_info_type* ant = card->get_ant_path_info_config();
    dump_pairs(l, "antenna_exception_allowed", ant->exception_allowed);
    dump_pairs(l, "antenna_exception_disallowed", ant->exception_disallowed);
    dump_pairs(l, "ant_path_sel", ant->path_sel_table);
    dump_pairs(l, "ant_sel_tbl_idx_mapping", ant->sel_tbl_idx_mapping);
    const rfc_asp_conflict_matrix_type* conflicts = card->get_asp_conflict_matrix();
    l.line("asp_conflict_matrix", field("count", conflicts->num_entries));
    for (uint32_t i = 0; i < conflicts->num_entries; ++i) {
        const rfc_asp_conflict_entry_type& c = conflicts->entries[i];
        // The printed order is path a, path b, tech a, tech b, band mask in hex, resolution.
        l.line(" ", i, c.ant_switch_path_a, c.ant_switch_path_b, c.tech_a, c.tech_b,
               hex(c.band_mask), c.resolution);
    }
}

// For rx (0) and then tx (1), asks for a band split on bands 0 to 255 and prints every split
// accepted. Only LTE and NR5G are also asked for timing; if constexpr keeps that call out of the
// other types. Timing is asked only until its first refusal, and only that band is reported. For
// example, if timing accepts bands 0 to 40 and refuses 41, the line ends "first_refused_band=41".
// A null object prints "none".
template <typename Tech>
void dump_tech_answers(listing& l, const char* name, Tech* tech) {
    if (tech == nullptr) {
        l.line(name, "none");
        return;
    }
    rfc_cfg_params_type cfg{};
    cfg.req = RFC_REQ_AG_DATA;
    for (int8_t rx_tx : {0, 1}) {
        cfg.rx_tx = rx_tx;
        // first_bad is declared per direction, so rx and tx report their own first refusal.
        int32_t first_bad = -1;
        for (int32_t band = 0; band < probe_bands; ++band) {
            cfg.band = band;
            const rfc_band_split_list_type* split = nullptr;
            if (tech->band_split_cfg_data_get(&cfg, &split)) {
                l.line(name, "band_split", rx_tx == 0 ? "rx" : "tx", field("band", band),
                       field("count", split->num_entries));
                for (uint32_t i = 0; i < split->num_entries; ++i) {
                    const rfc_band_split_entry_type& e = split->entries[i];
                    l.line(" ", i, e.first_channel, e.last_channel, hex(e.sel_word0),
                           hex(e.sel_word1), e.sub_band, hex(e.end_marker));
                }
            }
            if constexpr (std::is_same_v<Tech, rfc_lte_data> ||
                          std::is_same_v<Tech, rfc_nr5g_data>) {
                const rfc_timing_info_type* timing = nullptr;
                if (first_bad < 0 && !tech->timing_cfg_data_get(&cfg, &timing)) first_bad = band;
            }
        }
        if (first_bad >= 0)
            l.line(name, "timing", rx_tx == 0 ? "rx" : "tx",
                   field("first_refused_band", static_cast<uint32_t>(first_bad)));
    }
}

// Takes no card: each technology comes from its class's static pointer, and a null pointer prints
// "none". GNSS is only reported as present or absent.
void dump_technologies(listing& l) {
    l.title("technologies");
    dump_tech_answers(l, "lte", rfc_lte_data::rfc_lte_data_ptr);
    dump_tech_answers(l, "nr5g", rfc_nr5g_data::rfc_nr5g_data_ptr);
    dump_tech_answers(l, "wcdma", rfc_wcdma_data::rfc_wcdma_data_ptr);
    dump_tech_answers(l, "gsm", rfc_gsm_data::rfc_gsm_data_ptr);
    l.line("gnss", rfc_gnss_data::rfc_gnss_data_ptr != nullptr ? "present" : "none");
    const rfc_ant_switch_srs_grouping_type* srs = nullptr;
    if (rfc_lte_data::rfc_lte_data_ptr != nullptr &&
        rfc_lte_data::rfc_lte_data_ptr->get_lte_srs_grouping_properties(&srs)) {
        l.line("srs_grouping", field("count", srs->num_pairs));
        for (uint32_t i = 0; i < srs->num_pairs; ++i)
            l.line(" ", i, +srs->pairs[i].first, +srs->pairs[i].second);
    }
    const rfc_wcdma_properties_type* w = nullptr;
    if (rfc_wcdma_data::rfc_wcdma_data_ptr != nullptr &&
        rfc_wcdma_data::rfc_wcdma_data_ptr->get_wcdma_properties(&w)) {
        l.line("wcdma_properties", hex(w->flags), hex(w->reserved));
    }
    const rfc_gsm_properties_type* g = nullptr;
    if (rfc_gsm_data::rfc_gsm_data_ptr != nullptr &&
        rfc_gsm_data::rfc_gsm_data_ptr->get_gsm_properties(&g)) {
        l.line("gsm_properties", hex(g->flags), hex(g->reserved));
    }
}

// num_keys is a pointer; the value behind it is both printed and used as the loop bound.
void dump_pll_table(listing& l, const char* name, const rfc_pll_sel_tbl_type* t) {
    l.line(name, field("key_sets", t->num_key_sets), field("resources", t->num_resources));
    for (uint32_t s = 0; s < t->num_key_sets; ++s) {
        const rfc_pll_sel_key_set_type& set = t->key_sets[s];
        l.line(" ", field("carriers", set.num_carriers), field("keys", *set.num_keys));
        for (uint32_t k = 0; k < *set.num_keys; ++k) {
            l.line("   ", set.keys[k].band[0], set.keys[k].band[1], set.keys[k].band[2],
                   field("pll", set.keys[k].pll_index));
        }
    }
}

// The band_groups and antenna_table markers print only when those tables are set. Each combo line
// is written on the raw stream because its words are looped over.
void dump_combos(listing& l, const char* name, const rfc_combos_info_table_type* t) {
    l.line(name, field("combos", t->num_combos), t->band_groups != nullptr ? "band_groups" : "",
           t->antenna_table != nullptr ? "antenna_table" : "");
    for (uint32_t i = 0; i < t->num_combos; ++i) {
        const rfc_band_combo_info_per_band_type& c = t->info_per_band[i];
        l.raw() << "  " << i << " band=" << c.band << " class=" << c.bw_class;
        for (uint16_t w : c.words) l.raw() << " " << w;
        l.raw() << "\n";
    }
}

// The resource table, CA tables and NR bitmasks are all asked for index 0.
void dump_res_alloc(listing& l, rfc_common_data* card) {
    l.title("carrier aggregation and NR bands");
    const rfc_ca_pll_sel_entry_and_unified_tbls_info_type* res = card->get_res_alloc_tbl(0);
    l.line("sr_info", field("count", res->sr_info->num_entries));
    for (uint32_t i = 0; i < res->sr_info->num_entries; ++i) {
        const rfc_sr_info_type& s = res->sr_info->entries[i];
        l.line(" ", i, s.resource_id, hex(s.tech_mask), hex(s.pll_mask));
    }
    dump_pll_table(l, "pll_sel_lte", res->pll_sel->lte);
    dump_pll_table(l, "pll_sel_nr5g", res->pll_sel->nr5g);
    dump_pll_table(l, "pll_sel_lte_nr5g", res->pll_sel->lte_nr5g);
    dump_pll_table(l, "pll_sel_wcdma", res->pll_sel->wcdma);
    dump_pll_table(l, "pll_sel_srs_carrier_switching", res->pll_sel->srs_carrier_switching);
    // The CA combo tables are listed for internal set to 0 and then to 1.
    for (uint8_t internal : {0, 1}) {
        const rfc_final_band_combo_info_type* combos = card->get_rrc_ca_table(0, internal);
        l.line("rrc_ca_table", field("internal", internal));
        dump_combos(l, " lte", combos->lte);
        dump_combos(l, " nr5g", combos->nr5g);
        dump_combos(l, " lte_nr5g", combos->lte_nr5g);
    }
    // A null answer for a sub_cap prints "none" and moves on to the next.
    for (uint8_t sub_cap : {0, 1}) {
        const rfc_bands_info_tbl_type* info = card->get_band_info_rrc_table(sub_cap);
        if (info == nullptr) {
            l.line("band_info_rrc", field("sub_cap", sub_cap), "none");
            continue;
        }
        l.line("band_info_rrc", field("sub_cap", sub_cap),
               field("nr_bands", info->nr5g->num_bands));
        for (uint32_t i = 0; i < info->nr5g->num_bands; ++i)
            l.line(" ", field("band", info->nr5g->bands[i].band));
    }
    const std::pair<const char*, const rfc_nr_band_bitmask_type*> masks[] = {
        {"nr_bands_in_endc", card->get_nr_bands_bitmask_in_endc(0)},
        {"nr_bands_in_sa", card->get_nr_bands_bitmask_in_sa(0)}};
    for (const auto& [name, mask] : masks) {
        l.raw() << name;
        // Band b is bit b%32 of word b/32; e.g. band 78 is bit 14 of word 2 and prints " n78". The
        // shift binds tighter than &, so the bit is shifted down before masking.
        for (unsigned band = 0; band < 256; ++band) {
            if (mask->words[band / 32] >> (band % 32) & 1) l.raw() << " n" << band;
        }
        l.raw() << "\n";
    }
}

void dump_versions(listing& l, rfc_common_data* card) {
    l.title("versions");
    // Version types 0 to 3 are each queried. The text buffer starts zeroed and is printed only
    // when length comes back nonzero, otherwise "-".
    for (uint8_t type = 0; type < 4; ++type) {
        uint32_t length = 0;
        char text[RFC_VER_INFO_MAX_LEN] = {};
        const bool ok = card->get_ver_info(0, type, length, text);
        l.line(field("type", type), ok ? "true" : "false", field("length", length),
               length != 0 ? text : "-");
    }
}

}  // namespace

// With no common object it returns false before writing anything or touching error control.
bool dump_card(const rfa_module& module, std::ostream& out) {
    rfc_common_data* card = module.card();
    if (card == nullptr) return false;
    // Probing answers refusals; their traces would only repeat what the listing shows.
    rfa_stub::set_error_control(0);
    listing l(out);
    // typeid names the most-derived type only if rfc_common_data is polymorphic; the spelling is
    // implementation-defined.
    l.line("card", typeid(*card).name());
    dump_registration(l, module);
    dump_signals(l, card);
    dump_devices(l, card, module);
    dump_bands(l, card);
    dump_lookups(l, card);
    dump_lists(l, card);
    dump_technologies(l);
    dump_res_alloc(l, card);
    dump_versions(l, card);
    // The traces taken here are dropped. Error control is then set to 1 rather than to whatever it
    // was before the call.
    rfa_stub::take_traces();
    rfa_stub::set_error_control(1);
    return true;
}
