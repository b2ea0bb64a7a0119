// IDataConnectionIndication: interface statics, proxy, stub, dispatcher and default
// implementation.
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BnDataConnectionIndication.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BpDataConnectionIndication.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/IDataConnectionIndication.h>

#include "interface_support.h"

namespace aidl::vendor::zenk::hardware::data::connectionaidl {

namespace {

using ::ndk::ScopedAStatus;

binder_status_t _aidl_vendor_zenk_hardware_data_connectionaidl_IDataConnectionIndication_onTransact(
    AIBinder* binder, transaction_code_t code, const AParcel* in, AParcel* out) {
    std::shared_ptr<BnDataConnectionIndication> self =
        support::stub_of<BnDataConnectionIndication>(binder);
    binder_status_t status = STATUS_UNKNOWN_TRANSACTION;
    if (self == nullptr || support::serve_identity(code, out, &status)) return status;
    std::vector<AllocatedBearers> allocations;
    if (code == IDataConnectionIndication::TRANSACTION_onBearerAllocationUpdate)
        return support::serve_one_way(
            in, [&] { self->onBearerAllocationUpdate(allocations); }, &allocations);
    return STATUS_UNKNOWN_TRANSACTION;
}

const AIBinder_Class* const clazz = ::ndk::ICInterface::defineClass(
    IDataConnectionIndication::descriptor,
    _aidl_vendor_zenk_hardware_data_connectionaidl_IDataConnectionIndication_onTransact);

}  // namespace

const char* IDataConnectionIndication::descriptor =
    "vendor.zenk.hardware.data.connectionaidl.IDataConnectionIndication";
const int32_t IDataConnectionIndication::version = support::package_version;
const std::string IDataConnectionIndication::hash = support::package_hash;
std::shared_ptr<IDataConnectionIndication> IDataConnectionIndication::default_impl;

std::shared_ptr<IDataConnectionIndication> IDataConnectionIndication::fromBinder(
    const ::ndk::SpAIBinder& binder) {
    return support::from_binder<IDataConnectionIndication, BpDataConnectionIndication>(binder,
                                                                                       clazz);
}
binder_status_t IDataConnectionIndication::writeToParcel(
    AParcel* parcel, const std::shared_ptr<IDataConnectionIndication>& instance) {
    return support::write_interface(parcel, instance);
}
binder_status_t IDataConnectionIndication::readFromParcel(
    const AParcel* parcel, std::shared_ptr<IDataConnectionIndication>* instance) {
    return support::read_interface(parcel, instance);
}
bool IDataConnectionIndication::setDefaultImpl(
    const std::shared_ptr<IDataConnectionIndication>& impl) {
    return support::set_default(&default_impl, impl);
}
const std::shared_ptr<IDataConnectionIndication>& IDataConnectionIndication::getDefaultImpl() {
    return default_impl;
}

BpDataConnectionIndication::BpDataConnectionIndication(const ::ndk::SpAIBinder& binder)
    : BpCInterface(binder) {}
BpDataConnectionIndication::~BpDataConnectionIndication() = default;

ScopedAStatus BpDataConnectionIndication::onBearerAllocationUpdate(
    const std::vector<AllocatedBearers>& in_allocations) {
    return support::call_one_way(
        *this, TRANSACTION_onBearerAllocationUpdate,
        [&](IDataConnectionIndication& impl) {
            return impl.onBearerAllocationUpdate(in_allocations);
        },
        in_allocations);
}

ScopedAStatus BpDataConnectionIndication::getInterfaceVersion(int32_t* _aidl_return) {
    return support::cached_version<IDataConnectionIndication>(*this, &cached_version_,
                                                              _aidl_return);
}

ScopedAStatus BpDataConnectionIndication::getInterfaceHash(std::string* _aidl_return) {
    return support::cached_hash<IDataConnectionIndication>(*this, &cached_hash_mutex_,
                                                           &cached_hash_, _aidl_return);
}

BnDataConnectionIndication::BnDataConnectionIndication() = default;
BnDataConnectionIndication::~BnDataConnectionIndication() = default;

::ndk::SpAIBinder BnDataConnectionIndication::createBinder() {
    return support::create_binder(this, clazz);
}
ScopedAStatus BnDataConnectionIndication::getInterfaceVersion(int32_t* _aidl_return) {
    return support::answer(_aidl_return, version);
}
ScopedAStatus BnDataConnectionIndication::getInterfaceHash(std::string* _aidl_return) {
    return support::answer(_aidl_return, hash);
}

ScopedAStatus IDataConnectionIndicationDefault::onBearerAllocationUpdate(
    const std::vector<AllocatedBearers>&) {
    return support::unknown_transaction();
}
ScopedAStatus IDataConnectionIndicationDefault::getInterfaceVersion(int32_t* _aidl_return) {
    return support::answer(_aidl_return, 0);
}
ScopedAStatus IDataConnectionIndicationDefault::getInterfaceHash(std::string* _aidl_return) {
    return support::answer(_aidl_return, std::string());
}
::ndk::SpAIBinder IDataConnectionIndicationDefault::asBinder() { return ::ndk::SpAIBinder(); }
bool IDataConnectionIndicationDefault::isRemote() { return false; }

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl
