// Calls to the context manager over the kernel transport.
#pragma once

#include <memory>
#include <string>

#include "kernel_process.h"

namespace kbinder {

int32_t addService(KernelProcess& process, const std::string& name,
                   const std::shared_ptr<LocalNode>& node);
// The service's binder when it is registered now, otherwise null. A service of this process
// comes back as its own LocalNode.
BinderObject checkService(KernelProcess& process, const std::string& name);
// Waits up to timeoutMs for the service to be registered; null when it was not.
BinderObject waitForService(KernelProcess& process, const std::string& name, int timeoutMs);

}  // namespace kbinder
