// Decoding FM HCI events for people.
#include "fmctl_events.h"

#include <fm_service/service_host.h>

#include <cstdio>

namespace fmctl {

namespace {

constexpr uint8_t kCommandComplete = 0x0F, kCommandStatus = 0x10, kTuned = 0x01, kRdsStatus = 0x02,
                  kStereo = 0x03, kScanNext = 0x05, kRawRds = 0x08, kSeekComplete = 0x12,
                  kStationList = 0x14, kHardwareError = 0x1A, kRdsData = 0x1B;

std::string hexFrom(const std::vector<uint8_t>& event, size_t from) {
    if (from >= event.size()) return "";
    // Trailing zero padding says nothing.
    size_t end = event.size();
    while (end > from && event[end - 1] == 0) --end;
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

uint32_t le32At(const std::vector<uint8_t>& e, size_t at) {
    return static_cast<uint32_t>(e[at]) | (static_cast<uint32_t>(e[at + 1]) << 8) |
           (static_cast<uint32_t>(e[at + 2]) << 16) | (static_cast<uint32_t>(e[at + 3]) << 24);
}

struct RdsKind {
    uint8_t sub_type;
    const char* words;
};
constexpr RdsKind kRdsKinds[] = {
    {0x0A, "radio text"}, {0x09, "program service"}, {0x0B, "alternative frequencies"}};

std::string describeRds(const std::vector<uint8_t>& e) {
    for (const auto& kind : kRdsKinds) {
        if (e.size() > 2 && e[2] == kind.sub_type)
            return std::string(kind.words) + ": " + hexFrom(e, 3);
    }
    return "radio text plus or enhanced radio text: " + hexFrom(e, 2);
}

}  // namespace

std::optional<uint16_t> answeredOpcode(const std::vector<uint8_t>& e) {
    if (e.size() >= 5 && e[0] == kCommandComplete) return static_cast<uint16_t>(e[3] | (e[4] << 8));
    if (e.size() >= 6 && e[0] == kCommandStatus) return static_cast<uint16_t>(e[4] | (e[5] << 8));
    return std::nullopt;
}

uint8_t answerStatus(const std::vector<uint8_t>& e) {
    if (e.size() >= 6 && e[0] == kCommandComplete) return e[5];
    if (e.size() >= 6 && e[0] == kCommandStatus) return e[2];
    return 0;
}

std::string describeEvent(const std::vector<uint8_t>& e) {
    if (e.empty()) return "empty event";
    switch (e[0]) {
        case kCommandComplete:
            if (e.size() < 6) break;
            return "command complete opcode " + hex16(*answeredOpcode(e)) + " status " +
                   hex8(e[5]) +
                   (e.size() > 6 && !hexFrom(e, 6).empty() ? " values " + hexFrom(e, 6) : "");
        case kCommandStatus:
            if (e.size() < 6) break;
            return "command status opcode " + hex16(*answeredOpcode(e)) + " status " + hex8(e[2]);
        case kTuned:
        case kSeekComplete:
            if (e.size() < 7) break;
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
    return "event " + fm_service::toHex(e);
}

}  // namespace fmctl
