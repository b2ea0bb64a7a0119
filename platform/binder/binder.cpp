// Binder objects, classes, weak references and transactions on local binders.
#include <android/binder_stability.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "binder_internal.h"

namespace {

// The header word of an interface token: written by vendor code.
constexpr int32_t token_header = 0x564e4452;  // 'VNDR'

// Strict-mode policy 0, no work source (-1), the header word and the descriptor.
binder_status_t write_interface_token(AParcel* parcel, const std::string& descriptor) {
    binder_status_t status = AParcel_writeInt32(parcel, 0);
    if (status == STATUS_OK) status = AParcel_writeInt32(parcel, -1);
    if (status == STATUS_OK) status = AParcel_writeInt32(parcel, token_header);
    if (status == STATUS_OK) status = binder_detail::write_utf8(parcel, descriptor);
    return status;
}

// The policy and the work source, which any token may carry, take the first two words; the
// header word follows, then the descriptor's unit count.
constexpr size_t token_free_words = 8;
// Byte offsets: policy at 0, work source at 4, header at 8, the descriptor's count at 12, and its
// 2-byte units from 16.
constexpr size_t token_count_at = 12;

// Every call writes and checks its class's token: both work on the bytes written once.
void prepare_token(AIBinder_Class* clazz) {
    AParcel token;
    if (write_interface_token(&token, clazz->descriptor) != STATUS_OK) return;
    // A failed write leaves the token empty, which makes every later check fail and every
    // prepareTransaction write it again.
    clazz->token.assign(reinterpret_cast<const char*>(token.data.data()), token.data.size());
    // Up to the zero unit after the descriptor's units; the padding may hold anything.
    int32_t units = 0;
    token.position = token_count_at;
    AParcel_readInt32(&token, &units);
    // For a three-unit descriptor the end is 12 + 4 + 2 * 4 = 24: the count, three units and the
    // zero unit.
    clazz->token_checked_end = token_count_at + 4 + 2 * (size_t(units) + 1);
}

bool check_interface_token(const AParcel& parcel, const AIBinder_Class& clazz) {
    const std::string& token = clazz.token;
    // A request shorter than the whole token, padding included, cannot carry it.
    if (token.empty() || parcel.data.size() < token.size()) return false;
    const uint8_t* at = parcel.data.data();
    // The policy and work-source words may differ between callers, so only bytes 8 up to the
    // checked end are compared.
    if (std::memcmp(at + token_free_words, token.data() + token_free_words,
                    clazz.token_checked_end - token_free_words) != 0)
        return false;
    // The handler then reads from just past the token; position is mutable so a const parcel can
    // be moved.
    parcel.position = token.size();
    return true;
}

}  // namespace

// The weak count taken for it keeps the AIBinder's memory alive, though not its strong references.
struct AIBinder_Weak {
    AIBinder* binder;
};

namespace binder_detail {

binder_status_t transact_local(AIBinder* binder, transaction_code_t code, const AParcel& in,
                               AParcel& out) {
    // Ping and the descriptor query answer without the token check; only codes in the call range
    // reach the class handler.
    if (code == PING_TRANSACTION) return STATUS_OK;
    if (code == interface_transaction) return write_utf8(&out, binder->clazz.load()->descriptor);
    if (code < FIRST_CALL_TRANSACTION || code > LAST_CALL_TRANSACTION)
        return STATUS_UNKNOWN_TRANSACTION;
    const AIBinder_Class* clazz = binder->clazz.load();
    if (!check_interface_token(in, *clazz)) return STATUS_BAD_TYPE;
    return clazz->on_transact(binder, code, &in, &out);
}

binder_status_t transact_guarded(AIBinder* binder, transaction_code_t code, const AParcel& in,
                                 AParcel& out) {
    try {
        return transact_local(binder, code, in, out);
    } catch (const std::bad_alloc&) {
        return STATUS_NO_MEMORY;
    } catch (...) {
        return STATUS_UNKNOWN_ERROR;
    }
}

void acquire_weak(AIBinder* binder) { binder->weak.fetch_add(1, std::memory_order_relaxed); }

void release_weak(AIBinder* binder) {
    // Only the call that takes the count from 1 to 0 frees the object; acq_rel makes every earlier
    // release's writes visible before the delete.
    if (binder->weak.fetch_sub(1, std::memory_order_acq_rel) == 1) delete binder;
}

bool promote(AIBinder* binder) {
    int32_t count = binder->strong.load(std::memory_order_relaxed);
    // Never raises a count that has reached 0, so a binder whose last strong reference has gone
    // cannot come back; a failed exchange reloads count and retries.
    while (count > 0) {
        if (binder->strong.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

AIBinder* new_remote_binder(std::shared_ptr<remote_endpoint> endpoint, uint64_t id,
                            std::string descriptor, bool vintf_stable) {
    auto* binder = new AIBinder;
    binder->remote = std::move(endpoint);
    binder->remote_id = id;
    binder->remote_descriptor = std::move(descriptor);
    // Strong and weak both start at 1 from the member defaults; clazz stays null until
    // AIBinder_associateClass sets it.
    binder->vintf_stable = vintf_stable;
    return binder;
}

}  // namespace binder_detail

extern "C" {

AIBinder_Class* AIBinder_Class_define(const char* interfaceDescriptor,
                                      AIBinder_Class_onCreate onCreate,
                                      AIBinder_Class_onDestroy onDestroy,
                                      AIBinder_Class_onTransact onTransact) {
    if (interfaceDescriptor == nullptr || onCreate == nullptr || onDestroy == nullptr ||
        onTransact == nullptr)
        return nullptr;
    auto* clazz = new AIBinder_Class;
    clazz->descriptor = interfaceDescriptor;
    clazz->on_create = onCreate;
    clazz->on_destroy = onDestroy;
    clazz->on_transact = onTransact;
    // The token is built once here; every prepareTransaction copies it and every
    // check_interface_token compares against it.
    prepare_token(clazz);
    return clazz;
}

void AIBinder_Class_setOnDump(AIBinder_Class* clazz, AIBinder_onDump onDump) {
    clazz->on_dump = onDump;
}

void AIBinder_Class_setHandleShellCommand(AIBinder_Class* clazz,
                                          AIBinder_handleShellCommand handleShellCommand) {
    clazz->on_shell_command = handleShellCommand;
}

const char* AIBinder_Class_getDescriptor(const AIBinder_Class* clazz) {
    return clazz->descriptor.c_str();
}

AIBinder* AIBinder_new(const AIBinder_Class* clazz, void* args) {
    if (clazz == nullptr) return nullptr;
    auto* binder = new AIBinder;
    binder->clazz = clazz;
    // What on_create returns is later handed to on_destroy when the last strong reference goes.
    binder->user_data = clazz->on_create(args);
    return binder;
}

bool AIBinder_isRemote(const AIBinder* binder) { return binder->remote != nullptr; }

bool AIBinder_isAlive(const AIBinder* binder) {
    if (binder->remote == nullptr) return true;
    {
        // A transport that tells deaths per binder marks the binder itself.
        auto* mutable_binder = const_cast<AIBinder*>(binder);
        // The lock mutates the mutex, hence the const_cast on a const binder.
        std::lock_guard<std::mutex> lock(mutable_binder->death_mutex);
        if (mutable_binder->died) return false;
    }
    return binder->remote->alive();
}

binder_status_t AIBinder_ping(AIBinder* binder) {
    if (binder->remote == nullptr) return STATUS_OK;
    AParcel request;
    AParcel* reply = nullptr;
    const binder_status_t status =
        binder->remote->transact(binder, PING_TRANSACTION, request, &reply, 0);
    AParcel_delete(reply);
    return status;
}

binder_status_t AIBinder_dump(AIBinder* binder, int fd, const char** args, uint32_t numArgs) {
    if (binder->remote != nullptr) return STATUS_INVALID_OPERATION;
    AIBinder_onDump hook = binder->clazz.load()->on_dump;
    return hook == nullptr ? STATUS_OK : hook(binder, fd, args, numArgs);
}

binder_status_t AIBinder_runShellCommand(AIBinder* binder, int in, int out, int err,
                                         const char** argv, uint32_t argc) {
    if (binder->remote != nullptr) return STATUS_INVALID_OPERATION;
    AIBinder_handleShellCommand hook = binder->clazz.load()->on_shell_command;
    return hook == nullptr ? STATUS_OK : hook(binder, in, out, err, argv, argc);
}

void AIBinder_incStrong(AIBinder* binder) {
    binder->strong.fetch_add(1, std::memory_order_relaxed);
}

void AIBinder_decStrong(AIBinder* binder) {
    // Only the release that drops the count to 0 tears down: a remote binder ends its death links
    // before the endpoint hears of it, a local one runs on_destroy.
    if (binder->strong.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (binder->remote != nullptr) {
        binder_detail::end_death_links(binder);
        binder->remote->released(binder);
    } else {
        binder->clazz.load()->on_destroy(binder->user_data);
    }
    // Drops the one weak reference all strong references share; the memory stays while any
    // AIBinder_Weak remains.
    binder_detail::release_weak(binder);
}

int32_t AIBinder_debugGetRefCount(AIBinder* binder) { return binder->strong.load(); }

bool AIBinder_associateClass(AIBinder* binder, const AIBinder_Class* clazz) {
    if (binder == nullptr || clazz == nullptr) return false;
    const AIBinder_Class* current = binder->clazz.load();
    // A binder that has a class, and any local binder, succeeds only when asked for the class it
    // already has.
    if (current != nullptr || binder->remote == nullptr) return current == clazz;
    if (binder->remote_descriptor != clazz->descriptor) return false;
    // A failed exchange loads the class another thread set, so the call still succeeds when both
    // set the same one.
    return binder->clazz.compare_exchange_strong(current, clazz) || current == clazz;
}

const AIBinder_Class* AIBinder_getClass(AIBinder* binder) { return binder->clazz.load(); }

void* AIBinder_getUserData(AIBinder* binder) {
    // A remote binder has no user data.
    return binder->remote == nullptr ? binder->user_data : nullptr;
}

binder_status_t AIBinder_prepareTransaction(AIBinder* binder, AParcel** in) {
    if (binder == nullptr || in == nullptr) return STATUS_UNEXPECTED_NULL;
    const AIBinder_Class* clazz = binder->clazz.load();
    if (clazz == nullptr) return STATUS_INVALID_OPERATION;
    auto parcel = std::make_unique<AParcel>();
    parcel->target = binder;
    // A descriptor that has no token fails here as it did when its token was written.
    const binder_status_t status =
        clazz->token.empty()
            ? write_interface_token(parcel.get(), clazz->descriptor)
            : binder_detail::write_raw(parcel.get(), clazz->token.data(), clazz->token.size());
    if (status != STATUS_OK) return status;
    *in = parcel.release();
    return STATUS_OK;
}

binder_status_t AIBinder_transact(AIBinder* binder, transaction_code_t code, AParcel** in,
                                  AParcel** out, binder_flags_t flags) {
    if (in == nullptr || *in == nullptr) return STATUS_UNEXPECTED_NULL;
    // The request is owned from here on, so it is freed on every return, errors included, and the
    // caller's pointer never dangles.
    std::unique_ptr<AParcel> request(*in);
    *in = nullptr;
    if (binder == nullptr || out == nullptr) return STATUS_UNEXPECTED_NULL;
    *out = nullptr;
    constexpr binder_flags_t known_flags = FLAG_ONEWAY | FLAG_CLEAR_BUF | FLAG_PRIVATE_VENDOR;
    // Rejects a parcel prepared for another binder and any flag outside the three known ones.
    if (request->target != binder || (flags & ~known_flags)) return STATUS_BAD_VALUE;
    request->clear_on_delete = (flags & FLAG_CLEAR_BUF) != 0;
    // Rewinds the request so the receiver reads it from its start, token first.
    request->position = 0;
    if (binder->remote != nullptr)
        return binder->remote->transact(binder, code, *request, out, flags);

    auto reply = std::make_unique<AParcel>();
    const binder_status_t status = binder_detail::transact_local(binder, code, *request, *reply);
    // As across a session: the caller of a one-way call hears nothing of how it went.
    if (flags & FLAG_ONEWAY) return STATUS_OK;
    // A failed call frees the reply and leaves *out null.
    if (status == STATUS_OK) {
        reply->position = 0;
        *out = reply.release();
    }
    return status;
}

AIBinder_Weak* AIBinder_Weak_new(AIBinder* binder) {
    if (binder == nullptr) return nullptr;
    // The weak count keeps the memory alive after the last strong reference is gone.
    binder_detail::acquire_weak(binder);
    return new AIBinder_Weak{binder};
}

void AIBinder_Weak_delete(AIBinder_Weak* weakBinder) {
    if (weakBinder == nullptr) return;
    binder_detail::release_weak(weakBinder->binder);
    delete weakBinder;
}

AIBinder* AIBinder_Weak_promote(AIBinder_Weak* weakBinder) {
    if (weakBinder == nullptr) return nullptr;
    // On success the caller holds a new strong reference and must drop it with AIBinder_decStrong.
    return binder_detail::promote(weakBinder->binder) ? weakBinder->binder : nullptr;
}

void AIBinder_markVintfStability(AIBinder* binder) { binder->vintf_stable = true; }

bool AIBinder_isVintfStable(const AIBinder* binder) { return binder->vintf_stable.load(); }

}  // extern "C"
