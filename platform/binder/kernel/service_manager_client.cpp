// Calls to the context manager over the kernel transport.
#include "service_manager_client.h"

#include <android/binder_status.h>

#include <chrono>
#include <thread>

#include "service_manager_protocol.h"

namespace kbinder {

namespace {

// Any failure comes back as the default BinderObject: a name that writeString16 refuses never
// reaches the manager, and a status other than STATUS_OK skips reading the reply.
BinderObject lookUp(KernelProcess& process, const std::string& name, uint32_t code) {
    KernelParcel data;
    ReceivedParcel reply;
    BinderObject found;
    if (!data.writeString16(name)) return found;
    if (process.transact(*process.contextManager(), code, data, &reply, false) == STATUS_OK)
        reply.readBinder(&found);
    return found;
}

}  // namespace

int32_t addService(KernelProcess& process, const std::string& name,
                   const std::shared_ptr<LocalNode>& node) {
    KernelParcel data;
    // A name that cannot be encoded fails here; otherwise the result is the manager's own status,
    // and no reply is kept.
    if (!data.writeString16(name)) return STATUS_BAD_VALUE;
    data.writeBinder(BinderObject{node, nullptr});
    return process.transact(*process.contextManager(), kAddService, data, nullptr, false);
}

BinderObject checkService(KernelProcess& process, const std::string& name) {
    return lookUp(process, name, kCheckService);
}

BinderObject waitForService(KernelProcess& process, const std::string& name, int timeoutMs) {
    // The deadline is checked only after a lookup, so even a timeoutMs of 0 asks once; each
    // kGetService call may itself wait up to kGetServiceWaitMs in the manager, so a wait can run
    // past timeoutMs by about that much.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        BinderObject found = lookUp(process, name, kGetService);
        if (!found.isNull() || std::chrono::steady_clock::now() >= deadline) return found;
        // Only a manager that is not there yet answers at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace kbinder
