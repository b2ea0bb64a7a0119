/*
 * Gives the test service and the recording callbacks their behaviour. The service never answers
 * inside a call: each request method queues a task under mutex_ and returns at once, and one
 * worker thread, started by the constructor, runs the tasks in order and makes the callback calls.
 * The recording callbacks append each call they get as a response_event to their event_log, whose
 * condition variable wakes a test waiting for a number of events. The destructor lets the worker
 * finish every queued task before it joins.
 */
#include "test_impls.h"

#include <chrono>

namespace dataconnection_test {

// Connection 1 has two bearers and connection 2 has one; getBearerAllocation and the update task
// search and copy this list, so a change here moves what every test expects.
std::vector<dc::AllocatedBearers> sample_allocations() {
    dc::AllocatedBearers internet{1, "internet", {{5, 14, 9}, {6, 14, 1}}};
    dc::AllocatedBearers ims{2, "ims.\xc3\xa9t\xc3\xa9-\xf0\x9f\x93\xb6", {{7, 20, 5}}};
    return {internet, ims};
}

void event_log::add(response_event event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
    changed_.notify_all();
}

std::vector<response_event> event_log::wait_for(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Gives up after ten seconds even when fewer than count events arrived, so callers must check
    // the size of the returned copy.
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() >= count; });
    return events_;
}

ndk::ScopedAStatus recording_response::onAllBearerAllocationsResponse(
    dc::ErrorReason error, const std::vector<dc::AllocatedBearers>& allocations) {
    events.add({"onAllBearerAllocationsResponse", error, allocations});
    return ndk::ScopedAStatus::ok();
}

ndk::ScopedAStatus recording_response::onBearerAllocationResponse(
    dc::ErrorReason error, const dc::AllocatedBearers& allocation) {
    events.add({"onBearerAllocationResponse", error, {allocation}});
    return ndk::ScopedAStatus::ok();
}

ndk::ScopedAStatus recording_indication::onBearerAllocationUpdate(
    const std::vector<dc::AllocatedBearers>& allocations) {
    events.add({"onBearerAllocationUpdate", dc::ErrorReason::NONE, allocations});
    return ndk::ScopedAStatus::ok();
}

// worker_ is declared after every other member, so the thread starts only once the mutex, queue
// and table exist.
test_service::test_service()
    : config_{{"apn.default", "internet"}, {"greeting", "gr\xc3\xbc\xc3\x9f gott"}},
      worker_([this] { run(); }) {}

test_service::~test_service() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    worker_.join();
}

void test_service::later(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
    work_.notify_all();
}

void test_service::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        // The wait ends only when stopping or with work, so an empty queue here means stopping;
        // tasks still queued at that point run before the thread ends.
        if (tasks_.empty()) return;
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        // The lock is released while the task runs, so a task's outgoing call does not block
        // later() or last_response().
        lock.unlock();
        task();
        lock.lock();
    }
}

ndk::ScopedAStatus test_service::getAllBearerAllocations(
    const std::shared_ptr<dc::IDataConnectionResponse>& response, dc::StatusCode* result) {
    if (response == nullptr) return ndk::ScopedAStatus::fromExceptionCode(EX_NULL_POINTER);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        last_response_ = response;
    }
    later([response] {
        response->onAllBearerAllocationsResponse(dc::ErrorReason::NONE, sample_allocations());
    });
    *result = dc::StatusCode::OK;
    return ndk::ScopedAStatus::ok();
}

ndk::ScopedAStatus test_service::getBearerAllocation(
    int32_t cid, const std::shared_ptr<dc::IDataConnectionResponse>& response,
    dc::StatusCode* result) {
    if (response == nullptr) return ndk::ScopedAStatus::fromExceptionCode(EX_NULL_POINTER);
    later([response, cid] {
        for (const dc::AllocatedBearers& allocation : sample_allocations()) {
            if (allocation.cid == cid) {
                response->onBearerAllocationResponse(dc::ErrorReason::NONE, allocation);
                return;
            }
        }
        // Any id besides 1 and 2, for example 7, gets INVALID_ARGUMENTS with an empty allocation.
        response->onBearerAllocationResponse(dc::ErrorReason::INVALID_ARGUMENTS, {});
    });
    *result = dc::StatusCode::OK;
    return ndk::ScopedAStatus::ok();
}

ndk::ScopedAStatus test_service::getConfig(const std::string& key, const std::string& default_value,
                                           std::string* result) {
    auto it = config_.find(key);
    *result = it == config_.end() ? default_value : it->second;
    // Checked after the table lookup, so this key always answers with the caller's id, whatever
    // the table holds.
    if (key == "caller.pid") *result = std::to_string(AIBinder_getCallingPid());
    return ndk::ScopedAStatus::ok();
}

ndk::ScopedAStatus test_service::registerForAllBearerAllocationUpdates(
    const std::shared_ptr<dc::IDataConnectionIndication>& indication, dc::StatusCode* result) {
    // A null indication is refused with FAILED inside an ok status, whereas the request methods
    // answer a null response with EX_NULL_POINTER.
    if (indication == nullptr) {
        *result = dc::StatusCode::FAILED;
        return ndk::ScopedAStatus::ok();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        last_indication_ = indication;
    }
    later([indication] {
        std::vector<dc::AllocatedBearers> allocations = sample_allocations();
        indication->onBearerAllocationUpdate(allocations);
        // The second update gives connection 1 a third bearer, so a registered indication sees two
        // bearers there and then three.
        allocations[0].bearers.push_back({8, 14, 2});
        indication->onBearerAllocationUpdate(allocations);
    });
    *result = dc::StatusCode::OK;
    return ndk::ScopedAStatus::ok();
}

std::shared_ptr<dc::IDataConnectionResponse> test_service::last_response() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_response_;
}

std::shared_ptr<dc::IDataConnectionIndication> test_service::last_indication() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_indication_;
}

}  // namespace dataconnection_test
