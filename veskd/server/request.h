#pragma once

#include <cstddef>
#include <set>
#include <string>

// Text protocol of the control socket: requests "serial:..;action:..;type:.." and replies
// "serial:{0};type:{1};result:{2}" without any terminator.

// A received command holds at most this many characters (a 128-byte buffer with its NUL).
constexpr std::size_t kMaxCommandLength = 127;

struct ParsedRequest {
    int serial = 0;
    std::string action;
    std::string type;
    bool valid = false;  // false when "serial:" or "action:" is missing or the serial is no number
};

// Splits a request into its three fields; the first occurrence of each key counts and its
// value runs to the next ';' or the end of the text.
ParsedRequest parseAction(const std::string& text);

// Inserts every non-empty piece of `text` between separators that is a known log type.
void logTypeSplit(const std::string& text, char separator, std::set<std::string>& out);

// The one reply line: "serial:<serial>;type:<typeText>;result:<result>".
std::string formatReply(int serial, const std::string& typeText, int result);

// True for the ten log type keywords a client can start or stop.
bool isKnownType(const std::string& keyword);

// Strict decimal conversion: an optional '-' or '+', at least one digit, nothing else, and
// within the signed 32-bit range. Returns false (and leaves `out` alone) otherwise.
bool parseDecimalInt(const std::string& text, int& out);
