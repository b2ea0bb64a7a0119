// Every row of the command worker's dispatch table: the radio requests made, in order, and
// the events answered, with the first-failure variants and packets too short to execute.
#include <android/log.h>

#include "fm_test_support.h"

namespace fmtest {
namespace {

using fm_radio::Op;

// Sets a private control to a known value before a row's packet is sent, so a read request returns
// that value in the reply. For example, {0x2C, 0x21} makes "G_CTRL priv+0x2c" read 0x21, and 0x21
// then appears in the station-parameters event.
struct Preset {
    // Offset from kPriv, not a full control id.
    uint32_t offset;
    int32_t value;
};

// Makes the radio refuse the next `times` requests of one kind before the row's packet is sent.
// Rows that refuse an S_CTRL use 3 because the expected requests show each refused write three
// times, marked " !", before the command gives up. G_CTRL, G_TUNER, seek and frequency refusals
// use 1 because those requests appear only once.
struct Fail {
    Op op;
    uint32_t offset;  // private control offset, or 0 for any request of `op`
    // How many consecutive matching requests are refused; once they are used up, later matching
    // requests succeed again.
    int times;
};

// One command packet and everything it must cause, with nothing else alongside it. `requests` must
// equal the radio's request log exactly and in order; a trailing " !" marks a refused request.
// `events` must equal the events answered for this packet, in order.
struct Row {
    const char* name;
    // Raw command: opcode low byte, opcode high byte, parameter length, parameters. So {0x06,
    // 0x4C, 0x01, 0x02} is opcode 0x4C06 with one parameter byte, 0x02.
    Bytes packet;
    std::vector<Preset> presets;
    std::vector<Fail> failures;
    std::vector<std::string> requests;
    // Empty only for "fm off", whose success produces no worker event.
    std::vector<Bytes> events;
    const char* log_line;  // an error line that must appear, or null
};

// Preset and Fail offsets are added to this base. A control outside the private range is written
// as its id minus kPriv. Adding kPriv back wraps modulo 2^32 to the original id: 0x00980909 -
// 0x08000000 + 0x08000000 = 0x00980909.
constexpr uint32_t kPriv = 0x08000000;  // V4L2_CID_PRIVATE_BASE

// 87 500 kHz, the stand-in's starting frequency, as a seek-complete event reports it.
const Bytes kSeekCompleteAt87500 = {0x12, 0x0C, 0x00, 0xCC, 0x55, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0};

// Builds the expected answer to the blend-table read (opcode 0x4C1C): a 6-byte header and 57 zero
// payload bytes. Only payload bytes 5 and 6 carry the two read values. The length byte 0x3D is 61:
// the three bytes 0x01, 0x1C, 0x4C, one status byte, and 57 payload bytes.
Bytes blendReply(uint8_t sinr, uint8_t rmssi) {
    Bytes out = {0x0F, 0x3D, 0x01, 0x1C, 0x4C, 0x00};
    out.resize(6 + 57, 0);
    // With a refused read the field stays 0, which is why the "first read refused" row expects
    // blendReply(0, 6).
    out[6 + 5] = sinr;
    out[6 + 6] = rmssi;
    return out;
}

// Builds the table once on first use and returns the same instance on every call. Rows run in this
// order on one HAL, so a row that leaves state behind affects the rows after it.
const std::vector<Row>& rows() {
    // Answers use two shapes. A completion is 0x0F, length, 0x01, opcode low, opcode high, status,
    // where status 0x00 means done and 0xFF means failed. A search or tune result is 0x10, 0x04,
    // status, 0x01, opcode low, opcode high.
    static const std::vector<Row> table = {
        {"fm off", {0x02, 0x4C, 0x00}, {}, {}, {"S_CTRL priv+0x04 = 0"}, {}, nullptr},
        {"reserved 4C03",
         {0x03, 0x4C, 0x00},
         {},
         {},
         {},
         {{0x0F, 0x04, 0x01, 0x03, 0x4C, 0x00}},
         nullptr},
        {"reserved 4C09",
         {0x09, 0x4C, 0x00},
         {},
         {},
         {},
         {{0x0F, 0x04, 0x01, 0x09, 0x4C, 0x00}},
         nullptr},
        {"reserved 4C16",
         {0x16, 0x4C, 0x00},
         {},
         {},
         {},
         {{0x0F, 0x04, 0x01, 0x16, 0x4C, 0x00}},
         nullptr},
        {"reserved FC0E",
         {0x0E, 0xFC, 0x00},
         {},
         {},
         {},
         {{0x0F, 0x04, 0x01, 0x0E, 0xFC, 0x00}},
         nullptr},
        {"configuration",
         {0x04, 0x4C, 0x0C, 0x01, 0x02, 0x00, 0x09, 0xCC, 0x55, 0x01, 0x00, 0xE0, 0xA5, 0x01, 0x00},
         {},
         {},
         {"S_CTRL priv+0x0c = 1", "S_CTRL priv+0x0e = 2", "S_CTRL priv+0x0d = 0",
          "S_TUNER audmode=0 low=1400000 high=1728000 rest=0", "S_CTRL priv+0x07 = 0"},
         {{0x0F, 0x04, 0x01, 0x04, 0x4C, 0x00}},
         nullptr},
        {"configuration without band",
         {0x04, 0x4C, 0x0C, 0x01, 0x02, 0x00, 0x09, 0, 0, 0, 0, 0xE0, 0xA5, 0x01, 0x00},
         {},
         {},
         {"S_CTRL priv+0x0c = 1", "S_CTRL priv+0x0e = 2", "S_CTRL priv+0x0d = 0"},
         {{0x0F, 0x04, 0x01, 0x04, 0x4C, 0x00}},
         nullptr},
        {"configuration, spacing refused",
         {0x04, 0x4C, 0x0C, 0x01, 0x02, 0x00, 0x09, 0xCC, 0x55, 0x01, 0x00, 0xE0, 0xA5, 0x01, 0x00},
         {},
         {{Op::SetCtrl, 0x0E, 3}},
         {"S_CTRL priv+0x0c = 1", "S_CTRL priv+0x0e = 2 !", "S_CTRL priv+0x0e = 2 !",
          "S_CTRL priv+0x0e = 2 !"},
         {{0x0F, 0x04, 0x01, 0x04, 0x4C, 0xFF}},
         "set spacing failed"},
        {"configuration, band refused",
         {0x04, 0x4C, 0x0C, 0x01, 0x02, 0x00, 0x09, 0xCC, 0x55, 0x01, 0x00, 0xE0, 0xA5, 0x01, 0x00},
         {},
         {{Op::SetCtrl, 0x07, 3}},
         {"S_CTRL priv+0x0c = 1", "S_CTRL priv+0x0e = 2", "S_CTRL priv+0x0d = 0",
          "S_TUNER audmode=0 low=1400000 high=1728000 rest=0", "S_CTRL priv+0x07 = 0 !",
          "S_CTRL priv+0x07 = 0 !", "S_CTRL priv+0x07 = 0 !"},
         {{0x0F, 0x04, 0x01, 0x04, 0x4C, 0xFF}},
         "set band failed, low: 87500, high: 108000\n"},
        {"mute",
         {0x05, 0x4C, 0x02, 0x01, 0x00},
         {},
         {},
         {"S_CTRL priv+0x1e = 0", "S_CTRL 0x980909 = 1"},
         {{0x0F, 0x04, 0x01, 0x05, 0x4C, 0x00}},
         nullptr},
        {"mute, soft mute refused",
         {0x05, 0x4C, 0x02, 0x01, 0x00},
         {},
         {{Op::SetCtrl, 0x1E, 3}},
         {"S_CTRL priv+0x1e = 0 !", "S_CTRL priv+0x1e = 0 !", "S_CTRL priv+0x1e = 0 !"},
         {{0x0F, 0x04, 0x01, 0x05, 0x4C, 0xFF}},
         "fmMuteModeReq failed to set soft mute mode"},
        {"stereo",
         {0x06, 0x4C, 0x01, 0x00},
         {},
         {},
         {"G_TUNER", "S_TUNER audmode=1 low=1216000 high=1728000 rest=set"},
         {{0x0F, 0x04, 0x01, 0x06, 0x4C, 0x00}},
         nullptr},
        {"mono",
         {0x06, 0x4C, 0x01, 0x02},
         {},
         {},
         {"G_TUNER", "S_TUNER audmode=0 low=1216000 high=1728000 rest=set"},
         {{0x0F, 0x04, 0x01, 0x06, 0x4C, 0x00}},
         nullptr},
        {"mono refused still succeeds",
         {0x06, 0x4C, 0x01, 0x01},
         {},
         {{Op::GetTuner, 0, 1}},
         {"G_TUNER !"},
         {{0x0F, 0x04, 0x01, 0x06, 0x4C, 0x00}},
         "ioctl opcode 0x4c06 failed ret -1"},
        {"antenna set",
         {0x07, 0x4C, 0x01, 0x01},
         {},
         {},
         {"S_CTRL priv+0x12 = 1"},
         {{0x0F, 0x04, 0x01, 0x07, 0x4C, 0x00}},
         nullptr},
        {"antenna reset refused",
         {0x07, 0x4C, 0x01, 0x00},
         {},
         {{Op::SetCtrl, 0x12, 3}},
         {"S_CTRL priv+0x12 = 0 !", "S_CTRL priv+0x12 = 0 !", "S_CTRL priv+0x12 = 0 !"},
         {{0x0F, 0x04, 0x01, 0x07, 0x4C, 0xFF}},
         "vendor.zenk.hardware.fm@1.0-FmHci:fmSetAntenna reset antena failed"},
        {"signal threshold",
         {0x08, 0x4C, 0x01, 0x05},
         {},
         {},
         {"S_CTRL priv+0x08 = 5"},
         {{0x0F, 0x04, 0x01, 0x08, 0x4C, 0x00}},
         nullptr},
        {"station parameters",
         {0x0A, 0x4C, 0x00},
         {{0x2C, 0x21}},
         {},
         {"G_CTRL priv+0x2c", "G_TUNER"},
         {{0x0F, 0x10, 0x01, 0x0A, 0x4C, 0x00, 0, 0, 0, 0, 0, 0x77, 0, 0, 0, 0x21, 0, 0}},
         nullptr},
        {"station parameters, reads refused",
         {0x0A, 0x4C, 0x00},
         {{0x2C, 0x21}},
         {{Op::GetCtrl, 0, 1}, {Op::GetTuner, 0, 1}},
         {"G_CTRL priv+0x2c !", "G_TUNER !"},
         {{0x0F, 0x10, 0x01, 0x0A, 0x4C, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
         "vendor.zenk.hardware.fm@1.0-FmHci:fmGetStationParamReq get_rmssi failed"},
        {"search",
         {0x0E, 0x4C, 0x03, 0x01, 0x02, 0x00},
         {},
         {},
         {"S_CTRL priv+0x01 = 1", "S_CTRL priv+0x02 = 2",
          "S_HW_FREQ_SEEK up=1 wrap=0 spacing=0 low=0 high=0"},
         {{0x10, 0x04, 0x00, 0x01, 0x0E, 0x4C}},
         nullptr},
        {"search refused",
         {0x0E, 0x4C, 0x03, 0x01, 0x02, 0x01},
         {},
         {{Op::Seek, 0, 1}},
         {"S_CTRL priv+0x01 = 1", "S_CTRL priv+0x02 = 2",
          "S_HW_FREQ_SEEK up=0 wrap=0 spacing=0 low=0 high=0 !", "G_FREQUENCY"},
         {{0x10, 0x04, 0xFF, 0x01, 0x0E, 0x4C}, kSeekCompleteAt87500},
         "FmSearchStations: VIDIOC_S_HW_FREQ_SEEK failed, dir: 1\n"},
        {"search, dwell time refused",
         {0x0E, 0x4C, 0x03, 0x01, 0x02, 0x00},
         {},
         {{Op::SetCtrl, 0x02, 3}},
         {"S_CTRL priv+0x01 = 1", "S_CTRL priv+0x02 = 2 !", "S_CTRL priv+0x02 = 2 !",
          "S_CTRL priv+0x02 = 2 !", "G_FREQUENCY"},
         {{0x10, 0x04, 0xFF, 0x01, 0x0E, 0x4C}, kSeekCompleteAt87500},
         "vendor.zenk.hardware.fm@1.0-FmHci:FmSearchStations scan time failed"},
        {"rds search",
         {0x0F, 0x4C, 0x06, 0x01, 0x02, 0x01, 0x05, 0x34, 0x92},
         {},
         {{Op::SetCtrl, 0x0A, 3}},  // a refused identification does not stop the search
         {"S_CTRL priv+0x01 = 1", "S_CTRL priv+0x02 = 2", "S_CTRL priv+0x09 = 5",
          "S_CTRL priv+0x0a = -28108 !", "S_CTRL priv+0x0a = -28108 !",
          "S_CTRL priv+0x0a = -28108 !", "S_HW_FREQ_SEEK up=0 wrap=0 spacing=0 low=0 high=0"},
         {{0x10, 0x04, 0x00, 0x01, 0x0F, 0x4C}},
         "vendor.zenk.hardware.fm@1.0-FmHci:fmSearchRdsStations search pi failed"},
        {"rds search, program type refused",
         {0x0F, 0x4C, 0x06, 0x01, 0x02, 0x00, 0x05, 0x34, 0x12},
         {},
         {{Op::SetCtrl, 0x09, 3}},
         {"S_CTRL priv+0x01 = 1", "S_CTRL priv+0x02 = 2", "S_CTRL priv+0x09 = 5 !",
          "S_CTRL priv+0x09 = 5 !", "S_CTRL priv+0x09 = 5 !", "G_FREQUENCY"},
         {{0x10, 0x04, 0xFF, 0x01, 0x0F, 0x4C}, kSeekCompleteAt87500},
         nullptr},
        {"search list",
         {0x10, 0x4C, 0x02, 0x01, 0x00},
         {},
         {},
         {"S_CTRL priv+0x01 = 1", "S_HW_FREQ_SEEK up=1 wrap=0 spacing=0 low=0 high=0"},
         {{0x10, 0x04, 0x00, 0x01, 0x10, 0x4C}},
         nullptr},
        {"search list refused",
         {0x10, 0x4C, 0x02, 0x01, 0x00},
         {},
         {{Op::SetCtrl, 0x01, 3}, {Op::Seek, 0, 1}},
         {"S_CTRL priv+0x01 = 1 !", "S_CTRL priv+0x01 = 1 !", "S_CTRL priv+0x01 = 1 !",
          "S_HW_FREQ_SEEK up=1 wrap=0 spacing=0 low=0 high=0 !"},
         {{0x10, 0x04, 0xFF, 0x01, 0x10, 0x4C}},
         "fmSearchList: VIDIOC_S_HW_FREQ_SEEK failed, dir: 0\n"},
        {"cancel search",
         {0x11, 0x4C, 0x00},
         {},
         {},
         {"S_CTRL priv+0x03 = 0"},
         {{0x0F, 0x04, 0x01, 0x11, 0x4C, 0x00}},
         nullptr},
        {"rds group mask",
         {0x12, 0x4C, 0x04, 0x01, 0x02, 0x03, 0x04},
         {},
         {},
         {"S_CTRL priv+0x06 = 67305985"},
         {{0x0F, 0x04, 0x01, 0x12, 0x4C, 0x00}},
         nullptr},
        {"rds group process 0010",
         {0x13, 0x4C, 0x02, 0x10, 0x00},
         {},
         {},
         {"S_CTRL priv+0x1b = 1", "S_CTRL priv+0x11 = 1", "S_CTRL priv+0x10 = 16"},
         {{0x0F, 0x04, 0x01, 0x13, 0x4C, 0x00}},
         nullptr},
        {"rds group process 0011",
         {0x13, 0x4C, 0x02, 0x11, 0x00},
         {},
         {},
         {"S_CTRL priv+0x10 = 17"},
         {{0x0F, 0x04, 0x01, 0x13, 0x4C, 0x00}},
         nullptr},
        {"rds group process 00FF",
         {0x13, 0x4C, 0x02, 0xFF, 0x00},
         {},
         {},
         {"S_CTRL priv+0x11 = 0", "S_CTRL priv+0x10 = 255"},
         {{0x0F, 0x04, 0x01, 0x13, 0x4C, 0x00}},
         nullptr},
        {"rds group process, AF jump refused",
         {0x13, 0x4C, 0x02, 0x00, 0x01},
         {},
         {{Op::SetCtrl, 0x1B, 3}},
         {"S_CTRL priv+0x1b = 0 !", "S_CTRL priv+0x1b = 0 !", "S_CTRL priv+0x1b = 0 !",
          "S_CTRL priv+0x11 = 1", "S_CTRL priv+0x10 = 0"},
         {{0x0F, 0x04, 0x01, 0x13, 0x4C, 0x00}},
         "vendor.zenk.hardware.fm@1.0-FmHci:fmRdsGroupProcess AF Jump enable failed"},
        {"rds group process refused",
         {0x13, 0x4C, 0x02, 0x11, 0x00},
         {},
         {{Op::SetCtrl, 0x10, 3}},
         {"S_CTRL priv+0x10 = 17 !", "S_CTRL priv+0x10 = 17 !", "S_CTRL priv+0x10 = 17 !"},
         {{0x0F, 0x04, 0x01, 0x13, 0x4C, 0xFF}},
         "vendor.zenk.hardware.fm@1.0-FmHci:fmRdsGroupProcess RDS Group proc failed"},
        {"notch filter on another family",
         {0x15, 0x4C, 0x04, 0x01, 0x00, 0x00, 0x00},
         {},
         {},
         {},
         {{0x0F, 0x04, 0x01, 0x15, 0x4C, 0xFF}},
         nullptr},
        {"channel detection thresholds",
         {0x17, 0x4C, 0x04, 0x0A, 0x0B, 0x0C, 0x0D},
         {},
         {},
         {"S_CTRL priv+0x2e = 13", "S_CTRL priv+0x2d = 12", "S_CTRL priv+0x2f = 10",
          "S_CTRL priv+0x30 = 11"},
         {{0x0F, 0x04, 0x01, 0x17, 0x4C, 0x00}},
         nullptr},
        {"channel detection thresholds, low refused",
         {0x17, 0x4C, 0x04, 0x0A, 0x0B, 0x0C, 0x0D},
         {},
         {{Op::SetCtrl, 0x2D, 3}},
         {"S_CTRL priv+0x2e = 13", "S_CTRL priv+0x2d = 12 !", "S_CTRL priv+0x2d = 12 !",
          "S_CTRL priv+0x2d = 12 !"},
         {{0x0F, 0x04, 0x01, 0x17, 0x4C, 0xFF}},
         "vendor.zenk.hardware.fm@1.0-FmHci:FmSetChDetTh INTF_LOW_THRESHOLD failed"},
        {"read channel detection thresholds",
         {0x18, 0x4C, 0x00},
         {{0x2E, 4}, {0x2D, 3}, {0x2F, 1}, {0x30, 2}},
         {},
         {"G_CTRL priv+0x2e", "G_CTRL priv+0x2d", "G_CTRL priv+0x2f", "G_CTRL priv+0x30"},
         {{0x0F, 0x08, 0x01, 0x18, 0x4C, 0x00, 0x01, 0x02, 0x03, 0x04}},
         nullptr},
        {"read channel detection thresholds, last read refused",
         {0x18, 0x4C, 0x00},
         {{0x2E, 4}, {0x2D, 3}, {0x2F, 1}, {0x30, 2}},
         {{Op::GetCtrl, 0x30, 1}},
         {"G_CTRL priv+0x2e", "G_CTRL priv+0x2d", "G_CTRL priv+0x2f", "G_CTRL priv+0x30 !"},
         {{0x0F, 0x08, 0x01, 0x18, 0x4C, 0x00, 0x01, 0x00, 0x03, 0x04}},
         "ioctl opcode 0x4c18 failed ret -1"},
        {"blend table",
         {0x1B, 0x4C, 0x07, 0, 0, 0, 0, 0, 0x21, 0x22},
         {},
         {},
         {"S_CTRL priv+0x40 = 33", "S_CTRL priv+0x41 = 34"},
         {{0x0F, 0x04, 0x01, 0x1B, 0x4C, 0x00}},
         nullptr},
        {"read blend table",
         {0x1C, 0x4C, 0x00},
         {{0x40, 5}, {0x41, 6}},
         {},
         {"G_CTRL priv+0x40", "G_CTRL priv+0x41"},
         {blendReply(5, 6)},
         nullptr},
        {"read blend table, first read refused",
         {0x1C, 0x4C, 0x00},
         {{0x40, 5}, {0x41, 6}},
         {{Op::GetCtrl, 0x40, 1}},
         {"G_CTRL priv+0x40 !", "G_CTRL priv+0x41"},
         {blendReply(0, 6)},
         "vendor.zenk.hardware.fm@1.0-FmHci:fmGetBlendTbl BLEND_SINRHI failed"},
        {"tune",
         {0x01, 0x54, 0x04, 0x34, 0x7F, 0x01, 0x00},
         {},
         {},
         {"S_FREQUENCY 1569600"},
         {{0x10, 0x04, 0x00, 0x01, 0x01, 0x54}},
         nullptr},
        {"tune to 0",
         {0x01, 0x54, 0x04, 0, 0, 0, 0},
         {},
         {},
         {},
         {{0x10, 0x04, 0xFF, 0x01, 0x01, 0x54}},
         "set freq failed because freq is negative,                freq: 0"},
        {"tune below 0",
         {0x01, 0x54, 0x04, 0xFF, 0xFF, 0xFF, 0xFF},
         {},
         {},
         {},
         {{0x10, 0x04, 0xFF, 0x01, 0x01, 0x54}},
         "set freq failed because freq is negative,                freq: -1"},
        {"tune refused",
         {0x01, 0x54, 0x04, 0x34, 0x7F, 0x01, 0x00},
         {},
         {{Op::SetFreq, 0, 1}},
         {"S_FREQUENCY 1569600 !"},
         {{0x10, 0x04, 0xFF, 0x01, 0x01, 0x54}},
         "set freq failed, freq: 98100\n"},
        {"default data read",
         {0x02, 0x54, 0x00},
         {{0x3B, 1}, {0x3C, 2}, {0x36, 3}, {0x37, 4}},
         {},
         {"G_CTRL priv+0x3b", "G_CTRL priv+0x3c", "G_CTRL priv+0x36", "G_CTRL priv+0x37"},
         {{0x0F, 0x0B, 0x01, 0x02, 0x54, 0x00, 0x06, 0x00, 0x03, 0x04, 0x01, 0x02, 0x00}},
         nullptr},
        {"default data write",
         {0x03, 0x54, 0x08, 0, 0, 0, 3, 4, 5, 6, 7},
         {},
         {},
         {"S_CTRL priv+0x3b = 5", "S_CTRL priv+0x3c = 6", "S_CTRL priv+0x2b = 4",
          "S_CTRL priv+0x36 = 3", "S_CTRL priv+0x38 = 5", "S_CTRL priv+0x37 = 4",
          "S_CTRL priv+0x3d = 7"},
         {{0x0F, 0x04, 0x01, 0x03, 0x54, 0x00}},
         nullptr},
        {"default data write, algorithm refused",
         {0x03, 0x54, 0x08, 0, 0, 0, 3, 4, 5, 6, 7},
         {},
         {{Op::SetCtrl, 0x2B, 3}},
         {"S_CTRL priv+0x3b = 5", "S_CTRL priv+0x3c = 6", "S_CTRL priv+0x2b = 4 !",
          "S_CTRL priv+0x2b = 4 !", "S_CTRL priv+0x2b = 4 !"},
         {{0x0F, 0x04, 0x01, 0x03, 0x54, 0xFF}},
         "vendor.zenk.hardware.fm@1.0-FmHci:fmDefaultDataWrite SRCH_ALGORITHM failed"},
        {"rds group counters",
         {0x01, 0x58, 0x04, 0x01, 0, 0, 0},
         {},
         {},
         {"S_CTRL priv+0x27 = 1"},
         {{0x0F, 0x04, 0x01, 0x01, 0x58, 0x00}},
         nullptr},
        {"peek data",
         {0x02, 0xFC, 0x00},
         {},
         {},
         {"S_CTRL priv+0x21 = 13"},
         {{0x0F, 0x04, 0x01, 0x02, 0xFC, 0x00}},
         nullptr},
        {"register peek",
         {0x04, 0xFC, 0x02, 0x34, 0x12},
         {},
         {},
         {"S_CTRL priv+0x24 = 4660"},
         {{0x0F, 0x04, 0x01, 0x04, 0xFC, 0x00}},
         nullptr},
        {"register poke",
         {0x05, 0xFC, 0x03, 0x34, 0x12, 0xAB},
         {},
         {},
         {"S_CTRL priv+0x23 = 4660", "S_CTRL priv+0x25 = 171"},
         {{0x0F, 0x04, 0x01, 0x05, 0xFC, 0x00}},
         nullptr},
        {"register poke, address refused",
         {0x05, 0xFC, 0x03, 0x34, 0x12, 0xAB},
         {},
         {{Op::SetCtrl, 0x23, 3}},
         {"S_CTRL priv+0x23 = 4660 !", "S_CTRL priv+0x23 = 4660 !", "S_CTRL priv+0x23 = 4660 !"},
         {{0x0F, 0x04, 0x01, 0x05, 0xFC, 0xFF}},
         "vendor.zenk.hardware.fm@1.0-FmHci:FmSsbiPokeReg failed"},
        {"station debug parameters",
         {0x07, 0xFC, 0x00},
         {{0x18, 7}, {0x19, 8}},
         {},
         {"G_CTRL priv+0x18", "G_CTRL priv+0x19"},
         {{0x0F, 0x0B, 0x01, 0x07, 0xFC, 0x00, 0, 0, 0, 0, 0, 0x07, 0x08}},
         nullptr},
        {"unlisted 4C0B",
         {0x0B, 0x4C, 0x00},
         {},
         {},
         {},
         {{0x0F, 0x04, 0x01, 0x0B, 0x4C, 0x00}},
         "default case opcode 0x4c0b"},
        {"unlisted 4C1D",
         {0x1D, 0x4C, 0x00},
         {},
         {},
         {},
         {{0x0F, 0x04, 0x01, 0x1D, 0x4C, 0x00}},
         "default case opcode 0x4c1d"},
        {"unlisted FC03",
         {0x03, 0xFC, 0x00},
         {},
         {},
         {},
         {{0x0F, 0x04, 0x01, 0x03, 0xFC, 0x00}},
         "default case opcode 0xfc03"},
        {"unlisted group",
         {0x34, 0x12, 0x00},
         {},
         {},
         {},
         {{0x0F, 0x04, 0x01, 0x34, 0x12, 0x00}},
         "default case opcode 0x1234"},
        // Refusals of the radio not covered above.
        {"configuration, emphasis refused",
         {0x04, 0x4C, 0x0C, 0x01, 0x02, 0x00, 0x09, 0xCC, 0x55, 0x01, 0x00, 0xE0, 0xA5, 0x01, 0x00},
         {},
         {{Op::SetCtrl, 0x0C, 3}},
         {"S_CTRL priv+0x0c = 1 !", "S_CTRL priv+0x0c = 1 !", "S_CTRL priv+0x0c = 1 !"},
         {{0x0F, 0x04, 0x01, 0x04, 0x4C, 0xFF}},
         "set emphasis failed"},
        {"configuration, RDS standard refused",
         {0x04, 0x4C, 0x0C, 0x01, 0x02, 0x00, 0x09, 0xCC, 0x55, 0x01, 0x00, 0xE0, 0xA5, 0x01, 0x00},
         {},
         {{Op::SetCtrl, 0x0D, 3}},
         {"S_CTRL priv+0x0c = 1", "S_CTRL priv+0x0e = 2", "S_CTRL priv+0x0d = 0 !",
          "S_CTRL priv+0x0d = 0 !", "S_CTRL priv+0x0d = 0 !"},
         {{0x0F, 0x04, 0x01, 0x04, 0x4C, 0xFF}},
         "set RDS STD failed"},
        {"configuration, one positive limit only",
         {0x04, 0x4C, 0x0C, 0x01, 0x02, 0x00, 0x09, 0xCC, 0x55, 0x01, 0x00, 0, 0, 0, 0},
         {},
         {},
         {"S_CTRL priv+0x0c = 1", "S_CTRL priv+0x0e = 2", "S_CTRL priv+0x0d = 0"},
         {{0x0F, 0x04, 0x01, 0x04, 0x4C, 0x00}},
         nullptr},
        {"mute, hard mute refused",
         {0x05, 0x4C, 0x02, 0x01, 0x00},
         {},
         {{Op::SetCtrl, 0x00980909u - kPriv, 3}},  // V4L2_CID_AUDIO_MUTE
         {"S_CTRL priv+0x1e = 0", "S_CTRL 0x980909 = 1 !", "S_CTRL 0x980909 = 1 !",
          "S_CTRL 0x980909 = 1 !"},
         {{0x0F, 0x04, 0x01, 0x05, 0x4C, 0xFF}},
         "fmMuteModeReq failed to set hard mute mode"},
        {"group process, low power on refused",
         {0x13, 0x4C, 0x02, 0x10, 0x00},
         {},
         {{Op::SetCtrl, 0x11, 3}},
         {"S_CTRL priv+0x1b = 1", "S_CTRL priv+0x11 = 1 !", "S_CTRL priv+0x11 = 1 !",
          "S_CTRL priv+0x11 = 1 !", "S_CTRL priv+0x10 = 16"},
         {{0x0F, 0x04, 0x01, 0x13, 0x4C, 0x00}},
         "vendor.zenk.hardware.fm@1.0-FmHci:fmRdsGroupProcess low power mode enable failed"},
        {"group process, low power off refused",
         {0x13, 0x4C, 0x02, 0xFF, 0x00},
         {},
         {{Op::SetCtrl, 0x11, 3}},
         {"S_CTRL priv+0x11 = 0 !", "S_CTRL priv+0x11 = 0 !", "S_CTRL priv+0x11 = 0 !",
          "S_CTRL priv+0x10 = 255"},
         {{0x0F, 0x04, 0x01, 0x13, 0x4C, 0x00}},
         "vendor.zenk.hardware.fm@1.0-FmHci:fmRdsGroupProcess low power mode disable failed"},
        {"default data read, reads refused",
         {0x02, 0x54, 0x00},
         {{0x36, 9}, {0x37, 8}, {0x3B, 7}, {0x3C, 6}},
         {{Op::GetCtrl, 0, 4}},
         {"G_CTRL priv+0x3b !", "G_CTRL priv+0x3c !", "G_CTRL priv+0x36 !", "G_CTRL priv+0x37 !"},
         {{0x0F, 0x0B, 0x01, 0x02, 0x54, 0x00, 0x06, 0x00, 0, 0, 0, 0, 0}},
         "vendor.zenk.hardware.fm@1.0-FmHci:fmDefaultDataRead get AF_RMSSI_SAMPLES failed"},
        {"station debug parameters, reads refused",
         {0x07, 0xFC, 0x00},
         {{0x18, 5}, {0x19, 6}},
         {{Op::GetCtrl, 0, 2}},
         {"G_CTRL priv+0x18 !", "G_CTRL priv+0x19 !"},
         {{0x0F, 0x0B, 0x01, 0x07, 0xFC, 0x00, 0, 0, 0, 0, 0, 0, 0}},
         "vendor.zenk.hardware.fm@1.0-FmHci:FmStationDbgParam FM_INTDET failed"},
        // Too short for the handler: answered as failed, the device untouched.
        {"short configuration",
         {0x04, 0x4C, 0x0C, 0x01, 0x02, 0x00},
         {},
         {},
         {},
         {{0x0F, 0x04, 0x01, 0x04, 0x4C, 0xFF}},
         "ioctl opcode 0x4c04 failed ret -1"},
        {"short tune",
         {0x01, 0x54, 0x04, 0x34, 0x7F},
         {},
         {},
         {},
         {{0x10, 0x04, 0xFF, 0x01, 0x01, 0x54}},
         nullptr},
        // A failed search ends the client's search state with a seek-complete event.
        {"short search",
         {0x0E, 0x4C, 0x00},
         {},
         {},
         {"G_FREQUENCY"},
         {{0x10, 0x04, 0xFF, 0x01, 0x0E, 0x4C}, kSeekCompleteAt87500},
         nullptr},
        {"short RDS search",
         {0x0F, 0x4C, 0x05, 0x00, 0x05, 0x01, 0x07, 0x34},
         {},
         {},
         {"G_FREQUENCY"},
         {{0x10, 0x04, 0xFF, 0x01, 0x0F, 0x4C}, kSeekCompleteAt87500},
         nullptr},
        {"short blend table",
         {0x1B, 0x4C, 0x07, 0, 0, 0, 0, 0, 0x21},
         {},
         {},
         {},
         {{0x0F, 0x04, 0x01, 0x1B, 0x4C, 0xFF}},
         nullptr},
        {"short group process",
         {0x13, 0x4C, 0x02, 0x10},
         {},
         {},
         {},
         {{0x0F, 0x04, 0x01, 0x13, 0x4C, 0xFF}},
         nullptr},
    };
    // A reference to the function-local static, so callers never copy the table.
    return table;
}

// Drives the HAL through a client host. Each row reads the requests the radio received and the
// events the client got. The host, the client and `logs` live for the whole test, so events and
// log lines accumulate across rows; run() therefore compares only what one row added.
class FmCommandTableTest : public FmHalTest {
  protected:
    // Runs one row on a ready HAL whose radio is off (no reader: every event is the
    // worker's), and waits until the worker has answered it.
    void run(const Row& row) {
        // Tags every failure below with the row's name, because one test runs all the rows.
        SCOPED_TRACE(row.name);
        // EveryOpcode compares requestTexts() exactly after each row and never clears the log
        // itself. Each row therefore relies on this reset to start with an empty request log and
        // no presets or failures left over from the previous row.
        fm_radio::reset();
        // Stops the radio from answering requests with reports of its own. A worker that waits on
        // such a report then has to go without it, and the client sees only the worker's answers.
        fm_radio::setReactions(false);
        // Frequencies are in 1/16 kHz: 76000 * 16 = 1216000 and 108000 * 16 = 1728000. These are
        // the limits the stereo and mono rows expect to see written back. 0x77 reappears in the
        // station-parameters reply. The tune row uses the same unit: 98100 kHz becomes
        // "S_FREQUENCY 1569600".
        fm_radio::setTuner({76000 * 16, 108000 * 16, 0x77, 1});
        // Presets go in before the failures and before the packet, so reads return them even when
        // an earlier request was refused.
        for (const auto& p : row.presets) fm_radio::setControl(kPriv + p.offset, p.value);
        for (const auto& f : row.failures) {
            // An offset of 0 means a refusal of every request of that kind, not only one private
            // control. A refusal aimed at priv+0x00 alone therefore cannot be expressed here.
            fm_radio::failNext(f.op, f.times, f.offset ? kPriv + f.offset : 0);
        }
        // Events from earlier rows stay in the client, so this count marks where this row's
        // answers begin.
        const size_t before = host.client()->events().size();
        host.send(row.packet);
        // A row with no expected event gives waitForEventCount nothing to wait for. The test first
        // waits for the radio to receive the row's first S_CTRL, or asks for zero opens when the
        // row has no request at all. This way the marker below cannot overtake the packet.
        if (row.events.empty()) {
            ASSERT_TRUE(fm_radio::waitForRequests(row.requests.empty() ? Op::Open : Op::SetCtrl,
                                                  row.requests.empty() ? 0 : 1, kWait));
        }
        // A command the worker answers after this row proves the row has finished.
        const Bytes marker = {0x03, 0x4C, 0x00};
        // Waiting for exactly the expected count first lets a missing answer fail here, with this
        // row's trace, rather than blending into the marker's event.
        ASSERT_TRUE(host.client()->waitForEventCount(before + row.events.size(), kWait));
        // The worker handles commands in order, so the marker's answer arrives only after this
        // row's work has ended. Any late extra event or request from the row would then show up in
        // the comparisons below. Per the "reserved 4C03" row, the marker itself sends no request
        // and is answered with {0x0F, 0x04, 0x01, 0x03, 0x4C, 0x00}.
        host.send(marker);
        // Needs one more than the expected count. If the row produced more events than it should,
        // the count is reached before the marker's answer and the slice comparison fails.
        ASSERT_TRUE(host.client()->waitForEventCount(before + row.events.size() + 1, kWait));
        auto events = eventBytes();
        // Drops the events of earlier rows. The cast keeps the iterator arithmetic in the signed
        // difference type.
        events.erase(events.begin(), events.begin() + static_cast<long>(before));
        // Removes the marker's answer, which always comes last, so only the row's own events are
        // compared.
        events.pop_back();
        EXPECT_EQ(row.events, events);
        // The marker's request log is empty, so this checks the row's requests alone, in order and
        // with refusal marks.
        EXPECT_EQ(row.requests, fm_radio::requestTexts());
        if (row.log_line != nullptr) {
            // At least once, not exactly once, because `logs` is never cleared between rows and
            // some lines can come up in more than one of them.
            EXPECT_LE(1u, logs.count(row.log_line)) << row.log_line;
        }
    }
};

// Any failing row stops the loop through ASSERT_NO_FATAL_FAILURE. A broken row therefore does not
// pile up errors in the rows after it, which depend on the worker still being in step.
TEST_F(FmCommandTableTest, EveryOpcode) {
    ASSERT_NO_FATAL_FAILURE(ready("kestrel"));
    for (const auto& row : rows()) ASSERT_NO_FATAL_FAILURE(run(row));
}

TEST_F(FmCommandTableTest, NotchFilterOnLisset) {
    ASSERT_NO_FATAL_FAILURE(ready(nullptr));
    // With this band information, argument 0x01 writes priv+0x28 = 2 and argument 0x00 writes 0,
    // as the two rows below expect.
    tamu_standin::setBandInfo(1, {{8, 47}});
    ASSERT_NO_FATAL_FAILURE(run({"high band",
                                 {0x15, 0x4C, 0x04, 0x01, 0, 0, 0},
                                 {},
                                 {},
                                 {"S_CTRL priv+0x28 = 2"},
                                 {{0x0F, 0x04, 0x01, 0x15, 0x4C, 0x00}},
                                 nullptr}));
    // Argument 0 writes 0 to the same control, with no band lookup visible in the requests.
    ASSERT_NO_FATAL_FAILURE(run({"reset",
                                 {0x15, 0x4C, 0x04, 0, 0, 0, 0},
                                 {},
                                 {},
                                 {"S_CTRL priv+0x28 = 0"},
                                 {{0x0F, 0x04, 0x01, 0x15, 0x4C, 0x00}},
                                 nullptr}));
    // The refused write shows up three times, is answered with 0xFF, and logs the handler's
    // failure line.
    ASSERT_NO_FATAL_FAILURE(
        run({"notch setting refused",
             {0x15, 0x4C, 0x04, 0x01, 0, 0, 0},
             {},
             {{Op::SetCtrl, 0x28, 3}},
             {"S_CTRL priv+0x28 = 2 !", "S_CTRL priv+0x28 = 2 !", "S_CTRL priv+0x28 = 2 !"},
             {{0x0F, 0x04, 0x01, 0x15, 0x4C, 0xFF}},
             "vendor.zenk.hardware.fm@1.0-FmHci:fmSetNotchFilterReq failed"}));
    // With two band entries the command makes no radio request at all and fails with 0xFF. This
    // differs from the single-entry case above only in the band information.
    tamu_standin::setBandInfo(2, {{8, 47}, {9, 3}});
    ASSERT_NO_FATAL_FAILURE(run({"no single band",
                                 {0x15, 0x4C, 0x04, 0x01, 0, 0, 0},
                                 {},
                                 {},
                                 {},
                                 {{0x0F, 0x04, 0x01, 0x15, 0x4C, 0xFF}},
                                 "fmSetNotchFilterReq fmSetDesiredNotchFilter failed"}));
}

// Turning the radio on writes priv+0x04 = 1. Its completion carries 15 zero bytes after the
// status: the length 0x13 = 19 is opcode 3 + status 1 + 15. Reactions stay on here, so the radio's
// own reports can reach the reader.
TEST_F(FmCommandTableTest, TurnOnStartsTheReaderWhichAnswers) {
    ASSERT_NO_FATAL_FAILURE(ready("kestrel"));
    fm_radio::clearRequests();
    EXPECT_EQ((std::vector<Bytes>{{0x0F, 0x13, 0x01, 0x01, 0x4C, 0x00, 0, 0, 0, 0, 0,
                                   0,    0,    0,    0,    0,    0,    0, 0, 0, 0}}),
              exchange({0x01, 0x4C, 0x00}, 1));
    // On while on: the running reader keeps serving.
    host.send({0x01, 0x4C, 0x00});
    // The second FM on sends no event that the test collects, so the test waits until its write
    // has reached the radio before the next command. Without this wait, the order of writes
    // checked below would not be fixed.
    ASSERT_TRUE(fm_radio::waitForRequests(Op::SetCtrl, 2, kWait));
    // A reserved opcode answered normally while the radio is on shows that commands keep flowing
    // after a repeated turn-on.
    EXPECT_EQ((std::vector<Bytes>{{0x0F, 0x04, 0x01, 0x03, 0x4C, 0x00}}),
              exchange({0x03, 0x4C, 0x00}, 1));
    // FM off is answered with an 0x4C02 completion here, while in the table run, with reactions
    // off and the radio never on, it produces no event.
    EXPECT_EQ((std::vector<Bytes>{{0x0F, 0x04, 0x01, 0x02, 0x4C, 0x00}}),
              exchange({0x02, 0x4C, 0x00}, 1));
    // On again after off: a new reader.
    EXPECT_EQ(1u, exchange({0x01, 0x4C, 0x00}, 1).size());
    // The expected sequence is on, on again, off, then on after off. Each turn-on writes the radio
    // state once and each turn-off writes it once, with no extra writes in between.
    EXPECT_EQ((std::vector<std::string>{"S_CTRL priv+0x04 = 1", "S_CTRL priv+0x04 = 1",
                                        "S_CTRL priv+0x04 = 0", "S_CTRL priv+0x04 = 1"}),
              fm_radio::requestTexts());
}

// A calibration file of 23 bytes is written before the HAL is made ready. The one refused
// SetExtCtrls request then makes the calibration step of turn-on fail.
TEST_F(FmCommandTableTest, RefusedCalibrationFailsTurnOnOnLisset) {
    writeCalibrationFile(Bytes(23, 0x11));
    ASSERT_NO_FATAL_FAILURE(ready(nullptr));
    // Only one refusal, so the radio-state write that follows during turn-on is not affected.
    fm_radio::failNext(Op::SetExtCtrls, 1);
    // The radio is on and its reader answers; the command itself has failed.
    ASSERT_NO_FATAL_FAILURE(radioOn());
    // Exactly one of each line, showing the calibration failure is reported once. The turn-on
    // command as a whole is reported as failed once, even though radioOn() still succeeds.
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_ERROR, "FmTurnOn: set calibration failed\n"));
    EXPECT_EQ(1u, logs.count(ANDROID_LOG_ERROR, "ioctl opcode 0x4c01 failed ret -1"));
}

// All three attempts to write the radio state are refused. Unlike other failed commands, no
// completion with status 0xFF is sent.
TEST_F(FmCommandTableTest, RefusedTurnOnIsNotAnswered) {
    ASSERT_NO_FATAL_FAILURE(ready("kestrel"));
    // Three refusals match the three attempts a radio-state write gets, so every attempt fails and
    // none succeeds afterwards.
    fm_radio::failNext(Op::SetCtrl, 3, kPriv + 0x04);
    host.send({0x01, 0x4C, 0x00});
    // The failure log line marks the end of the command's handling. Only after it is the client's
    // event list checked as empty.
    ASSERT_TRUE(logs.waitFor("ioctl opcode 0x4c01 failed ret -1"));
    EXPECT_TRUE(host.client()->events().empty());
}

}  // namespace
}  // namespace fmtest
