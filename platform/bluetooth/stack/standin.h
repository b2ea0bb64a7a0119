// Internals of the stand-in Bluetooth stack: the call record, the scenario that says what
// each call returns and which callbacks follow it, and the player thread that fires them.
#pragma once

#include <hardware/zenk_bluetooth.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zenkbt {

// ---- text forms used in the record and the scenario ----
std::string addr_text(const RawAddress& addr);
std::string uuid_text(const bluetooth::Uuid& uuid);
std::string hex_bytes(const uint8_t* data, size_t len);
bool parse_addr(const std::string& text, RawAddress* out);
bool parse_uuid(const std::string& text, bluetooth::Uuid* out);
bool parse_number(const std::string& text, long long* out);

// ---- the call record ----
// Appends one line to the file named by ZENK_BT_RECORD (nothing when unset).
void record_line(const std::string& line);

// ---- the scenario ----
struct Reaction {
    std::string event;
    std::vector<std::string> args;
    unsigned delay_ms = 0;  // > 0: played later, the call does not wait for it
    int line = 0;
};

// Loads ZENK_BT_SCENARIO once; exits the process on a malformed file.
void scenario_load();
long long scenario_status(const std::string& op, long long fallback = 0);
// Whether this fetch of profile is withheld; each call counts as one fetch.
bool scenario_absent(const std::string& profile);
// Reactions to the count-th call (from 1) of op.
std::vector<Reaction> scenario_reactions(const std::string& op, unsigned count);

// ---- the player ----
// Plays reactions on the stack's own thread, in order. A call from the console waits until
// its immediate reactions have been played; a call made from inside a callback does not.
void play(const std::vector<Reaction>& reactions);
// Waits until every immediate reaction queued so far has been played.
void wait_idle();

// Runs one event by name; returns false for an unknown event or bad arguments.
bool run_event(const Reaction& reaction);
bool event_known(const std::string& name, size_t arg_count);

// ---- one stack call: records it, plays its reactions, returns its scenario status ----
long long stack_call(const std::string& op, const std::string& args, long long fallback = 0);

// ---- what the console registered ----
struct Registered {
    bt_callbacks_t* bt = nullptr;
    bt_os_callouts_t* os = nullptr;
    const btgatt_callbacks_t* gatt = nullptr;
    const tGATT_CBACK* test_gatt = nullptr;
    const tL2CAP_APPL_INFO* l2cap = nullptr;
    tSMP_CALLBACK smp = nullptr;
    BleAdvertiserInterface::IdTxPowerStatusCallback adv_started;
};
Registered& registered();

// ---- the tables ----
extern const btvendor_interface_t vendor_interface;
extern const btgatt_interface_t gatt_interface;
void* test_ops(int profile);

}  // namespace zenkbt

namespace zenkbt {
// printf-style text for record lines.
std::string strf(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace zenkbt
