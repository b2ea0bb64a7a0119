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

binder_status_t write_interface_token(AParcel* parcel, const std::string& descriptor) {
    binder_status_t status = AParcel_writeInt32(parcel, 0);            // strict-mode policy
    if (status == STATUS_OK) status = AParcel_writeInt32(parcel, -1);  // no work source
    if (status == STATUS_OK) status = AParcel_writeInt32(parcel, token_header);
    if (status == STATUS_OK) status = binder_detail::write_utf8(parcel, descriptor);
    return status;
}

bool check_interface_token(const AParcel& parcel, const std::string& descriptor) {
    int32_t policy = 0, work_source = 0, header = 0;
    std::string name;
    bool is_null = false;
    return AParcel_readInt32(&parcel, &policy) == STATUS_OK &&
           AParcel_readInt32(&parcel, &work_source) == STATUS_OK &&
           AParcel_readInt32(&parcel, &header) == STATUS_OK && header == token_header &&
           binder_detail::read_utf8(&parcel, &name, &is_null) == STATUS_OK && !is_null &&
           name == descriptor;
}

}  // namespace

struct AIBinder_Weak {
    AIBinder* binder;
};

namespace binder_detail {

binder_status_t transact_local(AIBinder* binder, transaction_code_t code, const AParcel& in,
                               AParcel& out) {
    if (code == PING_TRANSACTION) return STATUS_OK;
    if (code == interface_transaction) return write_utf8(&out, binder->clazz.load()->descriptor);
    if (code < FIRST_CALL_TRANSACTION || code > LAST_CALL_TRANSACTION)
        return STATUS_UNKNOWN_TRANSACTION;
    const AIBinder_Class* clazz = binder->clazz.load();
    in.position = 0;
    if (!check_interface_token(in, clazz->descriptor)) return STATUS_BAD_TYPE;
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
    if (binder->weak.fetch_sub(1, std::memory_order_acq_rel) == 1) delete binder;
}

bool promote(AIBinder* binder) {
    int32_t count = binder->strong.load(std::memory_order_relaxed);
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
    binder->user_data = clazz->on_create(args);
    return binder;
}

bool AIBinder_isRemote(const AIBinder* binder) { return binder->remote != nullptr; }

bool AIBinder_isAlive(const AIBinder* binder) {
    if (binder->remote == nullptr) return true;
    {
        // A transport that tells deaths per binder marks the binder itself.
        auto* mutable_binder = const_cast<AIBinder*>(binder);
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
    if (binder->strong.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (binder->remote != nullptr) {
        binder_detail::end_death_links(binder);
        binder->remote->released(binder);
    } else {
        binder->clazz.load()->on_destroy(binder->user_data);
    }
    binder_detail::release_weak(binder);
}

int32_t AIBinder_debugGetRefCount(AIBinder* binder) { return binder->strong.load(); }

bool AIBinder_associateClass(AIBinder* binder, const AIBinder_Class* clazz) {
    if (binder == nullptr || clazz == nullptr) return false;
    const AIBinder_Class* current = binder->clazz.load();
    if (current != nullptr || binder->remote == nullptr) return current == clazz;
    if (binder->remote_descriptor != clazz->descriptor) return false;
    return binder->clazz.compare_exchange_strong(current, clazz) || current == clazz;
}

const AIBinder_Class* AIBinder_getClass(AIBinder* binder) { return binder->clazz.load(); }

void* AIBinder_getUserData(AIBinder* binder) {
    return binder->remote == nullptr ? binder->user_data : nullptr;
}

binder_status_t AIBinder_prepareTransaction(AIBinder* binder, AParcel** in) {
    if (binder == nullptr || in == nullptr) return STATUS_UNEXPECTED_NULL;
    const AIBinder_Class* clazz = binder->clazz.load();
    if (clazz == nullptr) return STATUS_INVALID_OPERATION;
    auto parcel = std::make_unique<AParcel>();
    parcel->target = binder;
    const binder_status_t status = write_interface_token(parcel.get(), clazz->descriptor);
    if (status != STATUS_OK) return status;
    *in = parcel.release();
    return STATUS_OK;
}

binder_status_t AIBinder_transact(AIBinder* binder, transaction_code_t code, AParcel** in,
                                  AParcel** out, binder_flags_t flags) {
    if (in == nullptr || *in == nullptr) return STATUS_UNEXPECTED_NULL;
    std::unique_ptr<AParcel> request(*in);
    *in = nullptr;
    if (binder == nullptr || out == nullptr) return STATUS_UNEXPECTED_NULL;
    *out = nullptr;
    constexpr binder_flags_t known_flags = FLAG_ONEWAY | FLAG_CLEAR_BUF | FLAG_PRIVATE_VENDOR;
    if (request->target != binder || (flags & ~known_flags)) return STATUS_BAD_VALUE;
    request->clear_on_delete = (flags & FLAG_CLEAR_BUF) != 0;
    request->position = 0;
    if (binder->remote != nullptr)
        return binder->remote->transact(binder, code, *request, out, flags);

    auto reply = std::make_unique<AParcel>();
    const binder_status_t status = binder_detail::transact_local(binder, code, *request, *reply);
    // As across a session: the caller of a one-way call hears nothing of how it went.
    if (flags & FLAG_ONEWAY) return STATUS_OK;
    if (status == STATUS_OK) {
        reply->position = 0;
        *out = reply.release();
    }
    return status;
}

AIBinder_Weak* AIBinder_Weak_new(AIBinder* binder) {
    if (binder == nullptr) return nullptr;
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
    return binder_detail::promote(weakBinder->binder) ? weakBinder->binder : nullptr;
}

void AIBinder_markVintfStability(AIBinder* binder) { binder->vintf_stable = true; }

bool AIBinder_isVintfStable(const AIBinder* binder) { return binder->vintf_stable.load(); }

}  // extern "C"
