// A client to try the library by hand against dataconnection_test_service: connects to the
// service's socket, asks for the allocations, a configuration value, the interface version
// and hash, registers for updates, and prints what comes back.
#include <aidl/vendor/zenk/hardware/data/connectionaidl/IDataConnection.h>
#include <android/binder_socket.h>

#include <cstdio>
#include <string>

#include "test_impls.h"

namespace {

using namespace dataconnection_test;

void print_events(const std::vector<response_event>& events) {
    for (const response_event& event : events) {
        std::printf("%s(%s):\n", event.method.c_str(), dc::toString(event.error).c_str());
        for (const dc::AllocatedBearers& allocation : event.allocations)
            std::printf("  %s\n", allocation.toString().c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s SOCKET_PATH [CONFIG_KEY]\n", argv[0]);
        return 2;
    }
    ABinderSocketSession* session = ABinderSocketSession_connect(argv[1], nullptr);
    if (session == nullptr) {
        std::fprintf(stderr, "cannot connect to %s\n", argv[1]);
        return 1;
    }
    int result = 0;
    {
        auto service =
            dc::IDataConnection::fromBinder(ndk::SpAIBinder(ABinderSocketSession_getRoot(session)));
        auto response = ndk::SharedRefBase::make<recording_response>();
        auto indication = ndk::SharedRefBase::make<recording_indication>();
        int32_t version = 0;
        std::string hash, value;
        dc::StatusCode code = dc::StatusCode::OK;
        const std::string key = argc == 3 ? argv[2] : "apn.default";
        ndk::ScopedAStatus status = service == nullptr
                                        ? ndk::ScopedAStatus::fromStatus(STATUS_BAD_TYPE)
                                        : service->getInterfaceVersion(&version);
        if (status.isOk()) status = service->getInterfaceHash(&hash);
        if (status.isOk()) status = service->getConfig(key, "(not set)", &value);
        if (status.isOk()) status = service->getAllBearerAllocations(response, &code);
        if (status.isOk())
            status = service->registerForAllBearerAllocationUpdates(indication, &code);
        if (status.isOk()) {
            std::printf("version %d, hash %s\ngetConfig(%s) = %s\n", version, hash.c_str(),
                        key.c_str(), value.c_str());
            print_events(response->events.wait_for(1));
            print_events(indication->events.wait_for(2));
        } else {
            std::fprintf(stderr, "call failed: %s\n", status.getDescription().c_str());
            result = 1;
        }
    }
    ABinderSocketSession_delete(session);
    return result;
}
