// Reading and writing the package's values in parcels: integers, enumerations, strings,
// interfaces, parcelables (with their presence marker), arrays, and the size-prefixed body
// of a parcelable.
#pragma once

#include <aidl/vendor/zenk/hardware/data/connectionaidl/AllocatedBearers.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BearerInfo.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/ErrorReason.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/StatusCode.h>
#include <android/binder_interface_utils.h>
#include <android/binder_parcel.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace aidl::vendor::zenk::hardware::data::connectionaidl::wire {

template <typename T>
constexpr bool is_parcelable = std::is_same_v<T, BearerInfo> || std::is_same_v<T, AllocatedBearers>;

inline binder_status_t write_value(AParcel* parcel, int32_t value) {
    return AParcel_writeInt32(parcel, value);
}
inline binder_status_t read_value(const AParcel* parcel, int32_t* value) {
    return AParcel_readInt32(parcel, value);
}

template <typename E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
binder_status_t write_value(AParcel* parcel, E value) {
    return AParcel_writeInt32(parcel, static_cast<int32_t>(value));
}
template <typename E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
binder_status_t read_value(const AParcel* parcel, E* value) {
    int32_t raw = 0;
    const binder_status_t status = AParcel_readInt32(parcel, &raw);
    if (status == STATUS_OK) *value = static_cast<E>(raw);
    return status;
}

inline binder_status_t write_value(AParcel* parcel, const std::string& value) {
    return AParcel_writeString(parcel, value.data(), static_cast<int32_t>(value.size()));
}
// A null string is refused (STATUS_UNEXPECTED_NULL): no string of the package is nullable.
binder_status_t read_value(const AParcel* parcel, std::string* value);

// Interfaces travel as strong binders.
template <typename I, std::enable_if_t<std::is_base_of_v<::ndk::ICInterface, I>, int> = 0>
binder_status_t write_value(AParcel* parcel, const std::shared_ptr<I>& value) {
    return I::writeToParcel(parcel, value);
}
template <typename I, std::enable_if_t<std::is_base_of_v<::ndk::ICInterface, I>, int> = 0>
binder_status_t read_value(const AParcel* parcel, std::shared_ptr<I>* value) {
    return I::readFromParcel(parcel, value);
}

// A parcelable: presence marker 1, then its body. A marker of 0 (null) is refused.
template <typename P, std::enable_if_t<is_parcelable<P>, int> = 0>
binder_status_t write_value(AParcel* parcel, const P& value) {
    const binder_status_t status = AParcel_writeInt32(parcel, 1);
    return status != STATUS_OK ? status : value.writeToParcel(parcel);
}
template <typename P, std::enable_if_t<is_parcelable<P>, int> = 0>
binder_status_t read_value(const AParcel* parcel, P* value) {
    int32_t present = 0;
    const binder_status_t status = AParcel_readInt32(parcel, &present);
    if (status != STATUS_OK) return status;
    if (present == 0) return STATUS_UNEXPECTED_NULL;
    return value->readFromParcel(parcel);
}

// The fewest bytes a value takes in a parcel: a word for integers and enumerations; two for
// strings (length and terminator), interfaces (presence and index) and parcelables (presence
// and size).
template <typename T>
constexpr int64_t min_wire_size = std::is_integral_v<T> || std::is_enum_v<T> ? 4 : 8;

// An array: element count, then the elements. A count of -1 (null) is refused; so is a count
// the rest of the data could not hold. The elements are read one by one into room for that
// many, so what an array takes in memory stays within a fixed multiple of its parcel bytes.
template <typename T>
binder_status_t write_value(AParcel* parcel, const std::vector<T>& values) {
    if (values.size() > size_t(INT32_MAX)) return STATUS_BAD_VALUE;
    binder_status_t status = AParcel_writeInt32(parcel, static_cast<int32_t>(values.size()));
    for (size_t i = 0; status == STATUS_OK && i < values.size(); ++i)
        status = write_value(parcel, values[i]);
    return status;
}
template <typename T>
binder_status_t read_value(const AParcel* parcel, std::vector<T>* values) {
    int32_t count = 0;
    binder_status_t status = AParcel_readInt32(parcel, &count);
    if (status != STATUS_OK) return status;
    if (count == -1) return STATUS_UNEXPECTED_NULL;
    const int64_t left = int64_t(AParcel_getDataSize(parcel)) - AParcel_getDataPosition(parcel);
    if (count < 0 || int64_t(count) * min_wire_size < T >> left) return STATUS_BAD_VALUE;
    std::vector<T> read;
    read.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; status == STATUS_OK && i < count; ++i) {
        T element{};
        status = read_value(parcel, &element);
        if (status == STATUS_OK) read.push_back(std::move(element));
    }
    if (status == STATUS_OK) *values = std::move(read);
    return status;
}

// Writes `values` in order, stopping at the first failure.
template <typename... T>
binder_status_t write_all([[maybe_unused]] AParcel* parcel, const T&... values) {
    binder_status_t status = STATUS_OK;
    ((status = status == STATUS_OK ? write_value(parcel, values) : status), ...);
    return status;
}

// Reads into `values` in order, stopping at the first failure.
template <typename... T>
binder_status_t read_all([[maybe_unused]] const AParcel* parcel, T*... values) {
    binder_status_t status = STATUS_OK;
    ((status = status == STATUS_OK ? read_value(parcel, values) : status), ...);
    return status;
}

// A parcelable body: its size in bytes (the size field included), then the members. The
// size is written as 0 first and filled in once the members are written.
template <typename... T>
binder_status_t write_body(AParcel* parcel, const T&... members) {
    const int32_t start = AParcel_getDataPosition(parcel);
    binder_status_t status = AParcel_writeInt32(parcel, 0);
    if (status == STATUS_OK) status = write_all(parcel, members...);
    if (status != STATUS_OK) return status;
    const int32_t end = AParcel_getDataPosition(parcel);
    AParcel_setDataPosition(parcel, start);
    status = AParcel_writeInt32(parcel, end - start);
    AParcel_setDataPosition(parcel, end);
    return status;
}

// Reads a body written by this or another version: members past the size keep their
// defaults, and members a newer writer appended are skipped, by ending at start + size.
// A size below 4, or one that would end past the largest position, is STATUS_BAD_VALUE; so
// is a body whose members run past its size. No writer makes one (an older, shorter body
// ends on a member boundary), and going back to start + size would let the next value
// begin inside this one's members: each array element could start inside the previous
// element's string and copy nearly all of it again.
template <typename... T>
binder_status_t read_body(const AParcel* parcel, T*... members) {
    const int32_t start = AParcel_getDataPosition(parcel);
    int32_t size = 0;
    binder_status_t status = AParcel_readInt32(parcel, &size);
    if (status != STATUS_OK) return status;
    if (size < 4 || size > INT32_MAX - start) return STATUS_BAD_VALUE;
    int32_t consumed = 4;  // bytes read since the start
    auto read_member = [&](auto* member) {
        if (status != STATUS_OK || consumed >= size) return;
        status = read_value(parcel, member);
        // An integer takes one word; the parcel is asked about anything longer.
        if constexpr (std::is_same_v<decltype(member), int32_t*>) {
            consumed += 4;
        } else {
            consumed = AParcel_getDataPosition(parcel) - start;
        }
    };
    (read_member(members), ...);
    if (status != STATUS_OK) return status;
    if (AParcel_getDataPosition(parcel) - start > size) return STATUS_BAD_VALUE;
    return AParcel_setDataPosition(parcel, start + size);
}

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl::wire
