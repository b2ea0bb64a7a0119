// Decoding FM HCI events for people.
#include "fmctl_events.h"

#include <fm_service/service_host.h>

#include <cstdio>

namespace fmctl {

namespace {

// Compared with the first byte of an event; the command complete and command status codes are also
// checked by answeredOpcode and answerStatus.
constexpr uint8_t kCommandComplete = 0x0F, kCommandStatus = 0x10, kTuned = 0x01, kRdsStatus = 0x02,
                  kStereo = 0x03, kScanNext = 0x05, kRawRds = 0x08, kSeekComplete = 0x12,
                  kStationList = 0x14, kHardwareError = 0x1A, kRdsData = 0x1B;

// Where the data from `from` on end once the driver's trailing zero padding is dropped.
size_t unpaddedEnd(const std::vector<uint8_t>& event, size_t from) {
    // Walks back over zero bytes but never before from; for 1B 00 0A 48 69 00 00 and from 3 it
    // gives 5. A real trailing 0x00 in the data is dropped too.
    size_t end = event.size();
    while (end > from && event[end - 1] == 0) --end;
    return end;
}

std::string hexFrom(const std::vector<uint8_t>& event, size_t from) {
    // Empty when nothing lies at or after from; describeEvent relies on that to leave out "
    // values".
    if (from >= event.size()) return "";
    const size_t end = unpaddedEnd(event, from);
    return fm_service::toHex(std::vector<uint8_t>(event.begin() + static_cast<long>(from),
                                                  event.begin() + static_cast<long>(end)));
}

std::string hex16(uint16_t v) {
    char text[8];
    snprintf(text, sizeof(text), "0x%04X", v);
    return text;
}

std::string hex8(uint8_t v) {
    char text[8];
    snprintf(text, sizeof(text), "0x%02X", v);
    return text;
}

// The caller must ensure at + 3 is inside e; describeEvent checks the size of 7 before reading at
// 3.
uint32_t le32At(const std::vector<uint8_t>& e, size_t at) {
    return static_cast<uint32_t>(e[at]) | (static_cast<uint32_t>(e[at + 1]) << 8) |
           (static_cast<uint32_t>(e[at + 2]) << 16) | (static_cast<uint32_t>(e[at + 3]) << 24);
}

// Quoted, with bytes that are not printable characters (and the quote and backslash
// themselves) escaped, so that what the station sent shows unambiguously.
std::string textFrom(const std::vector<uint8_t>& event, size_t from) {
    // Bytes H, i, 0x0D come out as "Hi\x0D" inside the quotes, and a quote inside the data becomes
    // \".
    std::string text = "\"";
    const size_t end = unpaddedEnd(event, from);
    for (size_t i = from; i < end; ++i) {
        const uint8_t b = event[i];
        if (b == '"' || b == '\\') {
            text += '\\';
            text += static_cast<char>(b);
        } else if (b >= 0x20 && b < 0x7F) {
            text += static_cast<char>(b);
        } else {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\x%02X", b);
            text += escaped;
        }
    }
    return text + "\"";
}

struct RdsKind {
    uint8_t sub_type;
    const char* words;
    bool text;  // characters rather than data
};
// Matched against byte 2 of an RDS data event; the text or data starts at byte 3.
constexpr RdsKind kRdsKinds[] = {{0x0A, "radio text", true},
                                 {0x09, "program service", true},
                                 {0x0B, "alternative frequencies", false}};

std::string describeRds(const std::vector<uint8_t>& e) {
    for (const auto& kind : kRdsKinds) {
        // The size check keeps e[2] in range; an unknown sub type, or an event too short to have
        // one, falls to the last line, which shows everything from byte 2, sub type included.
        if (e.size() > 2 && e[2] == kind.sub_type)
            return std::string(kind.words) + ": " + (kind.text ? textFrom(e, 3) : hexFrom(e, 3));
    }
    return "radio text plus or enhanced radio text: " + hexFrom(e, 2);
}

// The station parameters reply: RMSSI at byte 11, SINR at byte 15, each the low byte of what
// the radio driver reports, in the driver's own units.
constexpr uint16_t kStationParams = 0x4C0A;
// describeEvent reads these only after checking the event is longer than kSinrAt.
constexpr size_t kRmssiAt = 11, kSinrAt = 15;

std::string describeStation(const std::vector<uint8_t>& e) {
    // Byte 5 is the command complete status, the same byte answerStatus returns.
    return "station status " + hex8(e[5]) + ": signal strength (RMSSI) " +
           std::to_string(e[kRmssiAt]) + ", signal to noise ratio (SINR) " +
           std::to_string(e[kSinrAt]) + ", in the radio driver's units";
}

}  // namespace

std::optional<uint16_t> answeredOpcode(const std::vector<uint8_t>& e) {
    // Command complete carries the opcode at bytes 3 and 4, command status at 4 and 5, low byte
    // first: 0F x x 0A 4C gives 0x4C0A.
    if (e.size() >= 5 && e[0] == kCommandComplete) return static_cast<uint16_t>(e[3] | (e[4] << 8));
    if (e.size() >= 6 && e[0] == kCommandStatus) return static_cast<uint16_t>(e[4] | (e[5] << 8));
    return std::nullopt;
}

uint8_t answerStatus(const std::vector<uint8_t>& e) {
    // Status is at byte 5 in a command complete but at byte 2 in a command status; anything else
    // gives 0, which callers ignore because answeredOpcode yields nothing for it.
    if (e.size() >= 6 && e[0] == kCommandComplete) return e[5];
    if (e.size() >= 6 && e[0] == kCommandStatus) return e[2];
    return 0;
}

std::string describeEvent(const std::vector<uint8_t>& e) {
    // Checked first, because every case below reads e[0].
    if (e.empty()) return "empty event";
    switch (e[0]) {
        case kCommandComplete:
            // A case whose event is too short breaks out to the raw hex line at the end rather
            // than reading past it.
            if (e.size() < 6) break;
            // Dereferencing is sound here: code 0x0F and at least six bytes guarantee
            // answeredOpcode a value.
            if (*answeredOpcode(e) == kStationParams && e.size() > kSinrAt)
                return describeStation(e);
            return "command complete opcode " + hex16(*answeredOpcode(e)) + " status " +
                   hex8(e[5]) +
                   (e.size() > 6 && !hexFrom(e, 6).empty() ? " values " + hexFrom(e, 6) : "");
        case kCommandStatus:
            if (e.size() < 6) break;
            return "command status opcode " + hex16(*answeredOpcode(e)) + " status " + hex8(e[2]);
        case kTuned:
        case kSeekComplete:
            if (e.size() < 7) break;
            // Tuned and seek complete share a layout: the frequency in kHz, little-endian, at
            // bytes 3 to 6.
            return std::string(e[0] == kTuned ? "tuned to " : "seek complete at ") +
                   std::to_string(le32At(e, 3)) + " kHz";
        case kRdsStatus:
            if (e.size() < 3) break;
            return e[2] ? "rds available" : "rds not available";
        case kStereo:
            if (e.size() < 3) break;
            return e[2] ? "stereo" : "mono";
        case kScanNext:
            return "scan: next station";
        case kRawRds:
            return "rds groups: " + hexFrom(e, 2);
        case kStationList:
            return "station list: " + hexFrom(e, 3);
        case kHardwareError:
            return "hardware error";
        case kRdsData:
            return describeRds(e);
        default:
            break;
    }
    // Unknown codes and events that are too short are shown in hex in full, padding included.
    return "event " + fm_service::toHex(e);
}

}  // namespace fmctl
