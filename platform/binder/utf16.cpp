// UTF-8 <-> UTF-16 conversion with strict checking in both directions.
#include "utf16.h"

namespace binder_detail {

namespace {

// Lead byte: number of continuation bytes and the smallest code point the sequence may hold.
struct utf8_lead {
    uint8_t mask, value;
    int continuation;
    char32_t minimum;
};
constexpr utf8_lead leads[] = {
    {0x80, 0x00, 0, 0x0},
    {0xe0, 0xc0, 1, 0x80},
    {0xf0, 0xe0, 2, 0x800},
    {0xf8, 0xf0, 3, 0x10000},
};

bool is_surrogate(char32_t c) { return c >= 0xd800 && c <= 0xdfff; }

void append_utf8(char32_t c, std::string* out) {
    if (c < 0x80) {
        out->push_back(char(c));
    } else if (c < 0x800) {
        out->push_back(char(0xc0 | (c >> 6)));
        out->push_back(char(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        out->push_back(char(0xe0 | (c >> 12)));
        out->push_back(char(0x80 | ((c >> 6) & 0x3f)));
        out->push_back(char(0x80 | (c & 0x3f)));
    } else {
        out->push_back(char(0xf0 | (c >> 18)));
        out->push_back(char(0x80 | ((c >> 12) & 0x3f)));
        out->push_back(char(0x80 | ((c >> 6) & 0x3f)));
        out->push_back(char(0x80 | (c & 0x3f)));
    }
}

}  // namespace

bool utf8_to_utf16(const char* text, size_t length, std::u16string* out) {
    out->clear();
    // Each input byte yields at most one UTF-16 unit, and four bytes yield two, so length is an
    // upper bound.
    out->reserve(length);
    size_t i = 0;
    while (i < length) {
        const uint8_t byte = uint8_t(text[i]);
        if (byte < 0x80) {  // most text is ASCII: one unit, nothing to check
            out->push_back(char16_t(byte));
            ++i;
            continue;
        }
        const utf8_lead* lead = nullptr;
        // Every entry is tried and the last match kept; a byte matching none, such as a stray
        // continuation byte, fails the conversion.
        for (const utf8_lead& candidate : leads)
            if ((byte & candidate.mask) == candidate.value) lead = &candidate;
        // Rejects a sequence cut short by the end of the input.
        if (lead == nullptr || length - i < size_t(lead->continuation) + 1) return false;
        char32_t c = byte & uint8_t(~lead->mask);
        for (int k = 1; k <= lead->continuation; ++k) {
            const uint8_t next = uint8_t(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            c = (c << 6) | (next & 0x3f);
        }
        // minimum rejects overlong forms: the two bytes 0xC0 0x80 decode to 0, below 0x80, so they
        // fail.
        if (c < lead->minimum || c > 0x10ffff || is_surrogate(c)) return false;
        i += size_t(lead->continuation) + 1;
        if (c < 0x10000) {
            out->push_back(char16_t(c));
        } else {
            // Code points past U+FFFF become a pair: U+1F600 minus 0x10000 is 0xF600, giving
            // 0xD83D then 0xDE00.
            c -= 0x10000;
            out->push_back(char16_t(0xd800 + (c >> 10)));
            out->push_back(char16_t(0xdc00 + (c & 0x3ff)));
        }
    }
    return true;
}

bool utf16_to_utf8(const char16_t* units, size_t count, std::string* out) {
    out->clear();
    // Every unit yields at least one byte, so count is a lower bound.
    out->reserve(count);
    for (size_t i = 0; i < count; ++i) {
        char32_t c = units[i];
        if (c >= 0xd800 && c <= 0xdbff) {
            if (i + 1 == count || units[i + 1] < 0xdc00 || units[i + 1] > 0xdfff) return false;
            // The reverse of that split: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the
            // pre-increment consumes the low unit.
            c = 0x10000 + ((c - 0xd800) << 10) + (units[++i] - 0xdc00);
        } else if (is_surrogate(c)) {
            return false;
        }
        append_utf8(c, out);
    }
    return true;
}

}  // namespace binder_detail
