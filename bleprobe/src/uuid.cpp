// Text forms of bluetooth::Uuid.
#include <hardware/zenk_bluetooth.h>

#include <cstdio>

namespace bluetooth {

namespace {

// 00000000-0000-1000-8000-00805F9B34FB
constexpr Uuid::UUID128Bit kBase = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                    0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};

// Maps one hex digit of either case to 0..15; any other character gives -1, which read_bytes takes
// as the signal to stop.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads hex digit pairs of text from pos into bytes first.., skipping the canonical dash
// positions; stops at the first pair that is not hex.
bool read_bytes(const std::string& text, size_t pos, Uuid::UUID128Bit& out, size_t first,
                size_t count) {
    for (size_t b = first; b < first + count; ++b) {
        // Only the 36-character form skips a dash: pos reaches 8, 13, 18 and 23 just before bytes
        // 4, 6, 8 and 10, and the 4- and 8-character forms never reach 8 at this check.
        if (pos == 8 || pos == 13 || pos == 18 || pos == 23) {
            if (text.size() == 36) ++pos;
        }
        int hi = hex_digit(text[pos]);
        int lo = hex_digit(text[pos + 1]);
        if (hi < 0 || lo < 0) return false;
        out[b] = static_cast<uint8_t>(hi << 4 | lo);
        pos += 2;
    }
    return true;
}

}  // namespace

Uuid Uuid::FromString(const std::string& text, bool* is_valid) {
    Uuid uuid;
    // The short forms only overwrite bytes of the base: "1856" fills bytes 2 and 3, giving
    // 00001856-0000-1000-8000-00805f9b34fb, and a failed read keeps the bytes written before the
    // bad pair.
    uuid.uu = kBase;
    bool ok = false;
    switch (text.size()) {
        case 4:
            ok = read_bytes(text, 0, uuid.uu, 2, 2);
            break;
        case 8:
            ok = read_bytes(text, 0, uuid.uu, 0, 4);
            break;
        case 36:
            // The dashes are checked before any byte is read, so a misplaced dash leaves the base
            // untouched.
            ok = text[8] == '-' && text[13] == '-' && text[18] == '-' && text[23] == '-' &&
                 read_bytes(text, 0, uuid.uu, 0, 16);
            break;
        default:
            break;
    }
    if (is_valid) *is_valid = ok;
    return uuid;
}

std::string Uuid::ToString() const {
    // 36 characters plus the terminator; %02x prints lower case whatever case was parsed.
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", uu[0],
                  uu[1], uu[2], uu[3], uu[4], uu[5], uu[6], uu[7], uu[8], uu[9], uu[10], uu[11],
                  uu[12], uu[13], uu[14], uu[15]);
    return text;
}

}  // namespace bluetooth
