// The context manager of one binder device: keeps the services registered by name.
//   binder-servicemanager [DEVICE]     (default /dev/vndbinder)
#include <android/binder_status.h>

#include <cstdio>
#include <string>

#include "kernel_process.h"
#include "service_registry.h"

int main(int argc, char** argv) {
    std::string device = argc > 1 ? argv[1] : "/dev/vndbinder";
    std::string error;
    // Waiting get calls hold a thread each for a while; the others need threads left.
    auto process = kbinder::KernelProcess::open(device, 8, &error);
    if (!process) {
        fprintf(stderr, "binder-servicemanager: %s\n", error.c_str());
        return 1;
    }
    auto registry = std::make_shared<kbinder::ServiceRegistry>(process);
    auto node = process->makeNode(
        [registry](uint32_t code, kbinder::ReceivedParcel& data, kbinder::KernelParcel* reply) {
            return registry->handle(code, data, reply);
        });
    if (int rc = process->becomeContextManager(node); rc != 0) {
        fprintf(stderr, "binder-servicemanager: %s: cannot become the context manager (%d)\n",
                device.c_str(), rc);
        return 1;
    }
    printf("binder-servicemanager: serving %s\n", device.c_str());
    fflush(stdout);
    process->joinThreadPool();
    return 1;
}
