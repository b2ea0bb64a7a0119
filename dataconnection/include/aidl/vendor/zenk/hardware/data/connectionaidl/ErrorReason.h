// Why a bearer allocation request could not be answered in full.
#pragma once

#include <cstdint>
#include <string>

namespace aidl::vendor::zenk::hardware::data::connectionaidl {

enum class ErrorReason : int32_t {
    NONE = 0,
    INVALID_ARGUMENTS = 1,
    NOT_AVAILABLE = 2,
    INTERNAL_ERROR = 3,
};

std::string toString(ErrorReason value);

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl
