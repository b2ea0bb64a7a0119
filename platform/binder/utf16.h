// Conversion between the UTF-8 text programs hold and the UTF-16 text parcels carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace binder_detail {

// False for bytes that are not well-formed UTF-8 (overlong forms, surrogates, values past
// U+10FFFF, truncated sequences).
bool utf8_to_utf16(const char* text, size_t length, std::u16string* out);
// False for unpaired surrogates.
bool utf16_to_utf8(const char16_t* units, size_t count, std::string* out);

}  // namespace binder_detail
