/*
 * Registers `service` under the name "<descriptor>/<name>" with the service manager, then gives
 * the calling thread to the binder thread pool. The steps run in a fixed order: cap the pool size,
 * add the service, start the pool, join it. Returning from the join is treated as failure, so the
 * function's only result is the exit status 1.
 */
#include "serve_instance.h"

#include <android/binder_manager.h>
#include <android/binder_process.h>

#include <cstdio>
#include <string>

namespace dataconnection_test {

int serve_instance(
    const std::shared_ptr< ::aidl::vendor::zenk::hardware::data::connectionaidl::IDataConnection>&
        service,
    const char* name) {
    namespace dc = ::aidl::vendor::zenk::hardware::data::connectionaidl;
    // Set before the first binder call opens the transport.
    ABinderProcess_setThreadPoolMaxThreadCount(4);
    // For a name of "default" the instance is the interface descriptor followed by "/default".
    // serve_instance.h documents the same form as IDataConnection/`name`.
    const std::string instance = std::string(dc::IDataConnection::descriptor) + "/" + name;
    if (AServiceManager_addService(service->asBinder().get(), instance.c_str()) != EX_NONE) {
        std::fprintf(stderr, "cannot register %s\n", instance.c_str());
        return 1;
    }
    ABinderProcess_startThreadPool();
    ABinderProcess_joinThreadPool();
    // joinThreadPool is not expected to return while serving, so getting past it is reported like
    // a failed registration.
    return 1;
}

}  // namespace dataconnection_test
