// What each card module must hold, as its board was designed, and a fixture that loads one
// card module through the framework's loader for every test.
#pragma once

#include <gtest/gtest.h>
#include <rfa/rfa_loader.h>
#include <rfa/rfa_testing.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct band_paths {
    std::string band;
    uint32_t rx;
    uint32_t tx;
};

// A band-split row the card answers: technology, direction, framework band number, the split
// list's family and its entry count.
struct split_case {
    const char* tech;
    int8_t rx_tx;
    int32_t band;
    const char* family;
    uint32_t entries;
};

// One card the build generates, with what its module must hold (the card's expected.toml,
// written into card_cases() by expected_cases.py).
struct card_case {
    std::string module;
    std::string path;
    // Where the build generated the card's sources.
    std::string generated_dir;
    std::string card;
    uint32_t hardware_id;
    std::vector<std::string> technologies;
    bool band_info_rrc;
    uint8_t signals;
    uint32_t grfc_signals;
    uint32_t sig_paths;
    int16_t sig_first;
    int16_t sig_last;
    std::vector<int16_t> ant_keys;
    uint32_t fbrx_paths;
    uint32_t concurrency_allowed;
    uint32_t concurrency_disallowed;
    uint32_t msim_allowed;
    uint32_t msim_disallowed;
    uint32_t conflicts;
    uint32_t nr_band_infos;
    uint32_t logical_device_flag;
    std::vector<uint8_t> rffe_clocks;
    std::string board_version;
    std::vector<band_paths> lte, nr5g, wcdma, gsm, gnss;
    std::vector<split_case> splits;

    // Whether the card has the class of tech ("lte", "nr5g", "wcdma", "gsm", "gnss").
    bool has(const std::string& tech) const {
        return std::find(technologies.begin(), technologies.end(), tech) != technologies.end();
    }
};

const std::vector<card_case>& card_cases();
// Failures name the card, not the bytes of its case.
void PrintTo(const card_case& c, std::ostream* os);
std::string card_case_name(const ::testing::TestParamInfo<card_case>& info);

class CardTest : public ::testing::TestWithParam<card_case> {
  protected:
    void SetUp() override;
    void TearDown() override;

    const card_case& expect() const { return GetParam(); }
    rfc_common_data* common() const { return module_->card(); }
    // The card's exported table card name + "_" + family, or null.
    template <typename T>
    const T* table(const std::string& family) const {
        return static_cast<const T*>(module_->symbol((card_ + "_" + family).c_str()));
    }
    // Technology objects created by get_signals_info.
    void create_technologies();

    std::unique_ptr<rfa_module> module_;
    std::string card_;
};

// Traces recorded since the last call, as their message texts.
std::vector<std::string> trace_messages();
