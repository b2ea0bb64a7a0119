// Parcels: bounded reads and writes of 32- and 64-bit little-endian values, UTF-16 strings,
// strong binders and status headers.
#include <algorithm>
#include <cstring>
#include <string>

#include "binder_internal.h"
#include "utf16.h"

using binder_detail::max_parcel_size;

namespace {

// Picks, at compile time, between a plain copy and byte-by-byte shifts in write_value and
// read_value; the bytes on the wire are little-endian on either host.
constexpr bool host_is_little_endian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Rounds up to whole 32-bit words: padded(0) is 0, padded(5) is 8, padded(8) stays 8.
constexpr size_t padded(size_t n) { return (n + 3) & ~size_t{3}; }

// Room for `n` more bytes at the position; a position past the end is filled with zeros.
[[gnu::noinline]] uint8_t* reserve_growing(AParcel* parcel, size_t n) {
    // The position is compared on its own first, since AParcel_setDataPosition can put it
    // anywhere; only then is max_parcel_size minus the position computed, so the subtraction never
    // wraps and end below cannot overflow.
    if (parcel->position > max_parcel_size || n > max_parcel_size - parcel->position)
        return nullptr;
    const size_t end = parcel->position + n;
    // The caller writes all `n` bytes.
    if (end > parcel->data.size()) parcel->data.extend(end, parcel->position);
    uint8_t* at = parcel->data.data() + parcel->position;
    // The position moves past the bytes before they are written; a caller that fails after
    // reserving must move it back itself, as write_utf16 does.
    parcel->position = end;
    return at;
}

// The same for the common case, a write from within the data that fits its capacity, kept
// small enough to be inlined into every write; anything else takes the call above.
inline uint8_t* reserve(AParcel* parcel, size_t n) {
    binder_detail::byte_buffer& data = parcel->data;
    const size_t position = parcel->position;
    // Capping by max_parcel_size lets one comparison enforce both the buffer's capacity and the
    // parcel limit.
    const size_t room = std::min(data.capacity(), max_parcel_size);
    // A position past the end (after AParcel_setDataPosition) or a write beyond capacity goes to
    // reserve_growing. Example: with capacity 64 below the limit, size 16, position 16 and n 8, 8
    // is at most 48, so the bytes are reserved here and the size becomes 24.
    if (position > data.size() || n > room - position) return reserve_growing(parcel, n);
    // Size grows only when the write runs past the current end; a write inside the data overwrites
    // bytes in place and leaves the size alone.
    if (position + n > data.size()) data.extend_in_place(position + n);
    parcel->position = position + n;
    return data.data() + position;
}

// The next `n` bytes, or null when the data holds fewer; moves past them.
const uint8_t* consume(const AParcel* parcel, size_t n) {
    const size_t size = parcel->data.size();
    // Same order of checks as reserve_growing: a position past the end, reachable through
    // AParcel_setDataPosition, fails here instead of wrapping size minus position.
    if (parcel->position > size || n > size - parcel->position) return nullptr;
    const uint8_t* at = parcel->data.data() + parcel->position;
    // The position changes through a const parcel, so it must be a mutable member; on failure it
    // stays where it was.
    parcel->position += n;
    return at;
}

template <typename T>
binder_status_t write_value(AParcel* parcel, T value) {
    // Every value takes a multiple of four bytes, so a position that starts on a word boundary
    // stays on one.
    static_assert(sizeof(T) % 4 == 0, "parcel values take whole 32-bit words");
    uint8_t* at = reserve(parcel, sizeof(T));
    if (at == nullptr) return STATUS_NO_MEMORY;
    if constexpr (host_is_little_endian) {
        std::memcpy(at, &value, sizeof(T));
    } else {
        // Least significant byte first: an int32_t of -2 becomes FE FF FF FF.
        for (size_t i = 0; i < sizeof(T); ++i) at[i] = uint8_t(uint64_t(value) >> (8 * i));
    }
    return STATUS_OK;
}

template <typename T>
binder_status_t read_value(const AParcel* parcel, T* value) {
    const uint8_t* at = consume(parcel, sizeof(T));
    // Neither the position nor *value changes when the data runs short.
    if (at == nullptr) return STATUS_NOT_ENOUGH_DATA;
    if constexpr (host_is_little_endian) {
        std::memcpy(value, at, sizeof(T));
    } else {
        uint64_t bits = 0;
        // Rebuilds the value from little-endian bytes; FE FF FF FF gives the bits 0xFFFFFFFE,
        // which the conversion to int32_t turns into -2.
        for (size_t i = 0; i < sizeof(T); ++i) bits |= uint64_t(at[i]) << (8 * i);
        *value = T(bits);
    }
    return STATUS_OK;
}

binder_status_t write_utf16(AParcel* parcel, const std::u16string& units) {
    // Code units plus a zero terminator, two bytes each, rounded to a word: three units take 8
    // bytes, four units take 12.
    const size_t bytes = padded((units.size() + 1) * 2);
    // These limits are checked before anything is written, so a string rejected here leaves the
    // parcel untouched.
    if (units.size() > size_t(INT32_MAX) || bytes > max_parcel_size) return STATUS_NO_MEMORY;
    const size_t start = parcel->position;
    binder_status_t status = AParcel_writeInt32(parcel, int32_t(units.size()));
    uint8_t* at = status == STATUS_OK ? reserve(parcel, bytes) : nullptr;
    if (at == nullptr) {
        // Puts the position back to before the count so the next write starts where this string
        // would have.
        parcel->position = start;
        return STATUS_NO_MEMORY;
    }
    // Zeroing the whole area sets the terminator and any padding; the loop then fills only the
    // units, low byte first whatever the host's order.
    std::memset(at, 0, bytes);
    for (size_t i = 0; i < units.size(); ++i) {
        at[2 * i] = uint8_t(units[i]);
        at[2 * i + 1] = uint8_t(units[i] >> 8);
    }
    return STATUS_OK;
}

// Skips `size` bytes after the current position, refusing sizes that leave the data.
binder_status_t skip(const AParcel* parcel, int32_t size) {
    // Negative sizes are refused outright; consume then refuses any size that runs past the data,
    // leaving the position unchanged.
    if (size < 0) return STATUS_BAD_VALUE;
    return consume(parcel, size_t(size)) == nullptr ? STATUS_BAD_VALUE : STATUS_OK;
}

}  // namespace

// Zeroing happens only when clear_on_delete is set; each binder in objects then drops the one
// strong reference AParcel_writeStrongBinder took for it.
AParcel::~AParcel() {
    if (clear_on_delete && data.size() != 0) std::memset(data.data(), 0, data.size());
    for (AIBinder* binder : objects) AIBinder_decStrong(binder);
}

namespace binder_detail {

// Reads a count of UTF-16 units, the units and their zero terminator, and converts them to UTF-8.
// A count of -1 marks null: *is_null is set and text is empty. Any later failure puts the position
// back before the count.
binder_status_t read_utf8(const AParcel* parcel, std::string* text, bool* is_null) {
    const size_t start = parcel->position;
    int32_t count = 0;
    binder_status_t status = AParcel_readInt32(parcel, &count);
    if (status != STATUS_OK) return status;
    *is_null = count == -1;
    text->clear();
    if (count == -1) return STATUS_OK;
    // Counted in 64 bits: on a 32-bit build a length near INT32_MAX would wrap to a few bytes.
    const uint64_t bytes = count < 0 ? 0 : ((uint64_t(count) + 1) * 2 + 3) & ~uint64_t{3};
    // Bytes left after the position, 0 when the position is past the end.
    const size_t left = parcel->data.size() - std::min(parcel->position, parcel->data.size());
    // Checking against left first means the cast to size_t only sees a size the data holds.
    // Example: count 3 needs (8 + 3) & ~3 = 8 bytes. Other negative counts get no bytes and fail
    // below.
    const uint8_t* at = count < 0 || bytes > left ? nullptr : consume(parcel, size_t(bytes));
    std::u16string units(at == nullptr ? 0 : size_t(count), u'\0');
    for (size_t i = 0; at != nullptr && i < units.size(); ++i)
        units[i] = char16_t(at[2 * i] | (at[2 * i + 1] << 8));
    // The two bytes after the last unit must be zero; they lie inside the consumed area, which is
    // at least 2 * count + 2 bytes. For three units, bytes 6 and 7 are checked.
    const bool terminated =
        at != nullptr && at[2 * units.size()] == 0 && at[2 * units.size() + 1] == 0;
    // A missing terminator or UTF-16 that does not convert gives STATUS_BAD_VALUE, with the
    // position back before the count and text empty.
    if (!terminated || !utf16_to_utf8(units.data(), units.size(), text)) {
        parcel->position = start;
        text->clear();
        return STATUS_BAD_VALUE;
    }
    return STATUS_OK;
}

binder_status_t write_raw(AParcel* parcel, const void* data, size_t size) {
    if (size > max_parcel_size) return STATUS_NO_MEMORY;
    // Example: 5 bytes reserve 8; the memcpy fills 5 and the memset zeroes the last 3.
    uint8_t* at = reserve(parcel, padded(size));
    if (at == nullptr) return STATUS_NO_MEMORY;
    // With size 0 nothing is reserved or copied, so data may then be null.
    if (size != 0) std::memcpy(at, data, size);
    std::memset(at + size, 0, padded(size) - size);
    return STATUS_OK;
}

binder_status_t write_utf8(AParcel* parcel, const std::string& text) {
    // Goes through AParcel_writeString, so the UTF-8 text reaches the wire as UTF-16 with its unit
    // count.
    return AParcel_writeString(parcel, text.data(), int32_t(text.size()));
}

}  // namespace binder_detail

extern "C" {

AParcel* AParcel_create(void) { return new AParcel; }

void AParcel_delete(AParcel* parcel) { delete parcel; }

binder_status_t AParcel_setDataPosition(const AParcel* parcel, int32_t position) {
    // Only negative positions are refused; a position past the end makes later reads fail and
    // later writes fill the gap with zeros.
    if (position < 0) return STATUS_BAD_VALUE;
    parcel->position = size_t(position);
    return STATUS_OK;
}

int32_t AParcel_getDataPosition(const AParcel* parcel) { return int32_t(parcel->position); }

int32_t AParcel_getDataSize(const AParcel* parcel) { return int32_t(parcel->data.size()); }

void AParcel_reset(AParcel* parcel) {
    // Drops the references the parcel held before forgetting the binders; clear_on_delete is left
    // as it was.
    for (AIBinder* binder : parcel->objects) AIBinder_decStrong(binder);
    parcel->objects.clear();
    parcel->data.clear();
    parcel->position = 0;
}

binder_status_t AParcel_writeInt32(AParcel* parcel, int32_t value) {
    return write_value(parcel, value);
}
binder_status_t AParcel_writeUint32(AParcel* parcel, uint32_t value) {
    return write_value(parcel, value);
}
binder_status_t AParcel_writeInt64(AParcel* parcel, int64_t value) {
    return write_value(parcel, value);
}
binder_status_t AParcel_writeUint64(AParcel* parcel, uint64_t value) {
    return write_value(parcel, value);
}
binder_status_t AParcel_writeBool(AParcel* parcel, bool value) {
    return write_value(parcel, int32_t(value ? 1 : 0));
}
binder_status_t AParcel_readInt32(const AParcel* parcel, int32_t* value) {
    return read_value(parcel, value);
}
binder_status_t AParcel_readUint32(const AParcel* parcel, uint32_t* value) {
    return read_value(parcel, value);
}
binder_status_t AParcel_readInt64(const AParcel* parcel, int64_t* value) {
    return read_value(parcel, value);
}
binder_status_t AParcel_readUint64(const AParcel* parcel, uint64_t* value) {
    return read_value(parcel, value);
}
binder_status_t AParcel_readBool(const AParcel* parcel, bool* value) {
    int32_t word = 0;
    const binder_status_t status = read_value(parcel, &word);
    // Any non-zero word reads as true; *value is untouched on failure.
    if (status == STATUS_OK) *value = word != 0;
    return status;
}

binder_status_t AParcel_writeString(AParcel* parcel, const char* string, int32_t length) {
    // -1 writes just the null marker, a count of -1 with no units.
    if (length == -1) return AParcel_writeInt32(parcel, -1);
    // A null string with length 0 is accepted and written as an empty string.
    if (length < 0 || (string == nullptr && length != 0)) return STATUS_BAD_VALUE;
    std::u16string units;
    // length counts UTF-8 bytes while the wire counts UTF-16 units: the two-byte "é" is written
    // with a count of 1.
    if (!binder_detail::utf8_to_utf16(string, size_t(length), &units)) return STATUS_BAD_VALUE;
    return write_utf16(parcel, units);
}

binder_status_t AParcel_readString(const AParcel* parcel, void* stringData,
                                   AParcel_stringAllocator allocator) {
    // The allocator is asked once: with -1 for a null string, otherwise with the length including
    // the terminator. Any refusal puts the position back before the string.
    const size_t start = parcel->position;
    std::string text;
    bool is_null = false;
    binder_status_t status = binder_detail::read_utf8(parcel, &text, &is_null);
    if (status != STATUS_OK) return status;
    char* buffer = nullptr;
    if (is_null) {
        // An allocator that accepts -1 takes the null; one that refuses it gets
        // STATUS_UNEXPECTED_NULL.
        if (allocator(stringData, -1, &buffer)) return STATUS_OK;
        parcel->position = start;
        return STATUS_UNEXPECTED_NULL;
    }
    if (!allocator(stringData, int32_t(text.size() + 1), &buffer) || buffer == nullptr) {
        parcel->position = start;
        return STATUS_NO_MEMORY;
    }
    // Copies the terminator too, filling exactly the size the allocator was given.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return STATUS_OK;
}

binder_status_t AParcel_writeStrongBinder(AParcel* parcel, AIBinder* binder) {
    // Null is written as a zero slot, eight zero bytes.
    if (binder == nullptr) return write_value(parcel, uint64_t{0});
    // Low word 1 marks a binder, high word is its index in objects: the third binder written gives
    // 1 | 2 << 32, on the wire 01 00 00 00 02 00 00 00.
    const uint64_t slot = 1 | uint64_t(parcel->objects.size()) << 32;
    const binder_status_t status = write_value(parcel, slot);
    if (status != STATUS_OK) return status;
    // The reference is taken only once the slot is written; the parcel holds it until
    // AParcel_reset or deletion.
    AIBinder_incStrong(binder);
    parcel->objects.push_back(binder);
    return STATUS_OK;
}

binder_status_t AParcel_readStrongBinder(const AParcel* parcel, AIBinder** binder) {
    const size_t start = parcel->position;
    uint32_t present = 0, index = 0;
    binder_status_t status = read_value(parcel, &present);
    if (status == STATUS_OK) status = read_value(parcel, &index);
    // A present flag above 1, or an index outside objects, is refused; after AParcel_unmarshal
    // objects is empty, so any present binder fails here.
    if (status == STATUS_OK && (present > 1 || (present == 1 && index >= parcel->objects.size())))
        status = STATUS_BAD_VALUE;
    if (status != STATUS_OK) {
        parcel->position = start;
        return status;
    }
    *binder = present == 0 ? nullptr : parcel->objects[index];
    // The caller gets a reference of its own, separate from the parcel's.
    if (*binder != nullptr) AIBinder_incStrong(*binder);
    return STATUS_OK;
}

binder_status_t AParcel_writeStatusHeader(AParcel* parcel, const AStatus* status) {
    // A transaction failure writes nothing: its own status code becomes the call's result.
    if (status->exception == EX_TRANSACTION_FAILED) return status->status;
    binder_status_t result = AParcel_writeInt32(parcel, status->exception);
    if (result != STATUS_OK || status->exception == EX_NONE) return result;
    // After the exception word come the message, a zero trace size and, for EX_SERVICE_SPECIFIC
    // only, the service-specific code.
    result = binder_detail::write_utf8(parcel, status->message);
    // No remote stack trace follows.
    if (result == STATUS_OK) result = AParcel_writeInt32(parcel, 0);
    if (result == STATUS_OK && status->exception == EX_SERVICE_SPECIFIC)
        result = AParcel_writeInt32(parcel, status->service_specific);
    return result;
}

binder_status_t AParcel_readStatusHeader(const AParcel* parcel, AStatus** status) {
    const size_t start = parcel->position;
    // Every failure puts the position back to before the header, so the caller can read the reply
    // again.
    auto fail = [&](binder_status_t result) {
        parcel->position = start;
        return result;
    };
    int32_t exception = 0;
    binder_status_t result = AParcel_readInt32(parcel, &exception);
    if (result == STATUS_OK && exception == EX_HAS_REPLY_HEADER) {
        // A header this side does not use: its size counts the size field itself.
        int32_t header_size = 0;
        result = AParcel_readInt32(parcel, &header_size);
        // header_size counts its own four bytes: 12 skips 8 more bytes before the real exception
        // word; anything below 4 becomes -1, which skip refuses.
        if (result == STATUS_OK) result = skip(parcel, header_size < 4 ? -1 : header_size - 4);
        if (result == STATUS_OK) result = AParcel_readInt32(parcel, &exception);
    }
    if (result != STATUS_OK) return fail(result);
    if (exception == EX_NONE) {
        *status = AStatus_newOk();
        return STATUS_OK;
    }
    std::string message;
    bool is_null = false;
    int32_t trace_size = 0, specific = 0;
    // A null message reads as an empty string; is_null is not looked at.
    result = binder_detail::read_utf8(parcel, &message, &is_null);
    if (result == STATUS_OK) result = AParcel_readInt32(parcel, &trace_size);
    // The trace bytes are skipped unread; a negative size is refused.
    if (result == STATUS_OK) result = skip(parcel, trace_size);
    if (result == STATUS_OK && exception == EX_SERVICE_SPECIFIC)
        result = AParcel_readInt32(parcel, &specific);
    if (result != STATUS_OK) return fail(result);
    *status = exception == EX_SERVICE_SPECIFIC
                  ? AStatus_fromServiceSpecificErrorWithMessage(specific, message.c_str())
                  : AStatus_fromExceptionCodeWithMessage(exception, message.c_str());
    return STATUS_OK;
}

binder_status_t AParcel_marshal(const AParcel* parcel, uint8_t* buffer, size_t start, size_t len) {
    // A parcel holding any binder objects is refused outright; otherwise only the bytes are
    // copied.
    if (!parcel->objects.empty()) return STATUS_INVALID_OPERATION;
    const size_t size = parcel->data.size();
    // Written so that start + len is never computed and cannot wrap.
    if (start > size || len > size - start) return STATUS_BAD_VALUE;
    if (len != 0) std::memcpy(buffer, parcel->data.data() + start, len);
    return STATUS_OK;
}

binder_status_t AParcel_unmarshal(AParcel* parcel, const uint8_t* buffer, size_t len) {
    // Checked before the reset, so an oversized buffer leaves the parcel unchanged; the reset
    // drops any held binders and sets the position to 0.
    if (len > max_parcel_size) return STATUS_NO_MEMORY;
    AParcel_reset(parcel);
    parcel->data.assign(buffer, buffer + len);
    return STATUS_OK;
}

}  // extern "C"
