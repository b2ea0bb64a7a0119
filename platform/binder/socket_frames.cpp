// Encoding and bounded decoding of session frames, and socket I/O for them.
#include "socket_frames.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace binder_detail {

namespace {

// Least significant byte first: 0x01020304 is stored as 04 03 02 01.
void put_u32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

}  // namespace

// The header starts zeroed; bytes 4 to 7 hold the type and bytes 0 to 3 stay zero until finish
// writes the length.
frame_writer::frame_writer(frame_type type) : buffer_(frame_header_size, 0) {
    put_u32(buffer_.data() + 4, uint32_t(type));
}

void frame_writer::u32(uint32_t value) {
    uint8_t bytes_le[4];
    put_u32(bytes_le, value);
    bytes(bytes_le, sizeof(bytes_le));
}

// Low half first, the order frame_reader::u64 expects.
void frame_writer::u64(uint64_t value) {
    u32(uint32_t(value));
    u32(uint32_t(value >> 32));
}

void frame_writer::bytes(const uint8_t* data, size_t size) {
    buffer_.insert(buffer_.end(), data, data + size);
}

// A length prefix with no terminator: "ab" becomes 02 00 00 00 61 62.
void frame_writer::text(const std::string& value) {
    u32(uint32_t(value.size()));
    bytes(reinterpret_cast<const uint8_t*>(value.data()), value.size());
}

// The offset counts from the start of the buffer, header included, and must point at four bytes
// already written.
void frame_writer::patch_u32(size_t offset, uint32_t value) {
    put_u32(buffer_.data() + offset, value);
}

// The length excludes the header: 8 header bytes and 12 payload bytes give 12; when too large, the
// header length stays as it was and false is returned.
bool frame_writer::finish() {
    const size_t payload = buffer_.size() - frame_header_size;
    if (payload > max_frame_payload) return false;
    put_u32(buffer_.data(), uint32_t(payload));
    return true;
}

bool frame_reader::bytes(size_t count, const uint8_t** at) {
    // Compared with the bytes left rather than position plus count, so a huge count cannot
    // overflow.
    if (count > size_ - position_) return false;
    *at = data_ + position_;
    position_ += count;
    return true;
}

bool frame_reader::u32(uint32_t* value) {
    const uint8_t* at = nullptr;
    if (!bytes(4, &at)) return false;
    *value = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    return true;
}

bool frame_reader::u64(uint64_t* value) {
    uint32_t low = 0, high = 0;
    if (!u32(&low) || !u32(&high)) return false;
    *value = uint64_t(high) << 32 | low;
    return true;
}

bool frame_reader::text(std::string* value, size_t max_length) {
    uint32_t length = 0;
    const uint8_t* at = nullptr;
    // The length is checked against max_length before any data is taken; a failed text may still
    // have used the four length bytes.
    if (!u32(&length) || length > max_length || !bytes(length, &at)) return false;
    value->assign(reinterpret_cast<const char*>(at), length);
    return true;
}

bool read_full(int fd, void* buffer, size_t size) {
    auto* at = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t n = ::read(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        // A zero read is the end of the stream; bytes read before it are lost to the caller.
        if (n <= 0) return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

bool write_full(int fd, const void* buffer, size_t size) {
    const auto* at = static_cast<const uint8_t*>(buffer);
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = ::send(fd, at, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace binder_detail
