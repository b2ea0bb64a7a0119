// The console's logging: one whole line on standard output per call, from any thread.
#pragma once

// Formats printf-style into 1024 bytes (longer output is cut) and writes it with a line
// feed of its own.
void probe_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints a handler's "NAME:: Ret=VALUE " line.
void print_ret(const char* name, int value);
