// The bearers allocated to one data connection.
#pragma once

#include <aidl/vendor/zenk/hardware/data/connectionaidl/BearerInfo.h>
#include <android/binder_parcel.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace aidl::vendor::zenk::hardware::data::connectionaidl {

class AllocatedBearers {
  public:
    static const char* descriptor;

    int32_t cid = 0;
    std::string apn;
    std::vector<BearerInfo> bearers;

    // The size-prefixed body, as for BearerInfo. Neither the array nor its elements may be
    // null on the wire.
    binder_status_t readFromParcel(const AParcel* parcel);
    binder_status_t writeToParcel(AParcel* parcel) const;

    bool operator==(const AllocatedBearers& other) const {
        return std::tie(cid, apn, bearers) == std::tie(other.cid, other.apn, other.bearers);
    }
    bool operator!=(const AllocatedBearers& other) const { return !(*this == other); }
    std::string toString() const;
};

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl
