// What the three interfaces share: the package version and hash, the static operations of
// an interface class, the proxy's transaction steps with the default-implementation
// fallback and the version and hash caches, and the stub's dispatch steps.
#pragma once

#include <android/binder_ibinder.h>
#include <android/binder_interface_utils.h>
#include <android/binder_stability.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "parcel_io.h"

namespace aidl::vendor::zenk::hardware::data::connectionaidl::support {

constexpr int32_t package_version = 1;
constexpr char package_hash[] = "6d925058a8c280dd831fb437edb536759d46ce4a";
constexpr transaction_code_t version_code = 0xffffff;
constexpr transaction_code_t hash_code = 0xfffffe;

// The object itself for a local binder of the interface's class, a new proxy for a remote
// one, null for a null binder or a binder of another interface.
template <typename I, typename Bp>
std::shared_ptr<I> from_binder(const ::ndk::SpAIBinder& binder, const AIBinder_Class* clazz) {
    if (!AIBinder_associateClass(binder.get(), clazz)) return nullptr;
    if (!AIBinder_isRemote(binder.get())) {
        std::shared_ptr<::ndk::ICInterface> local = ::ndk::ICInterface::asInterface(binder.get());
        if (local != nullptr) return std::static_pointer_cast<I>(local);
    }
    return ::ndk::SharedRefBase::make<Bp>(binder);
}

template <typename I>
binder_status_t write_interface(AParcel* parcel, const std::shared_ptr<I>& instance) {
    return AParcel_writeStrongBinder(parcel,
                                     instance == nullptr ? nullptr : instance->asBinder().get());
}

// On a failed read the output is left alone.
template <typename I>
binder_status_t read_interface(const AParcel* parcel, std::shared_ptr<I>* instance) {
    ::ndk::SpAIBinder binder;
    const binder_status_t status = AParcel_readStrongBinder(parcel, binder.getR());
    if (status == STATUS_OK) *instance = I::fromBinder(binder);
    return status;
}

// A null implementation changes nothing.
template <typename I>
bool set_default(std::shared_ptr<I>* slot, const std::shared_ptr<I>& impl) {
    if (impl == nullptr) return false;
    *slot = impl;
    return true;
}

// Prepares the request (interface token), writes the arguments and transacts.
template <typename... Args>
binder_status_t send(::ndk::ICInterface& proxy, transaction_code_t code, binder_flags_t flags,
                     ::ndk::ScopedAParcel* out, const Args&... args) {
    ::ndk::SpAIBinder binder = proxy.asBinder();
    ::ndk::ScopedAParcel in;
    binder_status_t status = AIBinder_prepareTransaction(binder.get(), in.getR());
    if (status == STATUS_OK) status = wire::write_all(in.get(), args...);
    if (status == STATUS_OK)
        status = AIBinder_transact(binder.get(), code, in.getR(), out->getR(), flags);
    return status;
}

// A two-way call: the reply's status header, then the result when that status is OK. A
// remote without the method (STATUS_UNKNOWN_TRANSACTION) leaves the call to `fallback` on
// the default implementation, when one is set.
template <typename I, typename R, typename Fallback, typename... Args>
::ndk::ScopedAStatus call_two_way(I& proxy, transaction_code_t code, Fallback fallback, R* result,
                                  const Args&... args) {
    ::ndk::ScopedAParcel out;
    binder_status_t status = send(proxy, code, 0, &out, args...);
    if (status == STATUS_UNKNOWN_TRANSACTION && I::getDefaultImpl() != nullptr)
        return fallback(*I::getDefaultImpl());
    if (status != STATUS_OK) return ::ndk::ScopedAStatus::fromStatus(status);
    ::ndk::ScopedAStatus remote;
    status = AParcel_readStatusHeader(out.get(), remote.getR());
    if (status != STATUS_OK) return ::ndk::ScopedAStatus::fromStatus(status);
    if (!remote.isOk()) return remote;
    status = wire::read_value(out.get(), result);
    return status == STATUS_OK ? std::move(remote) : ::ndk::ScopedAStatus::fromStatus(status);
}

// A one-way call: sent with FLAG_ONEWAY, no reply.
template <typename I, typename Fallback, typename... Args>
::ndk::ScopedAStatus call_one_way(I& proxy, transaction_code_t code, Fallback fallback,
                                  const Args&... args) {
    ::ndk::ScopedAParcel out;
    const binder_status_t status = send(proxy, code, FLAG_ONEWAY, &out, args...);
    if (status == STATUS_UNKNOWN_TRANSACTION && I::getDefaultImpl() != nullptr)
        return fallback(*I::getDefaultImpl());
    return ::ndk::ScopedAStatus::fromStatus(status);
}

// An OK status with `value` in the output: the stub's and the default's own answers.
template <typename T>
::ndk::ScopedAStatus answer(T* out, const T& value) {
    *out = value;
    return ::ndk::ScopedAStatus::ok();
}

// What a default implementation answers for every method of the interface.
inline ::ndk::ScopedAStatus unknown_transaction() {
    return ::ndk::ScopedAStatus::fromStatus(STATUS_UNKNOWN_TRANSACTION);
}

// Asks the remote for its version or hash; *from_remote tells whether the answer came from
// the remote rather than from the default implementation.
template <typename I, typename T, typename AskDefault>
::ndk::ScopedAStatus fetch_identity(I& proxy, transaction_code_t code, AskDefault ask_default,
                                    T* value, bool* from_remote) {
    bool defaulted = false;
    auto fallback = [&](I& impl) {
        defaulted = true;
        return ask_default(impl);
    };
    ::ndk::ScopedAStatus status = call_two_way(proxy, code, fallback, value);
    *from_remote = status.isOk() && !defaulted;
    return status;
}

// The remote's version, fetched on first use; a default implementation's answer is not kept.
template <typename I>
::ndk::ScopedAStatus cached_version(I& proxy, std::atomic<int32_t>* cache, int32_t* version) {
    const int32_t cached = cache->load(std::memory_order_relaxed);
    if (cached != -1) return answer(version, cached);
    bool keep = false;
    ::ndk::ScopedAStatus status = fetch_identity(
        proxy, version_code, [&](I& impl) { return impl.getInterfaceVersion(version); }, version,
        &keep);
    if (keep) cache->store(*version, std::memory_order_relaxed);
    return status;
}

// The remote's hash, fetched on first use under the cache's mutex.
template <typename I>
::ndk::ScopedAStatus cached_hash(I& proxy, std::mutex* mutex, std::string* cache,
                                 std::string* hash) {
    std::lock_guard<std::mutex> lock(*mutex);
    if (*cache != "-1") return answer(hash, *cache);
    bool keep = false;
    ::ndk::ScopedAStatus status = fetch_identity(
        proxy, hash_code, [&](I& impl) { return impl.getInterfaceHash(hash); }, hash, &keep);
    if (keep) *cache = *hash;
    return status;
}

// The stub's binder: a new local binder of the class, marked VINTF-stable.
inline ::ndk::SpAIBinder create_binder(::ndk::ICInterface* object, const AIBinder_Class* clazz) {
    ::ndk::SpAIBinder binder(AIBinder_new(clazz, object));
    if (binder.get() != nullptr) AIBinder_markVintfStability(binder.get());
    return binder;
}

// The stub object behind a binder of its class.
template <typename Bn>
std::shared_ptr<Bn> stub_of(AIBinder* binder) {
    return std::static_pointer_cast<Bn>(::ndk::ICInterface::asInterface(binder));
}

// Writes the implementation's status as the reply's status header; a transport status
// becomes the transaction's result instead.
inline binder_status_t write_status(AParcel* out, const ::ndk::ScopedAStatus& outcome) {
    if (outcome.get() != nullptr) return AParcel_writeStatusHeader(out, outcome.get());
    return AParcel_writeStatusHeader(out, ::ndk::ScopedAStatus::ok().get());
}

// Reads the arguments, calls `call` with a place for the result, writes status and result.
template <typename R, typename Call, typename... Args>
binder_status_t serve_two_way(const AParcel* in, AParcel* out, Call call, Args*... args) {
    binder_status_t status = wire::read_all(in, args...);
    if (status != STATUS_OK) return status;
    R result{};
    const ::ndk::ScopedAStatus outcome = call(&result);
    status = write_status(out, outcome);
    if (status != STATUS_OK || !outcome.isOk()) return status;
    return wire::write_value(out, result);
}

// Reads the arguments and calls `call`; a one-way call has no reply.
template <typename Call, typename... Args>
binder_status_t serve_one_way(const AParcel* in, Call call, Args*... args) {
    const binder_status_t status = wire::read_all(in, args...);
    if (status == STATUS_OK) call();
    return status;
}

// Answers the version and hash codes from the stub itself; false for any other code.
inline bool serve_identity(transaction_code_t code, AParcel* out, binder_status_t* status) {
    if (code != version_code && code != hash_code) return false;
    *status = write_status(out, ::ndk::ScopedAStatus::ok());
    if (*status == STATUS_OK)
        *status = code == version_code ? wire::write_value(out, package_version)
                                       : wire::write_value(out, std::string(package_hash));
    return true;
}

// The start of every dispatcher: the stub object behind the binder, and the version and hash
// codes answered by the stub itself; `methods` serves the interface's own codes.
template <typename Bn, typename Methods>
binder_status_t dispatch(AIBinder* binder, transaction_code_t code, AParcel* out, Methods methods) {
    std::shared_ptr<Bn> self = stub_of<Bn>(binder);
    binder_status_t status = STATUS_UNKNOWN_TRANSACTION;
    if (self == nullptr || serve_identity(code, out, &status)) return status;
    return methods(*self);
}

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl::support
