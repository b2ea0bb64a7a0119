// Parcels as the kernel's driver carries them: little-endian words, UTF-16 strings, and
// binder objects as flat_binder_object records whose positions the offsets array lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kbinder {

class LocalNode;
class RemoteRef;

// A binder in a parcel: one of this process's objects, another process's, or none.
struct BinderObject {
    std::shared_ptr<LocalNode> local;
    std::shared_ptr<RemoteRef> remote;
    bool isNull() const { return !local && !remote; }
};

// A parcel to send.
class KernelParcel {
  public:
    // Room for `bytes` in all, so that writing them allocates once.
    void reserve(size_t bytes) { data_.reserve(bytes); }
    void writeInt32(int32_t value);
    // Bytes laid out by another parcel format, carried as they are.
    void writeBytes(const void* bytes, size_t size);
    // False (and nothing written) for text that is not UTF-8.
    bool writeString16(const std::string& utf8);
    // A presence word, then the object's record when there is one.
    void writeBinder(const BinderObject& object);

    const std::vector<uint8_t>& data() const { return data_; }
    const std::vector<uint64_t>& offsets() const { return offsets_; }
    const std::vector<BinderObject>& objects() const { return objects_; }

  private:
    std::vector<uint8_t> data_;
    std::vector<uint64_t> offsets_;
    std::vector<BinderObject> objects_;  // kept alive until the parcel is gone
};

// A parcel received, copied out of the driver's buffer with its objects resolved. Reads never
// pass the data; a failed read leaves the position where it was.
class ReceivedParcel {
  public:
    ReceivedParcel() = default;
    ReceivedParcel(std::vector<uint8_t> data, std::vector<std::pair<size_t, BinderObject>> objects)
        : data_(std::move(data)), objects_(std::move(objects)) {}

    bool readInt32(int32_t* value);
    bool readString16(std::string* utf8);
    // A presence word and, when present, the object recorded at that position.
    bool readBinder(BinderObject* object);

    size_t size() const { return data_.size(); }
    size_t position() const { return position_; }
    const uint8_t* bytes() const { return data_.data(); }
    // Moves the position; false (and unmoved) past the end.
    bool seek(size_t position) {
        if (position > data_.size()) return false;
        position_ = position;
        return true;
    }

  private:
    std::vector<uint8_t> data_;
    std::vector<std::pair<size_t, BinderObject>> objects_;  // by position, ascending
    size_t position_ = 0;
};

// The most UTF-16 units a string in a received parcel may claim.
constexpr int32_t kMaxString16Units = 1 << 16;

}  // namespace kbinder
