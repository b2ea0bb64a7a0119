// fmctl: command words to packets, events to words, and a scripted session on the stand-in.
#include <sstream>

#include "fm_test_support.h"
#include "fmctl_commands.h"
#include "fmctl_events.h"
#include "fmctl_session.h"

namespace fmtest {
namespace {

TEST(FmctlWordsTest, CommandsBecomePackets) {
    // In order, on one set of settings: "band" carries the spacing set before it.
    const std::pair<const char*, Bytes> cases[] = {
        {"on", {0x01, 0x4C, 0x00}},
        {"off", {0x02, 0x4C, 0x00}},
        {"tune 98100", {0x01, 0x54, 0x04, 0x34, 0x7F, 0x01, 0x00}},
        {"seek up", {0x0E, 0x4C, 0x03, 0x00, 0x00, 0x00}},
        {"seek down", {0x0E, 0x4C, 0x03, 0x00, 0x00, 0x01}},
        {"scan", {0x0E, 0x4C, 0x03, 0x01, 0x07, 0x00}},
        {"cancel", {0x11, 0x4C, 0x00}},
        {"rds on", {0x13, 0x4C, 0x02, 0xFF, 0x00}},
        {"rds off", {0x13, 0x4C, 0x02, 0x00, 0x00}},
        {"notch on", {0x15, 0x4C, 0x04, 0x01, 0x00, 0x00, 0x00}},
        {"notch off", {0x15, 0x4C, 0x04, 0x00, 0x00, 0x00, 0x00}},
        {"status", {0x0A, 0x4C, 0x00}},
        {"mute on", {0x05, 0x4C, 0x02, 0x01, 0x00}},
        {"mute off", {0x05, 0x4C, 0x02, 0x00, 0x00}},
        {"stereo", {0x06, 0x4C, 0x01, 0x00}},
        {"mono", {0x06, 0x4C, 0x01, 0x01}},
        {"band 87500 108000",
         {0x04, 0x4C, 0x0C, 0x00, 0x00, 0x00, 0x00, 0xCC, 0x55, 0x01, 0x00, 0xE0, 0xA5, 0x01,
          0x00}},
        {"spacing 2",
         {0x04, 0x4C, 0x0C, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00}},
        {"spacing 300", {}},  // refused: the spacing stays 2
        {"band 76000 90000",
         {0x04, 0x4C, 0x0C, 0x00, 0x02, 0x00, 0x00, 0xE0, 0x28, 0x01, 0x00, 0x90, 0x5F, 0x01,
          0x00}},
    };
    // One Settings for all cases, so the spacing set by "spacing 2" shows in the fifth byte of the
    // last band packet: 0x00 in the first band, 0x02 in the last.
    fmctl::Settings settings;
    std::string error;
    for (const auto& c : cases) {
        const auto command = fmctl::parseCommand(c.first, settings, error);
        // An empty expected packet means the words must be refused; the refused "spacing 300"
        // leaves the stored spacing at 2, which the last band case checks.
        if (c.second.empty()) {
            EXPECT_FALSE(command.has_value()) << c.first;
            continue;
        }
        ASSERT_TRUE(command.has_value()) << c.first << ": " << error;
        EXPECT_EQ(c.second, command->packet) << c.first;
        // The answer opcode is the first two packet bytes, low byte first: "on" with {0x01, 0x4C}
        // gives 0x4C01, the opcode its completion names in the session test.
        EXPECT_EQ(c.second[0] | (c.second[1] << 8), command->answer_opcode) << c.first;
    }
    // Missing or extra words, unknown words, non-integers, negatives, zero or reversed band edges
    // and too large values must each be refused with an error text.
    for (const char* bad : {"tune",
                            "tune 0",
                            "tune -5",
                            "tune 98.1",
                            "tune 99999999999",
                            "seek",
                            "seek left",
                            "rds maybe",
                            "notch",
                            "on now",
                            "play",
                            "mute",
                            "mute loud",
                            "stereo 1",
                            "cancel all",
                            "band 87500",
                            "band 108000 87500",
                            "band 0 108000",
                            "band 87500 268435456",
                            "band 87500 108000 5",
                            "spacing",
                            "spacing -1",
                            "spacing wide"}) {
        EXPECT_FALSE(fmctl::parseCommand(bad, settings, error).has_value()) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(FmctlWordsTest, EventsInWords) {
    // Completions list their extra bytes as hex "values", frequencies come out in kHz, and RDS
    // text is quoted with trailing zero bytes dropped but inner ones, quotes, backslashes and
    // non-printable bytes escaped. Station status shows the 0xC8 and 0x0C bytes as 200 and 12, a
    // failing status 0xFF falls back to the plain completion line, and a too-short or unknown
    // event prints as raw hex.
    const std::pair<Bytes, const char*> cases[] = {
        {{0x0F, 0x04, 0x01, 0x0B, 0x4C, 0x00}, "command complete opcode 0x4C0B status 0x00"},
        {{0x0F, 0x08, 0x01, 0x18, 0x4C, 0x00, 1, 2, 3, 4},
         "command complete opcode 0x4C18 status 0x00 values 01 02 03 04"},
        {{0x10, 0x04, 0xFF, 0x01, 0x01, 0x54}, "command status opcode 0x5401 status 0xFF"},
        {{0x01, 0x0C, 0x00, 0x34, 0x7F, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0}, "tuned to 98100 kHz"},
        {{0x12, 0x0C, 0x00, 0x34, 0x7F, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0},
         "seek complete at 98100 kHz"},
        {{0x02, 0x01, 0x01}, "rds available"},
        {{0x03, 0x01, 0x00}, "mono"},
        {{0x1B, 0xFF, 0x0A, 'H', 'i', 0, 0}, "radio text: \"Hi\""},
        {{0x1B, 0xFF, 0x09, 'P'}, "program service: \"P\""},
        {{0x1B, 0xFF, 0x0A, 'A', 0x0D, '"', '\\', 0x00, 'B', 0xFF, 0, 0},
         "radio text: \"A\\x0D\\\"\\\\\\x00B\\xFF\""},
        {{0x1B, 0xFF, 0x09, 0x00, 0x00}, "program service: \"\""},
        {{0x1B, 0xFF, 0x0B, 0x01, 0x02}, "alternative frequencies: 01 02"},
        {{0x0F, 0x10, 0x01, 0x0A, 0x4C, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "station status 0x00: signal strength (RMSSI) 0, signal to noise ratio (SINR) 0, in "
         "the radio driver's units"},
        {{0x0F, 0x10, 0x01, 0x0A, 0x4C, 0x00, 0, 0, 0, 0, 0, 0xC8, 0, 0, 0, 0x0C, 0, 0},
         "station status 0x00: signal strength (RMSSI) 200, signal to noise ratio (SINR) 12, in "
         "the radio driver's units"},
        {{0x0F, 0x04, 0x01, 0x0A, 0x4C, 0xFF}, "command complete opcode 0x4C0A status 0xFF"},
        {{0x1A, 0x00}, "hardware error"},
        {{0x0F, 0x01}, "event 0F 01"},  // too short to decode
        {{0x77}, "event 77"},
    };
    // Each event is described on its own, without any session state.
    for (const auto& c : cases) EXPECT_EQ(c.second, fmctl::describeEvent(c.first));
}

using FmctlSessionTest = FmHalTest;

// runSession loads its own HAL from the library, echoes each script line with "> " and prints
// every event in describeEvent's words.
TEST_F(FmctlSessionTest, ScriptedSession) {
    // Buffer 2 holds the text the session is expected to print as radio text after "rds on".
    fm_radio::setBuffer(2, {'Z', 'E', 'N', 'K', ' ', 'F', 'M'});
    // "bogus" is not understood, yet the session goes on to "off", whose answer is expected below.
    std::istringstream script("on\ntune 98100\nrds on\nstatus\nbogus\noff\n");
    std::ostringstream out, err;
    fmctl::SessionOptions options;
    options.hal_library = FMHAL_LIBRARY;
    // 1 reports that a command was not understood even though the rest of the script ran.
    EXPECT_EQ(1, fmctl::runSession(script, out, err, options));  // "bogus" was not understood
    // The fixture's host was never loaded; this keeps TearDown from closing it.
    closed = true;

    std::vector<std::string> lines;
    std::istringstream printed(out.str());
    for (std::string line; std::getline(printed, line);) lines.push_back(line);
    // Index of the first equal line, or lines.size() when it is missing.
    auto position = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    const char* expected[] = {"ready",
                              "> on",
                              "command complete opcode 0x4C01 status 0x00",
                              "> tune 98100",
                              "command status opcode 0x5401 status 0x00",
                              "tuned to 98100 kHz",
                              "> rds on",
                              "command complete opcode 0x4C13 status 0x00",
                              "rds available",
                              "radio text: \"ZENK FM\"",
                              "> status",
                              "station status 0x00: signal strength (RMSSI) 0, signal to noise "
                              "ratio (SINR) 0, in the radio driver's units",
                              "> off",
                              "command complete opcode 0x4C02 status 0x00"};
    // Only echoed commands and "command ..." answers must keep their order; the other lines are
    // only required to be present somewhere.
    long last = -1;
    for (const char* line : expected) {
        const long at = position(line);
        ASSERT_LT(at, static_cast<long>(lines.size())) << "missing: " << line << "\n" << out.str();
        if (std::string(line).rfind("> ", 0) == 0 || std::string(line).rfind("command", 0) == 0) {
            EXPECT_GT(at, last) << line << "\n" << out.str();
            last = at;
        }
    }
    // Words that are not understood are reported on err, not out.
    EXPECT_NE(std::string::npos, err.str().find("fmctl: unknown command: bogus"));
    // Ending the session closed every descriptor it opened on the radio device.
    EXPECT_EQ(0, fm_radio::openDescriptors());
}

TEST_F(FmctlSessionTest, HalThatCannotInitialise) {
    // The HAL's open of the radio device fails once, so initialisation fails; runSession returns 2
    // and err holds only this line.
    fm_radio::failNext(fm_radio::Op::Open, 1);
    std::istringstream script("on\n");
    std::ostringstream out, err;
    fmctl::SessionOptions options;
    options.hal_library = FMHAL_LIBRARY;
    EXPECT_EQ(2, fmctl::runSession(script, out, err, options));
    closed = true;
    EXPECT_EQ("fmctl: the FM HAL did not initialise\n", err.str());
}

}  // namespace
}  // namespace fmtest
