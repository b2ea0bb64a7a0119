// Command words to FM HCI command packets.
#include "fmctl_commands.h"

#include <cstdlib>
#include <sstream>

namespace fmctl {

namespace {

// Each opcode goes into a packet low byte first, so kFmOn, 0x4C01, starts its packet with 0x01,
// 0x4C.
constexpr uint16_t kFmOn = 0x4C01, kFmOff = 0x4C02, kConfigure = 0x4C04, kMute = 0x4C05,
                   kStereoMono = 0x4C06, kStationParams = 0x4C0A, kSearch = 0x4C0E,
                   kCancelSearch = 0x4C11, kGroupProcess = 0x4C13, kNotch = 0x4C15, kTune = 0x5401;
// Codes of follow events: the session compares them with the first byte of each event it has seen.
constexpr uint8_t kTunedEvent = 0x01, kSeekCompleteEvent = 0x12;
// First byte of a search command's parameters: kSeekMode for seek, kScanMode for scan; kScanDwell
// is the second byte of scan only.
constexpr uint8_t kSeekMode = 0x00, kScanMode = 0x01, kScanDwell = 0x07;
constexpr uint16_t kRdsAllGroups = 0x00FF;
// Upper bound for tune, so any accepted frequency fits in uint32_t and the cast there loses
// nothing.
constexpr long kMaxKhz = 0x7FFFFFFF;
// The radio takes band limits in 1/16 kHz steps of 32 bits.
constexpr long kMaxBandKhz = 0xFFFFFFFF / 16;

using Args = std::vector<std::string>;

// Layout is opcode low byte, opcode high byte, parameter count, then the parameters; packet(kMute,
// {1, 0}) gives 05 4C 02 01 00. answer_opcode is the opcode itself, because the session waits for
// a command complete or status that names it.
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

// Least significant byte first: 98100 (0x17F34) appends 34 7F 01 00.
void appendLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A fresh four-byte vector, for commands whose only parameter is one 32-bit value.
std::vector<uint8_t> le32(uint32_t v) {
    std::vector<uint8_t> out;
    appendLe32(out, v);
    return out;
}

// "on"/"off" (or "up"/"down"): 1 for the first, 0 for the second, nothing otherwise.
std::optional<int> choice(const std::string& word, const char* yes, const char* no) {
    // Exact, case-sensitive match: "ON" or "Up" yields nothing, so the caller shows its hint.
    if (word == yes) return 1;
    if (word == no) return 0;
    return std::nullopt;
}

// A whole decimal number in [low, high].
std::optional<long> number(const std::string& word, long low, long high) {
    char* end = nullptr;
    // Base 10; an empty word, text after the digits ("98100k") or a value outside [low, high] all
    // yield nothing, e.g. "0" for tune, whose low bound is 1.
    const long v = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || v < low || v > high) return std::nullopt;
    return v;
}

// The configuration command; band limits of 0 leave the band as it is.
Command configuration(const Settings& s, uint32_t low_khz, uint32_t high_khz) {
    // Twelve parameter bytes: emphasis, spacing, RDS standard, a zero byte, then the two limits as
    // 32-bit little-endian values. Band limits are not kept in Settings, so a later spacing
    // command sends 0, 0 here.
    std::vector<uint8_t> params = {s.emphasis, s.spacing, s.rds_standard, 0x00};
    appendLe32(params, low_khz);
    appendLe32(params, high_khz);
    return packet(kConfigure, params);
}

// Words that take no argument: each always sends the same packet.
struct PlainWord {
    const char* verb;
    uint16_t opcode;
    std::vector<uint8_t> params;
    // 0 when the session waits for the answer alone.
    uint8_t follow_event;
};

// parseCommand searches this table before kWords; no verb appears in both tables, so the order
// only decides the order usage() lists them in.
const PlainWord kPlainWords[] = {
    {"on", kFmOn, {}, 0},
    {"off", kFmOff, {}, 0},
    {"scan", kSearch, {kScanMode, kScanDwell, 0x00}, kSeekCompleteEvent},
    {"cancel", kCancelSearch, {}, 0},  // the search
    {"stereo", kStereoMono, {0x00}, 0},
    {"mono", kStereoMono, {0x01}, 0},
    {"status", kStationParams, {}, 0},
};

using Builder = std::optional<Command> (*)(const Args&, Settings&);

struct Word {
    const char* verb;
    const char* arguments;  // as help shows them
    size_t count;           // how many arguments it takes
    // Called only when the argument count matches; may store new values in Settings, as spacing
    // does.
    Builder build;          // nothing when the arguments do not fit
    const char* hint;       // what to say then
};

// Captureless lambdas, so each converts to the plain Builder function pointer.
const Word kWords[] = {
    {"tune", "KHZ", 1,
     [](const Args& a, Settings&) -> std::optional<Command> {
         // Zero and negative frequencies are rejected; the answer is followed by kTunedEvent when
         // the radio accepts the command.
         const auto khz = number(a[0], 1, kMaxKhz);
         if (!khz) return std::nullopt;
         return packet(kTune, le32(static_cast<uint32_t>(*khz)), kTunedEvent);
     },
     "tune needs a frequency in kHz, e.g. tune 98100"},
    {"seek", "up|down", 1,
     [](const Args& a, Settings&) -> std::optional<Command> {
         const auto up = choice(a[0], "up", "down");
         if (!up) return std::nullopt;
         // Up sends 0 and down sends 1 in the third byte: "seek down" gives 0E 4C 03 00 00 01.
         return packet(kSearch, {kSeekMode, 0x00, static_cast<uint8_t>(*up ? 0 : 1)},
                       kSeekCompleteEvent);
     },
     "seek needs up or down"},
    {"mute", "on|off", 1,
     [](const Args& a, Settings&) -> std::optional<Command> {
         // "mute on" gives parameters 01 00, "mute off" gives 00 00.
         const auto on = choice(a[0], "on", "off");
         if (!on) return std::nullopt;
         // Hard mute as asked, soft mute off.
         return packet(kMute, {static_cast<uint8_t>(*on), 0x00});
     },
     "mute needs on or off"},
    {"band", "LOWKHZ HIGHKHZ", 2,
     [](const Args& a, Settings& s) -> std::optional<Command> {
         // Both limits must lie in [1, kMaxBandKhz] and low must be strictly below high, so "band
         // 108000 87500" and equal limits get the hint; Settings stay unchanged.
         const auto low = number(a[0], 1, kMaxBandKhz);
         const auto high = number(a[1], 1, kMaxBandKhz);
         if (!low || !high || *low >= *high) return std::nullopt;
         return configuration(s, static_cast<uint32_t>(*low), static_cast<uint32_t>(*high));
     },
     "band needs its lower and upper limits in kHz, e.g. band 87500 108000"},
    {"spacing", "CODE", 1,
     [](const Args& a, Settings& s) -> std::optional<Command> {
         // The code is stored before the command is built, so later band commands resend it; 0 is
         // accepted here, unlike tune and band.
         const auto code = number(a[0], 0, 0xFF);
         if (!code) return std::nullopt;
         s.spacing = static_cast<uint8_t>(*code);
         return configuration(s, 0, 0);
     },
     "spacing needs the radio's channel spacing code, 0 to 255"},
    {"rds", "on|off", 1,
     [](const Args& a, Settings&) -> std::optional<Command> {
         const auto on = choice(a[0], "on", "off");
         if (!on) return std::nullopt;
         // Sent low byte first: on gives FF 00, off gives 00 00.
         const uint16_t v = *on ? kRdsAllGroups : 0;
         return packet(kGroupProcess,
                       {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)});
     },
     "rds needs on or off"},
    {"notch", "on|off", 1,
     [](const Args& a, Settings&) -> std::optional<Command> {
         const auto on = choice(a[0], "on", "off");
         if (!on) return std::nullopt;
         // On and off become four bytes: 01 00 00 00 or 00 00 00 00.
         return packet(kNotch, le32(static_cast<uint32_t>(*on)));
     },
     "notch needs on or off"},
};

}  // namespace

// help and quit close the text because the session loop handles them itself; parseCommand never
// sees them.
std::string usage() {
    std::string text = "commands:";
    for (const auto& w : kPlainWords) text += std::string(" ") + w.verb + " |";
    for (const auto& w : kWords) text += std::string(" ") + w.verb + " " + w.arguments + " |";
    return text + " help | quit\n";
}

std::optional<Command> parseCommand(const std::string& line, Settings& settings,
                                    std::string& error) {
    // The verb is the first whitespace-separated word and the rest are arguments, so repeated
    // spaces do not matter; an empty line gives an empty verb, which matches no word.
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    Args args;
    for (std::string word; in >> word;) args.push_back(word);
    // Cleared first so that a parsed command leaves error empty.
    error.clear();
    for (const auto& w : kPlainWords) {
        if (verb != w.verb) continue;
        // Plain words reject any argument rather than ignore it.
        if (args.empty()) return packet(w.opcode, w.params, w.follow_event);
        error = verb + " takes no argument";
        return std::nullopt;
    }
    for (const auto& w : kWords) {
        if (verb != w.verb) continue;
        std::optional<Command> command;
        // A wrong argument count leaves command empty, so "tune" alone or "tune 1 2" gets the same
        // hint as an unfit frequency.
        if (args.size() == w.count) command = w.build(args, settings);
        if (!command) error = w.hint;
        return command;
    }
    // Quotes the whole line, arguments included.
    error = "unknown command: " + line;
    return std::nullopt;
}

}  // namespace fmctl
