// The context manager's table of services by name.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "kernel_process.h"

namespace kbinder {

class ServiceRegistry {
  public:
    explicit ServiceRegistry(std::shared_ptr<KernelProcess> process)
        : process_(std::move(process)) {}
    // Answers the calls of service_manager_protocol.h.
    int32_t handle(uint32_t code, ReceivedParcel& data, KernelParcel* reply);

  private:
    int32_t add(const std::string& name, ReceivedParcel& data);
    std::shared_ptr<RemoteRef> find(const std::string& name, bool wait);

    std::shared_ptr<KernelProcess> process_;
    std::mutex lock_;
    std::condition_variable added_;
    std::map<std::string, std::shared_ptr<RemoteRef>> services_;
};

}  // namespace kbinder
