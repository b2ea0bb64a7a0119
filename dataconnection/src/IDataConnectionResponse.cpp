// IDataConnectionResponse: interface statics, proxy, stub, dispatcher and default
// implementation.
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BnDataConnectionResponse.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BpDataConnectionResponse.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/IDataConnectionResponse.h>

#include "interface_support.h"

namespace aidl::vendor::zenk::hardware::data::connectionaidl {

namespace {

using ::ndk::ScopedAStatus;

binder_status_t _aidl_vendor_zenk_hardware_data_connectionaidl_IDataConnectionResponse_onTransact(
    AIBinder* binder, transaction_code_t code, const AParcel* in, AParcel* out) {
    std::shared_ptr<BnDataConnectionResponse> self =
        support::stub_of<BnDataConnectionResponse>(binder);
    binder_status_t status = STATUS_UNKNOWN_TRANSACTION;
    if (self == nullptr || support::serve_identity(code, out, &status)) return status;
    ErrorReason error = ErrorReason::NONE;
    std::vector<AllocatedBearers> allocations;
    AllocatedBearers allocation;
    switch (code) {
        case IDataConnectionResponse::TRANSACTION_onAllBearerAllocationsResponse:
            return support::serve_one_way(
                in, [&] { self->onAllBearerAllocationsResponse(error, allocations); }, &error,
                &allocations);
        case IDataConnectionResponse::TRANSACTION_onBearerAllocationResponse:
            return support::serve_one_way(
                in, [&] { self->onBearerAllocationResponse(error, allocation); }, &error,
                &allocation);
    }
    return STATUS_UNKNOWN_TRANSACTION;
}

const AIBinder_Class* const clazz = ::ndk::ICInterface::defineClass(
    IDataConnectionResponse::descriptor,
    _aidl_vendor_zenk_hardware_data_connectionaidl_IDataConnectionResponse_onTransact);

}  // namespace

const char* IDataConnectionResponse::descriptor =
    "vendor.zenk.hardware.data.connectionaidl.IDataConnectionResponse";
const int32_t IDataConnectionResponse::version = support::package_version;
const std::string IDataConnectionResponse::hash = support::package_hash;
std::shared_ptr<IDataConnectionResponse> IDataConnectionResponse::default_impl;

std::shared_ptr<IDataConnectionResponse> IDataConnectionResponse::fromBinder(
    const ::ndk::SpAIBinder& binder) {
    return support::from_binder<IDataConnectionResponse, BpDataConnectionResponse>(binder, clazz);
}
binder_status_t IDataConnectionResponse::writeToParcel(
    AParcel* parcel, const std::shared_ptr<IDataConnectionResponse>& instance) {
    return support::write_interface(parcel, instance);
}
binder_status_t IDataConnectionResponse::readFromParcel(
    const AParcel* parcel, std::shared_ptr<IDataConnectionResponse>* instance) {
    return support::read_interface(parcel, instance);
}
bool IDataConnectionResponse::setDefaultImpl(const std::shared_ptr<IDataConnectionResponse>& impl) {
    return support::set_default(&default_impl, impl);
}
const std::shared_ptr<IDataConnectionResponse>& IDataConnectionResponse::getDefaultImpl() {
    return default_impl;
}

BpDataConnectionResponse::BpDataConnectionResponse(const ::ndk::SpAIBinder& binder)
    : BpCInterface(binder) {}
BpDataConnectionResponse::~BpDataConnectionResponse() = default;

ScopedAStatus BpDataConnectionResponse::onAllBearerAllocationsResponse(
    ErrorReason in_error, const std::vector<AllocatedBearers>& in_allocations) {
    return support::call_one_way(
        *this, TRANSACTION_onAllBearerAllocationsResponse,
        [&](IDataConnectionResponse& impl) {
            return impl.onAllBearerAllocationsResponse(in_error, in_allocations);
        },
        in_error, in_allocations);
}

ScopedAStatus BpDataConnectionResponse::onBearerAllocationResponse(
    ErrorReason in_error, const AllocatedBearers& in_allocation) {
    return support::call_one_way(
        *this, TRANSACTION_onBearerAllocationResponse,
        [&](IDataConnectionResponse& impl) {
            return impl.onBearerAllocationResponse(in_error, in_allocation);
        },
        in_error, in_allocation);
}

ScopedAStatus BpDataConnectionResponse::getInterfaceVersion(int32_t* _aidl_return) {
    return support::cached_version<IDataConnectionResponse>(*this, &cached_version_, _aidl_return);
}

ScopedAStatus BpDataConnectionResponse::getInterfaceHash(std::string* _aidl_return) {
    return support::cached_hash<IDataConnectionResponse>(*this, &cached_hash_mutex_, &cached_hash_,
                                                         _aidl_return);
}

BnDataConnectionResponse::BnDataConnectionResponse() = default;
BnDataConnectionResponse::~BnDataConnectionResponse() = default;

::ndk::SpAIBinder BnDataConnectionResponse::createBinder() {
    return support::create_binder(this, clazz);
}
ScopedAStatus BnDataConnectionResponse::getInterfaceVersion(int32_t* _aidl_return) {
    return support::answer(_aidl_return, version);
}
ScopedAStatus BnDataConnectionResponse::getInterfaceHash(std::string* _aidl_return) {
    return support::answer(_aidl_return, hash);
}

ScopedAStatus IDataConnectionResponseDefault::onAllBearerAllocationsResponse(
    ErrorReason, const std::vector<AllocatedBearers>&) {
    return support::unknown_transaction();
}
ScopedAStatus IDataConnectionResponseDefault::onBearerAllocationResponse(ErrorReason,
                                                                         const AllocatedBearers&) {
    return support::unknown_transaction();
}
ScopedAStatus IDataConnectionResponseDefault::getInterfaceVersion(int32_t* _aidl_return) {
    return support::answer(_aidl_return, 0);
}
ScopedAStatus IDataConnectionResponseDefault::getInterfaceHash(std::string* _aidl_return) {
    return support::answer(_aidl_return, std::string());
}
::ndk::SpAIBinder IDataConnectionResponseDefault::asBinder() { return ::ndk::SpAIBinder(); }
bool IDataConnectionResponseDefault::isRemote() { return false; }

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl
