// The calls the context manager answers. Each starts with the service's name as a UTF-16
// string; add follows it with the service's binder, get and check answer with one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kbinder {

enum ServiceManagerCode : uint32_t {
    kGetService = 1,    // waits a while for the name to be added
    kCheckService = 2,  // answers at once
    kAddService = 3,
};

constexpr size_t kMaxServiceNameBytes = 127;
constexpr size_t kMaxServices = 256;
// How long one get call waits in the manager; callers that wait longer call again, so a
// manager thread is never tied up for long.
constexpr int kGetServiceWaitMs = 1000;

}  // namespace kbinder
