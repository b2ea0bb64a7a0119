// The dispatcher and the console's own commands.
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "console.h"
#include "probe_log.h"
#include "stack_loader.h"

namespace {

constexpr size_t kLineSize = 2048;
// A PIN answer has a dot at index 6, as in "123456."; only the six characters before the dot are
// sent.
constexpr size_t kPinLength = 6;

// Six characters and a dot answer the last PIN request (or the all-zero address).
bool is_pin_answer(const char* word) {
    return std::strlen(word) > kPinLength && word[kPinLength] == '.';
}

void send_pin(const char* word) {
    bt_pin_code_t pin{};
    // Neither the dot nor anything after it is copied, and the reply always passes 1 as its accept
    // argument.
    std::memcpy(pin.pin, word, kPinLength);
    RawAddress peer = pin_peer_get();
    if (sBtInterface->pin_reply(&peer, 1, kPinLength, &pin) != 0) puts("Pin Reply failed");
}

}  // namespace

void print_command_list() {
    for (size_t i = 0; i < kCommandCount; ++i) {
        char name[128];
        // Names longer than 127 characters are cut to fit the buffer.
        std::snprintf(name, sizeof name, "%s", command_table[i].name);
        probe_log("%s %s\n", name, command_table[i].help);
    }
}

void process_cmd(const char* line) {
    const char* start = line;
    while (*start == ' ') ++start;
    char word[kLineSize] = {};
    // The word ends at the first space or the terminator, and rest starts at that character, so
    // handlers see a leading space or an empty string.
    size_t len = std::strcspn(start, " ");
    if (len >= kLineSize) len = kLineSize - 1;
    std::memcpy(word, start, len);
    const char* rest = start + len;

    for (size_t i = 0; i < kCommandCount; ++i) {
        // Table names are matched before the PIN check, so a command word never becomes a PIN
        // answer; a matching heading row does nothing.
        if (std::strcmp(word, command_table[i].name) == 0) {
            if (command_table[i].handler) command_table[i].handler(rest);
            return;
        }
    }
    if (is_pin_answer(word)) {
        send_pin(word);
        return;
    }
    probe_log("%s : unknown command\n", line);
    print_command_list();
}

void do_help(const char*) { print_command_list(); }

void do_quit(const char*) {
    probe_log("shutdown bleprobe test app\n");
    quit_requested = true;
}

void do_enable(const char*) { probe_enable(); }
void do_disable(const char*) { probe_disable(); }
