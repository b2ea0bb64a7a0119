#pragma once

#include <string>

// Test expectations for names and command lines that hold a time stamp or free text.
constexpr const char* kTsToken = "<ts>";    // a time stamp: 2024_3_5_7_8_9
constexpr const char* kAnyToken = "<any>";  // any text, possibly empty

// True when `text` has the shape of a time stamp: year, month, day, hour, minute and
// second as plain decimal numbers in their ranges, joined by "_".
bool isTimestamp(const std::string& text);

// True when `actual` is `expected` with every token replaced by text of its kind.
bool matchesPattern(const std::string& expected, const std::string& actual);
