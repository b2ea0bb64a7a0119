// Frames of the socket session: a 32-bit payload length, a 32-bit type, the payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace binder_detail {

enum class frame_type : uint32_t {
    hello = 1,     // has root, root is stable, root descriptor
    transact = 2,  // transaction id, target id, code, flags, parcel
    reply = 3,     // transaction id, status, parcel when the status is OK
    release = 4,   // id, number of references handed over that are no longer held
};

constexpr size_t frame_header_size = 8;
// Largest payload: a parcel of up to one mebibyte and its binders.
constexpr size_t max_frame_payload = (1u << 20) + (64u << 10);
// Longest interface descriptor that travels with a binder.
constexpr size_t max_descriptor_length = 1024;

class frame_writer {
  public:
    explicit frame_writer(frame_type type);
    void u32(uint32_t value);
    void u64(uint64_t value);
    void bytes(const uint8_t* data, size_t size);
    void text(const std::string& value);
    size_t size() const { return buffer_.size(); }
    // Drops everything written after the first `size` bytes.
    void truncate(size_t size) { buffer_.resize(size); }
    void patch_u32(size_t offset, uint32_t value);
    // Writes the payload length into the header; false when the payload is too large.
    bool finish();
    const std::vector<uint8_t>& buffer() const { return buffer_; }

  private:
    std::vector<uint8_t> buffer_;
};

// Bounded reads from a payload: every read fails once the payload is used up.
class frame_reader {
  public:
    frame_reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool u32(uint32_t* value);
    bool u64(uint64_t* value);
    bool bytes(size_t count, const uint8_t** at);
    bool text(std::string* value, size_t max_length);
    bool at_end() const { return position_ == size_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Whole-buffer socket I/O, retried on interruption; false on error or end of stream.
bool read_full(int fd, void* buffer, size_t size);
bool write_full(int fd, const void* buffer, size_t size);

}  // namespace binder_detail
