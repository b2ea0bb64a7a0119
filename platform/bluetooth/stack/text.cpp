// Text forms of addresses, UUIDs and byte strings for the record and the scenario.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "standin.h"

namespace zenkbt {

namespace {

// Maps one hex digit of either case to 0..15 and every other character to -1; the cast to unsigned
// char keeps bytes above 0x7f from reaching tolower as negative values.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads count bytes of hex digit pairs from text (dashes skipped) into out.
bool parse_hex_into(const std::string& text, uint8_t* out, size_t count) {
    size_t byte = 0;
    // Holds the first digit of a pair still waiting for its second, or -1 when no digit is
    // pending.
    int high = -1;
    for (char c : text) {
        if (c == '-' || c == ':') continue;
        int v = hex_value(c);
        // A non-hex character fails the parse, as does any digit once count bytes are filled, so
        // "a1b2c" with count 2 fails at 'c'.
        if (v < 0 || byte == count) return false;
        if (high < 0) {
            high = v;
        } else {
            out[byte++] = static_cast<uint8_t>(high << 4 | v);
            high = -1;
        }
    }
    // Too few bytes or an odd digit left over also fails; on failure out may already hold some
    // written bytes.
    return byte == count && high < 0;
}

}  // namespace

std::string hex_bytes(const uint8_t* data, size_t len) {
    std::string out;
    char two[3];
    for (size_t i = 0; i < len; ++i) {
        std::snprintf(two, sizeof two, "%02x", data[i]);
        out += two;
    }
    // An empty byte string becomes "-" so that it still shows as one visible token.
    return out.empty() ? "-" : out;
}

std::string addr_text(const RawAddress& addr) { return hex_bytes(addr.address, 6); }

std::string uuid_text(const bluetooth::Uuid& uuid) {
    std::string hex = hex_bytes(uuid.uu.data(), uuid.uu.size());
    // Splits the 32 hex digits of the 16 bytes into 8-4-4-4-12 groups, the last substr taking the
    // rest.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20);
}

bool parse_addr(const std::string& text, RawAddress* out) {
    return parse_hex_into(text, out->address, sizeof out->address);
}

bool parse_uuid(const std::string& text, bluetooth::Uuid* out) {
    // Four hex digits stand for a 16-bit UUID on the base UUID.
    static const uint8_t base[16] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                     0x80, 0x00, 0x00, 0x80, 0x5f, 0x9b, 0x34, 0xfb};
    // Only exactly four characters take the short form: "180d" puts 0x18 and 0x0d at bytes 2 and 3
    // of the base. Any other length must give all 16 bytes, with dashes and colons skipped.
    if (text.size() == 4) {
        uint8_t short_uuid[2];
        if (!parse_hex_into(text, short_uuid, 2)) return false;
        std::copy(base, base + 16, out->uu.begin());
        out->uu[2] = short_uuid[0];
        out->uu[3] = short_uuid[1];
        return true;
    }
    return parse_hex_into(text, out->uu.data(), out->uu.size());
}

bool parse_number(const std::string& text, long long* out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    // Base 0 takes decimal, "0x" hex and leading-zero octal, so "0x10" gives 16 and "010" gives 8.
    // Trailing text such as "12ms" fails on end, and an out-of-range value fails on errno.
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0') return false;
    *out = v;
    return true;
}

}  // namespace zenkbt

#include <cstdarg>

namespace zenkbt {

std::string strf(const char* format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    // Output longer than 1023 characters is cut off, since vsnprintf writes at most sizeof buf
    // bytes including the terminator.
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

}  // namespace zenkbt
