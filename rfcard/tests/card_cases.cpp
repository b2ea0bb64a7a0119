// The card fixture: each test loads its card module through the framework's loader and checks
// that the module leaves no card objects behind.
#include "card_cases.h"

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
