#pragma once

// System properties as the platform exposes them to native code.
// Values live in a persistent store: one file per key under the folder named by the
// environment variable ZENK_PROPERTY_DIR (default "/data/property").

#define PROPERTY_KEY_MAX 32
#define PROPERTY_VALUE_MAX 92

#ifdef __cplusplus
extern "C" {
#endif

// Copies the value of `key` into `value` (at most PROPERTY_VALUE_MAX bytes with the
// terminator) and returns its length. An unset or unreadable key yields `default_value`
// (or "" when that is null), cut to fit.
int property_get(const char* key, char* value, const char* default_value);

// Stores `value` under `key`. Returns 0, or -1 when the key or value is refused
// (bad characters, too long, a "ro." key that is already set) or the store cannot be written.
int property_set(const char* key, const char* value);

#ifdef __cplusplus
}
#endif
