// Local binders: transactions through parcels, the interface token, classes, references.
#include <android/binder_auto_utils.h>
#include <android/binder_ibinder.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_classes.h"

namespace {

using namespace binder_test;

TEST(LocalBinder, TwoWayAndOneWayCalls) {
    counter_object object;
    ndk::SpAIBinder binder = new_counter(&object);
    int32_t result = 0;
    EXPECT_EQ(call_add_one(binder.get(), 41, &result), STATUS_OK);
    EXPECT_EQ(result, 42);

    // One-way: no reply parcel.
    ndk::ScopedAParcel in, out;
    ASSERT_EQ(AIBinder_prepareTransaction(binder.get(), in.getR()), STATUS_OK);
    AParcel_writeInt32(in.get(), 5);
    EXPECT_EQ(AIBinder_transact(binder.get(), record, in.getR(), out.getR(), FLAG_ONEWAY),
              STATUS_OK);
    // The transaction consumes the request parcel. A one-way call leaves no reply parcel behind.
    EXPECT_EQ(in.get(), nullptr);
    EXPECT_EQ(out.get(), nullptr);
    // The test waits for the recorded value instead of reading it at once, because the one-way
    // call is only known to have been accepted, not to have run.
    EXPECT_EQ(object.wait_for(1), std::vector<int32_t>{5});
}

TEST(LocalBinder, RequestsAreChecked) {
    counter_object object;
    ndk::SpAIBinder binder = new_counter(&object), other = new_counter(&object);
    ndk::ScopedAParcel in, out;

    // A request prepared for another binder, and unknown flags.
    ASSERT_EQ(AIBinder_prepareTransaction(other.get(), in.getR()), STATUS_OK);
    // `in` was prepared for `other`, so sending it to `binder` is refused before any class code
    // runs.
    EXPECT_EQ(AIBinder_transact(binder.get(), add_one, in.getR(), out.getR(), 0), STATUS_BAD_VALUE);
    ASSERT_EQ(AIBinder_prepareTransaction(binder.get(), in.getR()), STATUS_OK);
    // Flag bit 0x100 is not a known flag, so an otherwise correct request is refused.
    EXPECT_EQ(AIBinder_transact(binder.get(), add_one, in.getR(), out.getR(), 0x100),
              STATUS_BAD_VALUE);

    // A request without the interface token of the binder's class.
    ASSERT_EQ(AIBinder_prepareTransaction(binder.get(), in.getR()), STATUS_OK);
    // Resetting drops the interface token that prepareTransaction wrote. The first word then read
    // is the 1 written next, which fails the token check.
    AParcel_reset(in.get());
    AParcel_writeInt32(in.get(), 1);
    EXPECT_EQ(AIBinder_transact(binder.get(), add_one, in.getR(), out.getR(), 0), STATUS_BAD_TYPE);

    // Codes outside the call range reach no class; ping is answered by every binder.
    ASSERT_EQ(AIBinder_prepareTransaction(binder.get(), in.getR()), STATUS_OK);
    // The code is one past the last call code, so it never reaches the class and is reported as
    // unknown.
    EXPECT_EQ(AIBinder_transact(binder.get(), LAST_CALL_TRANSACTION + 1, in.getR(), out.getR(), 0),
              STATUS_UNKNOWN_TRANSACTION);
    EXPECT_EQ(AIBinder_ping(binder.get()), STATUS_OK);
    // None of the refused transactions produced a reply parcel.
    EXPECT_EQ(out.get(), nullptr);
}

// The words of `text` (ASCII) as UTF-16 units two to a word, then the zero unit, whose word's
// upper half is `padding`.
std::vector<int32_t> units_of(const std::string& text, uint16_t padding = 0) {
    // The first word is the unit count without the zero unit. For "ab" the words are [2, 'a' | 'b'
    // << 16, padding << 16]. The zero unit sits in the low half of the last word and `padding` in
    // the high half, which the reader is expected to ignore.
    std::vector<int32_t> words{int32_t(text.size())};
    size_t i = 0;
    for (; i + 1 < text.size(); i += 2) words.push_back(text[i] | text[i + 1] << 16);
    if (i < text.size()) {
        words.push_back(text[i]);  // the last unit, then the zero unit
        words.push_back(padding << 16);
    } else {
        words.push_back(padding << 16);
    }
    return words;
}

TEST(LocalBinder, InterfaceTokenIsCheckedAfterPolicyAndWorkSource) {
    counter_object object;
    ndk::SpAIBinder binder = new_counter(&object);
    // These are the two header words tried after policy and work source. The counter class accepts
    // only the first, as the cases below show.
    constexpr int32_t vndr = 0x564e4452, syst = 0x53595354;
    // The token is built as policy, work source, header, then the descriptor words in that order.
    // The cases vary one part at a time.
    auto token = [](int32_t policy, int32_t source, int32_t header, std::vector<int32_t> units) {
        units.insert(units.begin(), {policy, source, header});
        return units;
    };
    std::vector<int32_t> no_zero_unit = units_of("binder.test.ICounter");
    // For the 20-unit descriptor, the last word holds the zero unit and padding. Replacing it with
    // 'x' puts a non-zero unit where the terminator must be.
    no_zero_unit.back() = 'x';
    std::vector<int32_t> cut = units_of("binder.test.ICounter");
    // Dropping that last word ends the request right after the descriptor's last two units, before
    // the zero unit.
    cut.pop_back();
    const struct {
        const char* what;
        std::vector<int32_t> words;
        binder_status_t expected;
    } cases[] = {
        {"as written", token(0, -1, vndr, units_of("binder.test.ICounter")), STATUS_OK},
        {"another policy and work source", token(0x12, 77, vndr, units_of("binder.test.ICounter")),
         STATUS_OK},
        {"padding not zero", token(0, -1, vndr, units_of("binder.test.ICounter", 0xabcd)),
         STATUS_OK},
        {"another header", token(0, -1, syst, units_of("binder.test.ICounter")), STATUS_BAD_TYPE},
        {"one unit differs", token(0, -1, vndr, units_of("binder.test.ICountes")), STATUS_BAD_TYPE},
        {"a shorter descriptor", token(0, -1, vndr, units_of("binder.test.ICounte")),
         STATUS_BAD_TYPE},
        {"a longer descriptor", token(0, -1, vndr, units_of("binder.test.ICounters")),
         STATUS_BAD_TYPE},
        {"another class's descriptor", token(0, -1, vndr, units_of("binder.test.IOther")),
         STATUS_BAD_TYPE},
        {"no zero unit", token(0, -1, vndr, no_zero_unit), STATUS_BAD_TYPE},
        {"cut before the zero unit", token(0, -1, vndr, cut), STATUS_BAD_TYPE},
    };
    for (const auto& c : cases) {
        ndk::ScopedAParcel in, out;
        ASSERT_EQ(AIBinder_prepareTransaction(binder.get(), in.getR()), STATUS_OK);
        // The prepared token is cleared so that the test's own words are the only token the binder
        // sees.
        AParcel_reset(in.get());
        for (int32_t word : c.words) AParcel_writeInt32(in.get(), word);
        // Refused tokens end their requests, so the cut one has nothing after it.
        if (c.expected == STATUS_OK) AParcel_writeInt32(in.get(), 41);
        EXPECT_EQ(AIBinder_transact(binder.get(), add_one, in.getR(), out.getR(), 0), c.expected)
            << c.what;
        if (c.expected != STATUS_OK) continue;
        int32_t result = 0;
        ASSERT_NE(out.get(), nullptr) << c.what;
        EXPECT_EQ(AParcel_readInt32(out.get(), &result), STATUS_OK) << c.what;
        EXPECT_EQ(result, 42) << c.what;
    }
    // A descriptor that is not UTF-8 has no token: no request can be prepared for it.
    // Classes live as long as the process, as the platform's do.
    static const AIBinder_Class* broken = AIBinder_Class_define(
        "binder.test.\xff", [](void*) -> void* { return nullptr; }, [](void*) {},
        [](AIBinder*, transaction_code_t, const AParcel*, AParcel*) -> binder_status_t {
            return STATUS_OK;
        });
    ndk::SpAIBinder unreachable(AIBinder_new(broken, nullptr));
    ndk::ScopedAParcel in;
    EXPECT_NE(AIBinder_prepareTransaction(unreachable.get(), in.getR()), STATUS_OK);
}

TEST(LocalBinder, ClassesAndReferences) {
    counter_object object;
    // Only `object` is given to the counter; its destruction is counted in `destroyed` once the
    // last strong reference goes.
    ndk::SpAIBinder binder = new_counter(&object, false);
    EXPECT_TRUE(AIBinder_associateClass(binder.get(), counter_class()));
    // A binder already associated with one class cannot be re-associated with another, and a null
    // binder fails rather than crashing.
    EXPECT_FALSE(AIBinder_associateClass(binder.get(), other_class()));
    EXPECT_FALSE(AIBinder_associateClass(nullptr, counter_class()));
    EXPECT_FALSE(AIBinder_isVintfStable(binder.get()));
    EXPECT_FALSE(AIBinder_isRemote(binder.get()));
    EXPECT_EQ(AIBinder_getUserData(binder.get()), &object);

    AIBinder_Weak* weak = AIBinder_Weak_new(binder.get());
    ndk::SpAIBinder promoted(AIBinder_Weak_promote(weak));
    EXPECT_EQ(promoted, binder);
    // The count is two, from `binder` and `promoted`. The weak reference adds nothing to it.
    EXPECT_EQ(AIBinder_debugGetRefCount(binder.get()), 2);
    promoted.set(nullptr);
    binder.set(nullptr);
    // Dropping both strong references destroys the object once, and after that the weak reference
    // can no longer be promoted.
    EXPECT_EQ(object.destroyed, 1);
    EXPECT_EQ(AIBinder_Weak_promote(weak), nullptr);
    AIBinder_Weak_delete(weak);
}

}  // namespace
