// Owning handles for the binder C objects.
#pragma once

#include <android/binder_ibinder.h>
#include <android/binder_parcel.h>
#include <android/binder_status.h>

#include <string>
#include <utility>

namespace ndk {

// One strong reference to a binder (or none).
class SpAIBinder {
  public:
    SpAIBinder() = default;
    // Takes over the reference the caller holds.
    explicit SpAIBinder(AIBinder* binder) : binder_(binder) {}
    SpAIBinder(std::nullptr_t) {}
    SpAIBinder(const SpAIBinder& other) : binder_(other.binder_) {
        if (binder_ != nullptr) AIBinder_incStrong(binder_);
    }
    SpAIBinder(SpAIBinder&& other) noexcept : binder_(std::exchange(other.binder_, nullptr)) {}
    SpAIBinder& operator=(SpAIBinder other) noexcept {
        std::swap(binder_, other.binder_);
        return *this;
    }
    ~SpAIBinder() { set(nullptr); }

    AIBinder* get() const { return binder_; }
    // Drops the held reference and takes over `binder`'s.
    void set(AIBinder* binder) {
        AIBinder* old = std::exchange(binder_, binder);
        if (old != nullptr) AIBinder_decStrong(old);
    }
    // Hands the reference to the caller.
    AIBinder* release() { return std::exchange(binder_, nullptr); }
    // The slot itself, for out-parameters and for calls that take the reference over; a
    // reference held there is not dropped first.
    AIBinder** getR() { return &binder_; }

    bool operator==(const SpAIBinder& other) const { return binder_ == other.binder_; }
    bool operator!=(const SpAIBinder& other) const { return binder_ != other.binder_; }
    bool operator<(const SpAIBinder& other) const { return binder_ < other.binder_; }

  private:
    AIBinder* binder_ = nullptr;
};

// Single owner of a C object that `Delete` frees.
template <typename T, void (*Delete)(T*)>
class ScopedHandle {
  public:
    ScopedHandle() = default;
    explicit ScopedHandle(T* handle) : handle_(handle) {}
    ScopedHandle(ScopedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        set(std::exchange(other.handle_, nullptr));
        return *this;
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle() { set(nullptr); }

    T* get() const { return handle_; }
    // The slot itself, for out-parameters and for calls that take the object over (such as
    // AIBinder_transact with its request); an object held there is not freed first.
    T** getR() { return &handle_; }
    T* release() { return std::exchange(handle_, nullptr); }
    void set(T* handle) {
        T* old = std::exchange(handle_, handle);
        if (old != nullptr) Delete(old);
    }

  private:
    T* handle_ = nullptr;
};

using ScopedAParcel = ScopedHandle<AParcel, AParcel_delete>;
using ScopedAIBinder_Weak = ScopedHandle<AIBinder_Weak, AIBinder_Weak_delete>;
using ScopedAIBinder_DeathRecipient =
    ScopedHandle<AIBinder_DeathRecipient, AIBinder_DeathRecipient_delete>;

// Owner of a status; a default-constructed one is OK.
class ScopedAStatus : public ScopedHandle<AStatus, AStatus_delete> {
  public:
    ScopedAStatus() = default;
    explicit ScopedAStatus(AStatus* status) : ScopedHandle(status) {}

    static ScopedAStatus ok() { return ScopedAStatus(AStatus_newOk()); }
    static ScopedAStatus fromStatus(binder_status_t status) {
        return ScopedAStatus(AStatus_fromStatus(status));
    }
    static ScopedAStatus fromExceptionCode(binder_exception_t exception) {
        return ScopedAStatus(AStatus_fromExceptionCode(exception));
    }
    static ScopedAStatus fromExceptionCodeWithMessage(binder_exception_t exception,
                                                      const char* message) {
        return ScopedAStatus(AStatus_fromExceptionCodeWithMessage(exception, message));
    }
    static ScopedAStatus fromServiceSpecificError(int32_t error) {
        return ScopedAStatus(AStatus_fromServiceSpecificError(error));
    }
    static ScopedAStatus fromServiceSpecificErrorWithMessage(int32_t error, const char* message) {
        return ScopedAStatus(AStatus_fromServiceSpecificErrorWithMessage(error, message));
    }

    bool isOk() const { return get() == nullptr || AStatus_isOk(get()); }
    binder_exception_t getExceptionCode() const {
        return get() == nullptr ? EX_NONE : AStatus_getExceptionCode(get());
    }
    binder_status_t getStatus() const {
        return get() == nullptr ? STATUS_OK : AStatus_getStatus(get());
    }
    int32_t getServiceSpecificError() const {
        return get() == nullptr ? 0 : AStatus_getServiceSpecificError(get());
    }
    const char* getMessage() const { return get() == nullptr ? "" : AStatus_getMessage(get()); }
    std::string getDescription() const {
        if (get() == nullptr) return "Status(0, EX_NONE): ''";
        const char* text = AStatus_getDescription(get());
        std::string description(text);
        AStatus_deleteDescription(text);
        return description;
    }
};

}  // namespace ndk
