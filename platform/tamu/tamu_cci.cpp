// libtamu_cci: clients of the network-access service answering the RF band request.
#include <stdio.h>
#include <string.h>
#include <tamu/tamu_client.h>

#include "tamu_state.h"

struct tamu_client {
    tamu_idl_service_object_type service;
    int number;  // 1 for the first client since the last reset, and so on
};

namespace {
// The count goes at byte 8 and entries start at byte 12. Each entry is 12 bytes: radio_if in its
// first 4, active_band in the next 4, and the last 4 are never written.
constexpr unsigned kRfBandInfoRequest = 0x31;
constexpr size_t kCountOffset = 8;
constexpr size_t kEntriesOffset = 12;
constexpr size_t kEntrySize = 12;
}  // namespace

extern "C" {

tamu_client_error_type tamu_client_init_instance(tamu_idl_service_object_type service_obj,
                                                 int instance_id, tamu_client_ind_cb ind_cb,
                                                 void* ind_cb_data,
                                                 tamu_client_os_params_type* os_params,
                                                 uint32_t timeout, tamu_client_type* user_handle) {
    auto& s = tamu_standin::state();
    std::lock_guard<std::mutex> guard(s.lock);
    static const tamu_client_os_params_type kCleared{};
    // memcmp against a value-initialised block tells an all-zero parameter block from one with any
    // field set.
    const char* params = os_params == nullptr                                  ? "null"
                         : memcmp(os_params, &kCleared, sizeof(kCleared)) == 0 ? "clear"
                                                                               : "set";
    char text[160];
    snprintf(text, sizeof(text), "init 0x%x cb %s data %s params %s timeout %u", instance_id,
             ind_cb ? "set" : "null", ind_cb_data ? "set" : "null", params, timeout);
    std::string call = text;
    // A missing out-pointer or service is recorded and refused before any client is made. With a
    // null out-pointer, nothing is written.
    if (user_handle == nullptr || service_obj == nullptr) {
        s.calls.push_back(call);
        return TAMU_INTERNAL_ERR;
    }
    *user_handle = nullptr;
    // A client is handed out on success, or on failure when give_handle is set, so a failing init
    // can still leave the caller a client to release. Otherwise the handle is null.
    if (s.init_result == TAMU_NO_ERR || s.init_handle) {
        *user_handle = new tamu_client{service_obj, ++s.clients_made};
        ++s.live;
        call += " -> client " + std::to_string((*user_handle)->number);
    }
    s.calls.push_back(call);
    // The configured result is returned even when a client was created.
    return s.init_result;
}

tamu_client_error_type tamu_client_send_msg_sync(tamu_client_type user_handle, unsigned int msg_id,
                                                 void* req_c_struct, unsigned int req_c_struct_len,
                                                 void* resp_c_struct,
                                                 unsigned int resp_c_struct_len,
                                                 unsigned int timeout_msecs) {
    auto& s = tamu_standin::state();
    std::lock_guard<std::mutex> guard(s.lock);
    char text[160];
    snprintf(text, sizeof(text), "send client %d 0x%x req %s %u resp %u timeout %u",
             user_handle ? user_handle->number : 0, msg_id, req_c_struct ? "set" : "null",
             req_c_struct_len, resp_c_struct_len, timeout_msecs);
    s.calls.push_back(text);
    // The call is recorded first, so a null client or response still appears in the call list
    // before being refused.
    if (user_handle == nullptr || resp_c_struct == nullptr) return TAMU_INTERNAL_ERR;
    if (s.send_result != TAMU_NO_ERR) return s.send_result;
    // Any message id other than the RF band request is a service error, and nothing is written.
    if (msg_id != kRfBandInfoRequest) return TAMU_SERVICE_ERR;
    auto* out = static_cast<uint8_t*>(resp_c_struct);
    // A buffer shorter than 12 bytes cannot hold the count, so nothing is written.
    if (resp_c_struct_len < kEntriesOffset) return TAMU_INTERNAL_ERR;
    // The configured count is written even when it differs from the number of entries that follow.
    memcpy(out + kCountOffset, &s.count, sizeof(s.count));
    for (size_t i = 0; i < s.entries.size(); ++i) {
        const size_t at = kEntriesOffset + i * kEntrySize;
        // Entries that do not fit whole are dropped. With a length of 684, the last entry fits at
        // byte 672, so at most 56 entries are written, since 12 + 56 * 12 = 684.
        if (at + kEntrySize > resp_c_struct_len) break;
        memcpy(out + at, &s.entries[i].radio_if, 4);
        memcpy(out + at + 4, &s.entries[i].active_band, 4);
    }
    return TAMU_NO_ERR;
}

tamu_client_error_type tamu_client_release(tamu_client_type user_handle) {
    auto& s = tamu_standin::state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.calls.push_back("release client " + std::to_string(user_handle ? user_handle->number : 0));
    // A null handle is recorded as client 0 and refused. Otherwise the client is deleted and
    // release_result is returned, even when it is nonzero.
    if (user_handle == nullptr) return TAMU_INTERNAL_ERR;
    delete user_handle;
    --s.live;
    return s.release_result;
}

}  // extern "C"
