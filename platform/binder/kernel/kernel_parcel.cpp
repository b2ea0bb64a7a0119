// Writing and reading kernel-transport parcels.
#include "kernel_parcel.h"

#include <linux/android/binder.h>

#include <cstring>

#include "../utf16.h"
#include "kernel_objects.h"

namespace kbinder {

namespace {
// Rounds a byte count up to the next multiple of four, the word size every parcel item is aligned
// to: 5 gives 8, 8 stays 8.
size_t padded(size_t bytes) { return (bytes + 3) & ~size_t{3}; }
}  // namespace

void KernelParcel::writeInt32(int32_t value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    data_.insert(data_.end(), bytes, bytes + sizeof(value));
}

void KernelParcel::writeBytes(const void* bytes, size_t size) {
    const auto* first = static_cast<const uint8_t*>(bytes);
    data_.insert(data_.end(), first, first + size);
}

// The text is converted before anything is appended, so a failed conversion leaves the parcel
// unchanged.
bool KernelParcel::writeString16(const std::string& utf8) {
    std::u16string units;
    if (!binder_detail::utf8_to_utf16(utf8.data(), utf8.size(), &units)) return false;
    writeInt32(static_cast<int32_t>(units.size()));
    size_t start = data_.size();
    // Room for the units plus a terminating unit, padded to a word. "ab" gives 2 units, (2 + 1) *
    // 2 = 6 bytes, padded to 8. Because resize zero-fills, the terminator and the padding are both
    // zero.
    size_t bytes = (units.size() + 1) * sizeof(char16_t);
    data_.resize(start + padded(bytes), 0);
    memcpy(data_.data() + start, units.data(), units.size() * sizeof(char16_t));
    return true;
}

// The record follows the presence word, so the offsets entry names the record's position and not
// the presence word's. ReceivedParcel::readBinder relies on this layout.
void KernelParcel::writeBinder(const BinderObject& object) {
    writeInt32(object.isNull() ? 0 : 1);
    if (object.isNull()) return;
    flat_binder_object record{};
    if (object.local) {
        record.hdr.type = BINDER_TYPE_BINDER;
        record.binder = object.local->address();
        record.cookie = object.local->address();
    } else {
        record.hdr.type = BINDER_TYPE_HANDLE;
        record.handle = object.remote->handle();
    }
    // Flags stay 0: no file descriptors travel, and strong references are the only kind sent.
    offsets_.push_back(data_.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    data_.insert(data_.end(), bytes, bytes + sizeof(record));
    // Holding the object keeps a local node or remote handle alive until the parcel is gone, so it
    // outlasts the send.
    objects_.push_back(object);
}

bool ReceivedParcel::readInt32(int32_t* value) {
    if (data_.size() - position_ < sizeof(*value)) return false;
    memcpy(value, data_.data() + position_, sizeof(*value));
    position_ += sizeof(*value);
    return true;
}

bool ReceivedParcel::readString16(std::string* utf8) {
    size_t start = position_;
    int32_t count;
    if (!readInt32(&count)) return false;
    size_t bytes = padded((static_cast<size_t>(count) + 1) * sizeof(char16_t));
    // A negative count is rejected before the byte count computed from it is used; the position is
    // restored so the read leaves no trace.
    if (count < 0 || count > kMaxString16Units || data_.size() - position_ < bytes) {
        position_ = start;
        return false;
    }
    std::u16string units(count, u'\0');
    memcpy(units.data(), data_.data() + position_, count * sizeof(char16_t));
    char16_t terminator;
    memcpy(&terminator, data_.data() + position_ + count * sizeof(char16_t), sizeof(terminator));
    // The terminator must be zero and the units must be valid UTF-16, or the read fails.
    if (terminator != 0 || !binder_detail::utf16_to_utf8(units.data(), units.size(), utf8)) {
        position_ = start;
        return false;
    }
    position_ += bytes;
    return true;
}

bool ReceivedParcel::readBinder(BinderObject* object) {
    size_t start = position_;
    int32_t present;
    if (!readInt32(&present)) return false;
    if (present == 0) {
        *object = BinderObject{};
        return true;
    }
    // A binder is accepted only when receive resolved a record exactly where the presence word
    // ends and the word is 1. Any other nonzero word, or a position with no record, fails.
    for (const auto& [at, found] : objects_) {
        if (at == position_ && present == 1) {
            *object = found;
            position_ += sizeof(flat_binder_object);
            return true;
        }
    }
    position_ = start;
    return false;
}

}  // namespace kbinder
