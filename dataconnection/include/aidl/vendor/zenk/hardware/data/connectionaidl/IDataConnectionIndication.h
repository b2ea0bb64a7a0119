// Unsolicited changes of the bearer allocations, implemented by the client and called by the
// service after registerForAllBearerAllocationUpdates.
#pragma once

#include <aidl/vendor/zenk/hardware/data/connectionaidl/AllocatedBearers.h>
#include <android/binder_interface_utils.h>

#include <memory>
#include <string>
#include <vector>

namespace aidl::vendor::zenk::hardware::data::connectionaidl {

// Instances cross processes as binders: writeToParcel sends one, and readFromParcel turns it back
// into the in-process object or a proxy for the remote.
class IDataConnectionIndication : public ::ndk::ICInterface {
  public:
    // CONNECTIONAIDL_INTERFACE_COMMON sets this to the package prefix plus the interface name. The
    // binder class is defined from it, and fromBinder checks every binder against that class.
    static const char* descriptor;
    // Set from support::package_version; the stub's getInterfaceVersion answers with it.
    static const int32_t version;
    static const std::string hash;
    // The only method code; the dispatcher serves it one-way, so the service gets no reply.
    static constexpr uint32_t TRANSACTION_onBearerAllocationUpdate = FIRST_CALL_TRANSACTION + 0;
    // This code and the hash code are answered inside dispatch by serve_identity with the package
    // values. They never reach the interface's code check or the implementation's own
    // getInterfaceVersion.
    static constexpr uint32_t TRANSACTION_getInterfaceVersion = 0xffffff;
    static constexpr uint32_t TRANSACTION_getInterfaceHash = 0xfffffe;

    // Returns null for a null binder or a binder of another class, and the object itself for an
    // in-process binder; otherwise it returns a new proxy on every call.
    static std::shared_ptr<IDataConnectionIndication> fromBinder(const ::ndk::SpAIBinder& binder);
    // A null instance is written as a null binder.
    static binder_status_t writeToParcel(
        AParcel* parcel, const std::shared_ptr<IDataConnectionIndication>& instance);
    // On a failed read *instance keeps its old value; a null binder read successfully gives null.
    static binder_status_t readFromParcel(const AParcel* parcel,
                                          std::shared_ptr<IDataConnectionIndication>* instance);
    // A null impl returns false and keeps the previous default; a non-null impl replaces it. A
    // proxy calls the default when the remote reports a code as unknown.
    static bool setDefaultImpl(const std::shared_ptr<IDataConnectionIndication>& impl);
    static const std::shared_ptr<IDataConnectionIndication>& getDefaultImpl();

    // One-way.
    virtual ::ndk::ScopedAStatus onBearerAllocationUpdate(
        const std::vector<AllocatedBearers>& in_allocations) = 0;
    virtual ::ndk::ScopedAStatus getInterfaceVersion(int32_t* _aidl_return) = 0;
    virtual ::ndk::ScopedAStatus getInterfaceHash(std::string* _aidl_return) = 0;

  private:
    static std::shared_ptr<IDataConnectionIndication> default_impl;
};

// Answers every method with STATUS_UNKNOWN_TRANSACTION, version 0 and an empty hash.
class IDataConnectionIndicationDefault : public IDataConnectionIndication {
  public:
    ::ndk::ScopedAStatus onBearerAllocationUpdate(
        const std::vector<AllocatedBearers>& in_allocations) override;
    ::ndk::ScopedAStatus getInterfaceVersion(int32_t* _aidl_return) override;
    ::ndk::ScopedAStatus getInterfaceHash(std::string* _aidl_return) override;
    ::ndk::SpAIBinder asBinder() override;
    // Returns false, and asBinder gives a null binder, so writing a default object to a parcel
    // writes a null binder.
    bool isRemote() override;
};

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl
