// Answers to IDataConnection requests, implemented by the client and called by the service.
#pragma once

#include <aidl/vendor/zenk/hardware/data/connectionaidl/AllocatedBearers.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/ErrorReason.h>
#include <android/binder_interface_utils.h>

#include <memory>
#include <string>
#include <vector>

namespace aidl::vendor::zenk::hardware::data::connectionaidl {

// The service receives objects of this interface as binder arguments, through readFromParcel, and
// calls them back with its one-way answers.
class IDataConnectionResponse : public ::ndk::ICInterface {
  public:
    // Yields vendor.zenk.hardware.data.connectionaidl.IDataConnectionResponse through the macro's
    // literal concatenation; the binder class is defined from it.
    static const char* descriptor;
    static const int32_t version;
    static const std::string hash;
    // The two method codes are consecutive from FIRST_CALL_TRANSACTION, and the dispatcher's
    // switch matches exactly these two.
    static constexpr uint32_t TRANSACTION_onAllBearerAllocationsResponse =
        FIRST_CALL_TRANSACTION + 0;
    static constexpr uint32_t TRANSACTION_onBearerAllocationResponse = FIRST_CALL_TRANSACTION + 1;
    // Matches support::version_code, so dispatch answers it before the method switch.
    static constexpr uint32_t TRANSACTION_getInterfaceVersion = 0xffffff;
    static constexpr uint32_t TRANSACTION_getInterfaceHash = 0xfffffe;

    // Returns null when the binder's class cannot be associated, for example a binder of another
    // interface. It returns the local object when in-process and a new proxy otherwise.
    static std::shared_ptr<IDataConnectionResponse> fromBinder(const ::ndk::SpAIBinder& binder);
    static binder_status_t writeToParcel(AParcel* parcel,
                                         const std::shared_ptr<IDataConnectionResponse>& instance);
    // A failed read leaves *instance unchanged.
    static binder_status_t readFromParcel(const AParcel* parcel,
                                          std::shared_ptr<IDataConnectionResponse>* instance);
    // Ignores null and returns false. One default is shared by every proxy of this interface, and
    // both one-way methods fall back to it when the remote rejects their code.
    static bool setDefaultImpl(const std::shared_ptr<IDataConnectionResponse>& impl);
    // May return null, in which case proxies return STATUS_UNKNOWN_TRANSACTION themselves.
    static const std::shared_ptr<IDataConnectionResponse>& getDefaultImpl();

    // One-way.
    virtual ::ndk::ScopedAStatus onAllBearerAllocationsResponse(
        ErrorReason in_error, const std::vector<AllocatedBearers>& in_allocations) = 0;
    // One-way.
    virtual ::ndk::ScopedAStatus onBearerAllocationResponse(
        ErrorReason in_error, const AllocatedBearers& in_allocation) = 0;
    // On a proxy the first OK answer from the remote is cached; an answer from the default
    // implementation is not.
    virtual ::ndk::ScopedAStatus getInterfaceVersion(int32_t* _aidl_return) = 0;
    virtual ::ndk::ScopedAStatus getInterfaceHash(std::string* _aidl_return) = 0;

  private:
    // Starts empty.
    static std::shared_ptr<IDataConnectionResponse> default_impl;
};

// Answers every method with STATUS_UNKNOWN_TRANSACTION, version 0 and an empty hash.
class IDataConnectionResponseDefault : public IDataConnectionResponse {
  public:
    ::ndk::ScopedAStatus onAllBearerAllocationsResponse(
        ErrorReason in_error, const std::vector<AllocatedBearers>& in_allocations) override;
    ::ndk::ScopedAStatus onBearerAllocationResponse(ErrorReason in_error,
                                                    const AllocatedBearers& in_allocation) override;
    ::ndk::ScopedAStatus getInterfaceVersion(int32_t* _aidl_return) override;
    ::ndk::ScopedAStatus getInterfaceHash(std::string* _aidl_return) override;
    ::ndk::SpAIBinder asBinder() override;
    // Returns false; asBinder returns a null binder.
    bool isRemote() override;
};

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl
