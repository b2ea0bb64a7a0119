#include "probe_log.h"

#include <cstdarg>
#include <cstdio>

void probe_log(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // One locked write of the text and its line feed, so lines of callbacks on the stack's
    // threads never split each other.
    flockfile(stdout);
    fputs_unlocked(line, stdout);
    fputc_unlocked('\n', stdout);
    funlockfile(stdout);
}

void print_ret(const char* name, int value) { printf("%s:: Ret=%d \n", name, value); }
