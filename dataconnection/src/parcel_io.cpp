/*
 * Reads a string from a parcel by having the binder library fill a std::string in place through
 * the allocator below, then drops the terminating zero it copies in.
 */
#include "parcel_io.h"

namespace aidl::vendor::zenk::hardware::data::connectionaidl::wire {

namespace {

// The length counts the terminating zero, so "abc" arrives as 4 and the string is sized to 4 until
// read_value pops the zero; a length of -1 marks a null string and is refused here.
bool allocate_string(void* data, int32_t length, char** buffer) {
    if (length <= 0) return false;
    auto* text = static_cast<std::string*>(data);
    text->resize(static_cast<size_t>(length));
    *buffer = text->data();
    return true;
}

}  // namespace

binder_status_t read_value(const AParcel* parcel, std::string* value) {
    std::string text;
    const binder_status_t status = AParcel_readString(parcel, &text, allocate_string);
    if (status != STATUS_OK) return status;
    text.pop_back();  // the terminating zero
    *value = std::move(text);
    return STATUS_OK;
}

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl::wire
