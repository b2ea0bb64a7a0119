// The two kinds of binder a process of the kernel transport holds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace kbinder {

class KernelProcess;
class KernelParcel;
class ReceivedParcel;

// The process and user a served call comes from, as the driver reports them.
struct Caller {
    int32_t pid;
    uint32_t uid;
};
// The caller of the transaction this thread is serving; null when it serves none.
const Caller* currentCaller();

// Serves one incoming transaction. Returns a status; for a two-way call the reply parcel is
// sent when it is STATUS_OK, the status alone otherwise.
using TransactionHandler =
    std::function<int32_t(uint32_t code, ReceivedParcel& data, KernelParcel* reply)>;

// An object of this process. The driver knows it by its address, which it hands back when
// the object returns to this process, so a node keeps its identity across any round trip.
class LocalNode {
  public:
    LocalNode(std::weak_ptr<KernelProcess> process, TransactionHandler handler)
        : process_(std::move(process)), handler_(std::move(handler)) {}
    ~LocalNode();
    LocalNode(const LocalNode&) = delete;
    LocalNode& operator=(const LocalNode&) = delete;

    uint64_t address() const { return reinterpret_cast<uintptr_t>(this); }
    int32_t handle(uint32_t code, ReceivedParcel& data, KernelParcel* reply) const {
        return handler_(code, data, reply);
    }

  private:
    std::weak_ptr<KernelProcess> process_;
    TransactionHandler handler_;
};

// A reference to another process's object, through a handle of this process. One strong
// reference is taken when the handle first arrives and given back when the last holder lets
// go; the same handle always yields the same RemoteRef while one is held.
class RemoteRef {
  public:
    RemoteRef(std::shared_ptr<KernelProcess> process, uint32_t handle)
        : process_(std::move(process)), handle_(handle) {}
    ~RemoteRef();
    RemoteRef(const RemoteRef&) = delete;
    RemoteRef& operator=(const RemoteRef&) = delete;

    uint32_t handle() const { return handle_; }
    KernelProcess& process() const { return *process_; }

  private:
    std::shared_ptr<KernelProcess> process_;
    uint32_t handle_;
};

}  // namespace kbinder
