// The handlers of the command worker's dispatch table: each turns one FM HCI command into
// radio requests and answers it.
#include "commands.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "../hal_log.h"
#include "FmIoctlHal.h"
#include "FmIoctlsInterface.h"
#include "reader_lifetime.h"

namespace vendor::zenk::hardware::fm::V1_0::implementation {

namespace {

// Parameter bytes begin right after the header of the command the worker is running; valid only
// while running_cmd is set.
const uint8_t* params() { return FmIoctlHal::fmhal->running_cmd + FM_CMD_HEADER_SIZE; }
// The opcode is the header's first two bytes, little-endian.
uint16_t opcode() { return fm_le16(FmIoctlHal::fmhal->running_cmd); }
int fd() { return FmIoctlHal::fmhal->radio_fd; }
// Keeps the low byte, so 0 gives status 0 and -1 gives 0xFF.
uint8_t statusOf(int ret) { return static_cast<uint8_t>(ret & 0xFF); }

// Offsets are relative to the driver's private control base.
int writeControl(uint32_t offset, long value) {
    return FmIoctlsInterface::set_control(fd(), fm_private_control(offset), value);
}

// "%s:%s <what> failed" (or "%s:%s failed") with the tag and the handler's name.
void failed(const char* handler, const char* what) {
    // A null `what` gives the shorter message.
    if (what == nullptr) {
        FMLOGE("%s:%s failed", FM_LOG_TAG, handler);
    } else {
        FMLOGE("%s:%s %s failed", FM_LOG_TAG, handler, what);
    }
}

// One control write of a sequence: the control, its value and the name its failure logs.
struct ControlWrite {
    uint32_t offset;
    long value;
    const char* what;
};

// Writes in order; the first failure is logged and stops the sequence with -1.
int writeAll(const char* handler, std::initializer_list<ControlWrite> writes) {
    for (const auto& w : writes) {
        // Controls before the failing one stay written; those after it are not tried.
        if (writeControl(w.offset, w.value) != 0) {
            failed(handler, w.what);
            return -1;
        }
    }
    return 0;
}

// Reads a control; a failure is logged, the value reads 0 and `ret` becomes -1.
uint8_t readControl(const char* handler, uint32_t offset, const char* what, int& ret) {
    long value = 0;
    // Reset on every call, so a caller sharing one `ret` across reads keeps only the last outcome.
    ret = 0;
    if (FmIoctlsInterface::get_control(fd(), fm_private_control(offset), value) != 0) {
        failed(handler, what);
        value = 0;
        ret = -1;
    }
    // Only the low byte reaches the reply; a value of 0x1234 reads as 0x34.
    return static_cast<uint8_t>(value & 0xFF);
}

// Answers with a command complete carrying the handler's status.
int completeWith(int ret) {
    // Takes the opcode of the running command, so it must be called from that command's handler.
    FmIoctlHal::commandCompleteEvent(opcode(), statusOf(ret));
    return ret;
}

int writeOneAndComplete(const char* handler, uint32_t offset, long value) {
    return completeWith(writeAll(handler, {{offset, value, nullptr}}));
}

template <size_t N>
void reply(const uint8_t (&bytes)[N]) {
    FmIoctlHal::commandCompleteReply(opcode(), bytes, N);
}

// Answers with a failed status, then sends a seek-complete event so the client's search also ends.
int searchFailed(uint16_t op) {
    FmIoctlHal::commandStatusEvent(op, FM_STATUS_FAILED);
    FmIoctlHal::fmSeekCompleteEvent(fd());
    return -1;
}

int seek(const char* handler, uint8_t direction) {
    // Direction 0 seeks upward (start_search with 1); any other value seeks downward.
    const int upward = direction == 0 ? 1 : 0;
    FMLOGD("startSearchNative: Issuing the VIDIOC_S_HW_FREQ_SEEK %d", upward);
    if (FmIoctlsInterface::start_search(fd(), upward) != 0) {
        FMLOGE("%s: VIDIOC_S_HW_FREQ_SEEK failed, dir: %d\n", handler, direction);
        return -1;
    }
    return 0;
}

int answerOk() {
    FmIoctlHal::commandCompleteEvent(opcode(), FM_STATUS_OK);
    return 0;
}

}  // namespace

int FmIoctlHal::FmTurnOn() {
    fm_hal_state_t* hal = fmhal;
    // A reader of the radio as it is now keeps serving. After FM off its reader ends on the
    // radio's "disabled" report; the radio's later reports are for a new reader, so this
    // one must be gone before the radio is turned on again.
    if (!(hal->radio_on && hal->reader_running)) endReader(hal, kReaderEndWait);
    // If this write fails, nothing is turned on, and a reader ended above stays ended.
    if (writeControl(0x04, 1) != 0) return -1;
    // Set before the reader starts and before calibration, so a failed calibration still leaves
    // the radio marked on.
    hal->radio_on = true;
    // A reader still running after the check above is kept rather than restarted.
    if (!hal->reader_thread.joinable()) startReader(hal);
    // Calibration applies only to the "lisset" family; a missing calibration file still counts as
    // success.
    if (socIs("lisset") && FmIoctlsInterface::set_calibration(hal->radio_fd) == -1) {
        FMLOGE("%s: set calibration failed\n", "FmTurnOn");
        return -1;
    }
    return 0;
}

int FmIoctlHal::FmTurnOff() {
    // radio_on stays true when the write fails.
    if (writeControl(0x04, 0) != 0) return -1;
    fmhal->radio_on = false;
    return 0;
}

int FmIoctlHal::FmSetConfiguration() {
    const uint8_t* p = params();
    static const char* const kFailures[] = {"set emphasis failed", "set spacing failed",
                                            "set RDS STD failed"};
    const ControlWrite writes[] = {
        {0x0C, p[0], nullptr}, {0x0E, p[1], nullptr}, {0x0D, p[2], nullptr}};
    // The index of the failed write picks its message from kFailures.
    for (size_t i = 0; i < std::size(writes); ++i) {
        if (writeControl(writes[i].offset, writes[i].value) != 0) {
            FMLOGE("%s", kFailures[i]);
            return completeWith(-1);
        }
    }
    // Band edges are little-endian signed 32-bit values at parameter bytes 4 and 8; byte 3 is
    // never read.
    const auto low = static_cast<int32_t>(fm_le32(p + 4));
    const auto high = static_cast<int32_t>(fm_le32(p + 8));
    // A zero or negative edge skips the band change and still answers success, e.g. low 0 with
    // high 108000.
    if (low > 0 && high > 0 &&
        FmIoctlsInterface::set_band(fd(), static_cast<uint32_t>(low),
                                    static_cast<uint32_t>(high)) != 0) {
        FMLOGE("set band failed, low: %d, high: %d\n", low, high);
        return completeWith(-1);
    }
    return completeWith(0);
}

int FmIoctlHal::fmMuteModeReq() {
    const uint8_t* p = params();
    int ret = 0;
    // Soft mute comes from the second byte and hard mute from the first; hard mute is not tried
    // when soft mute fails.
    if (writeControl(0x1E, p[1]) != 0) {
        FMLOGE("%s failed to set soft mute mode", "fmMuteModeReq");
        ret = -1;
    } else if (FmIoctlsInterface::set_control(fd(), V4L2_CID_AUDIO_MUTE, p[0]) != 0) {
        FMLOGE("%s failed to set hard mute mode", "fmMuteModeReq");
        ret = -1;
    }
    return completeWith(ret);
}

int FmIoctlHal::FmSetMonoStereo() {
    // 0 selects stereo; any other value selects mono.
    const bool stereo = params()[0] == 0;
    FMLOGD("Mono/Stereo command VAL %d", stereo ? 1 : 0);
    const int ret = FmIoctlsInterface::set_audio_mode(
        fd(), stereo ? V4L2_TUNER_MODE_STEREO : V4L2_TUNER_MODE_MONO);
    answerOk();  // the client is told success whatever the radio said
    return ret;
}

int FmIoctlHal::fmSetAntenna() {
    const bool set = params()[0] != 0;
    return completeWith(
        writeAll("fmSetAntenna", {{0x12, set ? 1 : 0, set ? "set antena" : "reset antena"}}));
}

int FmIoctlHal::FmSetSignalThreshold() {
    return writeOneAndComplete("FmSetSignalThreshold", 0x08, params()[0]);
}

int FmIoctlHal::fmGetStationParamReq() {
    const char* name = "fmGetStationParamReq";
    int unused = 0;
    // A failed SINR read reports 0 but leaves the returned result untouched.
    const uint8_t sinr = readControl(name, 0x2C, "get sinr", unused);
    long rmssi = 0;
    int ret = 0;
    if (FmIoctlsInterface::get_rmssi(fd(), rmssi) != 0) {
        failed(name, "get_rmssi");
        rmssi = 0;
        ret = -1;
    }
    // Layout: status, five zero bytes, the low byte of RMSSI, three zero bytes, SINR, two zero
    // bytes.
    const uint8_t values[] = {
        FM_STATUS_OK, 0, 0, 0, 0, 0, static_cast<uint8_t>(rmssi & 0xFF), 0, 0, 0, sinr, 0, 0};
    reply(values);
    return ret;
}

int FmIoctlHal::FmSearchStations() {
    const char* name = "FmSearchStations";
    const uint8_t* p = params();
    // Search mode, scan time, then the seek; the first failure ends the search with a failed
    // status.
    if (writeAll(name, {{0x01, p[0], "search mode"}, {0x02, p[1], "scan time"}}) != 0 ||
        seek(name, p[2]) != 0) {
        return searchFailed(opcode());
    }
    // On success only a command status is sent here.
    commandStatusEvent(opcode(), FM_STATUS_OK);
    return 0;
}

int FmIoctlHal::fmSearchRdsStations() {
    const char* name = "fmSearchRdsStations";
    const uint8_t* p = params();
    if (writeAll(name, {{0x01, p[0], "search mode"},
                        {0x02, p[1], "scan time"},
                        {0x09, p[3], "search pty"}}) != 0) {
        return searchFailed(opcode());
    }
    // The PI goes out as a signed 16-bit value, so 0xC201 is written as -15871.
    const auto pi = static_cast<int16_t>(fm_le16(p + 4));
    if (writeControl(0x0A, pi) != 0) failed(name, "search pi");  // the search goes on
    if (seek(name, p[2]) != 0) return searchFailed(opcode());
    commandStatusEvent(opcode(), FM_STATUS_OK);
    return 0;
}

int FmIoctlHal::fmSearchList() {
    const char* name = "fmSearchList";
    const uint8_t* p = params();
    // A failed mode write is only logged; the seek still runs.
    if (writeControl(0x01, p[0]) != 0) failed(name, "mode");
    const int ret = seek(name, p[1]);
    // Success and failure both answer with a command status alone, with no seek-complete event.
    commandStatusEvent(opcode(), statusOf(ret));
    return ret;
}

int FmIoctlHal::FmCancelSearch() { return writeOneAndComplete("FmCancelSearch", 0x03, 0); }

int FmIoctlHal::FmRdsGrpMaskReq() {
    return writeOneAndComplete("FmRdsGrpMaskReq", 0x06, static_cast<int32_t>(fm_le32(params())));
}

int FmIoctlHal::fmRdsGroupProcess() {
    const char* name = "fmRdsGroupProcess";
    const uint16_t v = fm_le16(params());
    // 0x00FF turns low power off. A value with no bit of 0x00EF set takes AF jump from bit 4 and
    // turns low power on. Any other value changes neither. For example 0x0010 enables AF jump,
    // 0x0000 disables it, and 0x0003 takes neither branch.
    if (v == 0x00FF) {
        FMLOGD("%s: lowpower mode disable ", name);
        if (writeControl(0x11, 0) != 0) failed(name, "low power mode disable");
    } else if ((v & 0x00EF) == 0) {
        if (writeControl(0x1B, (v >> 4) & 1) != 0) failed(name, "AF Jump enable");
        if (writeControl(0x11, 1) != 0) failed(name, "low power mode enable");
    }
    // Control 0x10 always gets the low byte, and only this write's failure fails the answer.
    return completeWith(writeAll(name, {{0x10, v & 0xFF, "RDS Group proc"}}));
}

int FmIoctlHal::fmSetNotchFilterReq() {
    const char* name = "fmSetNotchFilterReq";
    // On any other chip family the answer carries status 0xFF.
    int ret = -1;
    if (socIs("lisset")) {
        // A result of -1 fails the answer without writing control 0x28; any other value is written
        // as it is.
        const int notch = fmSetDesiredNotchFilter(static_cast<int32_t>(fm_le32(params())));
        if (notch == -1) {
            FMLOGE("%s fmSetDesiredNotchFilter failed", name);
        } else {
            ret = writeAll(name, {{0x28, notch, nullptr}});
        }
    }
    return completeWith(ret);
}

int FmIoctlHal::FmSetChDetTh() {
    const uint8_t* p = params();
    // Interference high and low come from parameter bytes 3 and 2, SINR threshold and samples from
    // bytes 0 and 1.
    return completeWith(writeAll("FmSetChDetTh", {{0x2E, p[3], "INTF_HIGH_THRESHOLD"},
                                                  {0x2D, p[2], "INTF_LOW_THRESHOLD"},
                                                  {0x2F, p[0], "SINR_THRESHOLD"},
                                                  {0x30, p[1], "SINR_SAMPLES"}}));
}

int FmIoctlHal::FmGetChDetTh() {
    const char* name = "FmGetChDetTh";
    int ret = 0;
    const uint8_t high = readControl(name, 0x2E, "INTF_HIGH_THRESHOLD", ret);
    const uint8_t low = readControl(name, 0x2D, "INTF_LOW_THRESHOLD", ret);
    const uint8_t sinr = readControl(name, 0x2F, "SINR_THRESHOLD", ret);
    const uint8_t samples = readControl(name, 0x30, "SINR_SAMPLES", ret);
    // Same order as the parameters FmSetChDetTh takes: SINR threshold, samples, low, high.
    const uint8_t values[] = {FM_STATUS_OK, sinr, samples, low, high};
    reply(values);
    return ret;  // only the last read decides
}

int FmIoctlHal::fmSetBlendTbl() {
    const uint8_t* p = params();
    // Only parameter bytes 5 and 6 are used; the rest of the table is ignored.
    return completeWith(
        writeAll("fmSetBlendTbl", {{0x40, p[5], "BLEND_SINRHI"}, {0x41, p[6], "BLEND_RMSSIHI"}}));
}

int FmIoctlHal::fmGetBlendTbl() {
    const char* name = "fmGetBlendTbl";
    int ret = 0;
    // 57 table bytes follow the status, all zero except the two read back at the positions
    // fmSetBlendTbl takes them from.
    uint8_t values[1 + 57] = {FM_STATUS_OK};
    values[1 + 5] = readControl(name, 0x40, "BLEND_SINRHI", ret);
    values[1 + 6] = readControl(name, 0x41, "BLEND_RMSSIHI", ret);
    reply(values);
    return ret;
}

int FmIoctlHal::FmTune() {
    const auto freq = static_cast<int32_t>(fm_le32(params()));
    FMLOGD("Tune command set freq: %d\n", freq);
    int ret = 0;
    // Rejects 0 as well as negatives.
    if (freq < 1) {
        FMLOGE("set freq failed because freq is negative,                freq: %d", freq);
        ret = -1;
    } else if (FmIoctlsInterface::set_freq(fd(), freq) != 0) {
        FMLOGE("set freq failed, freq: %d\n", freq);
        ret = -1;
    }
    // Tune answers with a command status, not a command complete.
    commandStatusEvent(opcode(), statusOf(ret));
    return ret;
}

int FmIoctlHal::fmDefaultDataRead() {
    const char* name = "fmDefaultDataRead";
    FMLOGD("%s: Sending Data Read event", name);
    int ret = 0;
    const uint8_t sinr = readControl(name, 0x3B, "get SINRFIRSTSTAGE", ret);
    const uint8_t rmssi = readControl(name, 0x3C, "get RMSSIFIRSTSTAGE", ret);
    const uint8_t af_th = readControl(name, 0x36, "get AF_RMSSI_TH", ret);
    const uint8_t af_samples = readControl(name, 0x37, "get AF_RMSSI_SAMPLES", ret);
    // The first-stage SINR and RMSSI sit after the AF values in the reply, though they are read
    // first.
    const uint8_t values[] = {FM_STATUS_OK, 0x06, 0x00, af_th, af_samples, sinr, rmssi, 0};
    reply(values);
    return ret;
}

int FmIoctlHal::fmDefaultDataWrite() {
    const uint8_t* p = params();
    return completeWith(writeAll("fmDefaultDataWrite", {{0x3B, p[5], "SINRFIRSTSTAGE"},
                                                        {0x3C, p[6], "RMSSIFIRSTSTAGE"},
                                                        {0x2B, p[4], "SRCH_ALGORITHM"},
                                                        {0x36, p[3], "AF_RMSSI_TH"},
                                                        {0x38, p[5], "GOOD_CH_RMSSI_TH"},
                                                        {0x37, p[4], "AF_RMSSI_SAMPLES"},
                                                        {0x3D, p[7], "RXREPEATCOUNT"}}));
}

int FmIoctlHal::fmGetRdsGrpCountersReq() {
    return writeOneAndComplete("fmGetRdsGrpCountersReq", 0x27,
                               static_cast<int32_t>(fm_le32(params())));
}

// Writes the fixed value 13 whatever the parameters hold.
int FmIoctlHal::fmPeekData() { return writeOneAndComplete("fmPeekData", 0x21, 13); }

int FmIoctlHal::FmSsbiPeekReg() {
    // The register number goes out as a signed 16-bit value from parameter bytes 0 and 1.
    return writeOneAndComplete("FmSsbiPeekReg", 0x24, static_cast<int16_t>(fm_le16(params())));
}

int FmIoctlHal::FmSsbiPokeReg() {
    const uint8_t* p = params();
    return completeWith(
        writeAll("FmSsbiPokeReg",
                 {{0x23, static_cast<int16_t>(fm_le16(p)), nullptr}, {0x25, p[2], nullptr}}));
}

int FmIoctlHal::FmStationDbgParam() {
    const char* name = "FmStationDbgParam";
    int ret = 0;
    const uint8_t overload = readControl(name, 0x18, "FM_IOVERC", ret);
    const uint8_t interference = readControl(name, 0x19, "FM_INTDET", ret);
    const uint8_t values[] = {FM_STATUS_OK, 0, 0, 0, 0, 0, overload, interference};
    reply(values);
    return ret;
}

namespace {
// Gives answerOk the table's handler form, for opcodes that need no radio request.
int answerOkCommand() { return answerOk(); }

// In the table below, each row's second number is one past the last parameter byte its handler
// reads, e.g. 12 for FmSetConfiguration, which reads up to byte 11.
constexpr auto CC = ShortAnswer::CommandComplete;
constexpr auto CS = ShortAnswer::CommandStatus;
constexpr auto SEARCH = ShortAnswer::FailedSearch;

// Sorted by opcode.
const FmCommand kCommands[] = {
    {0x4C01, 0, FmIoctlHal::FmTurnOn, CC},
    {0x4C02, 0, FmIoctlHal::FmTurnOff, CC},
    {0x4C03, 0, answerOkCommand, CC},
    {0x4C04, 12, FmIoctlHal::FmSetConfiguration, CC},
    {0x4C05, 2, FmIoctlHal::fmMuteModeReq, CC},
    {0x4C06, 1, FmIoctlHal::FmSetMonoStereo, CC},
    {0x4C07, 1, FmIoctlHal::fmSetAntenna, CC},
    {0x4C08, 1, FmIoctlHal::FmSetSignalThreshold, CC},
    {0x4C09, 0, answerOkCommand, CC},
    {0x4C0A, 0, FmIoctlHal::fmGetStationParamReq, CC},
    {0x4C0E, 3, FmIoctlHal::FmSearchStations, SEARCH},
    {0x4C0F, 6, FmIoctlHal::fmSearchRdsStations, SEARCH},
    {0x4C10, 2, FmIoctlHal::fmSearchList, CS},
    {0x4C11, 0, FmIoctlHal::FmCancelSearch, CC},
    {0x4C12, 4, FmIoctlHal::FmRdsGrpMaskReq, CC},
    {0x4C13, 2, FmIoctlHal::fmRdsGroupProcess, CC},
    {0x4C15, 4, FmIoctlHal::fmSetNotchFilterReq, CC},
    {0x4C16, 0, answerOkCommand, CC},
    {0x4C17, 4, FmIoctlHal::FmSetChDetTh, CC},
    {0x4C18, 0, FmIoctlHal::FmGetChDetTh, CC},
    {0x4C1B, 7, FmIoctlHal::fmSetBlendTbl, CC},
    {0x4C1C, 0, FmIoctlHal::fmGetBlendTbl, CC},
    {0x5401, 4, FmIoctlHal::FmTune, CS},
    {0x5402, 0, FmIoctlHal::fmDefaultDataRead, CC},
    {0x5403, 8, FmIoctlHal::fmDefaultDataWrite, CC},
    {0x5801, 4, FmIoctlHal::fmGetRdsGrpCountersReq, CC},
    {0xFC02, 0, FmIoctlHal::fmPeekData, CC},
    {0xFC04, 2, FmIoctlHal::FmSsbiPeekReg, CC},
    {0xFC05, 3, FmIoctlHal::FmSsbiPokeReg, CC},
    {0xFC07, 0, FmIoctlHal::FmStationDbgParam, CC},
    {0xFC0E, 0, answerOkCommand, CC},
};
}  // namespace

// Binary search over kCommands, so the table must stay in ascending opcode order or lookups can
// miss; an unknown opcode gives null.
const FmCommand* findFmCommand(uint16_t op) {
    const auto* end = std::end(kCommands);
    const auto* it = std::lower_bound(std::begin(kCommands), end, op,
                                      [](const FmCommand& c, uint16_t o) { return c.opcode < o; });
    // lower_bound gives the first row not below op, which matches only if its opcode is equal.
    return it != end && it->opcode == op ? it : nullptr;
}

}  // namespace vendor::zenk::hardware::fm::V1_0::implementation
