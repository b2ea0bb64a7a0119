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

// Parses one line: "on", "off", "tune KHZ", "seek up|down", "scan", "rds on|off",
// "notch on|off", "status". Sets `error` and yields nothing for anything else.
std::optional<Command> parseCommand(const std::string& line, std::string& error);

// The help text listing the words.
const char* usage();

}  // namespace fmctl
