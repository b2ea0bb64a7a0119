// Parcel wire format: values, UTF-16 strings, binder slots, status headers, bounded reads.
#include <android/binder_auto_utils.h>
#include <android/binder_parcel.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the whole of the parcel's data, from offset 0, into a byte vector.
std::vector<uint8_t> bytes_of(const AParcel* parcel) {
    std::vector<uint8_t> bytes(size_t(AParcel_getDataSize(parcel)));
    EXPECT_EQ(AParcel_marshal(parcel, bytes.data(), 0, bytes.size()), STATUS_OK);
    return bytes;
}

// Loads raw bytes as the parcel's data; the tests read from it at once, starting at offset 0.
ndk::ScopedAParcel parcel_of(const std::vector<uint8_t>& bytes) {
    ndk::ScopedAParcel parcel(AParcel_create());
    EXPECT_EQ(AParcel_unmarshal(parcel.get(), bytes.data(), bytes.size()), STATUS_OK);
    return parcel;
}

// Allocator for AParcel_readString. A negative length marks a null string and asks for no buffer;
// otherwise it provides `length` bytes, which include the terminating zero that read_string later
// drops.
bool allocate_string(void* data, int32_t length, char** buffer) {
    auto* out = static_cast<std::pair<bool, std::string>*>(data);
    out->first = length < 0;
    if (length < 0) return true;
    out->second.assign(size_t(length), '\0');
    *buffer = out->second.data();
    return true;
}

// Reads a string: {is null, text without its terminator}.
binder_status_t read_string(const AParcel* parcel, std::pair<bool, std::string>* out) {
    binder_status_t status = AParcel_readString(parcel, out, allocate_string);
    // Only a successful non-null read filled the buffer, terminator included, so only then is the
    // last character dropped.
    if (status == STATUS_OK && !out->first) out->second.pop_back();
    return status;
}

TEST(Parcel, ValuesAreLittleEndianWords) {
    ndk::ScopedAParcel parcel(AParcel_create());
    ASSERT_EQ(AParcel_writeInt32(parcel.get(), 0x01020304), STATUS_OK);
    ASSERT_EQ(AParcel_writeInt64(parcel.get(), -2), STATUS_OK);
    ASSERT_EQ(AParcel_writeBool(parcel.get(), true), STATUS_OK);
    // Each value is little-endian and at least a word wide: 0x01020304 gives 4, 3, 2, 1; -2 as
    // int64 is 0xfe followed by seven 0xff; true takes a whole word holding 1.
    EXPECT_EQ(bytes_of(parcel.get()), (std::vector<uint8_t>{4, 3, 2, 1, 0xfe, 0xff, 0xff, 0xff,
                                                            0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0}));
    AParcel_setDataPosition(parcel.get(), 0);
    int32_t i32 = 0;
    int64_t i64 = 0;
    bool flag = false;
    EXPECT_EQ(AParcel_readInt32(parcel.get(), &i32), STATUS_OK);
    EXPECT_EQ(AParcel_readInt64(parcel.get(), &i64), STATUS_OK);
    EXPECT_EQ(AParcel_readBool(parcel.get(), &flag), STATUS_OK);
    EXPECT_EQ(i32, 0x01020304);
    EXPECT_EQ(i64, -2);
    EXPECT_TRUE(flag);
}

TEST(Parcel, ReadsStopAtTheEndOfTheData) {
    ndk::ScopedAParcel parcel = parcel_of({1, 0, 0, 0, 2, 0});
    int32_t value = 0;
    int64_t wide = 0;
    // With six bytes of data, the eight-byte read fails and leaves the position at 0.
    EXPECT_EQ(AParcel_readInt64(parcel.get(), &wide), STATUS_NOT_ENOUGH_DATA);
    EXPECT_EQ(AParcel_getDataPosition(parcel.get()), 0);
    EXPECT_EQ(AParcel_readInt32(parcel.get(), &value), STATUS_OK);
    // The first int32 takes bytes 0 to 3. Only two bytes remain, so the next read fails and the
    // position stays at 4.
    EXPECT_EQ(AParcel_readInt32(parcel.get(), &value), STATUS_NOT_ENOUGH_DATA);
    EXPECT_EQ(AParcel_getDataPosition(parcel.get()), 4);

    EXPECT_EQ(AParcel_setDataPosition(parcel.get(), -1), STATUS_BAD_VALUE);
    // A position past the end is accepted, but nothing can be read there.
    EXPECT_EQ(AParcel_setDataPosition(parcel.get(), 100), STATUS_OK);
    EXPECT_EQ(AParcel_readInt32(parcel.get(), &value), STATUS_NOT_ENOUGH_DATA);
    // A write past the end fills the gap with zeros.
    EXPECT_EQ(AParcel_setDataPosition(parcel.get(), 8), STATUS_OK);
    EXPECT_EQ(AParcel_writeInt32(parcel.get(), 7), STATUS_OK);
    // Writing at 8 grows the data from 6 to 12 bytes, with bytes 6 and 7 zeroed.
    EXPECT_EQ(bytes_of(parcel.get()), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0}));
}

TEST(Parcel, StringsTravelAsTerminatedPaddedUtf16) {
    ndk::ScopedAParcel parcel(AParcel_create());
    const std::string text = "\xc3\xa9\xf0\x9f\x98\x80";  // U+00E9, U+1F600
    ASSERT_EQ(AParcel_writeString(parcel.get(), text.data(), int32_t(text.size())), STATUS_OK);
    ASSERT_EQ(AParcel_writeString(parcel.get(), nullptr, -1), STATUS_OK);
    // The length counts UTF-16 units, three here: 0x00e9, then the pair 0xd83d 0xde00. A zero unit
    // follows, making 8 bytes that are already word-aligned. The null string is the lone length
    // -1.
    EXPECT_EQ(bytes_of(parcel.get()), (std::vector<uint8_t>{3, 0, 0, 0, 0xe9, 0, 0x3d, 0xd8, 0x00,
                                                            0xde, 0, 0, 0xff, 0xff, 0xff, 0xff}));
    AParcel_setDataPosition(parcel.get(), 0);
    std::pair<bool, std::string> read;
    ASSERT_EQ(read_string(parcel.get(), &read), STATUS_OK);
    EXPECT_FALSE(read.first);
    EXPECT_EQ(read.second, text);
    ASSERT_EQ(read_string(parcel.get(), &read), STATUS_OK);
    EXPECT_TRUE(read.first);
}

TEST(Parcel, StringsRoundTrip) {
    // The lengths sit around the padding: "" is one zero unit (2 bytes, padded to 4), "abc" plus
    // terminator is exactly 8 bytes, and "abcd" is 10, padded to 12. The last text holds a zero
    // byte inside, so its length, not a terminator, bounds it.
    const std::string texts[] = {"",
                                 "a",
                                 "abc",
                                 "abcd",
                                 "Gr\xc3\xbc\xc3\x9f",
                                 "\xe6\x97\xa5\xe6\x9c\xac",
                                 std::string("nul\0inside", 10)};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        ndk::ScopedAParcel parcel(AParcel_create());
        ASSERT_EQ(AParcel_writeString(parcel.get(), text.data(), int32_t(text.size())), STATUS_OK);
        EXPECT_EQ(AParcel_getDataSize(parcel.get()) % 4, 0);
        AParcel_setDataPosition(parcel.get(), 0);
        std::pair<bool, std::string> read;
        ASSERT_EQ(read_string(parcel.get(), &read), STATUS_OK);
        EXPECT_EQ(read.second, text);
        // The read consumes the padding too, ending exactly at the data's end.
        EXPECT_EQ(AParcel_getDataPosition(parcel.get()), AParcel_getDataSize(parcel.get()));
    }
}

TEST(Parcel, MalformedStringsAreRefused) {
    // None of these byte strings is valid UTF-8, so none can become UTF-16 and each write is
    // refused.
    for (const std::string bad : {"\xc3", "\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80"}) {
        ndk::ScopedAParcel parcel(AParcel_create());
        EXPECT_EQ(AParcel_writeString(parcel.get(), bad.data(), int32_t(bad.size())),
                  STATUS_BAD_VALUE);
    }
    // Each of these is refused on read. The largest length, 0x7fffffff units, asks for far more
    // than the four bytes that follow it.
    const std::vector<std::vector<uint8_t>> wire = {
        {1, 0, 0, 0, 0x00, 0xd8, 0, 0},          // lone high surrogate
        {1, 0, 0, 0, 0x41, 0, 0x42, 0},          // no terminating zero unit
        {9, 0, 0, 0, 0x41, 0, 0, 0},             // longer than the data
        {0xfe, 0xff, 0xff, 0xff, 0, 0, 0, 0},    // negative length other than -1
        {0xff, 0xff, 0xff, 0x7f, 0x41, 0, 0, 0}  // largest length
    };
    for (size_t i = 0; i < wire.size(); ++i) {
        SCOPED_TRACE(i);
        ndk::ScopedAParcel parcel = parcel_of(wire[i]);
        std::pair<bool, std::string> read;
        EXPECT_EQ(read_string(parcel.get(), &read), STATUS_BAD_VALUE);
        // A refused string read rewinds to where it began.
        EXPECT_EQ(AParcel_getDataPosition(parcel.get()), 0);
    }
}

TEST(Parcel, StatusHeaders) {
    struct header_case {
        ndk::ScopedAStatus status;
        binder_exception_t exception;
        int32_t specific;
        const char* message;
    };
    // The OK status reads back with an empty message rather than a null one, since EXPECT_STREQ
    // compares it with "".
    header_case cases[] = {
        {ndk::ScopedAStatus::ok(), EX_NONE, 0, ""},
        {ndk::ScopedAStatus::fromExceptionCodeWithMessage(EX_ILLEGAL_STATE, "w\xc3\xa4it"),
         EX_ILLEGAL_STATE, 0, "w\xc3\xa4it"},
        {ndk::ScopedAStatus::fromServiceSpecificErrorWithMessage(42, "busy"), EX_SERVICE_SPECIFIC,
         42, "busy"},
    };
    for (header_case& c : cases) {
        SCOPED_TRACE(c.exception);
        ndk::ScopedAParcel parcel(AParcel_create());
        ASSERT_EQ(AParcel_writeStatusHeader(parcel.get(), c.status.get()), STATUS_OK);
        ASSERT_EQ(AParcel_writeInt32(parcel.get(), 99), STATUS_OK);
        AParcel_setDataPosition(parcel.get(), 0);
        ndk::ScopedAStatus read;
        ASSERT_EQ(AParcel_readStatusHeader(parcel.get(), read.getR()), STATUS_OK);
        EXPECT_EQ(read.getExceptionCode(), c.exception);
        EXPECT_EQ(read.getServiceSpecificError(), c.specific);
        EXPECT_STREQ(read.getMessage(), c.message);
        int32_t after = 0;
        // The int32 written after the header is read intact, so reading the header consumes
        // exactly the bytes its writing produced.
        EXPECT_EQ(AParcel_readInt32(parcel.get(), &after), STATUS_OK);
        EXPECT_EQ(after, 99);
    }
    // A transport status is the transaction's result, not part of the reply.
    ndk::ScopedAParcel parcel(AParcel_create());
    // Writing a transport status returns that status itself and writes nothing, so the data size
    // stays 0.
    EXPECT_EQ(AParcel_writeStatusHeader(
                  parcel.get(), ndk::ScopedAStatus::fromStatus(STATUS_UNKNOWN_TRANSACTION).get()),
              STATUS_UNKNOWN_TRANSACTION);
    EXPECT_EQ(AParcel_getDataSize(parcel.get()), 0);
    // A stack-trace header that claims more than the data is refused.
    ndk::ScopedAParcel truncated =
        parcel_of({0xfd, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 64, 0, 0, 0});
    ndk::ScopedAStatus read;
    // The last of the three words, 64, claims bytes beyond the data, where none remain.
    EXPECT_EQ(AParcel_readStatusHeader(truncated.get(), read.getR()), STATUS_BAD_VALUE);
}

TEST(Parcel, BinderSlotsNeedTheirObjects) {
    ndk::ScopedAParcel parcel(AParcel_create());
    ASSERT_EQ(AParcel_writeStrongBinder(parcel.get(), nullptr), STATUS_OK);
    // A null binder takes eight bytes, all zero.
    EXPECT_EQ(bytes_of(parcel.get()), (std::vector<uint8_t>(8, 0)));
    AParcel_setDataPosition(parcel.get(), 0);
    // Set to a non-null sentinel so the check below proves the read overwrote it.
    AIBinder* binder = reinterpret_cast<AIBinder*>(1);
    ASSERT_EQ(AParcel_readStrongBinder(parcel.get(), &binder), STATUS_OK);
    EXPECT_EQ(binder, nullptr);

    // Raw bytes cannot name a binder: the slot's object does not exist.
    ndk::ScopedAParcel forged = parcel_of({1, 0, 0, 0, 0, 0, 0, 0});
    // A nonzero slot with no matching object is refused, and the position stays at 0.
    EXPECT_EQ(AParcel_readStrongBinder(forged.get(), &binder), STATUS_BAD_VALUE);
    EXPECT_EQ(AParcel_getDataPosition(forged.get()), 0);
}

}  // namespace
