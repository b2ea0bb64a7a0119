// The data-connection service: bearer allocations, configuration values and registration
// for allocation updates. Answers to the allocation requests arrive later on the caller's
// IDataConnectionResponse.
#pragma once

#include <aidl/vendor/zenk/hardware/data/connectionaidl/IDataConnectionIndication.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/IDataConnectionResponse.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/StatusCode.h>
#include <android/binder_interface_utils.h>

#include <memory>
#include <string>

namespace aidl::vendor::zenk::hardware::data::connectionaidl {

// Base of the interface: services derive from it through BnDataConnection, clients reach a remote
// one through BpDataConnection, and fromBinder picks between them for a given binder.
class IDataConnection : public ::ndk::ICInterface {
  public:
    // Interface token of the interface.
    static const char* descriptor;
    static const int32_t version;
    static const std::string hash;
    // Method codes are consecutive from FIRST_CALL_TRANSACTION in declaration order and travel on
    // the wire, so renumbering or reordering breaks peers built with the old numbering.
    static constexpr uint32_t TRANSACTION_getAllBearerAllocations = FIRST_CALL_TRANSACTION + 0;
    static constexpr uint32_t TRANSACTION_getBearerAllocation = FIRST_CALL_TRANSACTION + 1;
    static constexpr uint32_t TRANSACTION_getConfig = FIRST_CALL_TRANSACTION + 2;
    static constexpr uint32_t TRANSACTION_registerForAllBearerAllocationUpdates =
        FIRST_CALL_TRANSACTION + 3;
    // Version and hash use fixed codes at the top of the range, outside the method numbering.
    static constexpr uint32_t TRANSACTION_getInterfaceVersion = 0xffffff;
    static constexpr uint32_t TRANSACTION_getInterfaceHash = 0xfffffe;

    // The benches treat a null result as the service being unreachable, both for binders from the
    // service manager and from a socket session.
    static std::shared_ptr<IDataConnection> fromBinder(const ::ndk::SpAIBinder& binder);
    static binder_status_t writeToParcel(AParcel* parcel,
                                         const std::shared_ptr<IDataConnection>& instance);
    static binder_status_t readFromParcel(const AParcel* parcel,
                                          std::shared_ptr<IDataConnection>* instance);
    // setDefaultImpl and getDefaultImpl write and read default_impl, a single instance shared by
    // the whole process.
    static bool setDefaultImpl(const std::shared_ptr<IDataConnection>& impl);
    static const std::shared_ptr<IDataConnection>& getDefaultImpl();

    // The returned StatusCode is only the immediate answer; the allocations themselves arrive
    // later on in_response.
    virtual ::ndk::ScopedAStatus getAllBearerAllocations(
        const std::shared_ptr<IDataConnectionResponse>& in_response, StatusCode* _aidl_return) = 0;
    // As above, for the one connection named by in_cid.
    virtual ::ndk::ScopedAStatus getBearerAllocation(
        int32_t in_cid, const std::shared_ptr<IDataConnectionResponse>& in_response,
        StatusCode* _aidl_return) = 0;
    // Returns the value for in_key; in_defaultValue is passed to the implementation with it.
    virtual ::ndk::ScopedAStatus getConfig(const std::string& in_key,
                                           const std::string& in_defaultValue,
                                           std::string* _aidl_return) = 0;
    // in_indication is the callback the service will use for later allocation updates.
    virtual ::ndk::ScopedAStatus registerForAllBearerAllocationUpdates(
        const std::shared_ptr<IDataConnectionIndication>& in_indication,
        StatusCode* _aidl_return) = 0;
    // A proxy fetches these once from the remote; a stub answers them itself.
    virtual ::ndk::ScopedAStatus getInterfaceVersion(int32_t* _aidl_return) = 0;
    virtual ::ndk::ScopedAStatus getInterfaceHash(std::string* _aidl_return) = 0;

  private:
    static std::shared_ptr<IDataConnection> default_impl;
};

// Answers every method with STATUS_UNKNOWN_TRANSACTION, version 0 and an empty hash.
class IDataConnectionDefault : public IDataConnection {
  public:
    ::ndk::ScopedAStatus getAllBearerAllocations(
        const std::shared_ptr<IDataConnectionResponse>& in_response,
        StatusCode* _aidl_return) override;
    ::ndk::ScopedAStatus getBearerAllocation(
        int32_t in_cid, const std::shared_ptr<IDataConnectionResponse>& in_response,
        StatusCode* _aidl_return) override;
    ::ndk::ScopedAStatus getConfig(const std::string& in_key, const std::string& in_defaultValue,
                                   std::string* _aidl_return) override;
    ::ndk::ScopedAStatus registerForAllBearerAllocationUpdates(
        const std::shared_ptr<IDataConnectionIndication>& in_indication,
        StatusCode* _aidl_return) override;
    ::ndk::ScopedAStatus getInterfaceVersion(int32_t* _aidl_return) override;
    ::ndk::ScopedAStatus getInterfaceHash(std::string* _aidl_return) override;
    ::ndk::SpAIBinder asBinder() override;
    // The default implementation also supplies asBinder and isRemote, which ICInterface requires.
    bool isRemote() override;
};

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl
