// Traces and diagnostic messages, kept in memory for tests and tools to read back.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "rfa/rfa_testing.h"

namespace {

// Implements the C trace and message entry points that card modules call. Each call is formatted
// with up to four 32-bit arguments and appended as a log_record to one of two lists; the third
// list holds the slot names that note_default collects. One mutex guards all three lists. The take
// functions swap a list out whole, so each record is returned once and the list starts empty
// again.
std::mutex log_lock;
std::vector<rfa_stub::log_record> traces;
std::vector<rfa_stub::log_record> messages;
std::vector<std::string> default_calls;
int trace_handle_storage;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Formats with the 32-bit arguments a call site passed; formats come from the modules'
// constant call sites.
std::string format_text(const char* format, const uint32_t* args) {
    char buffer[512];
    // Four arguments are always passed, and a format with fewer conversions ignores the rest. Text
    // beyond 511 characters is cut off by snprintf, which still returns the full length. Only a
    // negative result, an encoding failure, gives an empty message.
    const int n = std::snprintf(buffer, sizeof buffer, format, args[0], args[1], args[2], args[3]);
    return n < 0 ? std::string() : std::string(buffer);
}
#pragma GCC diagnostic pop

void record_trace(const rf_trace_site_type* site, uint32_t a1, uint32_t a2, uint32_t a3,
                  uint32_t a4) {
    // A site without a format is dropped and leaves no record. A missing file name becomes an
    // empty string.
    if (site == nullptr || site->format == nullptr) return;
    const uint32_t args[4] = {a1, a2, a3, a4};
    rfa_stub::log_record r;
    r.level = site->level;
    r.line = site->line;
    r.file = site->file != nullptr ? site->file : "";
    r.format = site->format;
    r.message = format_text(site->format, args);
    r.text = std::to_string(r.line) + ":" + std::to_string(r.level) + ":RF:" + r.file +
             ":RF_CARD:" + r.message;
    // Formatting happens before the lock is taken, so only the append is serialised.
    std::lock_guard<std::mutex> lock(log_lock);
    traces.push_back(std::move(r));
}

void record_message(const msg_v2_const_type* desc, uint32_t a1) {
    if (desc == nullptr || desc->text == nullptr) return;
    // A message carries at most one argument; the other three conversions see 0.
    const uint32_t args[4] = {a1, 0, 0, 0};
    rfa_stub::log_record r;
    r.level = desc->level;
    r.line = desc->line;
    r.file = desc->file != nullptr ? desc->file : "";
    r.format = desc->text;
    r.message = format_text(desc->text, args);
    // Unlike a trace, a message's text is the bare formatted message with no prefix.
    r.text = r.message;
    std::lock_guard<std::mutex> lock(log_lock);
    messages.push_back(std::move(r));
}

std::vector<rfa_stub::log_record> take(std::vector<rfa_stub::log_record>& from) {
    std::lock_guard<std::mutex> lock(log_lock);
    std::vector<rfa_stub::log_record> out;
    out.swap(from);
    return out;
}

}  // namespace

extern "C" {

// Only a distinct non-null address is needed here, since the trace functions below never read the
// handle they are passed.
void* rfdevice_message_handle = &trace_handle_storage;

// The _1, _2 and _5 variants differ only in how many arguments they pass; the missing ones are
// recorded as 0.
void mtrace_type1_var_wb_ind_lowmem_1(void* handle, const rf_trace_site_type* site) {
    record_trace(site, 0, 0, 0, 0);
}

void mtrace_type1_var_wb_ind_lowmem_2(void* handle, const rf_trace_site_type* site, uint32_t arg1) {
    record_trace(site, arg1, 0, 0, 0);
}

void mtrace_type1_var_wb_ind_lowmem_5(void* handle, const rf_trace_site_type* site, uint32_t arg1,
                                      uint32_t arg2, uint32_t arg3, uint32_t arg4) {
    record_trace(site, arg1, arg2, arg3, arg4);
}

void msg_v2_send_dll(const msg_v2_const_type* desc) { record_message(desc, 0); }

void msg_v2_send_1_dll(const msg_v2_const_type* desc, uint32_t arg1) { record_message(desc, arg1); }
}

namespace rfa_stub {

std::vector<log_record> take_traces() { return take(traces); }
std::vector<log_record> take_messages() { return take(messages); }

std::vector<std::string> take_default_calls() {
    std::lock_guard<std::mutex> lock(log_lock);
    std::vector<std::string> out;
    out.swap(default_calls);
    return out;
}

void note_default(const char* pretty_function) {
    // "virtual const void* rfc_lte_data::get_rfcard_data()": the word before the arguments.
    std::string name(pretty_function);
    // Example: "virtual bool rfc_gsm_data::get_gsm_properties(const rfc_gsm_properties_type**)" is
    // cut at '(' and then after its last space, leaving "rfc_gsm_data::get_gsm_properties". A name
    // with no space is kept whole, because npos + 1 is 0.
    name.erase(name.find('('));
    name.erase(0, name.rfind(' ') + 1);
    std::lock_guard<std::mutex> lock(log_lock);
    default_calls.push_back(std::move(name));
}

}  // namespace rfa_stub
