// Client proxy of IDataConnectionResponse: every call becomes a transaction on the remote binder.
#pragma once

#include <aidl/vendor/zenk/hardware/data/connectionaidl/IDataConnectionResponse.h>
#include <android/binder_interface_utils.h>

#include <atomic>
#include <mutex>
#include <string>

namespace aidl::vendor::zenk::hardware::data::connectionaidl {

// Proxy of the response callback: the service side calls it to deliver allocation results to the
// remote client.
class BpDataConnectionResponse : public ::ndk::BpCInterface<IDataConnectionResponse> {
  public:
    // Takes the remote binder these callbacks are sent over.
    explicit BpDataConnectionResponse(const ::ndk::SpAIBinder& binder);
    ~BpDataConnectionResponse() override;

    ::ndk::ScopedAStatus onAllBearerAllocationsResponse(
        ErrorReason in_error, const std::vector<AllocatedBearers>& in_allocations) override;
    ::ndk::ScopedAStatus onBearerAllocationResponse(ErrorReason in_error,
                                                    const AllocatedBearers& in_allocation) override;
    // Fetched once from the remote and kept.
    ::ndk::ScopedAStatus getInterfaceVersion(int32_t* _aidl_return) override;
    ::ndk::ScopedAStatus getInterfaceHash(std::string* _aidl_return) override;

  private:
    // -1 until the remote's version has been fetched; atomic for reads without the lock.
    std::atomic<int32_t> cached_version_{-1};
    // Serializes access to cached_hash_ across threads.
    std::mutex cached_hash_mutex_;
    std::string cached_hash_ = "-1";
};

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl
