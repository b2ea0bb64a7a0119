// The binder objects behind the C handles, shared by the parcel, binder and session code.
#pragma once

#include <android/binder_ibinder.h>
#include <android/binder_parcel.h>
#include <android/binder_status.h>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct AStatus {
    binder_exception_t exception = EX_NONE;
    binder_status_t status = STATUS_OK;
    int32_t service_specific = 0;
    std::string message;
};

struct AIBinder_Class {
    std::string descriptor;
    // The interface token as a request carries it, written once when the class is defined
    // (empty for a descriptor that is not UTF-8, which no request can carry), and how much
    // of it a received token must match: everything after the strict-mode policy and the
    // work source, up to the descriptor's zero unit.
    std::string token;
    size_t token_checked_end = 0;
    AIBinder_Class_onCreate on_create = nullptr;
    AIBinder_Class_onDestroy on_destroy = nullptr;
    AIBinder_Class_onTransact on_transact = nullptr;
    std::atomic<AIBinder_onDump> on_dump{nullptr};
    std::atomic<AIBinder_handleShellCommand> on_shell_command{nullptr};
};

namespace binder_detail {

// What a remote binder calls into: the session that reaches the object it stands for.
class remote_endpoint {
  public:
    virtual ~remote_endpoint() = default;
    // `in` is positioned at its start; a two-way call fills *out on success.
    virtual binder_status_t transact(AIBinder* binder, transaction_code_t code, const AParcel& in,
                                     AParcel** out, binder_flags_t flags) = 0;
    virtual bool alive() const = 0;
    // The last strong reference to `binder` is gone.
    virtual void released(AIBinder* binder) = 0;
};

}  // namespace binder_detail

namespace binder_detail {

// What a death recipient shares with the binders it is linked to. Each link is listed both
// in its binder and here; whichever side takes an entry off this list first (the binder when
// it dies, is unlinked or goes; the recipient when it is deleted) runs that link's callbacks.
struct death_recipient_state {
    AIBinder_DeathRecipient_onBinderDied on_died = nullptr;
    std::atomic<AIBinder_DeathRecipient_onBinderUnlinked> on_unlinked{nullptr};
    std::mutex mutex;
    std::condition_variable idle;
    bool deleted = false;
    int running = 0;  // callbacks under way
    // Every link: its binder (kept by a weak reference) and cookie.
    std::vector<std::pair<AIBinder*, void*>> links;
};

struct death_link {
    std::shared_ptr<death_recipient_state> recipient;
    void* cookie;
};

}  // namespace binder_detail

struct AIBinder {
    // Strong references; the object is freed when the weak count (one for all strong
    // references together, one per AIBinder_Weak) drops to zero.
    std::atomic<int32_t> strong{1};
    std::atomic<int32_t> weak{1};
    std::atomic<bool> vintf_stable{false};
    std::atomic<const AIBinder_Class*> clazz{nullptr};

    // Local binders.
    void* user_data = nullptr;

    // Remote binders: the session, the object's id there and its class descriptor.
    std::shared_ptr<binder_detail::remote_endpoint> remote;
    uint64_t remote_id = 0;
    std::string remote_descriptor;
    // References the peer handed over for this binder (guarded by the session).
    uint32_t remote_refs = 0;

    // Death links of a remote binder.
    std::mutex death_mutex;
    bool died = false;
    std::vector<binder_detail::death_link> death_links;
};

namespace binder_detail {

// The bytes of a parcel: grows by doubling, zero-fills what it adds, and keeps the common
// case of appending a word inline.
class byte_buffer {
  public:
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    // Grows to `size`, which the capacity holds, for a write that fills everything added.
    void extend_in_place(size_t size) { size_ = size; }
    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    void resize(size_t size) {
        if (size > capacity_) grow(size);
        if (size > size_) std::memset(bytes_.get() + size_, 0, size - size_);
        size_ = size;
    }
    void assign(const uint8_t* first, const uint8_t* last) {
        resize(0);
        resize(size_t(last - first));
        if (size_ != 0) std::memcpy(bytes_.get(), first, size_);
    }
    void clear() { size_ = 0; }
    // Grows to `size` for a write that fills everything from `written_from` on: only the gap
    // before it is zeroed.
    void extend(size_t size, size_t written_from) {
        if (size > capacity_) grow(size);
        if (written_from > size_) std::memset(bytes_.get() + size_, 0, written_from - size_);
        size_ = size;
    }

  private:
    void grow(size_t size) {
        const size_t capacity = std::max(size, std::max<size_t>(64, capacity_ * 2));
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[capacity]);
        if (size_ != 0) std::memcpy(bytes.get(), bytes_.get(), size_);
        bytes_ = std::move(bytes);
        capacity_ = capacity;
    }

    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_ = 0, capacity_ = 0;
};

}  // namespace binder_detail

struct AParcel {
    binder_detail::byte_buffer data;
    mutable size_t position = 0;
    // Binders written into the parcel, each holding one strong reference.
    std::vector<AIBinder*> objects;
    // The binder a request parcel was prepared for.
    const AIBinder* target = nullptr;
    bool clear_on_delete = false;

    AParcel() = default;
    AParcel(const AParcel&) = delete;
    AParcel& operator=(const AParcel&) = delete;
    ~AParcel();
};

namespace binder_detail {

// The system call that asks an object for its interface descriptor ('_NTF').
constexpr transaction_code_t interface_transaction = 0x5f4e5446;

// Largest parcel data: writes beyond it fail with STATUS_NO_MEMORY.
constexpr size_t max_parcel_size = 16u << 20;

// Delivers a transaction to a local binder: system codes, the interface token check, then
// the class's handler.
binder_status_t transact_local(AIBinder* binder, transaction_code_t code, const AParcel& in,
                               AParcel& out);

// The same for a call served on a peer's behalf: an exception the handler lets out ends the
// call with STATUS_NO_MEMORY (for a failed allocation) or STATUS_UNKNOWN_ERROR, not the
// process.
binder_status_t transact_guarded(AIBinder* binder, transaction_code_t code, const AParcel& in,
                                 AParcel& out);

// A remote binder for an object of `endpoint`, with one strong reference.
AIBinder* new_remote_binder(std::shared_ptr<remote_endpoint> endpoint, uint64_t id,
                            std::string descriptor, bool vintf_stable);

// Takes a strong reference unless the last one is already gone (then false).
bool promote(AIBinder* binder);
void acquire_weak(AIBinder* binder);
void release_weak(AIBinder* binder);

// The process behind a remote binder has gone (the caller holds a strong reference): tells
// every linked recipient, once. A transport calls this for each of its remote binders when
// it loses the peer.
void binder_died(AIBinder* binder);
// The last strong reference to a remote binder is gone: its links end without a death.
void end_death_links(AIBinder* binder);

// The process a served call comes from, while the transport serves it on this thread.
struct calling_identity {
    uid_t uid;
    pid_t pid;
};
class scoped_calling_identity {
  public:
    explicit scoped_calling_identity(const calling_identity& caller);
    ~scoped_calling_identity();
    scoped_calling_identity(const scoped_calling_identity&) = delete;
    scoped_calling_identity& operator=(const scoped_calling_identity&) = delete;

  private:
    const calling_identity* outer_;
};

// How many threads of a session may serve two-way calls (ABinderProcess).
size_t max_twoway_servers();

// Reads a string into `text`; `is_null` tells a null string apart from an empty one.
binder_status_t read_utf8(const AParcel* parcel, std::string* text, bool* is_null);
binder_status_t write_utf8(AParcel* parcel, const std::string& text);
// Writes `size` raw bytes at the position, padded with zeros to whole words.
binder_status_t write_raw(AParcel* parcel, const void* data, size_t size);

}  // namespace binder_detail
