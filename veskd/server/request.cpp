/*
 * Parses and formats the control socket's text protocol. parseAction gets each field through
 * fieldValue, which takes the first match of the key anywhere in the text. For example,
 * "serial:-1;type:dmesg;action:reboot_catch_log" gives serial -1, type "dmesg" and action
 * "reboot_catch_log". logTypeSplit keeps only names that isKnownType accepts.
 */
#include "server/request.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "util/log.h"

namespace {

constexpr std::array<const char*, 10> kKnownTypes = {
    "logcat", "anr", "dmesg", "tombstone", "bugreport", "zorim", "tcpdump", "wifi", "bt", "gnss",
};

// Value of the first occurrence of `key`: from right after it to the next ';' or the end.
bool fieldValue(const std::string& text, const char* key, std::string& value,
                std::string::size_type* keyPos = nullptr) {
    // This is a plain substring search, so a key can match inside another field's value: in
    // "type:serial:3;serial:4" the serial read is "3".
    const std::string::size_type pos = text.find(key);
    if (keyPos != nullptr) *keyPos = pos;
    if (pos == std::string::npos) return false;
    const std::string::size_type start = pos + std::char_traits<char>::length(key);
    const std::string::size_type end = text.find(';', start);
    // Without a following ';' the value runs to the end of the text.
    value = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

}  // namespace

bool parseDecimalInt(const std::string& text, int& out) {
    std::string::size_type i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // Rejects "" and a lone sign.
    if (i == text.size()) return false;
    for (std::string::size_type j = i; j < text.size(); ++j) {
        if (text[j] < '0' || text[j] > '9') return false;
    }
    errno = 0;
    // The digits are already checked, so strtoll sees only a sign and digits; "2147483648" passes
    // strtoll but fails the int bound.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

ParsedRequest parseAction(const std::string& text) {
    ParsedRequest request;
    std::string serialText;
    std::string::size_type serialPos = std::string::npos;
    const bool hasSerial = fieldValue(text, "serial:", serialText, &serialPos);
    VLOGD(kTagServer, "parseAction serial start %d",
          serialPos == std::string::npos ? -1 : static_cast<int>(serialPos));
    const bool hasAction = fieldValue(text, "action:", request.action);
    fieldValue(text, "type:", request.type);
    // Short-circuiting parses the serial only when both keys exist; on failure serial stays 0.
    request.valid = hasSerial && hasAction && parseDecimalInt(serialText, request.serial);
    VLOGD(kTagServer, "parseAction serial: %d start: %s type: %s\n", request.serial,
          request.action.c_str(), request.type.c_str());
    return request;
}

void logTypeSplit(const std::string& text, char separator, std::set<std::string>& out) {
    std::string::size_type start = 0;
    // The <= bound reads the piece after the last separator too. With ',' as separator,
    // "dmesg,,foo,anr" yields {dmesg, anr}.
    while (start <= text.size()) {
        std::string::size_type end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(start, end - start);
        if (!piece.empty() && isKnownType(piece)) out.insert(piece);
        start = end + 1;
    }
}

std::string formatReply(int serial, const std::string& typeText, int result) {
    return "serial:" + std::to_string(serial) + ";type:" + typeText +
           ";result:" + std::to_string(result);
}

bool isKnownType(const std::string& keyword) {
    // Exact, case-sensitive match.
    for (const char* known : kKnownTypes) {
        if (keyword == known) return true;
    }
    return false;
}
