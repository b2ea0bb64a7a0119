#pragma once

// FM HCI event packets in words.
#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

namespace fmctl {

// "command complete opcode 0x4C01 status 0x00", "tuned to 98100 kHz", "radio text: \"Hi\""
std::string describeEvent(const std::vector<uint8_t>& event);

// The opcode a command complete or command status event answers, if it is one.
std::optional<uint16_t> answeredOpcode(const std::vector<uint8_t>& event);
// The status carried by such an answer (0 when it has none).
uint8_t answerStatus(const std::vector<uint8_t>& event);

}  // namespace fmctl
