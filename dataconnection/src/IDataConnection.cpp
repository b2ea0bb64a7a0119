// IDataConnection: interface statics, proxy, stub, dispatcher and default implementation.
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BnDataConnection.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BpDataConnection.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/IDataConnection.h>

#include "interface_support.h"

namespace aidl::vendor::zenk::hardware::data::connectionaidl {

namespace {

using ::ndk::ScopedAStatus;

binder_status_t _aidl_vendor_zenk_hardware_data_connectionaidl_IDataConnection_onTransact(
    AIBinder* binder, transaction_code_t code, const AParcel* in, AParcel* out) {
    std::shared_ptr<BnDataConnection> self = support::stub_of<BnDataConnection>(binder);
    binder_status_t status = STATUS_UNKNOWN_TRANSACTION;
    if (self == nullptr || support::serve_identity(code, out, &status)) return status;
    std::shared_ptr<IDataConnectionResponse> response;
    std::shared_ptr<IDataConnectionIndication> indication;
    int32_t cid = 0;
    std::string key, default_value;
    switch (code) {
        case IDataConnection::TRANSACTION_getAllBearerAllocations:
            return support::serve_two_way<StatusCode>(
                in, out,
                [&](StatusCode* result) { return self->getAllBearerAllocations(response, result); },
                &response);
        case IDataConnection::TRANSACTION_getBearerAllocation:
            return support::serve_two_way<StatusCode>(
                in, out,
                [&](StatusCode* result) {
                    return self->getBearerAllocation(cid, response, result);
                },
                &cid, &response);
        case IDataConnection::TRANSACTION_getConfig:
            return support::serve_two_way<std::string>(
                in, out,
                [&](std::string* result) { return self->getConfig(key, default_value, result); },
                &key, &default_value);
        case IDataConnection::TRANSACTION_registerForAllBearerAllocationUpdates:
            return support::serve_two_way<StatusCode>(
                in, out,
                [&](StatusCode* result) {
                    return self->registerForAllBearerAllocationUpdates(indication, result);
                },
                &indication);
    }
    return STATUS_UNKNOWN_TRANSACTION;
}

const AIBinder_Class* const clazz = ::ndk::ICInterface::defineClass(
    IDataConnection::descriptor,
    _aidl_vendor_zenk_hardware_data_connectionaidl_IDataConnection_onTransact);

}  // namespace

const char* IDataConnection::descriptor =
    "vendor.zenk.hardware.data.connectionaidl.IDataConnection";
const int32_t IDataConnection::version = support::package_version;
const std::string IDataConnection::hash = support::package_hash;
std::shared_ptr<IDataConnection> IDataConnection::default_impl;

std::shared_ptr<IDataConnection> IDataConnection::fromBinder(const ::ndk::SpAIBinder& binder) {
    return support::from_binder<IDataConnection, BpDataConnection>(binder, clazz);
}
binder_status_t IDataConnection::writeToParcel(AParcel* parcel,
                                               const std::shared_ptr<IDataConnection>& instance) {
    return support::write_interface(parcel, instance);
}
binder_status_t IDataConnection::readFromParcel(const AParcel* parcel,
                                                std::shared_ptr<IDataConnection>* instance) {
    return support::read_interface(parcel, instance);
}
bool IDataConnection::setDefaultImpl(const std::shared_ptr<IDataConnection>& impl) {
    return support::set_default(&default_impl, impl);
}
const std::shared_ptr<IDataConnection>& IDataConnection::getDefaultImpl() { return default_impl; }

BpDataConnection::BpDataConnection(const ::ndk::SpAIBinder& binder) : BpCInterface(binder) {}
BpDataConnection::~BpDataConnection() = default;

ScopedAStatus BpDataConnection::getAllBearerAllocations(
    const std::shared_ptr<IDataConnectionResponse>& in_response, StatusCode* _aidl_return) {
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

ScopedAStatus BpDataConnection::getInterfaceVersion(int32_t* _aidl_return) {
    return support::cached_version<IDataConnection>(*this, &cached_version_, _aidl_return);
}

ScopedAStatus BpDataConnection::getInterfaceHash(std::string* _aidl_return) {
    return support::cached_hash<IDataConnection>(*this, &cached_hash_mutex_, &cached_hash_,
                                                 _aidl_return);
}

BnDataConnection::BnDataConnection() = default;
BnDataConnection::~BnDataConnection() = default;

::ndk::SpAIBinder BnDataConnection::createBinder() { return support::create_binder(this, clazz); }

ScopedAStatus BnDataConnection::getInterfaceVersion(int32_t* _aidl_return) {
    return support::answer(_aidl_return, version);
}
ScopedAStatus BnDataConnection::getInterfaceHash(std::string* _aidl_return) {
    return support::answer(_aidl_return, hash);
}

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
ScopedAStatus IDataConnectionDefault::getInterfaceVersion(int32_t* _aidl_return) {
    return support::answer(_aidl_return, 0);
}
ScopedAStatus IDataConnectionDefault::getInterfaceHash(std::string* _aidl_return) {
    return support::answer(_aidl_return, std::string());
}
::ndk::SpAIBinder IDataConnectionDefault::asBinder() { return ::ndk::SpAIBinder(); }
bool IDataConnectionDefault::isRemote() { return false; }

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl
