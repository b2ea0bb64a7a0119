// Client proxy of IDataConnection: every call becomes a transaction on the remote binder.
#pragma once

#include <aidl/vendor/zenk/hardware/data/connectionaidl/IDataConnection.h>
#include <android/binder_interface_utils.h>

#include <atomic>
#include <mutex>
#include <string>

namespace aidl::vendor::zenk::hardware::data::connectionaidl {

// Proxy holding a remote binder; each interface method is carried out as a transaction on that
// binder rather than locally.
class BpDataConnection : public ::ndk::BpCInterface<IDataConnection> {
  public:
    // Takes the binder that every call will be sent to.
    explicit BpDataConnection(const ::ndk::SpAIBinder& binder);
    ~BpDataConnection() override;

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
    // Fetched once from the remote and kept.
    ::ndk::ScopedAStatus getInterfaceVersion(int32_t* _aidl_return) override;
    ::ndk::ScopedAStatus getInterfaceHash(std::string* _aidl_return) override;

  private:
    // Starts at -1 until the version is fetched; atomic so concurrent callers can read and store
    // it without taking the mutex.
    std::atomic<int32_t> cached_version_{-1};
    // Guards cached_hash_, a string that cannot safely be read and written at once from different
    // threads.
    std::mutex cached_hash_mutex_;
    // "-1" until the hash has been fetched from the remote.
    std::string cached_hash_ = "-1";
};

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl
