// Binders across processes through the kernel's binder driver, when the device has one.
#pragma once

#include "binder_internal.h"

namespace binder_detail {

// True when this process talks through the kernel's binder device (opened on first use);
// the socket sessions carry its calls otherwise.
bool kernel_transport_present();

// The service manager through the context-manager process (names already checked).
binder_exception_t kernel_add_service(AIBinder* binder, const char* instance);
// A new reference to the service, or null when it is not registered now (or, with `wait`,
// within a second).
AIBinder* kernel_check_service(const char* instance, bool wait);

// The thread pool the driver grows through its requests for more looper threads.
void kernel_start_thread_pool();
void kernel_join_thread_pool();

}  // namespace binder_detail
