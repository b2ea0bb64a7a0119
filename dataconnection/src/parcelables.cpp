// The two parcelables and the text forms of the package's types.
#include <aidl/vendor/zenk/hardware/data/connectionaidl/AllocatedBearers.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BearerInfo.h>

#include "parcel_io.h"

namespace aidl::vendor::zenk::hardware::data::connectionaidl {

const char* BearerInfo::descriptor = "vendor.zenk.hardware.data.connectionaidl.BearerInfo";
const char* AllocatedBearers::descriptor =
    "vendor.zenk.hardware.data.connectionaidl.AllocatedBearers";

// Members are read in the order writeToParcel writes them; read_body stops early on a shorter
// body, leaving later members as they were, and skips any members past the ones named here.
binder_status_t BearerInfo::readFromParcel(const AParcel* parcel) {
    return wire::read_body(parcel, &bearerId, &ratType, &qci);
}

// The order here is the wire layout and must stay in step with readFromParcel.
binder_status_t BearerInfo::writeToParcel(AParcel* parcel) const {
    return wire::write_body(parcel, bearerId, ratType, qci);
}

// ratType and qci are printed as their integer values through std::to_string, not by name.
std::string BearerInfo::toString() const {
    return "BearerInfo{bearerId: " + std::to_string(bearerId) +
           ", ratType: " + std::to_string(ratType) + ", qci: " + std::to_string(qci) + "}";
}

binder_status_t AllocatedBearers::readFromParcel(const AParcel* parcel) {
    // The array is read element by element through read_value, so each BearerInfo brings its own
    // presence marker and size-prefixed body.
    return wire::read_body(parcel, &cid, &apn, &bearers);
}

binder_status_t AllocatedBearers::writeToParcel(AParcel* parcel) const {
    return wire::write_body(parcel, cid, apn, bearers);
}

std::string AllocatedBearers::toString() const {
    std::string text =
        "AllocatedBearers{cid: " + std::to_string(cid) + ", apn: " + apn + ", bearers: [";
    // Elements are joined with ", ", with nothing before the first.
    for (size_t i = 0; i < bearers.size(); ++i) text += (i ? ", " : "") + bearers[i].toString();
    return text + "]}";
}

namespace {

// Uses the enumerator's integer value as an index into names: a value whose integer is 3 gives
// names[3], "BUSY" for StatusCode, while a negative value or one of N or more prints as its
// number, so 7 gives "7".
template <typename E, size_t N>
std::string name_of(E value, const char* const (&names)[N]) {
    const auto index = static_cast<int32_t>(value);
    if (index >= 0 && size_t(index) < N) return names[index];
    return std::to_string(index);
}

}  // namespace

// The table order has to follow the enumerators' integer values, since the value itself is the
// index.
std::string toString(ErrorReason value) {
    static const char* const names[] = {"NONE", "INVALID_ARGUMENTS", "NOT_AVAILABLE",
                                        "INTERNAL_ERROR"};
    return name_of(value, names);
}

std::string toString(StatusCode value) {
    static const char* const names[] = {"OK", "FAILED", "NOT_SUPPORTED", "BUSY"};
    return name_of(value, names);
}

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl
