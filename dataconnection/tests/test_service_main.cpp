// The test data-connection service, started as a device starts its service: it registers
// with the service manager under IDataConnection/default and gives its main thread to the
// binder thread pool, serving until the process is stopped.
#include "serve_instance.h"
#include "test_impls.h"

int main() {
    return dataconnection_test::serve_instance(
        ndk::SharedRefBase::make<dataconnection_test::test_service>(), "default");
}
