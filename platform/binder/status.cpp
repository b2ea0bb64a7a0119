// Binder statuses: transport statuses, exceptions and service-specific errors.
#include <cstdio>
#include <cstring>
#include <string>

#include "binder_internal.h"

namespace {

// Allocates a status that the caller owns and releases with AStatus_delete. The transport status
// and the service-specific value are stored as given, even where the exception code means the
// getters below report neither. A null message leaves the message field as the type initializes
// it.
AStatus* make_status(binder_exception_t exception, binder_status_t status, int32_t specific,
                     const char* message) {
    auto* result = new AStatus;
    result->exception = exception;
    result->status = status;
    result->service_specific = specific;
    if (message != nullptr) result->message = message;
    return result;
}

struct exception_name {
    binder_exception_t code;
    const char* name;
};
// The names are the exception codes spelled out, for use in descriptions only. A code missing here
// is still a valid status and is described as EX_UNKNOWN.
constexpr exception_name exception_names[] = {
    {EX_NONE, "EX_NONE"},
    {EX_SECURITY, "EX_SECURITY"},
    {EX_BAD_PARCELABLE, "EX_BAD_PARCELABLE"},
    {EX_ILLEGAL_ARGUMENT, "EX_ILLEGAL_ARGUMENT"},
    {EX_NULL_POINTER, "EX_NULL_POINTER"},
    {EX_ILLEGAL_STATE, "EX_ILLEGAL_STATE"},
    {EX_NETWORK_MAIN_THREAD, "EX_NETWORK_MAIN_THREAD"},
    {EX_UNSUPPORTED_OPERATION, "EX_UNSUPPORTED_OPERATION"},
    {EX_SERVICE_SPECIFIC, "EX_SERVICE_SPECIFIC"},
    {EX_PARCELABLE, "EX_PARCELABLE"},
    {EX_HAS_REPLY_HEADER, "EX_HAS_REPLY_HEADER"},
    {EX_TRANSACTION_FAILED, "EX_TRANSACTION_FAILED"},
};

// Searches the table in order. Any code without an entry gets the same fallback name rather than
// failing.
const char* name_of(binder_exception_t exception) {
    for (const exception_name& entry : exception_names)
        if (entry.code == exception) return entry.name;
    return "EX_UNKNOWN";
}

}  // namespace

extern "C" {

AStatus* AStatus_newOk(void) { return new AStatus; }

AStatus* AStatus_fromExceptionCode(binder_exception_t exception) {
    return AStatus_fromExceptionCodeWithMessage(exception, nullptr);
}

// Only EX_TRANSACTION_FAILED is paired with a transport status (STATUS_FAILED_TRANSACTION). Every
// other exception keeps STATUS_OK, so AStatus_getStatus stays consistent with the exception.
AStatus* AStatus_fromExceptionCodeWithMessage(binder_exception_t exception, const char* message) {
    const binder_status_t status =
        exception == EX_TRANSACTION_FAILED ? STATUS_FAILED_TRANSACTION : STATUS_OK;
    return make_status(exception, status, 0, message);
}

AStatus* AStatus_fromServiceSpecificError(int32_t serviceSpecific) {
    return AStatus_fromServiceSpecificErrorWithMessage(serviceSpecific, nullptr);
}

AStatus* AStatus_fromServiceSpecificErrorWithMessage(int32_t serviceSpecific, const char* message) {
    return make_status(EX_SERVICE_SPECIFIC, STATUS_OK, serviceSpecific, message);
}

// STATUS_OK maps to the plain ok status. Any other transport status becomes EX_TRANSACTION_FAILED
// and carries that status, which AStatus_getStatus returns unchanged.
AStatus* AStatus_fromStatus(binder_status_t status) {
    if (status == STATUS_OK) return AStatus_newOk();
    return make_status(EX_TRANSACTION_FAILED, status, 0, nullptr);
}

// Success depends on the exception alone, so a service-specific error or a failed transaction both
// count as not ok.
bool AStatus_isOk(const AStatus* status) { return status->exception == EX_NONE; }

binder_exception_t AStatus_getExceptionCode(const AStatus* status) { return status->exception; }

int32_t AStatus_getServiceSpecificError(const AStatus* status) {
    return status->exception == EX_SERVICE_SPECIFIC ? status->service_specific : 0;
}

binder_status_t AStatus_getStatus(const AStatus* status) {
    // The stored status is reported only for failed transactions. This matches the pairing kept by
    // the constructors above.
    return status->exception == EX_TRANSACTION_FAILED ? status->status : STATUS_OK;
}

const char* AStatus_getMessage(const AStatus* status) { return status->message.c_str(); }

// Builds "Status(<exception number>, <name>): ", then the extra value for the two exceptions that
// have one, then the quoted message. For example, service-specific error 3 with message "m" gives
// "... EX_SERVICE_SPECIFIC): 3: 'm'".
const char* AStatus_getDescription(const AStatus* status) {
    std::string text =
        "Status(" + std::to_string(status->exception) + ", " + name_of(status->exception) + "): ";
    if (status->exception == EX_TRANSACTION_FAILED) text += std::to_string(status->status) + ": ";
    if (status->exception == EX_SERVICE_SPECIFIC)
        text += std::to_string(status->service_specific) + ": ";
    text += "'" + status->message + "'";
    // The text is copied to the heap with strdup because the local string dies on return. The
    // caller must hand it back to AStatus_deleteDescription, which frees it with free.
    return strdup(text.c_str());
}

void AStatus_deleteDescription(const char* description) { free(const_cast<char*>(description)); }

void AStatus_delete(AStatus* status) { delete status; }

}  // extern "C"
