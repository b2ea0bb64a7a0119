// The sorted-table search every card shares, on small tables of its own.
#include <gmock/gmock.h>
#include <rfa/rfa_testing.h>

#include <vector>

#include "rfc_card_support.h"

namespace {

// Passed to every search; the empty-table test expects it logged on each call over a table with no
// entries, with this text and file.
const msg_v2_const_type empty_table_msg = {MSG_LEVEL_ERROR, 1, "card_cmn_ag.cpp",
                                           "card_cmn_ag.cpp:path_table_ptr: NULL rfc_path_info"};

// Each entry's data pointer addresses its own key in keys_, so a lookup's result can be compared
// with &keys_[i]; keys_ must not grow after construction or those pointers would go stale.
struct table_fixture {
    explicit table_fixture(std::vector<int16_t> keys) : keys_(std::move(keys)) {
        // k is a reference, so &k is the address of the element stored in keys_, not of a copy.
        for (const int16_t& k : keys_) entries_.push_back({k, &k});
        info.num_entries = static_cast<int16_t>(entries_.size());
        info.entries = entries_.empty() ? nullptr : entries_.data();
    }
    std::vector<int16_t> keys_;
    std::vector<rfc_path_table_entry_type> entries_;
    rfc_path_table_info_type info{};
};

}  // namespace

TEST(PathIndex, FindsEveryKeyOfOddAndEvenSizedTablesAndNothingElse) {
    // Keys 1, 4, 7 and so on for sizes 1 to 9 cover odd and even halving; every integer from -2 to
    // 3 * size + 1 is probed, so gaps, both ends and values past them are tried.
    for (int size = 1; size <= 9; ++size) {
        std::vector<int16_t> keys;
        for (int i = 0; i < size; ++i) keys.push_back(static_cast<int16_t>(3 * i + 1));
        table_fixture t(keys);
        for (int key = -2; key <= 3 * size + 1; ++key) {
            const uint16_t index =
                rfc_common_get_path_idx(&t.info, static_cast<int16_t>(key), empty_table_msg);
            // E.g. size 3 has keys 1, 4 and 7: key 4 gives index 1, while 5 and 8 are invalid.
            if (key % 3 == 1 && key >= 1 && key <= 3 * size - 2) {
                EXPECT_EQ(index, (key - 1) / 3) << "size " << size << " key " << key;
                EXPECT_EQ(rfc_path_lookup(&t.info, static_cast<int16_t>(key), empty_table_msg),
                          &t.keys_[index]);
            } else {
                EXPECT_EQ(index, RFC_INVALID_PATH_IDX) << "size " << size << " key " << key;
            }
        }
    }
    // Non-empty tables must log nothing.
    EXPECT_TRUE(rfa_stub::take_messages().empty());
}

TEST(PathIndex, KeysCompareSignExtendedAsUnsigned) {
    // -1 widens to 0xFFFFFFFF: above every non-negative key, so outside a table of them.
    table_fixture positive({0, 5, 0x7FFF});
    EXPECT_EQ(rfc_common_get_path_idx(&positive.info, -1, empty_table_msg), RFC_INVALID_PATH_IDX);
    EXPECT_EQ(rfc_common_get_path_idx(&positive.info, 0x7FFF, empty_table_msg), 2);
    // A table of negative keys sorts as their unsigned widening does.
    table_fixture negative({-3, -2, -1});
    EXPECT_EQ(rfc_common_get_path_idx(&negative.info, -2, empty_table_msg), 1);
    EXPECT_EQ(rfc_common_get_path_idx(&negative.info, 0, empty_table_msg), RFC_INVALID_PATH_IDX);
}

// A zero count, a positive count with no entries and a negative count are each treated as empty,
// so both functions log once per table, six messages in all.
TEST(PathIndex, EmptyTablesReportThemselves) {
    table_fixture empty({});
    rfc_path_table_entry_type entry{1, nullptr};
    rfc_path_table_info_type no_entries{3, nullptr};
    rfc_path_table_info_type negative_count{-1, &entry};
    for (const rfc_path_table_info_type* t : {&empty.info, &no_entries, &negative_count}) {
        EXPECT_EQ(rfc_common_get_path_idx(t, 1, empty_table_msg), RFC_INVALID_PATH_IDX);
        EXPECT_EQ(rfc_path_lookup(t, 1, empty_table_msg), nullptr);
    }
    const std::vector<rfa_stub::log_record> messages = rfa_stub::take_messages();
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(messages[0].text, empty_table_msg.text);
    EXPECT_EQ(messages[0].file, "card_cmn_ag.cpp");
}
