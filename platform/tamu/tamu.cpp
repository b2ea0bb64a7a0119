// libtamu: the state behind the stand-in and its controls.
#include "tamu_state.h"

namespace tamu_standin {

State& state() {
    static State s;
    return s;
}

void reset() {
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.service = true;
    s.init_result = 0;
    s.init_handle = true;
    s.send_result = 0;
    s.release_result = 0;
    s.count = 1;
    // The count of 1 matches the single default entry.
    s.entries = {{8, 3}};
    s.calls.clear();
    s.live = 0;
    // Resetting clients_made makes client numbering start at 1 again.
    s.clients_made = 0;
}

// The macro declares s and the guard in the caller's scope, so a setter can assign more fields
// under the same lock, as setInitResult and setBandInfo do. It can be used only once per function.
#define TAMU_SET(field, value)                 \
    auto& s = state();                         \
    std::lock_guard<std::mutex> guard(s.lock); \
    s.field = value

void setServiceAvailable(bool available) { TAMU_SET(service, available); }
void setInitResult(int result, bool give_handle) {
    TAMU_SET(init_result, result);
    s.init_handle = give_handle;
}
void setSendResult(int result) { TAMU_SET(send_result, result); }
void setReleaseResult(int result) { TAMU_SET(release_result, result); }
void setBandInfo(int32_t count, std::vector<BandEntry> entries) {
    TAMU_SET(count, count);
    s.entries = std::move(entries);
}

std::vector<std::string> calls() {
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.calls;
}

int liveClients() {
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.live;
}

}  // namespace tamu_standin
