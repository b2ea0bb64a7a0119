// The card tables walked the way the framework walks them, starting from the accessors:
// counts, sorted keys, end entries, cross references and the board's telling rows.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <tuple>
#include <utility>

#include "card_cases.h"

using ::testing::ElementsAreArray;

namespace {

// Keys of a sorted lookup table; fails the test unless strictly ascending.
std::vector<int16_t> sorted_keys(const rfc_path_table_info_type* table) {
    // Keys are collected even after a failed expectation, so the caller still compares the whole
    // list. An empty vector comes back without a failure only when num_entries is zero or
    // negative.
    std::vector<int16_t> keys;
    if (table == nullptr) {
        ADD_FAILURE() << "no table";
        return keys;
    }
    // Example: keys 3, 5, 5. The second 5 fails EXPECT_GT against back(), which is 5, but it is
    // still pushed, so the duplicate also shows up in the returned vector.
    for (int16_t i = 0; i < table->num_entries; ++i) {
        EXPECT_NE(table->entries[i].data, nullptr) << "entry " << i;
        // The first entry has no predecessor, so ascending order is checked from the second entry
        // on.
        if (!keys.empty()) {
            EXPECT_GT(table->entries[i].key, keys.back()) << "entry " << i;
        }
        keys.push_back(table->entries[i].key);
    }
    return keys;
}

// Whether object lies in the zero-filled tail of a loaded segment, which the file does not hold.
bool in_zero_fill(const void* object) {
    // The address goes in and the answer comes out through the void* data argument. The callback
    // lambda captures nothing, because it must convert to a plain function pointer for
    // dl_iterate_phdr.
    struct query {
        uintptr_t address;
        bool found;
    } q{reinterpret_cast<uintptr_t>(object), false};
    // The callback visits every loaded object and returns 0, so iteration never stops early. found
    // is only ever set, never cleared, so one matching segment in any object is enough.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* wanted = static_cast<query*>(data);
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                // dlpi_addr is the load bias, so adding p_vaddr gives the segment's run-time
                // start. The tail is [start + p_filesz, start + p_memsz). For example, with start
                // 0x1000, filesz 0x200 and memsz 0x500, address 0x1300 counts and 0x1100 does not.
                const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
                // Only PT_LOAD segments are mapped into memory. Other header types are skipped
                // even if their ranges would match.
                if (ph.p_type == PT_LOAD && wanted->address >= start + ph.p_filesz &&
                    wanted->address < start + ph.p_memsz) {
                    wanted->found = true;
                }
            }
            return 0;
        },
        &q);
    return q.found;
}

}  // namespace

// Band tables of technologies the card lacks must be all zero and lie in the zero-filled tail. The
// path-info table that points at them must lie in file-backed bytes.
TEST_P(CardTest, EmptyBandTablesAreZeroAndTakeNoFileSpace) {
    const rfc_rfm_path_info_tbl_type* info = common()->get_rfm_path_info_tbl();
    ASSERT_NE(info, nullptr);
    // These four slots are expected empty for every card. The loop below adds the slot of each of
    // the five named technologies the card's expectation does not have.
    std::vector<rfc_path_info_slot> empty = {RFC_SLOT_CDMA, RFC_SLOT_TDSCDMA, RFC_SLOT_WLAN,
                                             RFC_SLOT_BT};
    const std::pair<const char*, rfc_path_info_slot> techs[] = {{"lte", RFC_SLOT_LTE},
                                                                {"nr5g", RFC_SLOT_NR5G},
                                                                {"wcdma", RFC_SLOT_WCDMA},
                                                                {"gsm", RFC_SLOT_GSM},
                                                                {"gnss", RFC_SLOT_GNSS}};
    for (const auto& [tech, slot] : techs) {
        if (!expect().has(tech)) empty.push_back(slot);
    }
    for (rfc_path_info_slot slot : empty) {
        // The slot number labels any failure, so the offending technology slot can be identified.
        SCOPED_TRACE(slot);
        const rfc_band_tbl_type* bands = info->tech[slot];
        ASSERT_NE(bands, nullptr);
        EXPECT_EQ(bands->num_bands, 0u);
        EXPECT_EQ(bands->bands, nullptr);
        // A zero count and a null pointer make the whole band table zero. It must also occupy no
        // bytes in the file image.
        EXPECT_TRUE(in_zero_fill(bands));
    }
    // The path-info table holds non-null slot pointers, so it must not be in a zero-filled tail.
    EXPECT_FALSE(in_zero_fill(info));
}

TEST_P(CardTest, SignalTablesEndWithTheirMarker) {
    rfc_signal_info_wrapper_type wrapper{};
    // The count reported in the wrapper includes the final end entry, so expect().signals counts
    // that entry too.
    ASSERT_TRUE(common()->get_signals_info(&wrapper));
    const rfc_signal_info_type* sig = wrapper.signal_info_table;
    ASSERT_EQ(wrapper.num_signals, expect().signals);
    // i + 1 < num_signals stops before the last entry. Every real signal must carry a name and
    // must not be the end value.
    for (unsigned i = 0; i + 1 < wrapper.num_signals; ++i) {
        EXPECT_NE(sig[i].signal_num, RFC_SIG_END);
        EXPECT_NE(sig[i].signal_name, nullptr);
    }
    EXPECT_EQ(sig[wrapper.num_signals - 1].signal_num, RFC_SIG_END);
    // The first signal: 0x76 "grfc[1]", type bytes 1 and 3, GRFC 1, then 2, 0, 0, 0, 1, 0.
    EXPECT_EQ(sig[0].signal_num, 0x76u);
    EXPECT_STREQ(sig[0].signal_name, "grfc[1]");
    EXPECT_EQ(sig[0].signal_type, 1);
    EXPECT_EQ(sig[0].output_type, 3);
    EXPECT_EQ(sig[0].grfc_num, 1);
    EXPECT_THAT((std::vector<uint32_t>{sig[0].init_state, sig[0].on_delay, sig[0].off_delay,
                                       sig[0].timing_ref, sig[0].active_high, sig[0].flags}),
                ElementsAreArray({2, 0, 0, 0, 1, 0}));

    // Transceiver 1 reports 13 entries: twelve signals with sig_index 0 to 11, all of kind 2, then
    // the end entry with kind all ones.
    const rfc_sdr_rffe_sig_info_type* rffe = nullptr;
    ASSERT_EQ(common()->sdr_rffe_sig_info_table_get(&rffe, 1), 13u);
    for (uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(rffe[i].sig_index, i);
        EXPECT_EQ(rffe[i].kind, 2u);
    }
    EXPECT_EQ(rffe[12].sig_index, RFC_SIG_END);
    EXPECT_EQ(rffe[12].kind, 0xFFFFFFFFu);
    // Transceiver 2 reports a count of 1, so its table holds only the end entry.
    ASSERT_EQ(common()->sdr_rffe_sig_info_table_get(&rffe, 2), 1u);
    EXPECT_EQ(rffe[0].sig_index, RFC_SIG_END);

    // Both transceivers' GRFC tables must finish with an entry carrying both the end index and the
    // end owner tag.
    for (uint8_t transceiver : {1, 2}) {
        const rfc_sdr_grfc_sig_info_type* grfc = nullptr;
        const uint32_t n = common()->sdr_grfc_sig_info_table_get(&grfc, transceiver);
        // The assertion guarantees n - 1 below cannot wrap around to a huge unsigned index.
        ASSERT_GE(n, 1u);
        for (uint32_t i = 0; i + 1 < n; ++i) EXPECT_NE(grfc[i].sig_index, RFC_SIG_END);
        EXPECT_EQ(grfc[n - 1].sig_index, RFC_SIG_END);
        EXPECT_EQ(grfc[n - 1].owner, RFC_GRFC_END_TAG);
    }
}

TEST_P(CardTest, BandTablesHoldEachBandsPaths) {
    const rfc_rfm_path_info_tbl_type* info = common()->get_rfm_path_info_tbl();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->version, 1u);
    struct tech_bands {
        rfc_path_info_slot slot;
        const char* name;
        uint32_t number;
        std::vector<band_paths> bands;
    };
    // Rows with number 0 and no expected bands still require the slot to be the named "<tech>_tbl"
    // table, with zero bands and a null band pointer.
    const tech_bands techs[] = {
        {RFC_SLOT_LTE, "lte", RFC_TECH_LTE, expect().lte},
        {RFC_SLOT_NR5G, "nr5g", RFC_TECH_NR5G, expect().nr5g},
        {RFC_SLOT_WCDMA, "wcdma", RFC_TECH_WCDMA, expect().wcdma},
        {RFC_SLOT_GSM, "gsm", RFC_TECH_GSM, expect().gsm},
        {RFC_SLOT_GNSS, "gnss", RFC_TECH_GNSS, expect().gnss},
        {RFC_SLOT_CDMA, "cdma", 0, {}},
        {RFC_SLOT_TDSCDMA, "tdscdma", 0, {}},
        {RFC_SLOT_WLAN, "wlan", 0, {}},
        {RFC_SLOT_BT, "bt", 0, {}},
    };
    // One request is reused for every path lookup; only sig_path changes between calls.
    rfc_data_request_type request{};
    request.req = RFC_REQ_AG_DATA;
    for (const tech_bands& t : techs) {
        SCOPED_TRACE(t.name);
        const rfc_band_tbl_type* bands = info->tech[t.slot];
        // The slot must be the very address that table<> gives for the name "<tech>_tbl", not
        // merely an equal table.
        ASSERT_EQ(bands, table<rfc_band_tbl_type>(std::string(t.name) + "_tbl"));
        ASSERT_EQ(bands->num_bands, t.bands.size());
        if (t.bands.empty()) {
            EXPECT_EQ(bands->bands, nullptr);
            continue;
        }
        for (uint32_t i = 0; i < bands->num_bands; ++i) {
            const rfc_band_path_info_type& band = bands->bands[i];
            const band_paths& want = t.bands[i];
            // The prefix composes exported names. For example, tech "lte" and band "28" give
            // "lte_band28", whose receive paths must be "lte_band28_rx_path_info".
            const std::string prefix = std::string(t.name) + "_band" + want.band;
            SCOPED_TRACE(prefix);
            EXPECT_EQ(band.tech, t.number);
            // Band ids run consecutively from RFC_BAND_ID_BASE in the order of the expected list,
            // so the third band has RFC_BAND_ID_BASE + 2.
            EXPECT_EQ(band.band_id, RFC_BAND_ID_BASE + i);
            EXPECT_EQ(band.num_rx_paths, want.rx);
            EXPECT_EQ(band.num_tx_paths, want.tx);
            EXPECT_EQ(band.rx_paths, table<rfc_path_entry_type>(prefix + "_rx_path_info"));
            EXPECT_EQ(band.tx_paths, table<rfc_path_entry_type>(prefix + "_tx_path_info"));
            // A band without transmit paths must have a null transmit pointer, and a band with
            // transmit paths a non-null one.
            EXPECT_EQ(band.tx_paths == nullptr, want.tx == 0);
            for (uint32_t w : band.reserved2) EXPECT_EQ(w, 0u);
            // Every path names a signal path the card can look up.
            const rfc_path_entry_type* paths[] = {band.rx_paths, band.tx_paths};
            const uint32_t counts[] = {band.num_rx_paths, band.num_tx_paths};
            // dir doubles as the expected rx_tx value: 0 for receive entries and 1 for transmit
            // entries.
            for (int dir = 0; dir < 2; ++dir) {
                for (uint32_t p = 0; p < counts[dir]; ++p) {
                    // The signal path is narrowed to 16 bits for the request. Every path must
                    // resolve through path_cfg_data_get, so a band cannot name a signal path
                    // missing from the lookup table.
                    request.sig_path = static_cast<uint16_t>(paths[dir][p].sig_path);
                    const rfc_sig_path_ag_data_type* out = nullptr;
                    EXPECT_TRUE(common()->path_cfg_data_get(&request, &out)) << p;
                    EXPECT_EQ(paths[dir][p].rx_tx, static_cast<uint32_t>(dir));
                }
            }
        }
    }
}

TEST_P(CardTest, LookupTablesHaveTheirKeys) {
    // sorted_keys already reports a null, unsorted or duplicated table. The size is asserted
    // first, so front and back are compared against the expected first and last keys.
    const std::vector<int16_t> sig = sorted_keys(common()->get_sig_path_table_cfg());
    ASSERT_EQ(sig.size(), expect().sig_paths);
    EXPECT_EQ(sig.front(), expect().sig_first);
    EXPECT_EQ(sig.back(), expect().sig_last);
    const rfc_path_table_info_type* sig_table = common()->get_sig_path_table_cfg();
    // Each entry's record must carry the same sig_path as the key it is filed under, and must list
    // at least one device.
    for (int16_t i = 0; i < sig_table->num_entries; ++i) {
        const auto* record =
            static_cast<const rfc_sig_path_ag_data_type*>(sig_table->entries[i].data);
        EXPECT_EQ(record->sig_path, sig_table->entries[i].key);
        EXPECT_GT(record->num_devices, 0u);
        EXPECT_NE(record->devices, nullptr);
    }

    // Antenna keys are compared as a whole list, so order and count both matter.
    EXPECT_EQ(sorted_keys(common()->get_antenna_path_table_cfg()), expect().ant_keys);

    const std::vector<int16_t> fbrx = sorted_keys(common()->get_fbrx_path_table_cfg());
    ASSERT_EQ(fbrx.size(), expect().fbrx_paths);
    // FBRx keys must be exactly 0 to n-1, so a key doubles as an index. For example, three paths
    // give keys 0, 1 and 2.
    for (std::size_t i = 0; i < fbrx.size(); ++i) EXPECT_EQ(fbrx[i], static_cast<int16_t>(i));
    EXPECT_EQ(common()->get_fbrx_path_table_cfg()->entries[0].data,
              table<rfc_fbrx_path_data_type>("fbrx_path_info"));
}

TEST_P(CardTest, ConcurrencyAntennaAndConflictLists) {
    const rfc_sig_path_info_type* info = common()->get_sig_path_info_config();
    ASSERT_NE(info, nullptr);
    struct list_case {
        const rfc_path_pair_list_type* list;
        const char* family;
        uint32_t count;
    };
    // Each row pairs a list pointer from the sig-path info with its exported name and its expected
    // entry count.
    const list_case lists[] = {
        {info->concurrency_allowed, "concurrency_exception_allowed_list",
         expect().concurrency_allowed},
        {info->concurrency_disallowed, "concurrency_exception_disallowed_list",
         expect().concurrency_disallowed},
        {info->msim_concurrency_allowed, "msim_concurrency_exception_allowed_list",
         expect().msim_allowed},
        {info->msim_concurrency_disallowed, "msim_concurrency_exception_disallowed_list",
         expect().msim_disallowed},
    };
    for (const list_case& l : lists) {
        SCOPED_TRACE(l.family);
        ASSERT_EQ(l.list, table<rfc_path_pair_list_type>(l.family));
        EXPECT_EQ(l.list->num_entries, l.count);
        // An empty list has a null entries pointer, and a non-empty list a non-null one.
        EXPECT_EQ(l.list->entries == nullptr, l.count == 0);
    }
    ASSERT_NE(info->ant_sharing_allowed, nullptr);

    // The antenna lists are checked only by identity with their exported names, not by count.
    const rfc_ant_path_info_type* ant = common()->get_ant_path_info_config();
    ASSERT_NE(ant, nullptr);
    EXPECT_EQ(ant->exception_allowed,
              table<rfc_path_pair_list_type>("antenna_exception_allowed_list"));
    EXPECT_EQ(ant->exception_disallowed,
              table<rfc_path_pair_list_type>("antenna_exception_disallowed_list"));
    EXPECT_EQ(ant->path_sel_table, table<rfc_path_pair_list_type>("ant_path_sel_table"));
    EXPECT_EQ(ant->sel_tbl_idx_mapping,
              table<rfc_path_pair_list_type>("ant_sel_tbl_idx_mapping_table"));

    const rfc_asp_conflict_matrix_type* conflicts = common()->get_asp_conflict_matrix();
    // The count is asserted before the entries pointer is compared, so a wrong size stops the test
    // here.
    ASSERT_EQ(conflicts->num_entries, expect().conflicts);
    EXPECT_EQ(conflicts->entries, table<rfc_asp_conflict_entry_type>("asp_conflict_matrix"));
}

TEST_P(CardTest, RecordsNameOnlyTheCardsOwnTechnologies) {
    // Technology numbers: WCDMA 1, GSM 2, GNSS 7, LTE 8, NR5G 19.
    const std::pair<const char*, uint32_t> numbers[] = {
        {"wcdma", 1}, {"gsm", 2}, {"gnss", 7}, {"lte", 8}, {"nr5g", 19}};
    // own holds the numbers of the technologies the card has. For example, a card with only LTE
    // and NR5G gets {8, 19}.
    std::set<uint32_t> own;
    for (const auto& [tech, number] : numbers) {
        if (expect().has(tech)) own.insert(number);
    }
    const rfc_path_table_info_type* sig = common()->get_sig_path_table_cfg();
    for (int16_t i = 0; i < sig->num_entries; ++i) {
        const auto* record = static_cast<const rfc_sig_path_ag_data_type*>(sig->entries[i].data);
        // Unary plus promotes a character-sized tech value, so the message prints it as a number.
        EXPECT_TRUE(own.count(record->tech))
            << "signal path " << record->sig_path << " names " << +record->tech;
    }
    const rfc_asp_conflict_matrix_type* conflicts = common()->get_asp_conflict_matrix();
    for (uint32_t i = 0; i < conflicts->num_entries; ++i) {
        EXPECT_TRUE(own.count(conflicts->entries[i].tech_a)) << "conflict " << i;
        EXPECT_TRUE(own.count(conflicts->entries[i].tech_b)) << "conflict " << i;
    }
    // LTE keys name LTE bands only, NR5G keys NR bands only.
    const auto bands_of = [](const std::vector<band_paths>& bands) {
        std::set<uint32_t> band_numbers;
        // Each expected band string is parsed as an unsigned number, so "28" becomes 28. A
        // non-numeric band string would make std::stoul throw.
        for (const band_paths& b : bands) band_numbers.insert(std::stoul(b.band));
        return band_numbers;
    };
    // The LTE key sets are checked against the LTE bands and the NR5G key sets against the NR
    // bands; the two sets are not mixed.
    const std::set<uint32_t> lte = bands_of(expect().lte), nr = bands_of(expect().nr5g);
    // Only sub-capability 0's resource allocation tables are inspected.
    const rfc_ca_pll_sel_tbls_info_type* pll = common()->get_res_alloc_tbl(0)->pll_sel;
    for (const auto& [t, bands] : {std::pair{pll->lte, lte}, std::pair{pll->nr5g, nr}}) {
        for (uint32_t s = 0; s < t->num_key_sets; ++s) {
            const rfc_pll_sel_key_set_type& set = t->key_sets[s];
            // num_keys is read through a pointer. Each key holds one band per carrier, and every
            // one of those bands must belong to that table's technology.
            for (uint32_t k = 0; k < *set.num_keys; ++k) {
                for (uint32_t c = 0; c < set.num_carriers; ++c) {
                    EXPECT_TRUE(bands.count(set.keys[k].band[c])) << set.keys[k].band[c];
                }
            }
        }
    }
}

TEST_P(CardTest, BandSplitListsCoverAscendingChannelRanges) {
    // This creates the technology objects; the band-28 lookup below calls through
    // rfc_lte_data_ptr.
    create_technologies();
    for (const split_case& s : expect().splits) {
        SCOPED_TRACE(s.family);
        const auto* list = table<rfc_band_split_list_type>(s.family);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->num_entries, s.entries);
        // Entries must be non-empty ranges in ascending order without overlap, with sub_band equal
        // to the index. For example, [100, 199] followed by [200, 299] passes, while [100, 200]
        // followed by [200, 299] fails.
        for (uint32_t i = 0; i < list->num_entries; ++i) {
            const rfc_band_split_entry_type& e = list->entries[i];
            EXPECT_LE(e.first_channel, e.last_channel);
            if (i > 0) {
                EXPECT_GT(e.first_channel, list->entries[i - 1].last_channel);
            }
            EXPECT_EQ(e.sub_band, i);
            EXPECT_EQ(e.end_marker, 0xFFu);
        }
    }
    // The LTE band-28 receive split: its first entry covers channels 9210 to 9374.
    for (const split_case& s : expect().splits) {
        // Only the band-28 receive row is also checked through the lookup. The other families get
        // just the structural checks above.
        if (std::string(s.family) != "rx_lte_b28_split_cfg") continue;
        // The immediately invoked lambda builds a const request that is all zero apart from the
        // band.
        const rfc_cfg_params_type cfg = [&] {
            rfc_cfg_params_type c{};
            c.band = s.band;
            return c;
        }();
        const rfc_band_split_list_type* rx = nullptr;
        // The lookup must resolve the band to a list, which is read only after the call succeeds.
        ASSERT_TRUE(rfc_lte_data::rfc_lte_data_ptr->band_split_cfg_data_get(&cfg, &rx));
        EXPECT_EQ(rx->entries[0].first_channel, 9210u);
        EXPECT_EQ(rx->entries[0].last_channel, 9374u);
    }
}

TEST_P(CardTest, PropertiesOfTheBoard) {
    const rfc_cmn_properties_type* properties = nullptr;
    ASSERT_TRUE(common()->get_cmn_properties(&properties));
    EXPECT_EQ(properties->version, 0u);
    EXPECT_EQ(properties->hardware_id, expect().hardware_id);
    // Clock channels are numbered consecutively from 0x20, so entry i has channel 0x20 + i; for
    // example, the third entry has channel 0x22.
    for (unsigned i = 0; i < RFC_RFFE_CHANNELS; ++i) {
        EXPECT_EQ(properties->rffe_clk[i].channel, 0x20 + i);
        EXPECT_EQ(properties->rffe_clk[i].setting, expect().rffe_clocks[i]);
    }
    EXPECT_EQ(
        table<rfc_logical_device_properties_type>("logical_device_properties")->logical_device_flag,
        expect().logical_device_flag);
    const rfc_logical_device_info_type* logical = common()->get_logical_device_cfg();
    const rfc_phy_device_info_type* phy = common()->get_phy_device_cfg();
    // There must be at least one logical device, and each must refer to a physical device index
    // inside the physical table.
    ASSERT_GT(logical->num_devices, 0u);
    for (uint32_t i = 0; i < logical->num_devices; ++i) {
        EXPECT_LT(logical->devices[i].phy_index, phy->num_devices);
    }

    // The technology objects are created here because the LTE and WCDMA property accessors below
    // call through their static pointers.
    create_technologies();
    if (expect().has("lte")) {
        // Antenna pairs (0, 1) and (2, 3).
        const rfc_ant_switch_srs_grouping_type* srs = nullptr;
        ASSERT_TRUE(rfc_lte_data::rfc_lte_data_ptr->get_lte_srs_grouping_properties(&srs));
        ASSERT_EQ(srs->num_pairs, 2u);
        EXPECT_EQ(srs->pairs[0].first, 0);
        EXPECT_EQ(srs->pairs[0].second, 1);
        EXPECT_EQ(srs->pairs[1].first, 2);
        EXPECT_EQ(srs->pairs[1].second, 3);
    }
    if (expect().has("wcdma")) {
        const rfc_wcdma_properties_type* wcdma = nullptr;
        ASSERT_TRUE(rfc_wcdma_data::rfc_wcdma_data_ptr->get_wcdma_properties(&wcdma));
        EXPECT_EQ(wcdma->flags, 0u);
        EXPECT_EQ(wcdma->reserved, 0u);
    }
}

TEST_P(CardTest, CarrierAggregationAndNrBandTables) {
    // Argument 0 gives the table this test treats as high and argument 1 the low one. A card
    // without band info must return null for 0.
    const rfc_bands_info_tbl_type* high = common()->get_band_info_rrc_table(0);
    if (expect().band_info_rrc) {
        ASSERT_NE(high, nullptr);
        const rfc_bands_info_tbl_type* low = common()->get_band_info_rrc_table(1);
        // Both tables list the same number of NR bands. The high table must list them in the
        // expected NR5G order, compared as decimal strings.
        EXPECT_EQ(high->nr5g->num_bands, expect().nr_band_infos);
        EXPECT_EQ(low->nr5g->num_bands, expect().nr_band_infos);
        for (uint32_t i = 0; i < high->nr5g->num_bands; ++i) {
            EXPECT_EQ(std::to_string(high->nr5g->bands[i].band), expect().nr5g[i].band);
        }
    } else {
        EXPECT_EQ(high, nullptr);
    }
    // Every NR band the bitmasks name is one of the card's.
    for (const rfc_nr_band_bitmask_type* mask :
         {common()->get_nr_bands_bitmask_in_sa(0), common()->get_nr_bands_bitmask_in_endc(0)}) {
        ASSERT_NE(mask, nullptr);
        // Band b is bit b % 32 of 32-bit word b / 32; for example, band 78 is bit 14 of word 2.
        // Only bands 0 to 255 are examined.
        for (unsigned band = 0; band < 256; ++band) {
            if ((mask->words[band / 32] >> (band % 32) & 1) == 0) continue;
            bool known = false;
            // The expected band strings are compared with the decimal text of the bit number, so
            // bit 78 needs an expected band "78".
            for (const band_paths& b : expect().nr5g) known |= b.band == std::to_string(band);
            EXPECT_TRUE(known) << "n" << band;
        }
    }

    const rfc_ca_pll_sel_entry_and_unified_tbls_info_type* res = common()->get_res_alloc_tbl(0);
    ASSERT_NE(res->pll_sel, nullptr);
    // The shared resource info must be the exported high table and must hold at least one entry,
    // since resource indices below point into it.
    ASSERT_EQ(res->sr_info, table<rfc_sr_info_tbl_type>("sr_info_tbl_sub_cap_high"));
    EXPECT_GT(res->sr_info->num_entries, 0u);
    EXPECT_EQ(res->pll_sel,
              table<rfc_ca_pll_sel_tbls_info_type>("ca_pll_sel_tbls_info_ca_cap_high"));
    const rfc_pll_sel_tbl_type* pll[] = {res->pll_sel->lte, res->pll_sel->nr5g,
                                         res->pll_sel->lte_nr5g, res->pll_sel->wcdma,
                                         res->pll_sel->srs_carrier_switching};
    // Each PLL selection table has its own resource and index maps.
    const char* const pll_names[] = {"lte", "nr5g", "lte_nr5g", "wcdma", "srs_carrier_switching"};
    // Each of the five PLL tables is traced by name. Its resource tables must be the exported ones
    // with that prefix, e.g. "nr5g_sr_rsrc_tbl_sub_cap_high".
    for (std::size_t i = 0; i < std::size(pll); ++i) {
        const rfc_pll_sel_tbl_type* t = pll[i];
        const std::string name = pll_names[i];
        SCOPED_TRACE(name);
        ASSERT_NE(t, nullptr);
        for (uint32_t s = 0; s < t->num_key_sets; ++s) {
            EXPECT_GT(*t->key_sets[s].num_keys, 0u);
            EXPECT_NE(t->key_sets[s].keys, nullptr);
        }
        EXPECT_EQ(t->rsrc_tbl, table<uint8_t>(name + "_sr_rsrc_tbl_sub_cap_high"));
        EXPECT_EQ(t->rsrc_indices_map, table<uint8_t>(name + "_rsrc_indices_map_tbl_sub_cap_high"));
        // A null resource table goes with zero resources. Each mapped resource index must fall
        // inside sr_info's entries.
        EXPECT_EQ(t->rsrc_tbl == nullptr, t->num_resources == 0);
        for (uint32_t r = 0; r < t->num_resources; ++r) {
            EXPECT_LT(t->rsrc_indices_map[r], res->sr_info->num_entries);
        }
    }
    // The tables of technologies the card has hold keys and combinations, the others none.
    const bool lte = expect().has("lte"), nr = expect().has("nr5g");
    // The combination table is fetched with arguments 0, 0. It must always carry an LTE table,
    // even for a card without LTE.
    const rfc_final_band_combo_info_type* combos = common()->get_rrc_ca_table(0, 0);
    ASSERT_NE(combos->lte, nullptr);
    const std::tuple<const rfc_pll_sel_tbl_type*, const rfc_combos_info_table_type*, bool> kept[] =
        {{res->pll_sel->lte, combos->lte, lte},
         {res->pll_sel->nr5g, combos->nr5g, nr},
         {res->pll_sel->lte_nr5g, combos->lte_nr5g, lte && nr}};
    // A technology the card has must have key sets and combinations. A missing one has neither,
    // and no resources either; the LTE with NR row needs both technologies.
    for (const auto& [pll_table, combo_table, present] : kept) {
        EXPECT_EQ(pll_table->num_key_sets > 0, present);
        EXPECT_EQ(combo_table->num_combos > 0, present);
        if (!present) {
            EXPECT_EQ(pll_table->num_resources, 0u);
        }
    }
    if (lte) {
        // The exported entry count of the single-carrier LTE key set must match what the first key
        // set reports through its num_keys pointer.
        EXPECT_EQ(*table<uint32_t>("lte_1cc_pll_sel_search_key_entries_sub_cap_high_num"),
                  *res->pll_sel->lte->key_sets[0].num_keys);
    }
    // LTE combinations carry no antenna table. Those involving NR share the ENDC antenna table and
    // the exported NR band group table.
    EXPECT_EQ(combos->lte->antenna_table, nullptr);
    for (const rfc_combos_info_table_type* with_nr : {combos->nr5g, combos->lte_nr5g}) {
        EXPECT_EQ(with_nr->antenna_table, rf_endc_band_combo_antenna_table);
        EXPECT_EQ(with_nr->band_groups, table<rfc_nr_band_group_table_type>("NR_band_group_table"));
    }
}
