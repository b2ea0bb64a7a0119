// Command words to FM HCI command packets.
#include "fmctl_commands.h"

#include <cstdlib>
#include <sstream>

namespace fmctl {

namespace {

constexpr uint16_t kFmOn = 0x4C01, kFmOff = 0x4C02, kSearch = 0x4C0E, kGroupProcess = 0x4C13,
                   kNotch = 0x4C15, kStationParams = 0x4C0A, kTune = 0x5401;
constexpr uint8_t kTunedEvent = 0x01, kSeekCompleteEvent = 0x12;
constexpr uint8_t kSeekMode = 0x00, kScanMode = 0x01, kScanDwell = 0x07;
constexpr uint16_t kRdsAllGroups = 0x00FF;
constexpr long kMaxKhz = 0x7FFFFFFF;

Command packet(uint16_t opcode, const std::vector<uint8_t>& params, uint8_t follow_event = 0) {
    Command c;
    c.follow_event = follow_event;
    c.packet.reserve(3 + params.size());
    c.packet.push_back(static_cast<uint8_t>(opcode & 0xFF));
    c.packet.push_back(static_cast<uint8_t>(opcode >> 8));
    c.packet.push_back(static_cast<uint8_t>(params.size()));
    for (uint8_t b : params) c.packet.push_back(b);
    c.answer_opcode = opcode;
    return c;
}

std::vector<uint8_t> le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// "on"/"off" (or "up"/"down"): 1 for the first, 0 for the second, nothing otherwise.
std::optional<int> choice(const std::string& word, const char* yes, const char* no) {
    if (word == yes) return 1;
    if (word == no) return 0;
    return std::nullopt;
}

}  // namespace

const char* usage() {
    return "commands: on | off | tune KHZ | seek up|down | scan | rds on|off | notch on|off | "
           "status | quit\n";
}

std::optional<Command> parseCommand(const std::string& line, std::string& error) {
    std::istringstream in(line);
    std::string verb, arg, extra;
    in >> verb >> arg >> extra;
    error.clear();
    if (!extra.empty()) {
        error = "too many words: " + line;
        return std::nullopt;
    }
    if (verb == "on" && arg.empty()) return packet(kFmOn, {});
    if (verb == "off" && arg.empty()) return packet(kFmOff, {});
    if (verb == "scan" && arg.empty())
        return packet(kSearch, {kScanMode, kScanDwell, 0x00}, kSeekCompleteEvent);
    if (verb == "status" && arg.empty()) return packet(kStationParams, {});
    if (verb == "tune") {
        char* end = nullptr;
        const long khz = std::strtol(arg.c_str(), &end, 10);
        if (arg.empty() || *end != '\0' || khz < 1 || khz > kMaxKhz) {
            error = "tune needs a frequency in kHz, e.g. tune 98100";
            return std::nullopt;
        }
        return packet(kTune, le32(static_cast<uint32_t>(khz)), kTunedEvent);
    }
    if (verb == "seek") {
        if (auto up = choice(arg, "up", "down")) {
            return packet(kSearch, {kSeekMode, 0x00, static_cast<uint8_t>(*up ? 0 : 1)},
                          kSeekCompleteEvent);
        }
        error = "seek needs up or down";
        return std::nullopt;
    }
    if (verb == "rds") {
        if (auto on = choice(arg, "on", "off")) {
            const uint16_t v = *on ? kRdsAllGroups : 0;
            return packet(kGroupProcess,
                          {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)});
        }
        error = "rds needs on or off";
        return std::nullopt;
    }
    if (verb == "notch") {
        if (auto on = choice(arg, "on", "off")) return packet(kNotch, le32(*on ? 1 : 0));
        error = "notch needs on or off";
        return std::nullopt;
    }
    error = "unknown command: " + line;
    return std::nullopt;
}

}  // namespace fmctl
