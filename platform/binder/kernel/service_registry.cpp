// Services come and go by name; a service whose process dies leaves the table.
#include "service_registry.h"

#include <android/binder_status.h>

#include <chrono>

#include "service_manager_protocol.h"

namespace kbinder {

int32_t ServiceRegistry::handle(uint32_t code, ReceivedParcel& data, KernelParcel* reply) {
    std::string name;
    // The name is checked before the code, so a bad name gets STATUS_BAD_VALUE even for an unknown
    // code.
    if (!data.readString16(&name) || name.empty() || name.size() > kMaxServiceNameBytes)
        return STATUS_BAD_VALUE;
    switch (code) {
        case kAddService:
            return add(name, data);
        case kGetService:
        case kCheckService:
            // A missing name still answers STATUS_OK, with a null binder in the reply.
            reply->writeBinder(BinderObject{nullptr, find(name, code == kGetService)});
            return STATUS_OK;
        default:
            return STATUS_UNKNOWN_TRANSACTION;
    }
}

int32_t ServiceRegistry::add(const std::string& name, ReceivedParcel& data) {
    BinderObject service;
    // Only other processes' objects: the manager serves nothing of its own by name.
    if (!data.readBinder(&service) || !service.remote) return STATUS_BAD_VALUE;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The cap counts names, so replacing the binder of an already registered name still works
        // when 256 entries are present.
        if (services_.size() >= kMaxServices && services_.count(name) == 0) return STATUS_NO_MEMORY;
        services_[name] = service.remote;
    }
    added_.notify_all();
    std::weak_ptr<RemoteRef> registered = service.remote;
    // The callback erases the entry only while the name still maps to this same reference, so a
    // newer registration of the name survives; the weak capture keeps the callback from holding
    // the reference.
    process_->linkToDeath(service.remote, [this, name, registered] {
        std::shared_ptr<RemoteRef> gone;  // released outside the lock
        std::lock_guard<std::mutex> guard(lock_);
        auto it = services_.find(name);
        if (it != services_.end() && it->second == registered.lock()) {
            gone = std::move(it->second);
            services_.erase(it);
        }
    });
    return STATUS_OK;
}

std::shared_ptr<RemoteRef> ServiceRegistry::find(const std::string& name, bool wait) {
    std::unique_lock<std::mutex> guard(lock_);
    auto present = [&] { return services_.count(name) != 0; };
    // A name that is already present returns at once; otherwise the lock is freed while waiting,
    // so add can run, for at most kGetServiceWaitMs.
    if (wait) added_.wait_for(guard, std::chrono::milliseconds(kGetServiceWaitMs), present);
    auto it = services_.find(name);
    return it == services_.end() ? nullptr : it->second;
}

}  // namespace kbinder
