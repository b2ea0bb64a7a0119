#pragma once

// fmctl's command words and the FM HCI command packets they stand for.
#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

namespace fmctl {

struct Command {
    std::vector<uint8_t> packet;
    uint16_t answer_opcode;  // the command complete or status that answers it
    uint8_t follow_event;    // event the radio sends afterwards when it succeeded, or 0
};

// The receiver configuration fmctl last sent. One command carries all of it, so `band` and
// `spacing` resend the parts they do not change rather than reset them.
struct Settings {
    uint8_t emphasis = 0;
    uint8_t spacing = 0;
    uint8_t rds_standard = 0;
};

// Parses one line, one of the words `usage` lists. Sets `error` and yields nothing for
// anything else; `settings` changes only with a command that changes them.
std::optional<Command> parseCommand(const std::string& line, Settings& settings,
                                    std::string& error);

// The help text listing the words.
std::string usage();

}  // namespace fmctl
