// The parcelables' size-prefixed bodies: hand-built bodies of other versions and malformed
// ones, and round trips of every type.
#include <aidl/vendor/zenk/hardware/data/connectionaidl/AllocatedBearers.h>
#include <android/binder_auto_utils.h>
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "test_impls.h"

namespace {

namespace dc = ::aidl::vendor::zenk::hardware::data::connectionaidl;

// Marker words written just before and just after each body. Reading `trail` after a parse shows
// the reader stopped at the body's stated end, neither short of it nor past it.
constexpr int32_t lead = 0x1ead, trail = 0x7a11;

// A parcel holding `lead`, the words of a hand-built body, then `trail`; positioned at the
// body.
ndk::ScopedAParcel body_parcel(const std::vector<int32_t>& words) {
    ndk::ScopedAParcel parcel(AParcel_create());
    AParcel_writeInt32(parcel.get(), lead);
    for (int32_t word : words) AParcel_writeInt32(parcel.get(), word);
    AParcel_writeInt32(parcel.get(), trail);
    // Offset 4 is just past the single 4-byte `lead` word. That puts the parcel at the body's size
    // word, which is where readFromParcel must begin.
    AParcel_setDataPosition(parcel.get(), 4);
    return parcel;
}

// Reads one int32 at the current position and records a test failure if none can be read. In that
// case it returns 0, so the caller's comparison still has a value.
int32_t next_word(const AParcel* parcel) {
    int32_t word = 0;
    EXPECT_EQ(AParcel_readInt32(parcel, &word), STATUS_OK);
    return word;
}

// The first word of each body is its size in bytes, including the size word itself. {8, 11} is the
// size word plus one member, so only the first member is set and the rest keep their default of 0.
// {20, ...} holds four members: the reader takes the three it knows and jumps to the stated end.
TEST(BearerInfo, ReadsShorterAndLongerVersions) {
    struct body_case {
        std::vector<int32_t> words;
        dc::BearerInfo expected;
    };
    const body_case cases[] = {
        {{8, 11}, {11, 0, 0}},                 // an older version with one member
        {{4}, {0, 0, 0}},                      // no members at all
        {{16, 11, 12, 13}, {11, 12, 13}},      // this version
        {{20, 11, 12, 13, 14}, {11, 12, 13}},  // a newer version: the fourth is skipped
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        ndk::ScopedAParcel parcel = body_parcel(cases[i].words);
        dc::BearerInfo info;
        ASSERT_EQ(info.readFromParcel(parcel.get()), STATUS_OK);
        EXPECT_EQ(info, cases[i].expected);
        // The reader must finish at the body's start plus its size. For {20, 11, 12, 13, 14} that
        // is 4 + 20 = 24, just past the unknown fourth word.
        EXPECT_EQ(AParcel_getDataPosition(parcel.get()), 4 + cases[i].words[0]);
        EXPECT_EQ(next_word(parcel.get()), trail);
    }
}

// Each case feeds one hand-built body to one reader and checks the exact status. For
// AllocatedBearers the cases trace the layout: size word, id, name, element count, then elements.
// In {36, 1, 0, 0, 2, 1, 8, 5, 0}, 2 is the count. The first element has presence word 1 and an
// 8-byte body holding 5. The second element's presence word is 0, which marks it null.
TEST(Parcelables, MalformedBodiesAreRefused) {
    struct refused_case {
        const char* what;
        std::vector<int32_t> words;
        bool allocated;  // read as AllocatedBearers rather than BearerInfo
        binder_status_t status;
    };
    const refused_case cases[] = {
        {"size 3", {3, 11, 12, 13}, false, STATUS_BAD_VALUE},
        {"negative size", {-16, 11, 12, 13}, false, STATUS_BAD_VALUE},
        {"end past the largest position", {INT32_MAX, 11}, false, STATUS_BAD_VALUE},
        {"truncated member", {16, 11}, false, STATUS_NOT_ENOUGH_DATA},
        {"null array", {20, 1, 0, 0, -1}, true, STATUS_UNEXPECTED_NULL},
        {"null element", {36, 1, 0, 0, 2, 1, 8, 5, 0}, true, STATUS_UNEXPECTED_NULL},
        {"negative count", {20, 1, 0, 0, -2}, true, STATUS_BAD_VALUE},
        {"count beyond the data", {20, 1, 0, 0, 1000000}, true, STATUS_BAD_VALUE},
        {"null string", {16, 1, -1, 0}, true, STATUS_UNEXPECTED_NULL},
        {"bad element body", {32, 1, 0, 0, 1, 1, 2, 5}, true, STATUS_BAD_VALUE},
        // Members that run past the stated size: the size ends inside a member.
        {"size 6 inside the first integer", {6, 11, 12, 13}, false, STATUS_BAD_VALUE},
        {"string past the size", {12, 1, 2, 0x00620061, 0, 0}, true, STATUS_BAD_VALUE},
        {"array past the size", {20, 1, 0, 0, 1, 1, 4}, true, STATUS_BAD_VALUE},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.what);
        ndk::ScopedAParcel parcel = body_parcel(c.words);
        // Both objects are built fresh for every case, so nothing read in one case carries into
        // the next.
        dc::BearerInfo info;
        dc::AllocatedBearers allocated;
        EXPECT_EQ(c.allocated ? allocated.readFromParcel(parcel.get())
                              : info.readFromParcel(parcel.get()),
                  c.status);
    }
}

// The body is built with a placeholder size, and the real size is filled in afterwards from the
// measured positions. The members written are only the id 9 and the string "apn", so the array
// member lies past the stated size.
TEST(AllocatedBearers, StopsAtItsSize) {
    // An older body with only the id and the name: the array stays empty.
    ndk::ScopedAParcel parcel(AParcel_create());
    AParcel_writeInt32(parcel.get(), lead);
    const int32_t start = AParcel_getDataPosition(parcel.get());
    // A placeholder for the size word. It is overwritten below once the body's end is known.
    AParcel_writeInt32(parcel.get(), 0);
    AParcel_writeInt32(parcel.get(), 9);
    AParcel_writeString(parcel.get(), "apn", 3);
    const int32_t end = AParcel_getDataPosition(parcel.get());
    AParcel_writeInt32(parcel.get(), trail);
    AParcel_setDataPosition(parcel.get(), start);
    // The size counts everything from the size word through the encoded string, so the body ends
    // just before `trail`.
    AParcel_writeInt32(parcel.get(), end - start);
    AParcel_setDataPosition(parcel.get(), start);

    dc::AllocatedBearers allocated;
    // This element is put in the array before the read. The expected value still contains it,
    // which shows that a member past the stated size is left as it was, not cleared.
    allocated.bearers.push_back({1, 2, 3});
    ASSERT_EQ(allocated.readFromParcel(parcel.get()), STATUS_OK);
    EXPECT_EQ(allocated, (dc::AllocatedBearers{9, "apn", {{1, 2, 3}}}));
    EXPECT_EQ(next_word(parcel.get()), trail);
}

// Each value is written after `lead`, and the test checks the size word the writer put in front.
// The value is then read back from the same offset. The result must compare equal, and the reader
// must stop exactly where the writer stopped.
TEST(Parcelables, RoundTrips) {
    std::vector<dc::AllocatedBearers> values = dataconnection_test::sample_allocations();
    // A default value: zero id, empty name and empty array.
    values.push_back({});
    // Both int32 extremes and -1, with a multi-byte UTF-8 name, so the round trip also covers the
    // string conversion.
    values.push_back({-1, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", {{INT32_MIN, INT32_MAX, -1}}});
    for (const dc::AllocatedBearers& value : values) {
        SCOPED_TRACE(value.toString());
        ndk::ScopedAParcel parcel(AParcel_create());
        AParcel_writeInt32(parcel.get(), lead);
        ASSERT_EQ(value.writeToParcel(parcel.get()), STATUS_OK);
        const int32_t end = AParcel_getDataPosition(parcel.get());
        AParcel_writeInt32(parcel.get(), trail);

        // The size the writer filled in covers exactly what it wrote.
        AParcel_setDataPosition(parcel.get(), 4);
        // The body begins at offset 4, after `lead`, so its size is the write's end minus 4.
        EXPECT_EQ(next_word(parcel.get()), end - 4);
        AParcel_setDataPosition(parcel.get(), 4);
        dc::AllocatedBearers read;
        ASSERT_EQ(read.readFromParcel(parcel.get()), STATUS_OK);
        EXPECT_EQ(read, value);
        EXPECT_EQ(AParcel_getDataPosition(parcel.get()), end);
        EXPECT_EQ(next_word(parcel.get()), trail);
    }
}

}  // namespace
