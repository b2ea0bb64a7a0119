// Test implementations of the three interfaces: a small data-connection service that answers
// requests later on a worker thread, and callbacks that record what reaches them.
#pragma once

#include <aidl/vendor/zenk/hardware/data/connectionaidl/BnDataConnection.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BnDataConnectionIndication.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BnDataConnectionResponse.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dataconnection_test {

namespace dc = ::aidl::vendor::zenk::hardware::data::connectionaidl;

// The allocations the test service holds: two connections, one with a name outside ASCII.
std::vector<dc::AllocatedBearers> sample_allocations();

// What one callback received.
struct response_event {
    std::string method;
    dc::ErrorReason error = dc::ErrorReason::NONE;
    std::vector<dc::AllocatedBearers> allocations;
};

// Collects events and lets a test wait for them.
class event_log {
  public:
    void add(response_event event);
    // Waits (ten seconds at most) until `count` events arrived; returns all of them.
    std::vector<response_event> wait_for(size_t count);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<response_event> events_;
};

class recording_response : public dc::BnDataConnectionResponse {
  public:
    ndk::ScopedAStatus onAllBearerAllocationsResponse(
        dc::ErrorReason error, const std::vector<dc::AllocatedBearers>& allocations) override;
    ndk::ScopedAStatus onBearerAllocationResponse(dc::ErrorReason error,
                                                  const dc::AllocatedBearers& allocation) override;
    event_log events;
};

class recording_indication : public dc::BnDataConnectionIndication {
  public:
    ndk::ScopedAStatus onBearerAllocationUpdate(
        const std::vector<dc::AllocatedBearers>& allocations) override;
    event_log events;
};

// Answers allocation requests with StatusCode::OK and sends the allocations afterwards, from
// its worker thread, to the caller's response object; unknown connection ids are answered
// with ErrorReason::INVALID_ARGUMENTS. A registered indication gets the current allocations
// and then an update with one more bearer. getConfig looks the key up in a small table;
// the key "caller.pid" gives the calling process's id.
class test_service : public dc::BnDataConnection {
  public:
    test_service();
    ~test_service() override;

    ndk::ScopedAStatus getAllBearerAllocations(
        const std::shared_ptr<dc::IDataConnectionResponse>& response,
        dc::StatusCode* result) override;
    ndk::ScopedAStatus getBearerAllocation(
        int32_t cid, const std::shared_ptr<dc::IDataConnectionResponse>& response,
        dc::StatusCode* result) override;
    ndk::ScopedAStatus getConfig(const std::string& key, const std::string& default_value,
                                 std::string* result) override;
    ndk::ScopedAStatus registerForAllBearerAllocationUpdates(
        const std::shared_ptr<dc::IDataConnectionIndication>& indication,
        dc::StatusCode* result) override;

    // The callback objects the last requests carried.
    std::shared_ptr<dc::IDataConnectionResponse> last_response();
    std::shared_ptr<dc::IDataConnectionIndication> last_indication();

  private:
    void later(std::function<void()> task);
    void run();

    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::shared_ptr<dc::IDataConnectionResponse> last_response_;
    std::shared_ptr<dc::IDataConnectionIndication> last_indication_;
    std::map<std::string, std::string> config_;
    std::thread worker_;
};

}  // namespace dataconnection_test
