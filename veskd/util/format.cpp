/*
 * Expands templates with numbered placeholders. FormatArray copies literal text, turns "{{" into
 * "{", and hands each "{...}" body to FormatItem. FormatItem parses an index, an optional signed
 * width and an optional format, then lets the chosen Arg write itself. A placeholder with an index
 * out of range expands to nothing, and an unclosed "{" leaves the rest of the template as literal
 * text. ShellQuote wraps text in single quotes for the shell.
 */
#include "util/format.h"

#include <cstdlib>

namespace util {

namespace {

// A width comes from a template; cap it so that a typo cannot allocate gigabytes.
constexpr long kMaxWidth = 4096;

}  // namespace

void Arg::Format(std::ostringstream& os, const std::string& /*format*/) const {
    // A text Arg holding null writes nothing.
    if (!m_isText) {
        os << m_number;
    } else if (m_text != nullptr) {
        os << m_text;
    }
}

void FormatItem(std::ostringstream& os, const std::string& item, const ArgArray& args) {
    const char* text = item.c_str();
    char* end = nullptr;
    long index = std::strtol(text, &end, 10);
    // strtol yields 0 for a body with no digits, so "{x}" formats argument 0 when one exists.
    if (index < 0 || static_cast<unsigned long>(index) >= args.size()) return;

    if (*end == ',') {
        const char* widthText = end + 1;
        long width = std::strtol(widthText, &end, 10);
        // Positive widths right-align and negative ones left-align, both capped at kMaxWidth:
        // "{0,-5}" with "ab" gives "ab   ". The stream resets the width after the next string or
        // number it writes, so the width applies to this argument only.
        if (width > 0) {
            os.width(width > kMaxWidth ? kMaxWidth : width);
            os.setf(std::ios::right, std::ios::adjustfield);
        } else if (width < 0) {
            os.width(width < -kMaxWidth ? kMaxWidth : -width);
            os.setf(std::ios::left, std::ios::adjustfield);
        }
    }
    std::string format;
    if (*end == ':') format = end + 1;
    args[static_cast<size_t>(index)]->Format(os, format);
}

std::string FormatArray(const std::string& tpl, const ArgArray& args) {
    std::ostringstream os;
    size_t pos = 0;
    while (pos < tpl.size()) {
        size_t open = tpl.find('{', pos);
        if (open == std::string::npos) break;
        os << tpl.substr(pos, open - pos);
        if (open + 1 < tpl.size() && tpl[open + 1] == '{') {
            os << '{';
            pos = open + 2;
            continue;
        }
        size_t close = tpl.find('}', open + 1);
        if (close == std::string::npos) {
            // With no closing brace, everything from the "{" on is appended as plain text below.
            pos = open;
            break;
        }
        FormatItem(os, tpl.substr(open + 1, close - open - 1), args);
        pos = close + 1;
    }
    if (pos < tpl.size()) os << tpl.substr(pos);
    return os.str();
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // Closes the quote, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

}  // namespace util
