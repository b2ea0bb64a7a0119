// IDataConnection: interface statics, proxy, stub, dispatcher and default implementation.
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BnDataConnection.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BpDataConnection.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/IDataConnection.h>

#include "interface_common.h"
#include "interface_support.h"

namespace aidl::vendor::zenk::hardware::data::connectionaidl {

namespace {

using ::ndk::ScopedAStatus;

// This is the dispatcher passed to defineClass for this interface's binder class. All argument
// slots sit outside the switch because the call lambdas capture them by reference, and
// serve_two_way fills them through the trailing pointers before a lambda runs. The pointer order
// must equal the order the proxy writes its arguments, for example &cid before &response for
// getBearerAllocation.
binder_status_t _aidl_vendor_zenk_hardware_data_connectionaidl_IDataConnection_onTransact(
    AIBinder* binder, transaction_code_t code, const AParcel* in, AParcel* out) {
    return support::dispatch<BnDataConnection>(
        binder, code, out, [&](BnDataConnection& self) -> binder_status_t {
            std::shared_ptr<IDataConnectionResponse> response;
            std::shared_ptr<IDataConnectionIndication> indication;
            int32_t cid = 0;
            std::string key, default_value;
            // The version and hash codes never get here; dispatch has already answered them.
            switch (code) {
                case IDataConnection::TRANSACTION_getAllBearerAllocations:
                    // If reading the arguments fails, the implementation is not called and the
                    // read status is returned. Otherwise the StatusCode follows the status header
                    // only when the implementation returns OK.
                    return support::serve_two_way<StatusCode>(
                        in, out,
                        [&](StatusCode* result) {
                            return self.getAllBearerAllocations(response, result);
                        },
                        &response);
                case IDataConnection::TRANSACTION_getBearerAllocation:
                    return support::serve_two_way<StatusCode>(
                        in, out,
                        [&](StatusCode* result) {
                            return self.getBearerAllocation(cid, response, result);
                        },
                        &cid, &response);
                case IDataConnection::TRANSACTION_getConfig:
                    // Key first, then the default value, matching the proxy's write order.
                    return support::serve_two_way<std::string>(
                        in, out,
                        [&](std::string* result) {
                            return self.getConfig(key, default_value, result);
                        },
                        &key, &default_value);
                case IDataConnection::TRANSACTION_registerForAllBearerAllocationUpdates:
                    return support::serve_two_way<StatusCode>(
                        in, out,
                        [&](StatusCode* result) {
                            return self.registerForAllBearerAllocationUpdates(indication, result);
                        },
                        &indication);
            }
            // Any other code returns STATUS_UNKNOWN_TRANSACTION, which a proxy of this interface
            // turns into a call on its default implementation when one is set.
            return STATUS_UNKNOWN_TRANSACTION;
        });
}

}  // namespace

// Must come after the dispatcher, because the expansion names it when defining the binder class.
CONNECTIONAIDL_INTERFACE_COMMON(DataConnection)

ScopedAStatus BpDataConnection::getAllBearerAllocations(
    const std::shared_ptr<IDataConnectionResponse>& in_response, StatusCode* _aidl_return) {
    // If the remote rejects the code and a default implementation is set, the lambda forwards the
    // same arguments to it. Otherwise *_aidl_return is written only when the remote's status
    // header is OK.
    return support::call_two_way(
        *this, TRANSACTION_getAllBearerAllocations,
        [&](IDataConnection& impl) {
            return impl.getAllBearerAllocations(in_response, _aidl_return);
        },
        _aidl_return, in_response);
}

ScopedAStatus BpDataConnection::getBearerAllocation(
    int32_t in_cid, const std::shared_ptr<IDataConnectionResponse>& in_response,
    StatusCode* _aidl_return) {
    // in_cid is written before in_response, the order in which the dispatcher reads them.
    return support::call_two_way(
        *this, TRANSACTION_getBearerAllocation,
        [&](IDataConnection& impl) {
            return impl.getBearerAllocation(in_cid, in_response, _aidl_return);
        },
        _aidl_return, in_cid, in_response);
}

ScopedAStatus BpDataConnection::getConfig(const std::string& in_key,
                                          const std::string& in_defaultValue,
                                          std::string* _aidl_return) {
    // On a transport failure or a non-OK remote status, *_aidl_return keeps what it held.
    return support::call_two_way(
        *this, TRANSACTION_getConfig,
        [&](IDataConnection& impl) {
            return impl.getConfig(in_key, in_defaultValue, _aidl_return);
        },
        _aidl_return, in_key, in_defaultValue);
}

ScopedAStatus BpDataConnection::registerForAllBearerAllocationUpdates(
    const std::shared_ptr<IDataConnectionIndication>& in_indication, StatusCode* _aidl_return) {
    return support::call_two_way(
        *this, TRANSACTION_registerForAllBearerAllocationUpdates,
        [&](IDataConnection& impl) {
            return impl.registerForAllBearerAllocationUpdates(in_indication, _aidl_return);
        },
        _aidl_return, in_indication);
}

// The output is never written; a caller that falls back to this object gets the same
// STATUS_UNKNOWN_TRANSACTION it would get with no default set.
ScopedAStatus IDataConnectionDefault::getAllBearerAllocations(
    const std::shared_ptr<IDataConnectionResponse>&, StatusCode*) {
    return support::unknown_transaction();
}
ScopedAStatus IDataConnectionDefault::getBearerAllocation(
    int32_t, const std::shared_ptr<IDataConnectionResponse>&, StatusCode*) {
    return support::unknown_transaction();
}
ScopedAStatus IDataConnectionDefault::getConfig(const std::string&, const std::string&,
                                                std::string*) {
    return support::unknown_transaction();
}
ScopedAStatus IDataConnectionDefault::registerForAllBearerAllocationUpdates(
    const std::shared_ptr<IDataConnectionIndication>&, StatusCode*) {
    return support::unknown_transaction();
}

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl
