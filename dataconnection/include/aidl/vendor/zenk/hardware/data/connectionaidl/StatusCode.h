// The service's immediate answer to a request whose result follows later.
#pragma once

#include <cstdint>
#include <string>

namespace aidl::vendor::zenk::hardware::data::connectionaidl {

enum class StatusCode : int32_t {
    OK = 0,
    FAILED = 1,
    NOT_SUPPORTED = 2,
    BUSY = 3,
};

std::string toString(StatusCode value);

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl
