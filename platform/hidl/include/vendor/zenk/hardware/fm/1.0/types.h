#pragma once

// Types of the FM HCI interface package.
#include <stdint.h>

namespace vendor {
namespace zenk {
namespace hardware {
namespace fm {
namespace V1_0 {

// Outcome of initialize(), reported through IFmHciCallbacks::initializationComplete.
enum class Status : int32_t {
    SUCCESS = 0,
    INITIALIZATION_ERROR = 2,
};

}  // namespace V1_0
}  // namespace fm
}  // namespace hardware
}  // namespace zenk
}  // namespace vendor
