// The service manager: services registered under instance names, found by other processes.
//
// On this host a registered service is served on a Unix-domain socket named after its
// instance in the service directory: $BINDER_SERVICE_DIR, or /tmp/binder-services when that
// is unset. Which instances are declared is read from the VINTF manifest fragments in the
// directories of $BINDER_VINTF_MANIFEST_DIRS (separated by colons).
#pragma once

#include <android/binder_ibinder.h>
#include <android/binder_status.h>

#ifdef __cplusplus
extern "C" {
#endif

// Registers a VINTF-stable binder under `instance`, served to other processes until this one
// ends. EX_NONE on success; EX_ILLEGAL_ARGUMENT for a null or unusable name, a null binder,
// one that is not stable, or a name this process registered already; EX_ILLEGAL_STATE when
// the service cannot be offered (another live process serves the name, or the directory
// cannot be used).
binder_exception_t AServiceManager_addService(AIBinder* binder, const char* instance);
// A new strong reference to the service, or null when nothing serves it now. This process's
// own services come back as their local binders.
AIBinder* AServiceManager_checkService(const char* instance);
// The same, waiting for as long as it takes the service to come.
AIBinder* AServiceManager_waitForService(const char* instance);
// Whether a VINTF manifest declares the instance ("package.IName/instance").
bool AServiceManager_isDeclared(const char* instance);

#ifdef __cplusplus
}
#endif
