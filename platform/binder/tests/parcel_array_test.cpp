// Parcel values beyond integers and strings, and arrays: their words on the wire, round
// trips, null arrays and counts the data cannot hold.
#include <android/binder_auto_utils.h>
#include <android/binder_parcel.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Marshals the parcel's data from offset 0 into 32-bit words so tests can compare whole wire
// words. The byte size is divided by four with truncation, so a tail shorter than a word would be
// dropped.
std::vector<int32_t> words_of(const AParcel* parcel) {
    std::vector<int32_t> words(size_t(AParcel_getDataSize(parcel)) / 4);
    EXPECT_EQ(
        AParcel_marshal(parcel, reinterpret_cast<uint8_t*>(words.data()), 0, words.size() * 4),
        STATUS_OK);
    return words;
}

// Writes each word as an int32 and rewinds to offset 0, so the first read sees the first word. The
// write statuses go unchecked.
ndk::ScopedAParcel parcel_of(const std::vector<int32_t>& words) {
    ndk::ScopedAParcel parcel(AParcel_create());
    for (int32_t word : words) AParcel_writeInt32(parcel.get(), word);
    AParcel_setDataPosition(parcel.get(), 0);
    return parcel;
}

// An array read into a vector; `null` records a null array.
template <typename T>
struct read_vector {
    std::vector<T> values;
    bool null = false;
    // Used as the allocator of the array reads, which call it with the count read from the wire. A
    // negative count marks a null array and leaves `values` empty. It never refuses, so every
    // STATUS_BAD_VALUE seen below comes from the parcel's own checks.
    static bool allocate(void* data, int32_t length, T** buffer) {
        auto* self = static_cast<read_vector*>(data);
        self->null = length < 0;
        self->values.resize(length < 0 ? 0 : size_t(length));
        *buffer = self->values.data();
        return true;
    }
};

TEST(ParcelArrays, WireWords) {
    ndk::ScopedAParcel parcel(AParcel_create());
    const int8_t bytes[] = {1, 2, 3, 4, -1};
    const char16_t chars[] = {u'a', 0xffff};
    const int64_t longs[] = {0x1122334455667788};
    ASSERT_EQ(AParcel_writeByteArray(parcel.get(), bytes, 5), STATUS_OK);
    ASSERT_EQ(AParcel_writeCharArray(parcel.get(), chars, 2), STATUS_OK);
    ASSERT_EQ(AParcel_writeInt64Array(parcel.get(), longs, 1), STATUS_OK);
    ASSERT_EQ(AParcel_writeInt32Array(parcel.get(), nullptr, -1), STATUS_OK);
    ASSERT_EQ(AParcel_writeFloat(parcel.get(), 1.0f), STATUS_OK);
    ASSERT_EQ(AParcel_writeByte(parcel.get(), -2), STATUS_OK);
    ASSERT_EQ(AParcel_writeDouble(parcel.get(), -2.0), STATUS_OK);
    // Five bytes take the count and two words: 1, 2, 3, 4 pack little-endian into 0x04030201, and
    // -1 sits alone as 0xff, zero-padded. A lone byte, by contrast, takes a whole sign-extended
    // word (-2). The double -2.0 has bits 0xc000000000000000, so its low word is 0 and its high
    // word, read as int32, is -1073741824.
    const std::vector<int32_t> expected = {
        5,          0x04030201, 0xff,                    // bytes packed, padded
        2,          0x61,       0xffff,                  // a word per char
        1,          0x55667788, 0x11223344,              // 64-bit, low word first
        -1,                                              // null
        0x3f800000, -2,         0,          -1073741824  // 1.0f, byte -2, -2.0
    };
    EXPECT_EQ(words_of(parcel.get()), expected);
    // A non-negative count with a null pointer is refused rather than written.
    EXPECT_EQ(AParcel_writeInt32Array(parcel.get(), nullptr, 2), STATUS_UNEXPECTED_NULL);
}

TEST(ParcelArrays, RoundTripsAndRefusals) {
    ndk::ScopedAParcel parcel(AParcel_create());
    const uint32_t uints[] = {0, 0xffffffff, 7};
    const double doubles[] = {0.5, -1e300};
    const int8_t bytes[] = {-128, 127, 0};
    const std::vector<std::string> strings = {"a", "", "\xc3\xa9t\xc3\xa9"};
    ASSERT_EQ(AParcel_writeUint32Array(parcel.get(), uints, 3), STATUS_OK);
    ASSERT_EQ(AParcel_writeDoubleArray(parcel.get(), doubles, 2), STATUS_OK);
    ASSERT_EQ(AParcel_writeByteArray(parcel.get(), bytes, 3), STATUS_OK);
    ASSERT_EQ(AParcel_writeStringArray(parcel.get(), &strings, 3,
                                       [](const void* data, size_t i, int32_t* length) {
                                           const auto& all =
                                               *static_cast<const std::vector<std::string>*>(data);
                                           *length = int32_t(all[i].size());
                                           return all[i].c_str();
                                       }),
              STATUS_OK);
    AParcel_setDataPosition(parcel.get(), 0);

    read_vector<uint32_t> read_uints;
    read_vector<double> read_doubles;
    read_vector<int8_t> read_bytes;
    std::vector<std::string> read_strings;
    // The allocator is passed as the static member, with the read_vector itself as the data
    // pointer it casts back.
    ASSERT_EQ(AParcel_readUint32Array(parcel.get(), &read_uints, read_uints.allocate), STATUS_OK);
    ASSERT_EQ(AParcel_readDoubleArray(parcel.get(), &read_doubles, read_doubles.allocate),
              STATUS_OK);
    ASSERT_EQ(AParcel_readByteArray(parcel.get(), &read_bytes, read_bytes.allocate), STATUS_OK);
    // The first callback sizes the vector to the element count and refuses a negative one; the
    // second hands each element a buffer. The lengths it receives count the terminating zero, so
    // even "" arrives as 1, which `length > 0` accepts and which the pop_back below strips.
    ASSERT_EQ(AParcel_readStringArray(
                  parcel.get(), &read_strings,
                  [](void* data, int32_t length) {
                      static_cast<std::vector<std::string>*>(data)->resize(size_t(length));
                      return length >= 0;
                  },
                  [](void* data, size_t i, int32_t length, char** buffer) {
                      auto& text = (*static_cast<std::vector<std::string>*>(data))[i];
                      text.resize(size_t(length));
                      *buffer = text.data();
                      return length > 0;
                  }),
              STATUS_OK);
    for (std::string& text : read_strings) text.pop_back();  // the terminating zero
    EXPECT_EQ(read_uints.values, std::vector<uint32_t>(std::begin(uints), std::end(uints)));
    EXPECT_EQ(read_doubles.values, std::vector<double>(std::begin(doubles), std::end(doubles)));
    EXPECT_EQ(read_bytes.values, std::vector<int8_t>(std::begin(bytes), std::end(bytes)));
    EXPECT_EQ(read_strings, strings);

    // A null array, a count beyond the data (nothing allocated, position kept), a negative one.
    const struct {
        std::vector<int32_t> words;
        binder_status_t status;
        bool null;
    } cases[] = {
        {{-1}, STATUS_OK, true},
        {{0x7fffffff, 1, 2}, STATUS_BAD_VALUE, false},
        {{3, 1, 2}, STATUS_BAD_VALUE, false},
        {{-2}, STATUS_BAD_VALUE, false},
    };
    // Each case feeds raw words to readInt32Array. -1 is a null array, read with OK. 0x7fffffff
    // and 3 both ask for more ints than the 8 bytes that follow, and -2 is a negative count other
    // than -1. All three are refused before the allocator runs, which leaves `null` false and
    // `values` empty.
    for (const auto& c : cases) {
        ndk::ScopedAParcel in = parcel_of(c.words);
        read_vector<int32_t> out;
        EXPECT_EQ(AParcel_readInt32Array(in.get(), &out, out.allocate), c.status);
        EXPECT_EQ(out.null, c.null);
        EXPECT_TRUE(out.values.empty());
        // A successful null read consumes only its 4-byte count; a refused one leaves the position
        // at 0.
        EXPECT_EQ(AParcel_getDataPosition(in.get()), c.status == STATUS_OK ? 4 : 0);
    }
}

}  // namespace
