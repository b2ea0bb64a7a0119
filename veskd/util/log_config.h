#pragma once

#include <cjson/cJSON.h>

#include <cstddef>

// The settings document written when the file is missing or empty (no final newline).
extern const char init_buf[];

// The whole file as a newly allocated, zero-terminated text (free() it), or null when the
// file is missing, empty, larger than kMaxConfigFileBytes or cannot be read whole.
constexpr std::size_t kMaxConfigFileBytes = 1 << 20;
char* read_file_to_buf(const char* path);

// Replaces the file with `text`: written to a temporary file beside it, flushed and renamed
// over it, so a crash leaves either the old or the new text. Returns 1 on success, else 0.
int write_buf_to_file(const char* path, const char* text);

// The parsed file (cJSON_Delete it); a missing or empty file is first recreated from the
// default document. Null when the file cannot be read or is not valid JSON (then it is left
// untouched).
cJSON* prepare_parse_json(const char* path);

// Sets `key` to the string `value` in the settings file, keeping the other keys and their
// order. Returns 0, or 1 when the file cannot be parsed or written or has no such key (the
// document is then written back unchanged). A key that already holds `value` is left as it
// is, without a rewrite. Updates are serialised.
int update_log_config(const char* value, const char* key);

// Copies the non-empty string value of `key` into `buffer` of `size` bytes. Returns 0, or 1
// when the key is missing, not a non-empty string, or its value does not fit (the buffer is
// then left untouched).
int parse_log_config(char* buffer, std::size_t size, const char* key);

template <std::size_t N>
int parse_log_config(char (&buffer)[N], const char* key) {
    return parse_log_config(buffer, N, key);
}
