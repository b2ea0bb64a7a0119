#include "card_cases.h"

namespace {

std::vector<int16_t> key_range(int16_t first, int16_t last) {
    std::vector<int16_t> keys;
    for (int k = first; k <= last; ++k) keys.push_back(static_cast<int16_t>(k));
    return keys;
}

const std::vector<band_paths> gnss_bands = {{"L1", 1, 0}, {"L5", 1, 0}};

}  // namespace

const std::vector<card_case>& card_cases() {
    static const std::vector<card_case> cases = {
        {"rfcard855",
         RFCARD855_PATH,
         "rfc_hwid855_1xtorvik_rv31_em_apt_ag",
         855,
         true,
         true,
         true,
         7,
         4,
         262,
         0,
         278,
         key_range(0, 47),
         6,
         17,
         240,
         0,
         582,
         48,
         13,
         1,
         {6, 6, 6, 3, 6, 6},
         "62",
         {{"1", 44, 4},  {"2", 20, 2},  {"3", 44, 4},  {"4", 20, 2},  {"5", 16, 4},  {"7", 32, 4},
          {"8", 16, 4},  {"12", 10, 2}, {"17", 10, 2}, {"18", 16, 4}, {"19", 16, 4}, {"20", 24, 2},
          {"26", 16, 4}, {"28", 24, 4}, {"32", 10, 0}, {"34", 20, 4}, {"38", 64, 3}, {"39", 20, 4},
          {"40", 32, 3}, {"41", 40, 3}, {"42", 30, 2}},
         {{"1", 44, 4},
          {"3", 44, 4},
          {"5", 16, 4},
          {"7", 32, 4},
          {"8", 16, 4},
          {"20", 24, 2},
          {"28", 48, 8},
          {"38", 72, 6},
          {"40", 64, 6},
          {"41", 72, 6},
          {"77", 60, 8},
          {"78", 60, 8},
          {"79", 40, 8}},
         {{"1", 16, 2}, {"2", 16, 2}, {"4", 16, 2}, {"5", 8, 2}, {"8", 8, 2}, {"19", 8, 2}},
         {{"850", 8, 2}, {"900", 8, 2}, {"1800", 4, 2}, {"1900", 4, 2}},
         {{"lte", 0, 27, "rx_lte_b28_split_cfg", 12},
          {"lte", 1, 27, "tx_lte_b28_split_cfg", 12},
          // The b28 rows share band 13 with the n28 rows and come last: they always win.
          {"nr5g", 0, 13, "rx_nr5g_b28_split_cfg", 2},
          {"nr5g", 1, 13, "tx_nr5g_b28_split_cfg", 2}}},
        {"rfcard856",
         RFCARD856_PATH,
         "rfc_hwid856_1xtorvik_rv32_gl_apt_ag",
         856,
         false,
         true,
         false,
         4,
         4,
         102,
         0,
         236,
         {0, 1, 45},
         1,
         21,
         0,
         105,
         575,
         46,
         0,
         0,
         {6, 6, 6, 6, 6, 6},
         "40",
         {{"1", 10, 1},  {"2", 10, 1},  {"3", 10, 1},  {"4", 10, 1},  {"7", 10, 1},  {"25", 10, 1},
          {"34", 10, 1}, {"38", 10, 1}, {"39", 10, 1}, {"40", 10, 1}, {"41", 10, 1}, {"66", 10, 1},
          {"5", 4, 1},   {"8", 4, 1},   {"12", 4, 1},  {"13", 4, 1},  {"14", 4, 1},  {"17", 4, 1},
          {"18", 4, 1},  {"19", 4, 1},  {"20", 4, 1},  {"26", 4, 1},  {"28", 4, 1},  {"71", 4, 1}},
         {},
         {{"1", 4, 1}, {"2", 4, 1}, {"4", 4, 1}, {"5", 4, 1}, {"8", 4, 1}, {"19", 4, 1}},
         {{"850", 4, 1}, {"900", 4, 1}, {"1800", 6, 1}, {"1900", 6, 1}},
         {{"lte", 0, 27, "rx_lte_b28_split_cfg", 12}, {"lte", 1, 27, "tx_lte_b28_split_cfg", 12}}},
        {"rfcard857",
         RFCARD857_PATH,
         "rfc_hwid857_1xtorvik_rv31_ce_vr_apt_ag",
         857,
         true,
         false,
         true,
         6,
         6,
         72,
         0,
         83,
         key_range(0, 48),
         5,
         364,
         0,
         32,
         38,
         49,
         8,
         1,
         {6, 6, 6, 6, 6, 6},
         "40",
         {{"1", 14, 1},
          {"3", 8, 1},
          {"5", 4, 1},
          {"8", 4, 1},
          {"34", 8, 1},
          {"38", 32, 1},
          {"39", 8, 1},
          {"40", 8, 1},
          {"41", 56, 1}},
         {{"1", 14, 1},
          {"3", 8, 1},
          {"5", 4, 1},
          {"8", 4, 1},
          {"28", 8, 2},
          {"41", 56, 4},
          {"78", 40, 4},
          {"79", 40, 4}},
         {{"1", 14, 1}, {"5", 4, 1}, {"8", 4, 1}},
         {},
         {{"lte", 1, 40, "tx_lte_b41_split_cfg", 14},
          {"nr5g", 0, 13, "rx_nr5g_n28_split_cfg", 2},
          {"nr5g", 1, 13, "tx_nr5g_n28_split_cfg", 2}}},
    };
    return cases;
}

void PrintTo(const card_case& c, std::ostream* os) { *os << c.module; }

std::string card_case_name(const ::testing::TestParamInfo<card_case>& info) {
    return info.param.module;
}

void CardTest::SetUp() {
    rfa_stub::set_error_control(1);
    rfa_stub::set_allocation_failure(false);
    std::string error;
    module_ = rfa_module::load(expect().path, error);
    ASSERT_NE(module_, nullptr) << error;
    card_ = expect().card;
    rfa_stub::take_traces();
    rfa_stub::take_messages();
}

void CardTest::TearDown() {
    module_.reset();
    rfa_stub::set_allocation_failure(false);
    EXPECT_EQ(rfa_stub::live_allocations(), 0u) << "card objects left behind";
}

void CardTest::create_technologies() {
    rfc_signal_info_wrapper_type wrapper{};
    ASSERT_TRUE(common()->get_signals_info(&wrapper));
}

std::vector<std::string> trace_messages() {
    std::vector<std::string> out;
    for (const rfa_stub::log_record& r : rfa_stub::take_traces()) out.push_back(r.message);
    return out;
}
