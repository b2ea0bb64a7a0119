#pragma once

// The FM service's side of the HAL: loads the passthrough library as the platform's loader
// does (dlopen, then HIDL_FETCH_IFmHci), drives IFmHci and records what comes back through
// its IFmHciCallbacks, each event with its bytes and arrival time.
#include <vendor/zenk/hardware/fm/1.0/IFmHci.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fm_service {

using ::vendor::zenk::hardware::fm::V1_0::IFmHci;
using ::vendor::zenk::hardware::fm::V1_0::IFmHciCallbacks;
using ::vendor::zenk::hardware::fm::V1_0::Status;

struct Event {
    std::vector<uint8_t> bytes;
    std::chrono::steady_clock::time_point at;
};

// The client's callback object. Deliveries can be made to fail at the transport.
class RecordingCallbacks : public IFmHciCallbacks {
  public:
    ::android::hardware::Return<void> initializationComplete(Status status) override;
    ::android::hardware::Return<void> hciEventReceived(
        const ::android::hardware::hidl_vec<uint8_t>& event) override;

    // Every later call fails at the transport (as to a dead client) while `fail` is set.
    void failDeliveries(bool fail);
    // Called for each event as it arrives, on the sender's thread.
    void onEvent(std::function<void(const Event&)> listener);

    std::vector<Event> events() const;
    std::vector<Status> initStatuses() const;
    // Waits until `pred` holds over the events, or the time runs out.
    bool waitForEvents(const std::function<bool(const std::vector<Event>&)>& pred,
                       std::chrono::milliseconds timeout) const;
    bool waitForEventCount(size_t count, std::chrono::milliseconds timeout) const;
    std::optional<Status> waitForInit(std::chrono::milliseconds timeout) const;

  private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<Event> events_;
    std::vector<Status> init_;
    bool fail_ = false;
    std::function<void(const Event&)> listener_;
};

class ServiceHost {
  public:
    // Where the passthrough loader looks for "<package>-impl.so", in order.
    static std::vector<std::string> defaultSearchPath();

    // The HAL staged beside the running program: bin/../lib64/hw in the vendor tree, or the
    // vendor tree next to the platform tree (system/bin/../../vendor/lib64/hw); "" when
    // there is none.
    static std::string stagedBesideProgram();

    // Loads `library` (a path) or, when it has no slash, finds it in the search path.
    bool load(const std::string& library, std::string* error);
    ::android::sp<IFmHci> hal() const { return hal_; }
    ::android::sp<RecordingCallbacks> client() const { return client_; }

    void initialize();
    void send(const std::vector<uint8_t>& packet);
    void close();
    // The service lets go of the HAL without closing it.
    void drop() { hal_ = nullptr; }
    // The client process dies: the death recipients it holds are told. A fresh client object
    // serves the next initialize.
    size_t killClient();

  private:
    ::android::sp<IFmHci> hal_;
    ::android::sp<RecordingCallbacks> client_ = new RecordingCallbacks();
};

// "0F 04 01 0B 4C 00"
std::string toHex(const std::vector<uint8_t>& bytes);

}  // namespace fm_service
