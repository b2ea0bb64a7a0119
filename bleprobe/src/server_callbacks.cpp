// GATT server callbacks: registration publishes the test database; peers' reads, writes and
// execute writes are answered from one shared value buffer, a per-peer store for handle
// 0x2B and fixed error answers for the transport-restricted handles.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "console.h"
#include "server.h"
#include "test_database.h"

// Interface id of the last successful registration, 0 until then; register_server_cb adds the test
// services with it.
std::atomic<int> g_server_if{0};

namespace {

// Size of the shared value buffer; writes store only within it.
constexpr size_t kValueSize = GATT_MAX_ATTR_LEN;
constexpr size_t kPrefillLong = 512;
// The count of bytes refilled with kFill on a cancelled execute write, and the count copied into a
// short read's answer.
constexpr size_t kPrefillShort = 300;
constexpr uint8_t kFill = 0x02;
constexpr int kShortLimit = 2;  // short attribute length
// Once the long-read check is on, reads past this offset are refused whatever the handle.
constexpr int kLongReadOffsetLimit = 100;
constexpr int kPerPeerHandle = 0x2B;
constexpr int kLeOnlyHandle = 0x68;     // refused over BR/EDR
constexpr int kBrEdrOnlyHandle = 0x42;  // refused over LE
// Inclusive range of handles answered as long attributes, as is any read flagged is_long.
constexpr int kLongFirst = 74, kLongLast = 101;
constexpr int kInvalidOffset = 0x07;
constexpr int kInvalidLength = 0x0D;
constexpr int kTransportRefused = 0x80;

using PeerKey = std::array<uint8_t, 6>;

// Everything the request callbacks share; they may run on several stack threads.
struct ServerData {
    std::mutex lock;
    uint8_t value[kValueSize] = {};
    // Value of handle kPerPeerHandle for each peer address; a read by an unknown peer inserts an
    // empty entry, answered as zeros.
    std::map<PeerKey, std::vector<uint8_t>> per_peer;
    // Handle and length of the previous write of any kind; a later non-prepared write to that same
    // handle that ends past this length is refused.
    int last_handle = 0;
    int last_length = 0;
    // Result of the checks on the latest prepared write, reported by the execute write that
    // follows; each write resets it to 0.
    int pending_exec_status = 0;
};

ServerData data;
// Set by server_enable_short_write_check and server_enable_long_read_check; nothing here clears
// them.
std::atomic<bool> short_write_check{false};
std::atomic<bool> long_read_check{false};

// Copies the six address bytes into a comparable array, the key of per_peer.
PeerKey key_of(const RawAddress& addr) {
    PeerKey key;
    std::copy(addr.address, addr.address + 6, key.begin());
    return key;
}

// A zeroed response for handle: the handle also sits in the first value bytes until a
// value is copied over them.
btgatt_response_t new_response(int handle, int offset) {
    btgatt_response_t response;
    std::memset(&response, 0, sizeof response);
    response.handle = static_cast<uint16_t>(handle);
    response.attr_value.handle = static_cast<uint16_t>(handle);
    response.attr_value.offset = static_cast<uint16_t>(offset);
    response.attr_value.len = 1;
    return response;
}

void register_server_cb(int status, int server_if, const bluetooth::Uuid&) {
    const char* name = "register_server_cb";
    printf("%s:: status=%d, server_if=%d \n", name, status, server_if);
    // On a failed status g_server_if keeps its earlier value, and the services below are still
    // added with it.
    if (status == 0) g_server_if = server_if;
    for (const auto& service : test_database()) {
        int ret = sGattIfaceScan->server->add_service(g_server_if, service.data(), service.size());
        printf("%s:: Ret=%d \n", name, ret);
    }
    std::lock_guard<std::mutex> hold(data.lock);
    // Fills the first kPrefillLong bytes under the lock, as request callbacks on other threads
    // share the buffer.
    std::memset(data.value, kFill, kPrefillLong);
}

void server_connection_cb(int conn_id, int server_if, int connected, const RawAddress&) {
    printf("%s:: conn_id=%d, server_if=%d \n", "server_connection_cb", conn_id, server_if);
    g_conn_id = static_cast<uint16_t>(conn_id);
}

void request_read_cb(int conn_id, int trans_id, const RawAddress& bda, int handle, int offset,
                     bool is_long) {
    const char* name = "request_read_cb";
    printf("%s:: conn_id=%d, attr_handle=%d \n", name, conn_id, handle);
    printf("%s:: offset=%d, is_long =%d \n", name, offset, is_long);
    btgatt_response_t response = new_response(handle, offset);
    btgatt_value_t& v = response.attr_value;
    int status = 0;
    {
        std::lock_guard<std::mutex> hold(data.lock);
        // Read once so every check of this request uses the same length.
        const int long_len = g_long_char_len;
        if (handle == kLeOnlyHandle) {
            printf("%s:: Invalid transport access over BR/EDR \n", name);
            status = kTransportRefused;
        } else if (handle == kBrEdrOnlyHandle) {
            printf("%s:: Invalid transport access over LE \n", name);
            status = kTransportRefused;
        } else if ((handle >= kLongFirst && handle <= kLongLast) || is_long) {
            // Example: with a long length of 512 and offset 500, the 12 bytes from buffer position
            // 500 are answered; offset 513 is refused with kInvalidOffset.
            if (long_len < offset || offset < 0) {
                printf("%s:: Invalid offset\n", name);
                status = kInvalidOffset;
            } else {
                int count = long_len - offset;
                std::memcpy(v.value, data.value + offset, static_cast<size_t>(count));
                v.len = static_cast<uint16_t>(count);
            }
        } else if (handle == kPerPeerHandle) {
            // operator[] inserts an empty entry for a peer not seen yet, so missing bytes answer
            // 0.
            const std::vector<uint8_t>& stored = data.per_peer[key_of(bda)];
            v.value[0] = stored.size() > 0 ? stored[0] : 0;
            v.value[1] = stored.size() > 1 ? stored[1] : 0;
            v.len = 2;
        } else {
            // A short attribute answers its first byte whatever the offset.
            std::memcpy(v.value, data.value, kPrefillShort);
        }
    }
    // Checked after the branches, so for offsets above 100 it replaces any status they set, while
    // the response keeps what was copied.
    if (long_read_check && offset > kLongReadOffsetLimit) {
        printf("%s:: Invalid offset for long char/desc \n", name);
        status = kInvalidOffset;
    }
    g_conn_id = static_cast<uint16_t>(conn_id);
    sGattIfaceScan->server->send_response(conn_id, trans_id, status, response);
}

void request_write_cb(int conn_id, int trans_id, const RawAddress& bda, int handle, int offset,
                      bool need_rsp, bool is_prep, const uint8_t* value, size_t length) {
    const char* name = "request_write_cb";
    printf("%s:: conn_id=%d, trans_id=%d, attr_handle=%d \n", name, conn_id, trans_id, handle);
    printf("%s:: value size=%d, offset=%d \n", name, static_cast<int>(length), offset);
    btgatt_response_t response = new_response(handle, offset);
    btgatt_value_t& v = response.attr_value;
    // A write longer than the buffer counts as one byte more than it, enough to make its end
    // exceed the buffer below.
    const int len = static_cast<int>(std::min(length, kValueSize + 1));
    // Where the write ends, without overflow whatever offset the peer sent.
    const long long end = static_cast<long long>(offset) + len;
    int status = 0;
    {
        std::lock_guard<std::mutex> hold(data.lock);
        data.pending_exec_status = 0;
        // Prepared writes only record their result for the execute write; the short check runs
        // last, so kInvalidOffset wins when both fail, e.g. offset 1 and 2 bytes give end 3.
        if (is_prep) {
            if (end > g_long_char_len) {
                printf("%s:: Invalid attribute value length for long char/desc \n", name);
                data.pending_exec_status = kInvalidLength;
            }
            if (short_write_check && end > kShortLimit) {
                printf("%s:: Invalid offset for short char/desc \n", name);
                data.pending_exec_status = kInvalidOffset;
            }
        } else if (handle == data.last_handle && end > data.last_length) {
            printf("%s:: Invalid attribute value length for short char/desc \n", name);
            status = kInvalidLength;
        }
        // The buffer keeps what fits; a write that runs past its end is refused, also one
        // of no bytes that starts beyond it. A negative offset stores nothing.
        size_t start = std::min(static_cast<size_t>(std::max(offset, 0)), kValueSize);
        // Example: offset kValueSize-4 with 10 bytes keeps 4 bytes in the buffer, yet the write is
        // answered with kInvalidLength because it ends past the buffer.
        size_t stored = offset < 0 ? 0 : std::min(static_cast<size_t>(len), kValueSize - start);
        if (offset < 0)
            status = kInvalidOffset;
        else if (end > static_cast<long long>(kValueSize))
            status = kInvalidLength;
        if (value) std::memcpy(data.value + start, value, stored);

        // The shared buffer was already written above; this branch also keeps the peer's own copy.
        if (handle == kPerPeerHandle) {
            if (len > kShortLimit) {
                // The per-peer attribute holds two bytes: a longer value is refused and
                // the peer's bytes stay as they were.
                status = kInvalidLength;
            } else {
                std::vector<uint8_t>& peer_bytes = data.per_peer[key_of(bda)];
                // A null value stores an empty entry.
                peer_bytes.assign(value, value + (value ? len : 0));
                if (!peer_bytes.empty()) std::memcpy(v.value, peer_bytes.data(), peer_bytes.size());
            }
        } else {
            // The answer echoes the bytes the buffer kept.
            std::memcpy(v.value, data.value + start, stored);
        }
        // The written length, but never more than the record's value holds.
        v.len = static_cast<uint16_t>(std::min(length, kValueSize));
        // Recorded for refused writes too, so the next length check compares with this write.
        data.last_handle = handle;
        data.last_length = len;
    }
    g_conn_id = static_cast<uint16_t>(conn_id);
    sGattIfaceScan->server->send_response(conn_id, trans_id, status, response);
}

void request_exec_write_cb(int conn_id, int trans_id, const RawAddress&, int exec_write) {
    printf("%s:: conn_id=%d, trans_id=%d \n", "request_exec_write_cb", conn_id, trans_id);
    btgatt_response_t response = new_response(1, 0);
    // Swaps in this connection and gets the one last seen by a callback; the pending status is
    // reported only when that was this connection, else 0.
    uint16_t previous = g_conn_id.exchange(static_cast<uint16_t>(conn_id));
    int status;
    {
        std::lock_guard<std::mutex> hold(data.lock);
        // A cancel (exec_write 0) refills the first kPrefillShort bytes; any other value keeps the
        // written bytes.
        if (exec_write == 0) std::memset(data.value, kFill, kPrefillShort);
        status = previous == conn_id ? data.pending_exec_status : 0;
    }
    sGattIfaceScan->server->send_response(conn_id, trans_id, status, response);
}

void response_confirmation_cb(int status, int handle) {
    printf("%s:: status=%d, handle =%d\n", "response_confirmation_cb", status, handle);
}

void indication_sent_cb(int conn_id, int status) {
    printf("%s:: status=%d, conn_id =%d\n", "indication_sent_cb", status, conn_id);
}

// Characteristic and descriptor requests share one read and one write handler; fields not set stay
// null from the value-initialisation.
btgatt_server_callbacks_t make_server_callbacks() {
    btgatt_server_callbacks_t callbacks{};
    callbacks.register_server_cb = register_server_cb;
    callbacks.connection_cb = server_connection_cb;
    callbacks.request_read_characteristic_cb = request_read_cb;
    callbacks.request_read_descriptor_cb = request_read_cb;
    callbacks.request_write_characteristic_cb = request_write_cb;
    callbacks.request_write_descriptor_cb = request_write_cb;
    callbacks.request_exec_write_cb = request_exec_write_cb;
    callbacks.response_confirmation_cb = response_confirmation_cb;
    callbacks.indication_sent_cb = indication_sent_cb;
    return callbacks;
}

}  // namespace

const btgatt_server_callbacks_t server_callbacks = make_server_callbacks();

void server_enable_short_write_check() { short_write_check = true; }
void server_enable_long_read_check() { long_read_check = true; }

// Only logs the request; the data pointer is not read.
void AttributeReq_cb(uint16_t conn_id, uint32_t trans_id, uint8_t type, void*) {
    printf("%s:: conn_id=%d, trans_id=%d, type=%u\n", "AttributeReq_cb", conn_id, trans_id, type);
}
