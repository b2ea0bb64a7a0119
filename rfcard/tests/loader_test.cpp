// A card module as the framework drives it: registration, lifecycle, object creation and
// every accessor's answers and traces.
#include <dlfcn.h>
#include <gmock/gmock.h>

#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <typeinfo>
#include <utility>

#include "card_cases.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

namespace {

template <typename T>
T* sentinel() {
    // The pointer is never dereferenced; output arguments are preset with it so a test can tell
    // whether a call cleared them to nullptr or left them as they were.
    return reinterpret_cast<T*>(0x5A5A5A5A);
}

rfc_cfg_params_type cfg_params(int32_t band, int8_t rx_tx, uint8_t req) {
    // Value-initialising the record zeroes every field not set here, so only band, direction and
    // request type vary between calls; sig_path 12 reappears in the timing test's expected error
    // text.
    rfc_cfg_params_type cfg{};
    cfg.band = band;
    cfg.rx_tx = rx_tx;
    cfg.req = req;
    cfg.sig_path = 12;
    return cfg;
}

// Line number (from 1) of the file at path, or "" when it has none.
std::string source_line(const std::string& path, uint32_t number) {
    std::ifstream in(path);
    std::string line;
    // Counting starts at 1 to match the line numbers the traces carry; a file that cannot be
    // opened ends the loop at once and falls through to the failure below.
    for (uint32_t n = 1; std::getline(in, line); ++n) {
        if (n == number) return line;
    }
    // ADD_FAILURE records a non-fatal failure, so the caller's check still runs and fails against
    // the empty string.
    ADD_FAILURE() << path << " has no line " << number;
    return "";
}

}  // namespace

// The record the card registers must be made of the module's own exported symbols, and each
// lifecycle call must leave exactly one trace, in call order, carrying the reference id it was
// given.
TEST_P(CardTest, RegistersThroughItsRecordAndTracesTheLifecycle) {
    const std::string card = card_;
    EXPECT_EQ(module_->register_result(), 0);
    const rfc_dm_record_type& record = module_->record();
    EXPECT_EQ(&record, module_->symbol(("idyn_" + card).c_str()));
    EXPECT_EQ(record.iface, module_->symbol(("idyn_iface_0_" + card).c_str()));
    EXPECT_EQ(record.names, module_->symbol((card + "_card_iface_names").c_str()));
    EXPECT_EQ(reinterpret_cast<void*>(record.names->rfc_card_instance_get),
              module_->symbol("rfc_card_instance_get"));
    // Listed in the order of the calls below, so trace i names steps[i] with reference id 7 + i,
    // e.g. the second trace for card "abc" reads "abc_suspend dmm_refId 8".
    const char* steps[] = {"_init", "_suspend", "_resume", "_deinit"};
    EXPECT_EQ(reinterpret_cast<void*>(record.iface->init),
              module_->symbol((card + "_init").c_str()));
    EXPECT_EQ(module_->init(7), 0);
    EXPECT_EQ(module_->suspend(8), 0);
    EXPECT_EQ(module_->resume(9), 0);
    EXPECT_EQ(module_->deinit(10), 0);
    const std::vector<rfa_stub::log_record> traces = rfa_stub::take_traces();
    ASSERT_EQ(traces.size(), 4u);
    for (unsigned i = 0; i < 4; ++i) {
        const std::string message = card + steps[i] + " dmm_refId " + std::to_string(7 + i);
        EXPECT_EQ(traces[i].message, message);
        EXPECT_EQ(traces[i].level, RF_TRACE_LEVEL_LIFECYCLE);
        // The second field of the text is the level, the same RF_TRACE_LEVEL_LIFECYCLE checked on
        // the line above; the leading field is whatever line number the card reports.
        EXPECT_THAT(traces[i].text,
                    MatchesRegex("[0-9]+:2:RF:" + card + "_cmn_ag\\.cpp:RF_CARD:" + message));
    }
}

// common() creates the common object on first use and returns the same pointer afterwards, as does
// the card's exported get_instance function; technology objects appear only once get_signals_info
// has run.
TEST_P(CardTest, CreatesTheCommonObjectOnceAndTheTechnologiesWithTheSignals) {
    EXPECT_EQ(rfc_common_data::rfc_common_data_ptr, nullptr);
    rfc_common_data* common_object = common();
    ASSERT_NE(common_object, nullptr);
    EXPECT_EQ(common(), common_object);
    EXPECT_EQ(rfc_common_data::rfc_common_data_ptr, common_object);
    using get_fn = rfc_common_data* (*)();
    auto cmn_get =
        reinterpret_cast<get_fn>(module_->symbol((card_ + "_cmn_ag_get_instance").c_str()));
    ASSERT_NE(cmn_get, nullptr);
    EXPECT_EQ(cmn_get(), common_object);
    // A class at global scope is named by its length followed by its spelling, and card_ +
    // "_cmn_ag" has card_.size() + 7 characters, e.g. card "abc" gives "10abc_cmn_ag".
    EXPECT_EQ(std::string(typeid(*common_object).name()),
              std::to_string(card_.size() + 7) + card_ + "_cmn_ag");
    // The stub's allocator counts live objects, so exactly one allocation means only the common
    // object exists so far.
    EXPECT_EQ(rfa_stub::live_allocations(), 1u);

    // Before get_signals_info the framework sees only the common object.
    EXPECT_EQ(rfc_lte_data::rfc_lte_data_ptr, nullptr);
    EXPECT_EQ(rfc_nr5g_data::rfc_nr5g_data_ptr, nullptr);
    EXPECT_EQ(rfc_gnss_data::rfc_gnss_data_ptr, nullptr);
    rfc_signal_info_wrapper_type wrapper{};
    ASSERT_TRUE(common_object->get_signals_info(&wrapper));
    EXPECT_EQ(wrapper.num_signals, expect().signals);
    EXPECT_EQ(wrapper.signal_info_table, table<rfc_signal_info_type>("sig_info"));
    // Each technology pointer must be set exactly when the card case lists that technology and
    // stay null otherwise.
    EXPECT_EQ(rfc_lte_data::rfc_lte_data_ptr != nullptr, expect().has("lte"));
    EXPECT_EQ(rfc_nr5g_data::rfc_nr5g_data_ptr != nullptr, expect().has("nr5g"));
    EXPECT_EQ(rfc_wcdma_data::rfc_wcdma_data_ptr != nullptr, expect().has("wcdma"));
    EXPECT_EQ(rfc_gsm_data::rfc_gsm_data_ptr != nullptr, expect().has("gsm"));
    EXPECT_EQ(rfc_gnss_data::rfc_gnss_data_ptr != nullptr, expect().has("gnss"));
    const std::size_t technologies = expect().technologies.size();
    // One allocation per listed technology plus the common object, e.g. a card with LTE, NR5G and
    // GNSS has 4.
    EXPECT_EQ(rfa_stub::live_allocations(), 1 + technologies);
    if (expect().has("gnss")) {
        EXPECT_EQ(std::string(typeid(*rfc_gnss_data::rfc_gnss_data_ptr).name()),
                  std::to_string(card_.size() + 8) + card_ + "_gnss_ag");
    }

    // A second call reuses the objects.
    rfc_gnss_data* gnss = rfc_gnss_data::rfc_gnss_data_ptr;
    // The second call must reuse what exists: the GNSS pointer and the allocation count both stay
    // the same.
    ASSERT_TRUE(common_object->get_signals_info(&wrapper));
    EXPECT_EQ(rfc_gnss_data::rfc_gnss_data_ptr, gnss);
    EXPECT_EQ(rfa_stub::live_allocations(), 1 + technologies);
    EXPECT_THAT(trace_messages(), IsEmpty());
}

// A null wrapper is refused with one trace and creates no technology object; when every allocation
// fails the call still succeeds, reporting zero signals and one error per missing technology.
TEST_P(CardTest, SignalsInfoRefusesANullWrapperAndReportsObjectsItCannotCreate) {
    EXPECT_FALSE(common()->get_signals_info(nullptr));
    EXPECT_THAT(trace_messages(), ElementsAre(card_ + "_ag::get_signals_info(): Invalid params. "
                                                      "Returning FALSE."));
    EXPECT_EQ(rfc_lte_data::rfc_lte_data_ptr, nullptr);

    rfa_stub::set_allocation_failure(true);
    rfc_signal_info_wrapper_type wrapper{};
    // Allocation failure does not make get_signals_info fail; the signal count is what tells the
    // caller that nothing is usable.
    EXPECT_TRUE(common()->get_signals_info(&wrapper));
    EXPECT_EQ(wrapper.num_signals, 0);
    std::vector<std::string> expected;
    // The pairs are in the order the errors are expected, and technologies the card lacks are
    // skipped, so the expected list holds one line per listed technology.
    const std::pair<const char*, const char*> words[] = {
        {"lte", "LTE"}, {"nr5g", "NR5G"}, {"wcdma", "WCDMA"}, {"gsm", "GSM"}, {"gnss", "GNSS"}};
    for (const auto& [tech, word] : words) {
        if (!expect().has(tech)) continue;
        expected.push_back(std::string("RFC ERROR ") + word +
                           " Data Object is NOT Created . Cannot operate in this tech.");
    }
    EXPECT_EQ(trace_messages(), expected);
}

// The signal path table is walked in key order: every key in a gap between entries must be refused
// with the output cleared, and every present key must return its entry's data.
TEST_P(CardTest, SignalPathLookupFindsEveryKeyAndOnlyThose) {
    const rfc_path_table_info_type* sig = common()->get_sig_path_table_cfg();
    ASSERT_NE(sig, nullptr);
    rfc_data_request_type request{};
    request.req = RFC_REQ_AG_DATA;
    const rfc_sig_path_ag_data_type* out = nullptr;
    // Starting at -1 makes the first gap run from key 0 up to the first entry, so absent low keys
    // are probed too.
    int16_t previous = -1;
    for (int16_t i = 0; i < sig->num_entries; ++i) {
        const rfc_path_table_entry_type& entry = sig->entries[i];
        // Keys in the gap before this one are absent.
        for (int k = previous + 1; k < entry.key; ++k) {
            request.sig_path = static_cast<uint16_t>(k);
            EXPECT_FALSE(common()->path_cfg_data_get(&request, &out)) << k;
            EXPECT_EQ(out, nullptr);
        }
        request.sig_path = static_cast<uint16_t>(entry.key);
        ASSERT_TRUE(common()->path_cfg_data_get(&request, &out)) << entry.key;
        EXPECT_EQ(out, entry.data);
        EXPECT_EQ(out->sig_path, entry.key);
        previous = entry.key;
    }
    // The gap probes leave refusal traces; they are discarded here so the expected list below
    // holds only the four refusals that follow.
    rfa_stub::take_traces();
    // Outside the key range, negative (sign-extended, so above the last) and a wrong request.
    for (uint16_t key :
         {static_cast<uint16_t>(expect().sig_last + 1), uint16_t{0xFFFF}, uint16_t{0x8000}}) {
        request.sig_path = key;
        out = sentinel<const rfc_sig_path_ag_data_type>();
        EXPECT_FALSE(common()->path_cfg_data_get(&request, &out)) << key;
        EXPECT_EQ(out, nullptr);
    }
    request.sig_path = static_cast<uint16_t>(expect().sig_first);
    // A request type other than RFC_REQ_AG_DATA is refused even for a key that is present.
    request.req = 8;
    EXPECT_FALSE(common()->path_cfg_data_get(&request, &out));
    const std::string prefix =
        "RFC detected error. Unsupported params combo provided for API path_cfg_data_get : "
        "sig_path ";
    EXPECT_THAT(trace_messages(),
                ElementsAre(prefix + std::to_string(expect().sig_last + 1), prefix + "-1",
                            prefix + "-32768", prefix + std::to_string(expect().sig_first)));
    // With error control at 0 the same refusal leaves no trace.
    rfa_stub::set_error_control(0);
    EXPECT_FALSE(common()->path_cfg_data_get(&request, &out));
    EXPECT_THAT(trace_messages(), IsEmpty());
    // Null arguments are refused without a trace or a message, and the check that follows confirms
    // no message was logged.
    EXPECT_FALSE(common()->path_cfg_data_get(nullptr, &out));
    EXPECT_FALSE(common()->path_cfg_data_get(&request, nullptr));
    EXPECT_THAT(rfa_stub::take_messages(), IsEmpty());
}

TEST_P(CardTest, FbrxAndAntennaSwitchLookupsFindTheirKeys) {
    const rfc_path_table_info_type* fbrx = common()->get_fbrx_path_table_cfg();
    // FBRX keys run densely from 0, so key i is answered by entry i.
    ASSERT_EQ(static_cast<uint32_t>(fbrx->num_entries), expect().fbrx_paths);
    const rfc_fbrx_path_data_type* fbrx_out = nullptr;
    for (uint32_t key = 0; key < expect().fbrx_paths; ++key) {
        ASSERT_TRUE(common()->fbrx_cfg_data_get(key, &fbrx_out)) << key;
        EXPECT_EQ(fbrx_out, fbrx->entries[key].data);
        // Only the low 16 bits are the key.
        ASSERT_TRUE(common()->fbrx_cfg_data_get(0x10000 | key, &fbrx_out));
    }
    // The first key past the table is refused and the output cleared; 0xFFFF is refused as well.
    EXPECT_FALSE(common()->fbrx_cfg_data_get(expect().fbrx_paths, &fbrx_out));
    EXPECT_EQ(fbrx_out, nullptr);
    EXPECT_FALSE(common()->fbrx_cfg_data_get(0xFFFF, &fbrx_out));
    // A null output pointer is refused.
    EXPECT_FALSE(common()->fbrx_cfg_data_get(0, nullptr));

    const std::vector<int16_t>& keys = expect().ant_keys;
    rfc_cfg_params_type cfg = cfg_params(1, 0, RFC_REQ_AG_DATA);
    const rfc_ant_switch_path_data_type* ant = nullptr;
    // The probe runs from -1 to one past the largest key, relying on the case's list being sorted;
    // -1 becomes 0xFFFF once stored in the 16-bit field.
    for (int k = -1; k <= keys.back() + 1; ++k) {
        cfg.ant_switch_path = static_cast<uint16_t>(k);
        const bool present = std::find(keys.begin(), keys.end(), k) != keys.end();
        // The call succeeds exactly for keys in the card's list, and the returned record names the
        // key that was asked for.
        EXPECT_EQ(common()->get_ant_switch_path_info(&cfg, &ant), present) << k;
        if (present) {
            EXPECT_EQ(ant->ant_switch_path, k);
        } else {
            EXPECT_EQ(ant, nullptr);
        }
    }
    cfg.ant_switch_path = 0;
    // Request type 0 is refused, and no trace is left for it.
    cfg.req = 0;
    EXPECT_FALSE(common()->get_ant_switch_path_info(&cfg, &ant));
    EXPECT_THAT(trace_messages(), IsEmpty());
    // Null arguments each leave one trace, in the order called.
    EXPECT_FALSE(common()->get_ant_switch_path_info(nullptr, &ant));
    EXPECT_FALSE(common()->get_ant_switch_path_info(&cfg, nullptr));
    EXPECT_THAT(trace_messages(), ElementsAre("get_ant_switch_path_info: NULL cfg parameter",
                                              "get_ant_switch_path_info: NULL ptr "));
}

// A timing case: NR5G when nr5g is set, otherwise LTE, with the band, direction, request type and
// whether the call should succeed.
struct timing_case {
    bool nr5g;
    int32_t band;
    int8_t rx_tx;
    uint8_t req;
    bool ok;
};

TEST_P(CardTest, TimingAcceptsItsBandsDirectionsAndRequestTypes) {
    create_technologies();
    // Drawn from the cases: LTE accepts band 65 and refuses 66, NR5G accepts 42 and refuses 43,
    // request types 0 and 9 pass while 5 is refused, and LTE refuses directions 2 and -1.
    const timing_case cases[] = {
        {false, 65, 0, 9, true}, {false, 66, 0, 9, false}, {false, 0, 1, 0, true},
        {false, 3, 0, 5, false}, {false, 3, 2, 9, false},  {false, 3, -1, 9, false},
        {true, 42, 1, 9, true},  {true, 43, 1, 9, false},  {true, 0, 0, 0, true},
        {true, 13, 0, 5, false},
    };
    const auto timing = [](bool nr5g, const rfc_cfg_params_type* cfg,
                           const rfc_timing_info_type** out) {
        return nr5g ? rfc_nr5g_data::rfc_nr5g_data_ptr->timing_cfg_data_get(cfg, out)
                    : rfc_lte_data::rfc_lte_data_ptr->timing_cfg_data_get(cfg, out);
    };
    for (const timing_case& c : cases) {
        // Cases for a technology the card lacks are skipped, so every card runs only its own rows.
        if (!expect().has(c.nr5g ? "nr5g" : "lte")) continue;
        SCOPED_TRACE(std::string(c.nr5g ? "NR5G" : "LTE") + " band " + std::to_string(c.band));
        const rfc_cfg_params_type cfg = cfg_params(c.band, c.rx_tx, c.req);
        const rfc_timing_info_type* out = sentinel<const rfc_timing_info_type>();
        const bool ok = timing(c.nr5g, &cfg, &out);
        EXPECT_EQ(ok, c.ok);
        // Success returns the single timing record of that technology; failure replaces the preset
        // sentinel with nullptr.
        EXPECT_EQ(out, !ok ? nullptr : c.nr5g ? &rfc_zmx_nr5g_timing_info : &rfc_zmx_timing_info);
        const std::vector<std::string> traces = trace_messages();
        if (ok) {
            EXPECT_THAT(traces, IsEmpty());
        } else {
            // The message spells the technology as "NR 5G" or "LTE", and to_string prints the
            // int8_t direction as a number, so -1 appears as "-1".
            EXPECT_THAT(
                traces,
                ElementsAre("RFC detected error. Unsupported params combo provided by tech " +
                            std::string(c.nr5g ? "NR 5G" : "LTE") +
                            " for API timing_cfg_data_get : sig_path 12 band " +
                            std::to_string(c.band) + " rxtx " + std::to_string(c.rx_tx) +
                            " reqtype " + std::to_string(c.req)));
        }
    }
    // Without error control a refusal is silent, as null arguments always are.
    rfa_stub::set_error_control(0);
    // Band 66 is refused by LTE per the table above; this block asserts only the false results and
    // that no trace is left.
    const rfc_cfg_params_type bad = cfg_params(66, 0, 9);
    const rfc_timing_info_type* out = nullptr;
    for (bool nr5g : {false, true}) {
        if (!expect().has(nr5g ? "nr5g" : "lte")) continue;
        EXPECT_FALSE(timing(nr5g, &bad, &out));
        EXPECT_FALSE(timing(nr5g, nullptr, &out));
        EXPECT_FALSE(timing(nr5g, &bad, nullptr));
    }
    EXPECT_THAT(trace_messages(), IsEmpty());
}

TEST_P(CardTest, BandSplitAnswersItsRowsAndTheLastMatchWins) {
    create_technologies();
    // The band-split operation of each technology class the card has.
    using split_fn =
        std::function<bool(const rfc_cfg_params_type*, const rfc_band_split_list_type**)>;
    std::vector<std::pair<std::string, split_fn>> techs;
    // Each technology's band-split call is wrapped in one function type so the loops below can
    // call any class alike; the object pointer is captured when add runs, which is why
    // create_technologies comes first.
    const auto add = [&](const char* tech, auto* object) {
        if (expect().has(tech)) {
            techs.emplace_back(tech, [object](const rfc_cfg_params_type* cfg,
                                              const rfc_band_split_list_type** out) {
                return object->band_split_cfg_data_get(cfg, out);
            });
        }
    };
    add("lte", rfc_lte_data::rfc_lte_data_ptr);
    add("nr5g", rfc_nr5g_data::rfc_nr5g_data_ptr);
    add("wcdma", rfc_wcdma_data::rfc_wcdma_data_ptr);
    add("gsm", rfc_gsm_data::rfc_gsm_data_ptr);
    // Each split case names its technology, band, direction and table family; the answer must be
    // that family's table with the expected entry count.
    for (const split_case& s : expect().splits) {
        SCOPED_TRACE(s.family);
        const rfc_cfg_params_type cfg = cfg_params(s.band, s.rx_tx, 0);
        const rfc_band_split_list_type* out = nullptr;
        const auto tech = std::find_if(techs.begin(), techs.end(),
                                       [&](const auto& t) { return t.first == s.tech; });
        // A split case for a technology the card does not list fails the test here rather than
        // being skipped.
        ASSERT_NE(tech, techs.end());
        ASSERT_TRUE(tech->second(&cfg, &out));
        EXPECT_EQ(out, table<rfc_band_split_list_type>(s.family));
        EXPECT_EQ(out->num_entries, s.entries);
    }
    // A band without a split, and direction -1 with band -1, which name no row however short
    // the card's lists are; WCDMA and GSM never split. Every refusal clears the answer.
    for (const auto& [tech, split] : techs) {
        // Band 2 is used as a band without a split, and the -1/-1 pair as one no row matches.
        for (const rfc_cfg_params_type& cfg : {cfg_params(2, 0, 0), cfg_params(-1, -1, 0)}) {
            SCOPED_TRACE(tech + " band " + std::to_string(cfg.band));
            const rfc_band_split_list_type* out = sentinel<const rfc_band_split_list_type>();
            EXPECT_FALSE(split(&cfg, &out));
            EXPECT_EQ(out, nullptr);
            // Null output or null parameters are refused as well.
            EXPECT_FALSE(split(&cfg, nullptr));
            EXPECT_FALSE(split(nullptr, &out));
        }
    }
}

TEST_P(CardTest, VersionInfoIsCopiedIntoTheCallersBuffer) {
    // Room for the longest text and a margin that must stay untouched.
    std::array<char, RFC_VER_INFO_MAX_LEN + 8> buffer;
    uint32_t length = 0;
    auto ask = [&](uint8_t sub_cap, uint8_t type) {
        buffer.fill('#');
        // length is preset to a value no answer uses, so each call must overwrite it.
        length = 99;
        return common()->get_ver_info(sub_cap, type, length, buffer.data());
    };
    const std::string untouched(buffer.size(), '#');
    struct ver_case {
        uint8_t type;
        std::string text;
    };
    // Types 0 and 1 have fixed texts, and type 2 is the board version from the card case.
    const ver_case cases[] = {{0, "259.1.13"}, {1, "75-11"}, {2, expect().board_version}};
    for (const ver_case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_TRUE(ask(0, c.type));
        // length counts the terminating zero, e.g. "75-11" gives 6.
        EXPECT_EQ(length, c.text.size() + 1);
        EXPECT_STREQ(buffer.data(), c.text.c_str());
        // The text and its terminating zero, nothing beyond.
        EXPECT_EQ(buffer[length], '#');
    }
    EXPECT_THAT(trace_messages(), IsEmpty());

    // The source revision is copied, but reported as truncated.
    EXPECT_FALSE(ask(0, 3));
    EXPECT_EQ(length, 41u);
    EXPECT_THAT(buffer.data(), MatchesRegex("[0-9a-f]{40}"));
    EXPECT_EQ(buffer[length], '#');
    const std::vector<rfa_stub::log_record> traces = rfa_stub::take_traces();
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].message, "get_ver_info(): the version info has been truncated");
    EXPECT_EQ(traces[0].file, card_ + "_res_alloc_info_ag.cpp");
    EXPECT_EQ(traces[0].level, RF_TRACE_LEVEL_ERROR);

    // Other types and sub-capabilities leave the buffer alone.
    EXPECT_FALSE(ask(0, 4));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), untouched);
    EXPECT_THAT(trace_messages(),
                ElementsAre("get_ver_info(): not support ver_type 4",
                            "get_ver_info(): the version info has been truncated"));
    // A sub-capability other than 0 is refused the same way.
    EXPECT_FALSE(ask(1, 0));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), untouched);
    // Without a buffer nothing is copied; an unknown type is still reported.
    for (uint8_t type : {0, 3, 4}) {
        length = 99;
        // With a null buffer every type is refused and length set to 0, even type 0, which
        // succeeds with a buffer.
        EXPECT_FALSE(common()->get_ver_info(0, type, length, nullptr));
        EXPECT_EQ(length, 0u);
    }
    // Counted over the sub-capability call and the three null-buffer calls, exactly these two
    // messages are expected.
    EXPECT_THAT(trace_messages(),
                ElementsAre("get_ver_info(): not support ver_type 4",
                            "get_ver_info(): the version info has been truncated"));
}

// Channels 0x20 to 0x25 map onto the common properties' clock array at channel - 0x20, e.g. 0x23
// gives entry 3; other channels are refused, and their traces print the channel in decimal.
TEST_P(CardTest, RffeSpeedsPointIntoTheCommonProperties) {
    // The module's exported speeds function takes the common object as its first argument.
    const rfa_module::rffe_speeds_fn speeds = module_->rffe_speeds_info();
    ASSERT_NE(speeds, nullptr);
    const rfc_cmn_properties_type* properties = nullptr;
    ASSERT_TRUE(common()->get_cmn_properties(&properties));
    for (uint8_t channel = 0x20; channel <= 0x25; ++channel) {
        const rfc_rffe_clk_setting_type* out = nullptr;
        ASSERT_TRUE(speeds(common(), channel, &out));
        // The entry inside the record; its byte position is fixed where the record is declared.
        EXPECT_EQ(out, &properties->rffe_clk[channel - 0x20]);
        EXPECT_EQ(out->channel, channel);
        EXPECT_EQ(out->setting, expect().rffe_clocks[channel - 0x20]);
    }
    for (uint8_t channel : {0x1F, 0x26, 0xFF}) {
        const rfc_rffe_clk_setting_type* out = nullptr;
        EXPECT_FALSE(speeds(common(), channel, &out));
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_FALSE(speeds(common(), 0x20, nullptr));
    EXPECT_THAT(trace_messages(),
                ElementsAre("get_rffe_speeds_info: RFFE Channel 31 not supported.",
                            "get_rffe_speeds_info: RFFE Channel 38 not supported.",
                            "get_rffe_speeds_info: RFFE Channel 255 not supported.",
                            "get_rffe_speeds_info: NULL clk_settings parameter"));
}

// Each trace and message the card can leave is provoked, then its file and line must point at a
// source line holding the text it was made from.
TEST_P(CardTest, EveryTraceNamesALineOfTheSourceItNames) {
    // Objects that cannot be created, then every other trace and message the card has.
    rfc_signal_info_wrapper_type wrapper{};
    ASSERT_NE(common(), nullptr);
    // With allocation failing, get_signals_info leaves one trace per technology; failure is then
    // switched off so create_technologies can build the objects.
    rfa_stub::set_allocation_failure(true);
    EXPECT_TRUE(common()->get_signals_info(&wrapper));
    rfa_stub::set_allocation_failure(false);
    create_technologies();
    module_->init(1);
    module_->deinit(2);
    module_->resume(3);
    module_->suspend(4);
    EXPECT_FALSE(common()->get_signals_info(nullptr));
    rfc_data_request_type request{};
    request.req = RFC_REQ_AG_DATA;
    request.sig_path = 0x7FFF;
    const rfc_sig_path_ag_data_type* sig = nullptr;
    EXPECT_FALSE(common()->path_cfg_data_get(&request, &sig));
    const rfc_ant_switch_path_data_type* ant = nullptr;
    // Band 66 with RFC_REQ_AG_DATA serves the null-argument antenna calls and the timing refusals
    // below.
    const rfc_cfg_params_type cfg = cfg_params(66, 0, RFC_REQ_AG_DATA);
    EXPECT_FALSE(common()->get_ant_switch_path_info(nullptr, &ant));
    EXPECT_FALSE(common()->get_ant_switch_path_info(&cfg, nullptr));
    const rfc_rffe_clk_setting_type* clk = nullptr;
    EXPECT_FALSE(module_->rffe_speeds_info()(common(), 0x26, &clk));
    EXPECT_FALSE(module_->rffe_speeds_info()(common(), 0x20, nullptr));
    const rfc_timing_info_type* timing = nullptr;
    if (expect().has("lte")) {
        EXPECT_FALSE(rfc_lte_data::rfc_lte_data_ptr->timing_cfg_data_get(&cfg, &timing));
    }
    if (expect().has("nr5g")) {
        EXPECT_FALSE(rfc_nr5g_data::rfc_nr5g_data_ptr->timing_cfg_data_get(&cfg, &timing));
    }
    uint32_t length = 0;
    EXPECT_FALSE(common()->get_ver_info(0, 4, length, nullptr));
    EXPECT_FALSE(common()->get_logical_path_config(nullptr));

    const std::string cmn = card_ + "_cmn_ag.cpp";
    const std::string res_alloc = card_ + "_res_alloc_info_ag.cpp";
    std::vector<rfa_stub::log_record> records = rfa_stub::take_traces();
    const std::size_t technologies = expect().technologies.size();
    ASSERT_EQ(records.size(),
              technologies + 4 + 6 + expect().has("lte") + expect().has("nr5g") + 2);
    for (const rfa_stub::log_record& r : records) {
        SCOPED_TRACE(r.message);
        // Traces whose message begins with get_ver_info come from the version file; every other
        // trace comes from the common file.
        const bool version = r.message.rfind("get_ver_info", 0) == 0;
        EXPECT_EQ(r.file, version ? res_alloc : cmn);
        // The trace text joins line, level, "RF", file, "RF_CARD" and message with colons.
        EXPECT_EQ(r.text, std::to_string(r.line) + ":" + std::to_string(r.level) + ":RF:" + r.file +
                              ":RF_CARD:" + r.message);
    }
    const std::vector<rfa_stub::log_record> messages = rfa_stub::take_messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].file, cmn);
    // The one message, from get_logical_path_config(nullptr), is added so its line is checked too.
    records.insert(records.end(), messages.begin(), messages.end());
    // The named line of the named file holds the text the record was made from (the card's
    // name, which the file spells through a macro, aside).
    for (const rfa_stub::log_record& r : records) {
        SCOPED_TRACE(r.file + ":" + std::to_string(r.line) + " " + r.format);
        std::string text = r.format;
        // A leading file name is stripped first, then a leading card name, leaving text that the
        // source line must hold right after an opening quote.
        for (const std::string& prefix : {r.file, card_}) {
            if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
        }
        // Generated sources are read from the card case's directory.
        EXPECT_THAT(source_line(expect().generated_dir + "/" + r.file, r.line),
                    HasSubstr("\"" + text));
    }
}

// Sub-capability 0 answers with the "high" tables and any other value with nullptr; the second
// argument of get_rrc_ca_table picks the internal table, which must differ from the plain one.
TEST_P(CardTest, SubCapabilityHighOnly) {
    rfc_common_data* c = common();
    EXPECT_EQ(c->get_res_alloc_tbl(0), table<rfc_ca_pll_sel_entry_and_unified_tbls_info_type>(
                                           "ca_pll_sel_entry_and_unified_tbls_info_ca_cap_high"));
    EXPECT_NE(c->get_res_alloc_tbl(0), nullptr);
    EXPECT_EQ(c->get_res_alloc_tbl(1), nullptr);
    EXPECT_EQ(c->get_nr_bands_bitmask_in_sa(0),
              table<rfc_nr_band_bitmask_type>("nr_bands_bitmask_in_sa_sub_cap_high"));
    EXPECT_EQ(c->get_nr_bands_bitmask_in_sa(1), nullptr);
    EXPECT_EQ(c->get_nr_bands_bitmask_in_endc(0),
              table<rfc_nr_band_bitmask_type>("nr_bands_bitmask_in_endc_sub_cap_high"));
    EXPECT_EQ(c->get_nr_bands_bitmask_in_endc(2), nullptr);
    EXPECT_EQ(c->get_rrc_ca_table(0, 0),
              table<rfc_final_band_combo_info_type>(
                  "final_rfm_band_bw_class_combo_info_table_sub_cap_high"));
    EXPECT_EQ(c->get_rrc_ca_table(0, 1),
              table<rfc_final_band_combo_info_type>(
                  "final_rfm_band_bw_class_combo_info_table_internal_sub_cap_high"));
    EXPECT_NE(c->get_rrc_ca_table(0, 1), c->get_rrc_ca_table(0, 0));
    EXPECT_EQ(c->get_rrc_ca_table(1, 0), nullptr);
    EXPECT_EQ(c->get_rrc_ca_table(1, 1), nullptr);
    // Only cards whose case sets band_info_rrc return their own tables, 0 giving the high table
    // and 1 the low.
    if (expect().band_info_rrc) {
        EXPECT_EQ(c->get_band_info_rrc_table(0),
                  table<rfc_bands_info_tbl_type>("bands_info_tbl_high"));
        EXPECT_EQ(c->get_band_info_rrc_table(1),
                  table<rfc_bands_info_tbl_type>("bands_info_tbl_low"));
        EXPECT_NE(c->get_band_info_rrc_table(0), nullptr);
    } else {
        // Left to the framework's default.
        EXPECT_EQ(c->get_band_info_rrc_table(0), nullptr);
    }
}

// Selectors 1 and 2 return a count and set the table; selectors 0 and 3, or a null output, return
// 0, and a refused selector leaves a preset output as it was.
TEST_P(CardTest, SignalTablesPerTransceiver) {
    const rfc_sdr_rffe_sig_info_type* rffe = nullptr;
    EXPECT_EQ(common()->sdr_rffe_sig_info_table_get(&rffe, 1), 13u);
    EXPECT_EQ(rffe, table<rfc_sdr_rffe_sig_info_type>("sdr_rffe_sig_info"));
    EXPECT_EQ(common()->sdr_rffe_sig_info_table_get(&rffe, 2), 1u);
    EXPECT_EQ(rffe, table<rfc_sdr_rffe_sig_info_type>("sdr1_rffe_sig_info"));
    for (uint8_t selector : {0, 3}) {
        rffe = sentinel<const rfc_sdr_rffe_sig_info_type>();
        EXPECT_EQ(common()->sdr_rffe_sig_info_table_get(&rffe, selector), 0u);
        EXPECT_EQ(rffe, sentinel<const rfc_sdr_rffe_sig_info_type>());
    }
    EXPECT_EQ(common()->sdr_rffe_sig_info_table_get(nullptr, 1), 0u);

    const rfc_sdr_grfc_sig_info_type* grfc = nullptr;
    EXPECT_EQ(common()->sdr_grfc_sig_info_table_get(&grfc, 1), expect().grfc_signals);
    EXPECT_EQ(grfc, table<rfc_sdr_grfc_sig_info_type>("sdr_grfc_sig_info"));
    EXPECT_EQ(common()->sdr_grfc_sig_info_table_get(&grfc, 2), 1u);
    grfc = sentinel<const rfc_sdr_grfc_sig_info_type>();
    EXPECT_EQ(common()->sdr_grfc_sig_info_table_get(&grfc, 0), 0u);
    EXPECT_EQ(grfc, sentinel<const rfc_sdr_grfc_sig_info_type>());
    EXPECT_EQ(common()->sdr_grfc_sig_info_table_get(nullptr, 2), 0u);
    // Left to the framework.
    EXPECT_EQ(common()->blank_grfc_sig_info_table_get(&grfc, 1), 0u);
}

TEST_P(CardTest, PropertiesAndConfigurationRecords) {
    rfm_devices_configuration_type devices;
    // Filling with 0xEE exposes any field the call leaves unwritten, such as the reserved words
    // that must be 0.
    std::memset(&devices, 0xEE, sizeof devices);
    ASSERT_TRUE(common()->get_logical_path_config(&devices));
    EXPECT_EQ(devices.hardware_id, expect().hardware_id);
    EXPECT_EQ(devices.logical_device_flag, expect().logical_device_flag);
    EXPECT_EQ(devices.num_transceivers, 2u);
    EXPECT_EQ(devices.reserved[0], 0u);
    EXPECT_EQ(devices.reserved[1], 0u);
    // A null container is refused with one logged message, not a trace, whose text is prefixed
    // with the common file's name.
    EXPECT_FALSE(common()->get_logical_path_config(nullptr));
    const std::vector<rfa_stub::log_record> messages = rfa_stub::take_messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              card_ + "_cmn_ag.cpp:rfm_get_devices_configuration: Invalid Container");

    EXPECT_FALSE(common()->get_cmn_properties(nullptr));
    EXPECT_EQ(common()->get_logical_device_cfg(),
              table<rfc_logical_device_info_type>("logical_devices_list"));
    EXPECT_EQ(common()->get_phy_device_cfg(), table<rfc_phy_device_info_type>("phy_devices_list"));
    EXPECT_EQ(common()->get_sig_path_info_config(), table<rfc_sig_path_info_type>("sig_path_info"));
    EXPECT_EQ(common()->get_ant_path_info_config(), table<rfc_ant_path_info_type>("ant_path_info"));
    EXPECT_EQ(common()->get_asp_conflict_matrix(),
              table<rfc_asp_conflict_matrix_type>("asp_conflict_matrix_with_num"));
    EXPECT_EQ(common()->get_rfm_path_info_tbl(),
              table<rfc_rfm_path_info_tbl_type>("rfm_path_info_tbl"));
    EXPECT_TRUE(common()->is_fbrx_override_enabled());
    // This call succeeds even with two null arguments.
    EXPECT_TRUE(common()->rfc_get_remapped_device_info(nullptr, nullptr));
    EXPECT_EQ(common()->get_gnss_gpio_info(), nullptr);

    // Technology records, refused without somewhere to put them.
    create_technologies();
    if (expect().has("lte")) {
        const rfc_ant_switch_srs_grouping_type* srs = nullptr;
        EXPECT_FALSE(rfc_lte_data::rfc_lte_data_ptr->get_lte_srs_grouping_properties(nullptr));
        ASSERT_TRUE(rfc_lte_data::rfc_lte_data_ptr->get_lte_srs_grouping_properties(&srs));
        EXPECT_EQ(srs, table<rfc_ant_switch_srs_grouping_type>("ant_switch_srs_grouping"));
    }
    if (expect().has("wcdma")) {
        const rfc_wcdma_properties_type* wcdma = nullptr;
        EXPECT_FALSE(rfc_wcdma_data::rfc_wcdma_data_ptr->get_wcdma_properties(nullptr));
        ASSERT_TRUE(rfc_wcdma_data::rfc_wcdma_data_ptr->get_wcdma_properties(&wcdma));
        EXPECT_EQ(wcdma, table<rfc_wcdma_properties_type>("wcdma_properties"));
    }
    if (expect().has("gsm")) {
        const rfc_gsm_properties_type* gsm = nullptr;
        EXPECT_FALSE(rfc_gsm_data::rfc_gsm_data_ptr->get_gsm_properties(nullptr));
        ASSERT_TRUE(rfc_gsm_data::rfc_gsm_data_ptr->get_gsm_properties(&gsm));
        EXPECT_EQ(gsm, table<rfc_gsm_properties_type>("gsm_properties"));
    }
}

// Every test above runs once per card case, named by card_case_name.
INSTANTIATE_TEST_SUITE_P(Cards, CardTest, ::testing::ValuesIn(card_cases()), card_case_name);

// At most one card module may be loaded: a second load fails while the first lives, and releasing
// the first lets it succeed; a missing file fails with a non-empty error.
TEST(CardLoader, RefusesASecondModuleAndAMissingFile) {
    std::string error;
    std::unique_ptr<rfa_module> first = rfa_module::load(card_cases()[0].path, error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(rfa_module::load(card_cases()[1].path, error), nullptr);
    EXPECT_EQ(error, "another RF card module is loaded");
    first.reset();
    EXPECT_EQ(rfa_module::load("/nonexistent/rfcard.so", error), nullptr);
    EXPECT_FALSE(error.empty());
    std::unique_ptr<rfa_module> second = rfa_module::load(card_cases()[1].path, error);
    EXPECT_NE(second, nullptr) << error;
}
