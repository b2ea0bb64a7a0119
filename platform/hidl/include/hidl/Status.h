/*
 * Status pairs an exception code with a message, and EX_NONE means success. Return<T> holds either
 * a value or a failed Status. Its implicit constructors let a method body return either a plain T
 * or a Status. Return<void> carries only the status. Callers check isOk or isDeadObject before
 * trusting the value.
 */
#pragma once

// Transport status of a HIDL call and the Return wrapper every interface method yields.
#include <string>
#include <utility>

namespace android {
namespace hardware {

class Status {
  public:
    // EX_TRANSACTION_FAILED is the one code that isDeadObject recognises.
    enum Exception : int { EX_NONE = 0, EX_TRANSACTION_FAILED = -129 };

    static Status ok() { return Status(); }
    static Status fromExceptionCode(int code, std::string message = {}) {
        Status s;
        s.exception_ = code;
        s.message_ = std::move(message);
        return s;
    }

    bool isOk() const { return exception_ == EX_NONE; }
    int exceptionCode() const { return exception_; }
    std::string description() const {
        // For example, fromExceptionCode(-129, "dead client") describes itself as "Status(-129):
        // dead client".
        return isOk() ? "No error" : "Status(" + std::to_string(exception_) + "): " + message_;
    }

  private:
    int exception_ = EX_NONE;
    std::string message_;
};

namespace details {
class return_status {
  public:
    return_status() = default;
    explicit return_status(Status s) : status_(std::move(s)) {}
    bool isOk() const { return status_.isOk(); }
    // Only -129 counts as dead. Any other non-zero code is a failure but does not count as a dead
    // object.
    bool isDeadObject() const { return status_.exceptionCode() == Status::EX_TRANSACTION_FAILED; }
    std::string description() const { return status_.description(); }
    const Status& status() const { return status_; }

  private:
    Status status_;
};
}  // namespace details

template <typename T>
class Return : public details::return_status {
  public:
    Return(T value) : value_(std::move(value)) {}  // NOLINT: implicit as in generated code
    // On failure the value is value-initialised, so T must be default-constructible. Converting a
    // failed Return to T yields that default, not an error.
    Return(Status s) : details::return_status(std::move(s)), value_() {}  // NOLINT
    operator T() const { return value_; }
    // This returns `fallback` for any failed call, dead object or not.
    T withDefault(T fallback) const { return isOk() ? value_ : fallback; }

  private:
    T value_;
};

template <>
class Return<void> : public details::return_status {
  public:
    Return() = default;
    Return(Status s) : details::return_status(std::move(s)) {}  // NOLINT
};

inline Return<void> Void() { return Return<void>(); }

}  // namespace hardware
}  // namespace android
