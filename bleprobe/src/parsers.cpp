/*
 * Reads numbers, hex values, Bluetooth addresses and UUID text out of a command line through a
 * cursor that each reader moves past what it consumed. Most readers skip leading spaces first and
 * give back the caller's default when no digit is there, so a handler can read optional fields one
 * after another.
 */
#include "parsers.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Value of one hex digit in either case, or -1 for any other character, which is how the readers
// test for a digit and end a run.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void skip_spaces(const char** cursor) {
    while (**cursor == ' ') ++*cursor;
}

uint32_t parse_decimal(const char** cursor, uint32_t def) {
    skip_spaces(cursor);
    if (!std::isdigit(static_cast<unsigned char>(**cursor))) return def;
    uint64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(**cursor)); ++*cursor) {
        value = value * 10 + static_cast<uint64_t>(**cursor - '0');
        // Pinning the sum at one past UINT32_MAX stops the 64-bit value from growing on very long
        // inputs; e.g. 99999999999 ends there, and the final test returns 4294967295.
        if (value > UINT32_MAX) value = UINT32_MAX + uint64_t{1};  // keeps saturating
    }
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

int parse_int(const char* text) {
    // strtol skips leading whitespace and stops at the first non-digit; the int checks only matter
    // where long is wider than int.
    long value = std::strtol(text, nullptr, 10);  // clamps to the long range
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

uint32_t get_hex_any(const char** cursor, uint32_t def, int max_digits) {
    skip_spaces(cursor);
    if (hex_digit(**cursor) < 0) return def;
    uint32_t value = 0;
    // The loop also stops after max_digits when more hex follows; e.g. "12345" with a limit of 2
    // gives 0x12 and leaves the cursor on "345".
    for (int n = 0; n < max_digits && hex_digit(**cursor) >= 0; ++n, ++*cursor)
        value = value << 4 | static_cast<uint32_t>(hex_digit(**cursor));
    return value;
}

bool GetBdAddr(const char* text, RawAddress* out) {
    skip_spaces(&text);
    printf("Input=%s\n", text);
    // Only the length is checked; characters after the twelfth are left for the caller.
    if (std::strlen(text) < 12) {
        puts("\nInvalid Bd Address. Format[112233445566]");
        return false;
    }
    for (int i = 0; i < 12; ++i) {
        int c = std::tolower(static_cast<unsigned char>(text[i]));
        int nibble = c > '`' ? c - 'a' + 10 : c - '0';
        if (nibble < 0 || nibble > 15) return false;
        uint8_t& byte = out->address[i / 2];
        // Even positions write the high nibble and clear the low one, odd positions keep the high
        // nibble and add the low, so "A1" gives 0xA1; a failure midway leaves the earlier bytes
        // written.
        byte = static_cast<uint8_t>(i % 2 ? (byte & 0xF0) | nibble : nibble << 4);
    }
    return true;
}

bool addr_field(const char** cursor, RawAddress* addr) {
    if (!GetBdAddr(*cursor, addr)) return false;
    // GetBdAddr skipped spaces on its own copy of the pointer only, so the cursor skips them again
    // before stepping over the 12 address characters.
    skip_spaces(cursor);
    *cursor += 12;
    return true;
}

std::string get_uuid_str(const char** cursor, int length) {
    static const char* const base_tail = "-0000-1000-8000-00805F9B34FB";
    skip_spaces(cursor);
    // Copies up to n raw characters; a line that ends sooner gives a shorter text.
    auto take = [cursor](size_t n) {
        size_t len = strnlen(*cursor, n);
        std::string out(*cursor, len);
        *cursor += len;
        return out;
    };
    std::string uuid;
    switch (length) {
        case 2:
            // A 16-bit UUID takes 4 characters after four zeros and a 32-bit one takes 8; both end
            // with the base tail.
            uuid = "0000" + take(4) + base_tail;
            break;
        case 4:
            uuid = take(8) + base_tail;
            break;
        case 16:
            // Each dash stands at its place also when the line ended before it, so a
            // field of fewer than 32 characters never reads as a 16- or 32-bit UUID.
            for (size_t group : {8, 4, 4, 4}) uuid += take(group) + '-';
            uuid += take(12);
            break;
        default:
            // Any other length gives back empty text.
            printf("%s:: ERROR: no matching uuid \n", "get_uuid_str");
            break;
    }
    printf("%s:: uuid_str = %s \n", "get_uuid_str", uuid.c_str());
    return uuid;
}
