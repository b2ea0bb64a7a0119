// One bearer of an allocation.
#pragma once

#include <android/binder_parcel.h>

#include <cstdint>
#include <string>
#include <tuple>

namespace aidl::vendor::zenk::hardware::data::connectionaidl {

class BearerInfo {
  public:
    static const char* descriptor;

    int32_t bearerId = 0;
    int32_t ratType = 0;
    int32_t qci = 0;

    // The size-prefixed body; reading honours the size, so shorter and longer versions of
    // the body are read too.
    binder_status_t readFromParcel(const AParcel* parcel);
    binder_status_t writeToParcel(AParcel* parcel) const;

    bool operator==(const BearerInfo& other) const {
        return std::tie(bearerId, ratType, qci) ==
               std::tie(other.bearerId, other.ratType, other.qci);
    }
    bool operator!=(const BearerInfo& other) const { return !(*this == other); }
    std::string toString() const;
};

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl
