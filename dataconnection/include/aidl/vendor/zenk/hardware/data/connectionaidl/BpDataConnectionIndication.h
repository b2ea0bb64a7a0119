// Client proxy of IDataConnectionIndication: every call becomes a transaction on the remote binder.
#pragma once

#include <aidl/vendor/zenk/hardware/data/connectionaidl/IDataConnectionIndication.h>
#include <android/binder_interface_utils.h>

#include <atomic>
#include <mutex>
#include <string>

namespace aidl::vendor::zenk::hardware::data::connectionaidl {

class BpDataConnectionIndication : public ::ndk::BpCInterface<IDataConnectionIndication> {
  public:
    explicit BpDataConnectionIndication(const ::ndk::SpAIBinder& binder);
    ~BpDataConnectionIndication() override;

    ::ndk::ScopedAStatus onBearerAllocationUpdate(
        const std::vector<AllocatedBearers>& in_allocations) override;
    // Fetched once from the remote and kept.
    ::ndk::ScopedAStatus getInterfaceVersion(int32_t* _aidl_return) override;
    ::ndk::ScopedAStatus getInterfaceHash(std::string* _aidl_return) override;

  private:
    std::atomic<int32_t> cached_version_{-1};
    std::mutex cached_hash_mutex_;
    std::string cached_hash_ = "-1";
};

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl
