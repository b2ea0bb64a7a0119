// The main of a test service process, as a device starts its service.
#pragma once

#include <aidl/vendor/zenk/hardware/data/connectionaidl/IDataConnection.h>

#include <memory>

namespace dataconnection_test {

// Registers `service` with the service manager as IDataConnection/`name` and gives the
// calling thread to the binder thread pool, serving until the process is stopped. Returns
// only on failure, with the process's exit status.
int serve_instance(
    const std::shared_ptr< ::aidl::vendor::zenk::hardware::data::connectionaidl::IDataConnection>&
        service,
    const char* name);

}  // namespace dataconnection_test
