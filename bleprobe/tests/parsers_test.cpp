// The shared field parsers and the UUID text forms.
#include "parsers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// def is what comes back when no digit follows the spaces, and left is where the cursor must point
// afterwards, so each case checks both the value and how far the parser moved.
struct DecimalCase {
    const char* text;
    uint32_t def;
    uint32_t value;
    const char* left;  // what the cursor is left on
};

TEST(BleprobeParseDecimal, ReadsDigitsAfterSpaces) {
    // The spaces are skipped even when no digit follows, as " x1" leaving "x1" shows, while a sign
    // stops the parser before it moves at all.
    const DecimalCase cases[] = {
        {"  42 7", 0, 42, " 7"},
        {"", 0xFFFFFFFF, 0xFFFFFFFF, ""},
        {" x1", 255, 255, "x1"},
        {"-5", 0, 0, "-5"},  // no sign
        {"4294967295", 0, 4294967295u, ""},
        // past 32 bits the value stays at the largest one and every digit is consumed
        {"4294967296 9", 0, 4294967295u, " 9"},
        {"99999999999999999999999", 0, 4294967295u, ""},
        {"12ab", 0, 12, "ab"},
    };
    for (const auto& c : cases) {
        const char* cursor = c.text;
        EXPECT_EQ(parse_decimal(&cursor, c.def), c.value) << c.text;
        EXPECT_STREQ(cursor, c.left) << c.text;
    }
}

TEST(BleprobeParseInt, ReadsAsAtoiButKeepsOutOfRangeNumbersAtTheEnds) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"  2 1", 2},
        {"-1", -1},
        {"+7x", 7},
        {"", 0},
        {"x1", 0},
        {"2147483647", 2147483647},
        // 2^32 + 1 would wrap to 1 and pick the first application
        {"4294967297", 2147483647},
        {"-4294967297", -2147483647 - 1},
        {"99999999999999999999999", 2147483647},
    };
    // The cases expect atoi's handling of spaces, sign and trailing text, with an out-of-range
    // magnitude clamped, so "-4294967297" gives -2147483648.
    for (const auto& c : cases) EXPECT_EQ(parse_int(c.text), c.value) << c.text;
}

// digits caps how many are read: "abc" with 2 gives 0xAB and leaves "c"; def comes back only when
// no hex digit is found, so "0g" gives 0 and not 5.
struct HexCase {
    const char* text;
    uint32_t def;
    int digits;
    uint32_t value;
    const char* left;
};

TEST(BleprobeGetHexAny, ReadsAtMostTheGivenDigits) {
    const HexCase cases[] = {
        {"abc", 0, 2, 0xAB, "c"},
        {"xyz", 7, 2, 7, "xyz"},
        {"  2A 0", 0xFFFFFFFF, 8, 0x2A, " 0"},
        {"DeadBeef99", 0, 8, 0xDEADBEEF, "99"},
        {"", 0xFFFFFFFF, 8, 0xFFFFFFFF, ""},
        {"0g", 5, 2, 0, "g"},
    };
    for (const auto& c : cases) {
        const char* cursor = c.text;
        EXPECT_EQ(get_hex_any(&cursor, c.def, c.digits), c.value) << c.text;
        EXPECT_STREQ(cursor, c.left) << c.text;
    }
}

struct AddrCase {
    const char* text;
    bool ok;
    const char* output;
    uint8_t bytes[6];
};

// The cases expect the text after its leading spaces to be echoed after "Input=" and twelve hex
// characters to be read as six pairs with anything after them ignored; of these cases only the
// short text prints the format hint.
TEST(BleprobeGetBdAddr, ReadsTwelveCharacters) {
    const AddrCase cases[] = {
        {"112233445566", true, "Input=112233445566\n", {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
        {"  aAbBcCdDeEfF", true, "Input=aAbBcCdDeEfF\n", {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
        {"112233445566 30", true, "Input=112233445566 30\n", {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
        {"11223344556",
         false,
         "Input=11223344556\n\nInvalid Bd Address. Format[112233445566]\n",
         {}},
        // a bad character fails silently; the bytes before it are kept
        {"11223344556G", false, "Input=11223344556G\n", {0x11, 0x22, 0x33, 0x44, 0x55, 0x60}},
        {"1122-3445566", false, "Input=1122-3445566\n", {0x11, 0x22, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // addr starts zeroed so unwritten bytes read as 0; for "11223344556G" the last byte is
        // 0x60 because the high nibble 6 is stored before the G is seen.
        RawAddress addr{};
        testing::internal::CaptureStdout();
        bool ok = GetBdAddr(c.text, &addr);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(out, c.output) << c.text;
        // Only the eleven-character case, whose expected bytes are left empty, skips the byte
        // comparison.
        if (c.ok || c.bytes[0]) {
            EXPECT_EQ(std::memcmp(addr.address, c.bytes, 6), 0) << c.text;
        }
    }
}

// length is the field size in bytes: 2 and 4 take 4 or 8 characters padded into the base text, 16
// takes 32 characters with dashes after the 8th, 12th, 16th and 20th, and 3 gives empty text, an
// error line and an unmoved cursor.
struct UuidStrCase {
    const char* text;
    int length;
    const char* uuid;
    const char* left;
    const char* output;
};

TEST(BleprobeGetUuidStr, BuildsTextFromRawCharacters) {
    const UuidStrCase cases[] = {
        {" 1856 x", 2, "00001856-0000-1000-8000-00805F9B34FB", " x",
         "get_uuid_str:: uuid_str = 00001856-0000-1000-8000-00805F9B34FB \n"},
        {"1234abcd", 4, "1234abcd-0000-1000-8000-00805F9B34FB", "",
         "get_uuid_str:: uuid_str = 1234abcd-0000-1000-8000-00805F9B34FB \n"},
        {"0123456789abcdef0123456789ABCDEF", 16, "01234567-89ab-cdef-0123-456789ABCDEF", "",
         "get_uuid_str:: uuid_str = 01234567-89ab-cdef-0123-456789ABCDEF \n"},
        {"1856", 3, "", "1856",
         "get_uuid_str:: ERROR: no matching uuid \nget_uuid_str:: uuid_str =  \n"},
        // characters are copied unchecked; a line that ends early gives a short text
        {"zz", 2, "0000zz-0000-1000-8000-00805F9B34FB", "",
         "get_uuid_str:: uuid_str = 0000zz-0000-1000-8000-00805F9B34FB \n"},
        // a 16-byte field keeps its dashes where the line ended early
        {"1800", 16, "1800----", "", "get_uuid_str:: uuid_str = 1800---- \n"},
    };
    for (const auto& c : cases) {
        const char* cursor = c.text;
        testing::internal::CaptureStdout();
        // The result is also reported on standard output, compared exactly with its trailing
        // space; the digits keep their case, unlike Uuid::ToString.
        std::string uuid = get_uuid_str(&cursor, c.length);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.text;
        EXPECT_EQ(uuid, c.uuid) << c.text;
        EXPECT_STREQ(cursor, c.left) << c.text;
    }
}

// A 128-bit field needs all 32 characters: a shorter one must not pass for a 16- or 32-bit
// UUID, nor for a 128-bit one with its last digit missing.
TEST(BleprobeGetUuidStr, SixteenByteFieldOfFewerCharactersDoesNotParse) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"1800", false},
        {"12345678", false},
        {"0000180000001000800000805F9B34F", false},
        {"0000180000001000800000805F9B34FB", true},
    };
    for (const auto& c : cases) {
        const char* cursor = c.text;
        testing::internal::CaptureStdout();
        std::string text = get_uuid_str(&cursor, 16);
        // Captured only to keep the diagnostic out of the test output.
        testing::internal::GetCapturedStdout();
        // Starting from the opposite answer makes the check fail unless FromString writes the
        // flag; "1800" becomes "1800----", eight characters whose third pair "--" is not hex.
        bool valid = !c.valid;
        bluetooth::Uuid::FromString(text, &valid);
        EXPECT_EQ(valid, c.valid) << c.text << " gave " << text;
    }
}

struct UuidCase {
    const char* text;
    bool valid;
    const char* canonical;
};

TEST(BleprobeUuid, FromStringAcceptsThreeFormsAndToStringIsLowerCase) {
    const UuidCase cases[] = {
        {"1856", true, "00001856-0000-1000-8000-00805f9b34fb"},
        {"ABCD1234", true, "abcd1234-0000-1000-8000-00805f9b34fb"},
        {"0000A00C-0000-0000-0123-456789ABCDEF", true, "0000a00c-0000-0000-0123-456789abcdef"},
        {"", false, "00000000-0000-1000-8000-00805f9b34fb"},
        {"185", false, "00000000-0000-1000-8000-00805f9b34fb"},
        {"12345", false, "00000000-0000-1000-8000-00805f9b34fb"},
        // a misplaced dash reads nothing
        {"0000A00C0-000-0000-0123-456789ABCDEF", false, "00000000-0000-1000-8000-00805f9b34fb"},
        // a non-hex pair stops the reading; the bytes before it stay
        {"12zz", false, "00001200-0000-1000-8000-00805f9b34fb"},
        {"11223344-5566-7788-99xx-aabbccddeeff", false, "11223344-5566-7788-9900-00805f9b34fb"},
    };
    for (const auto& c : cases) {
        bool valid = !c.valid;
        // "185" and "12345" match no accepted length and return the base untouched; "ABCD1234"
        // fills bytes 0 to 3, which ToString prints in lower case.
        bluetooth::Uuid uuid = bluetooth::Uuid::FromString(c.text, &valid);
        EXPECT_EQ(valid, c.valid) << c.text;
        EXPECT_EQ(uuid.ToString(), c.canonical) << c.text;
    }
}

}  // namespace
