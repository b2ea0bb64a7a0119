// The test data-connection service, started as a device starts its service: it registers
// with the service manager under IDataConnection/default and gives its main thread to the
// binder thread pool, serving until the process is stopped.
#include <android/binder_manager.h>
#include <android/binder_process.h>

#include <cstdio>
#include <string>

#include "test_impls.h"

int main() {
    namespace dc = ::aidl::vendor::zenk::hardware::data::connectionaidl;
    ABinderProcess_setThreadPoolMaxThreadCount(4);
    auto service = ndk::SharedRefBase::make<dataconnection_test::test_service>();
    const std::string instance = std::string(dc::IDataConnection::descriptor) + "/default";
    if (AServiceManager_addService(service->asBinder().get(), instance.c_str()) != EX_NONE) {
        std::fprintf(stderr, "cannot register %s\n", instance.c_str());
        return 1;
    }
    ABinderProcess_startThreadPool();
    ABinderProcess_joinThreadPool();
    return 1;
}
