// IDataConnectionIndication: interface statics, proxy, stub, dispatcher and default
// implementation.
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BnDataConnectionIndication.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BpDataConnectionIndication.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/IDataConnectionIndication.h>

#include "interface_common.h"
#include "interface_support.h"

namespace aidl::vendor::zenk::hardware::data::connectionaidl {

namespace {

using ::ndk::ScopedAStatus;

// Serves a single code. The status returned by onBearerAllocationUpdate is dropped and nothing is
// written to out, because the call is one-way. A failed read of the vector skips the call and
// returns the read status.
binder_status_t _aidl_vendor_zenk_hardware_data_connectionaidl_IDataConnectionIndication_onTransact(
    AIBinder* binder, transaction_code_t code, const AParcel* in, AParcel* out) {
    return support::dispatch<BnDataConnectionIndication>(
        binder, code, out, [&](BnDataConnectionIndication& self) -> binder_status_t {
            std::vector<AllocatedBearers> allocations;
            if (code == IDataConnectionIndication::TRANSACTION_onBearerAllocationUpdate)
                return support::serve_one_way(
                    in, [&] { self.onBearerAllocationUpdate(allocations); }, &allocations);
            return STATUS_UNKNOWN_TRANSACTION;
        });
}

}  // namespace

// Placed after the dispatcher, which the expansion names.
CONNECTIONAIDL_INTERFACE_COMMON(DataConnectionIndication)

ScopedAStatus BpDataConnectionIndication::onBearerAllocationUpdate(
    const std::vector<AllocatedBearers>& in_allocations) {
    // The status covers only preparing, writing and sending the request. No reply is read, so the
    // remote handler's result never reaches the caller.
    return support::call_one_way(
        *this, TRANSACTION_onBearerAllocationUpdate,
        [&](IDataConnectionIndication& impl) {
            return impl.onBearerAllocationUpdate(in_allocations);
        },
        in_allocations);
}

// Used by a proxy's fallback, this still yields STATUS_UNKNOWN_TRANSACTION.
ScopedAStatus IDataConnectionIndicationDefault::onBearerAllocationUpdate(
    const std::vector<AllocatedBearers>&) {
    return support::unknown_transaction();
}

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl
