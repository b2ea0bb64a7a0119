// A client of the data-connection service, written as on a device: it waits for the service,
// links to its death, asks for the interface version and hash, a configuration value, the
// allocations and updates, prints what comes back, and then waits until it hears that the
// service has gone.
#include <aidl/vendor/zenk/hardware/data/connectionaidl/IDataConnection.h>
#include <android/binder_manager.h>
#include <android/binder_process.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "test_impls.h"

namespace {

using namespace dataconnection_test;

// Prints each recorded callback as method(error), then one indented line per allocation it
// carried.
void print_events(const std::vector<response_event>& events) {
    for (const response_event& event : events) {
        std::printf("%s(%s):\n", event.method.c_str(), dc::toString(event.error).c_str());
        for (const dc::AllocatedBearers& allocation : event.allocations)
            std::printf("  %s\n", allocation.toString().c_str());
    }
}

// Set by the death recipient.
struct service_death {
    std::mutex mutex;
    std::condition_variable told;
    bool died = false;
};

// Runs on a binder thread when the service dies; cookie is the service_death that main passed to
// AIBinder_linkToDeath. The flag is set under the mutex, so the wait in main cannot miss the
// notification.
void on_service_died(void* cookie) {
    auto* death = static_cast<service_death*>(cookie);
    std::lock_guard<std::mutex> lock(death->mutex);
    death->died = true;
    death->told.notify_all();
}

}  // namespace

int main(int argc, char** argv) {
    // Takes at most one argument, the configuration key; more than that prints usage and exits
    // with 2.
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [CONFIG_KEY]\n", argv[0]);
        return 2;
    }
    // The instance is the interface descriptor with "/default" appended; an undeclared instance
    // exits with 1 rather than blocking in AServiceManager_waitForService.
    const std::string instance = std::string(dc::IDataConnection::descriptor) + "/default";
    if (!AServiceManager_isDeclared(instance.c_str())) {
        std::fprintf(stderr, "%s is not declared\n", instance.c_str());
        return 1;
    }
    // The pool is started before any call so that the response, indication and death callbacks
    // have threads to arrive on.
    ABinderProcess_startThreadPool();
    ndk::SpAIBinder binder(AServiceManager_waitForService(instance.c_str()));
    std::shared_ptr<dc::IDataConnection> service = dc::IDataConnection::fromBinder(binder);
    service_death death;
    ndk::ScopedAIBinder_DeathRecipient recipient(AIBinder_DeathRecipient_new(on_service_died));
    // A binder that does not convert to this interface, or a failed death link, exits with 1.
    if (service == nullptr ||
        AIBinder_linkToDeath(binder.get(), recipient.get(), &death) != STATUS_OK) {
        std::fprintf(stderr, "%s is not usable\n", instance.c_str());
        return 1;
    }

    auto response = ndk::SharedRefBase::make<recording_response>();
    auto indication = ndk::SharedRefBase::make<recording_indication>();
    int32_t version = 0;
    std::string hash, value;
    dc::StatusCode code = dc::StatusCode::OK;
    // Without an argument the key is "apn.default", and "(not set)" is passed as the default
    // value.
    const std::string key = argc == 2 ? argv[1] : "apn.default";
    // The calls are chained: each one runs only if all the earlier ones succeeded, and the first
    // failed status is printed.
    ndk::ScopedAStatus status = service->getInterfaceVersion(&version);
    if (status.isOk()) status = service->getInterfaceHash(&hash);
    if (status.isOk()) status = service->getConfig(key, "(not set)", &value);
    if (status.isOk()) status = service->getAllBearerAllocations(response, &code);
    if (status.isOk()) status = service->registerForAllBearerAllocationUpdates(indication, &code);
    if (!status.isOk()) {
        std::fprintf(stderr, "call failed: %s\n", status.getDescription().c_str());
        return 1;
    }
    std::printf("version %d, hash %s\ngetConfig(%s) = %s\n", version, hash.c_str(), key.c_str(),
                value.c_str());
    print_events(response->events.wait_for(1));
    print_events(indication->events.wait_for(2));
    std::printf("waiting for the service to go\n");
    // Output is flushed before blocking, so it is visible even if the process is stopped while
    // waiting.
    std::fflush(stdout);

    std::unique_lock<std::mutex> lock(death.mutex);
    // The predicate covers spurious wakeups and a death that was reported before the wait began.
    death.told.wait(lock, [&] { return death.died; });
    std::printf("the service has gone\n");
    return 0;
}
