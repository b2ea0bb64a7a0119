#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform::properties {

// Longest key the store accepts. Keys are file names in the store, and modern property
// names outgrow the legacy PROPERTY_KEY_MAX.
constexpr size_t kMaxKeyLength = 255;

enum class SetResult { Ok, BadKey, BadValue, ReadOnly, StoreError };

// Explains a refusal in words, for the command-line tools.
const char* describe(SetResult result);

std::string storeDirectory();
bool isValidKey(const std::string& key);
bool isValidValue(const std::string& value);

std::optional<std::string> get(const std::string& key);
SetResult set(const std::string& key, const std::string& value);
// Visits every stored property in key order.
void forEach(const std::function<void(const std::string&, const std::string&)>& visit);

}  // namespace platform::properties
