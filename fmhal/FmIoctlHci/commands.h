#pragma once

// The dispatch table of the command worker.
#include <stddef.h>
#include <stdint.h>

namespace vendor::zenk::hardware::fm::V1_0::implementation {

// How a command is answered when its packet is too short for its handler: a failed search
// also ends the client's search state with a seek-complete event.
enum class ShortAnswer { CommandComplete, CommandStatus, FailedSearch };

struct FmCommand {
    uint16_t opcode;
    size_t param_bytes;  // parameter bytes the handler reads
    int (*handler)();
    ShortAnswer short_answer;
};

// The entry for `opcode`, or null for opcodes the table does not list.
const FmCommand* findFmCommand(uint16_t opcode);

}  // namespace vendor::zenk::hardware::fm::V1_0::implementation
