// rfcard-dump's listing: repeatable (no addresses), complete for the keys present.
#include <gmock/gmock.h>

#include <sstream>

#include "card_cases.h"
#include "card_dump.h"

using ::testing::HasSubstr;
using ::testing::Not;

// The dump is written twice and the two texts compared, so nothing in the listing may change
// between runs; each table line is then tied to the count the card case expects, e.g. a card with
// 5 signals must print "get_signals_info true count=5".
TEST_P(CardTest, DumpListsEveryTableRepeatably) {
    std::ostringstream first, second;
    ASSERT_TRUE(dump_card(*module_, first));
    ASSERT_TRUE(dump_card(*module_, second));
    EXPECT_EQ(first.str(), second.str());
    const std::string text = first.str();
    // Ending each match with the count and its newline keeps a short count from matching the start
    // of a longer one, e.g. count=1 against count=12.
    const auto count = [](uint32_t n) { return " count=" + std::to_string(n) + "\n"; };
    EXPECT_THAT(text, HasSubstr("record idyn_" + card_ + "\n"));
    EXPECT_THAT(text, HasSubstr("  suspend " + card_ + "_suspend\n"));
    EXPECT_THAT(text, HasSubstr("get_signals_info true" + count(expect().signals)));
    EXPECT_THAT(text, HasSubstr("sig_path_table" + count(expect().sig_paths)));
    EXPECT_THAT(text, HasSubstr("antenna_path_table" + count(expect().ant_keys.size())));
    EXPECT_THAT(text, HasSubstr("fbrx_path_table" + count(expect().fbrx_paths)));
    EXPECT_THAT(text, HasSubstr("msim_concurrency_disallowed" + count(expect().msim_disallowed)));
    EXPECT_THAT(text, HasSubstr("asp_conflict_matrix" + count(expect().conflicts)));
    // Timing lines are checked only for technologies the card case lists; their refused bands
    // agree with the first bands the loader's timing test expects to be refused.
    if (expect().has("lte")) {
        EXPECT_THAT(text, HasSubstr("lte timing tx first_refused_band=66\n"));
    }
    if (expect().has("nr5g")) {
        EXPECT_THAT(text, HasSubstr("nr5g timing tx first_refused_band=43\n"));
    }
    EXPECT_THAT(text, HasSubstr("type=3 false length=41 "));
    // Each band-split case from the card case must appear as its own line, with the direction
    // printed as "rx" or "tx".
    for (const split_case& s : expect().splits) {
        EXPECT_THAT(text, HasSubstr(std::string(s.tech) + " band_split " + (s.rx_tx ? "tx" : "rx") +
                                    " band=" + std::to_string(s.band) + count(s.entries)));
    }
    EXPECT_THAT(text, Not(HasSubstr("MISSING")));
    // Listing leaves no traces behind and restores error control.
    EXPECT_TRUE(rfa_stub::take_traces().empty());
    EXPECT_EQ(rfc_common_get_ag_error_control(), 1);
}
