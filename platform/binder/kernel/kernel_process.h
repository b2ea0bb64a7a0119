// A process's side of the kernel's binder protocol: the commands it writes, the returns it
// reads, its objects and its references to other processes' objects, and its threads.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kernel_driver.h"
#include "kernel_objects.h"
#include "kernel_parcel.h"

struct binder_transaction_data;

namespace kbinder {

class KernelProcess : public std::enable_shared_from_this<KernelProcess> {
  public:
    // `maxThreads` bounds the threads the driver may ask this process to add to its pool.
    static std::shared_ptr<KernelProcess> open(const std::string& device, uint32_t maxThreads,
                                               std::string* error);
    KernelProcess(const KernelProcess&) = delete;
    KernelProcess& operator=(const KernelProcess&) = delete;

    std::shared_ptr<LocalNode> makeNode(TransactionHandler handler);
    // A two-way call fills *reply (may be null) and returns the callee's status; a one-way call
    // returns once the driver has queued it. STATUS_DEAD_OBJECT when the target's process is
    // gone, STATUS_FAILED_TRANSACTION when the driver refused the call.
    int32_t transact(const RemoteRef& target, uint32_t code, const KernelParcel& data,
                     ReceivedParcel* reply, bool oneway);
    // The context manager's object, handle 0.
    std::shared_ptr<RemoteRef> contextManager();
    // Makes `node` the object behind handle 0 of every process on this device.
    int becomeContextManager(std::shared_ptr<LocalNode> node);

    // One thread that serves calls; the driver asks for more as they are needed.
    void startThreadPool();
    // The calling thread serves calls until the device fails.
    void joinThreadPool();

    // Runs onDeath once, on a serving thread, when the target's process dies; on the calling
    // thread at once when its death was already reported. False when the driver refused.
    bool linkToDeath(const std::shared_ptr<RemoteRef>& target, std::function<void()> onDeath);
    // The strong and weak references other processes hold on `node`, as the driver reported.
    std::pair<int, int> driverReferences(const LocalNode& node);

    // The device itself, for measuring the driver without this layer.
    KernelDriver& driver() { return *driver_; }

    // For the destructors of LocalNode and RemoteRef.
    void forgetNode(uint64_t address);
    void releaseHandle(uint32_t handle);

  private:
    struct Call;
    struct NodeEntry {
        std::weak_ptr<LocalNode> node;
        std::shared_ptr<LocalNode> held;  // while the driver holds references
        int strong = 0;
        int weak = 0;
    };
    // The driver takes one death request per handle; every callback for it waits here.
    struct Death {
        uint32_t handle;
        std::vector<std::function<void()>> waiting;
        bool reported = false;
        bool cleared = false;  // the last reference went; the driver confirms it later
    };

    explicit KernelProcess(std::unique_ptr<KernelDriver> driver) : driver_(std::move(driver)) {}

    std::vector<uint8_t>& pending();
    int talk(void* in, size_t inSize, size_t* got);
    bool flush();
    int32_t run(Call* call);
    void loop(bool spawned);
    void drain(const uint8_t* in, size_t size, Call* call);
    void handleReturn(uint32_t code, const uint8_t* payload, Call* call);
    void serve(const binder_transaction_data& tr);
    void finishCall(const binder_transaction_data& tr, Call* call);
    bool receive(const binder_transaction_data& tr, ReceivedParcel* parcel);
    bool resolve(const uint8_t* record, std::vector<uint8_t>* commands, BinderObject* object,
                 std::vector<std::shared_ptr<RemoteRef>>* created);
    void registerNodes(const KernelParcel& parcel);
    std::shared_ptr<LocalNode> findNode(uint64_t address);
    void countNode(uint32_t code, uint64_t address);
    void deathReported(uint32_t code, uint64_t cookie);

    std::unique_ptr<KernelDriver> driver_;
    std::mutex lock_;
    std::map<uint64_t, NodeEntry> nodes_;
    std::map<uint32_t, std::weak_ptr<RemoteRef>> refs_;
    std::map<uint64_t, Death> deaths_;            // by cookie
    std::map<uint32_t, uint64_t> deathRequests_;  // the uncleared request of each handle
    uint64_t nextCookie_ = 1;
    std::shared_ptr<LocalNode> contextNode_;
    bool poolStarted_ = false;
};

}  // namespace kbinder
