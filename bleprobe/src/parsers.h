// Field parsers shared by every command handler. A cursor points into the rest of the
// command line and is advanced past what a parser reads.
#pragma once

#include <hardware/zenk_bluetooth.h>

#include <cstdint>
#include <string>

// The default of a missing field that handlers pass as -1.
constexpr uint32_t kNone = 0xFFFFFFFF;

// Skips spaces and reads decimal digits as an unsigned 32-bit value; a number past
// 4294967295 stays at 4294967295 (all its digits are consumed). No digit: def.
uint32_t parse_decimal(const char** cursor, uint32_t def);

// Skips spaces and reads a signed decimal number as atoi does (0 when there is none); a
// number beyond the int range stays at its end instead of wrapping.
int parse_int(const char* text);

// Skips spaces and reads at most max_digits hex digits; def when the first character is
// not a hex digit (the cursor then stays on it).
uint32_t get_hex_any(const char** cursor, uint32_t def, int max_digits);

// Skips spaces, echoes the text and reads its first 12 characters as an address. Prints
// the format message when fewer than 12 characters are left; a non-hex character fails
// silently.
bool GetBdAddr(const char* text, RawAddress* out);

// GetBdAddr on the text at the cursor, leaving the cursor just past the address's 12
// characters (where the fields that follow an address start).
bool addr_field(const char** cursor, RawAddress* addr);

// Builds the text of a 2-, 4- or 16-byte UUID from the next 4, 8 or 32 characters.
std::string get_uuid_str(const char** cursor, int length);

// Advances the cursor over spaces.
void skip_spaces(const char** cursor);
