// IDataConnectionResponse: interface statics, proxy, stub, dispatcher and default
// implementation.
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BnDataConnectionResponse.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BpDataConnectionResponse.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/IDataConnectionResponse.h>

#include "interface_common.h"
#include "interface_support.h"

namespace aidl::vendor::zenk::hardware::data::connectionaidl {

namespace {

using ::ndk::ScopedAStatus;

// Both codes share the error slot and read it first, then their payload, matching the order the
// proxy writes in_error before the bearer data. If any read fails, the method is not called and
// the read status is returned. The methods' own statuses are dropped because nothing is replied.
binder_status_t _aidl_vendor_zenk_hardware_data_connectionaidl_IDataConnectionResponse_onTransact(
    AIBinder* binder, transaction_code_t code, const AParcel* in, AParcel* out) {
    return support::dispatch<BnDataConnectionResponse>(
        binder, code, out, [&](BnDataConnectionResponse& self) -> binder_status_t {
            ErrorReason error = ErrorReason::NONE;
            std::vector<AllocatedBearers> allocations;
            AllocatedBearers allocation;
            switch (code) {
                // Reads into the vector slot; the single allocation slot stays unused for this
                // code.
                case IDataConnectionResponse::TRANSACTION_onAllBearerAllocationsResponse:
                    return support::serve_one_way(
                        in, [&] { self.onAllBearerAllocationsResponse(error, allocations); },
                        &error, &allocations);
                // Reads into the single allocation slot; the vector slot stays unused for this
                // code.
                case IDataConnectionResponse::TRANSACTION_onBearerAllocationResponse:
                    return support::serve_one_way(
                        in, [&] { self.onBearerAllocationResponse(error, allocation); }, &error,
                        &allocation);
            }
            return STATUS_UNKNOWN_TRANSACTION;
        });
}

}  // namespace

// Follows the dispatcher, which the expansion passes by name to defineClass.
CONNECTIONAIDL_INTERFACE_COMMON(DataConnectionResponse)

ScopedAStatus BpDataConnectionResponse::onAllBearerAllocationsResponse(
    ErrorReason in_error, const std::vector<AllocatedBearers>& in_allocations) {
    // When the remote rejects the code and a default is set, the default's own status becomes the
    // result. Otherwise only the send status is returned.
    return support::call_one_way(
        *this, TRANSACTION_onAllBearerAllocationsResponse,
        [&](IDataConnectionResponse& impl) {
            return impl.onAllBearerAllocationsResponse(in_error, in_allocations);
        },
        in_error, in_allocations);
}

// Sends in_error and then in_allocation, the order in which the dispatcher reads them.
ScopedAStatus BpDataConnectionResponse::onBearerAllocationResponse(
    ErrorReason in_error, const AllocatedBearers& in_allocation) {
    return support::call_one_way(
        *this, TRANSACTION_onBearerAllocationResponse,
        [&](IDataConnectionResponse& impl) {
            return impl.onBearerAllocationResponse(in_error, in_allocation);
        },
        in_error, in_allocation);
}

// Both arguments are ignored.
ScopedAStatus IDataConnectionResponseDefault::onAllBearerAllocationsResponse(
    ErrorReason, const std::vector<AllocatedBearers>&) {
    return support::unknown_transaction();
}
ScopedAStatus IDataConnectionResponseDefault::onBearerAllocationResponse(ErrorReason,
                                                                         const AllocatedBearers&) {
    return support::unknown_transaction();
}

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl
