// What the framework stand-in recorded, and the switches tests and tools turn: traces and
// diagnostic messages as the modem's log would show them, allocations, the error-control
// setting and the registered module.
#pragma once

#include <rfa/rfc_framework.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rfa_stub {

struct log_record {
    uint32_t level;
    uint32_t line;
    std::string file;
    // The format (or message text) as the call site gave it.
    std::string format;
    // Message text with its arguments filled in.
    std::string message;
    // Traces: "line:level:RF:file:RF_CARD:message"; diagnostic messages: the message.
    std::string text;
};

// Traces and diagnostic messages since the last call, oldest first; clears them.
std::vector<log_record> take_traces();
std::vector<log_record> take_messages();

// Base-class defaults that answered since the last call, oldest first, as
// "class::operation" ("rfc_lte_data::get_rfcard_data", "rfc_common_data::~rfc_common_data");
// clears them. note_default records one from the default's __PRETTY_FUNCTION__.
std::vector<std::string> take_default_calls();
void note_default(const char* pretty_function);

// What rfc_common_get_ag_error_control() returns (default 1).
void set_error_control(int value);

// When set, rfa::operator new returns null.
void set_allocation_failure(bool fail);
// Blocks allocated through rfa::operator new and not yet freed.
std::size_t live_allocations();

// The record the last successful dmm_register_dm call received, or null. The module manager
// takes only flags 0 and refuses any other registration.
const rfc_dm_record_type* registered_record();
void clear_registration();

}  // namespace rfa_stub
