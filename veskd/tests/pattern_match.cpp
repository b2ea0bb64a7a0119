/*
 * Implements the time stamp check and the pattern matcher used by test expectations; matchFrom
 * walks the pattern and the text together and backtracks over every length a token could take.
 */
#include "tests/pattern_match.h"

#include <cstring>
#include <vector>

namespace {

bool plainNumberIn(const std::string& part, size_t maxDigits, int low, int high) {
    // Leading zeros are refused, so "03" fails while "0" passes; with at most four digits
    // std::stoi cannot overflow.
    if (part.empty() || part.size() > maxDigits || (part.size() > 1 && part[0] == '0')) {
        return false;
    }
    for (char c : part) {
        if (c < '0' || c > '9') return false;
    }
    int value = std::stoi(part);
    return value >= low && value <= high;
}

bool matchFrom(const std::string& expected, size_t i, const std::string& actual, size_t j) {
    if (i == expected.size()) return j == actual.size();
    for (const char* token : {kTsToken, kAnyToken}) {
        if (expected.compare(i, std::strlen(token), token) != 0) continue;
        size_t next = i + std::strlen(token);
        // Every end from j on is tried, the empty span included; "<any>" fits any span and "<ts>"
        // only a time stamp.
        for (size_t end = j; end <= actual.size(); ++end) {
            bool fits =
                std::strcmp(token, kAnyToken) == 0 || isTimestamp(actual.substr(j, end - j));
            if (fits && matchFrom(expected, next, actual, end)) return true;
        }
        // When no split works, the token text is never tried as literal characters.
        return false;
    }
    return j < actual.size() && expected[i] == actual[j] &&
           matchFrom(expected, i + 1, actual, j + 1);
}

}  // namespace

bool isTimestamp(const std::string& text) {
    // Starting from one empty part, "" gives a single part and fails the count, and a trailing "_"
    // adds an empty seventh part.
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '_') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    struct Range {
        size_t digits;
        int low, high;
    };
    const Range ranges[] = {{4, 1000, 9999}, {2, 1, 12}, {2, 1, 31},
                            {2, 0, 23},      {2, 0, 59}, {2, 0, 60}};
    if (parts.size() != 6) return false;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (!plainNumberIn(parts[k], ranges[k].digits, ranges[k].low, ranges[k].high)) return false;
    }
    return true;
}

bool matchesPattern(const std::string& expected, const std::string& actual) {
    return matchFrom(expected, 0, actual, 0);
}
