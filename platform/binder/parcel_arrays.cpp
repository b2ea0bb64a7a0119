// Parcels: floating-point, char16_t and byte values, and arrays of every value type.
#include <cstring>

#include "binder_internal.h"

namespace {

// Same-width reinterpretation by copying bytes: 1.0f gives 0x3F800000.
template <typename To, typename From>
To bits_of(From value) {
    static_assert(sizeof(To) == sizeof(From), "same width");
    To bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Element I/O of the packed arrays: every element as the value call of its width.
binder_status_t put(AParcel* p, int32_t v) { return AParcel_writeInt32(p, v); }
// put and get are picked by overload on the element type in write_array and read_array; get stores
// straight into the caller's element and leaves it alone when the read fails.
binder_status_t put(AParcel* p, uint32_t v) { return AParcel_writeUint32(p, v); }
binder_status_t put(AParcel* p, int64_t v) { return AParcel_writeInt64(p, v); }
binder_status_t put(AParcel* p, uint64_t v) { return AParcel_writeUint64(p, v); }
binder_status_t put(AParcel* p, float v) { return AParcel_writeFloat(p, v); }
binder_status_t put(AParcel* p, double v) { return AParcel_writeDouble(p, v); }
binder_status_t put(AParcel* p, char16_t v) { return AParcel_writeChar(p, v); }
binder_status_t get(const AParcel* p, int32_t* v) { return AParcel_readInt32(p, v); }
binder_status_t get(const AParcel* p, uint32_t* v) { return AParcel_readUint32(p, v); }
binder_status_t get(const AParcel* p, int64_t* v) { return AParcel_readInt64(p, v); }
binder_status_t get(const AParcel* p, uint64_t* v) { return AParcel_readUint64(p, v); }
binder_status_t get(const AParcel* p, float* v) { return AParcel_readFloat(p, v); }
binder_status_t get(const AParcel* p, double* v) { return AParcel_readDouble(p, v); }
binder_status_t get(const AParcel* p, char16_t* v) { return AParcel_readChar(p, v); }

// The bytes each element takes at least: what a count is checked against before anything
// is allocated.
template <typename T>
constexpr size_t wire_size = sizeof(T) < 4 ? 4 : sizeof(T);

// Zero rather than a wrapped value when the position is past the end.
size_t bytes_left(const AParcel* parcel) {
    const size_t size = parcel->data.size();
    return parcel->position < size ? size - parcel->position : 0;
}

// Writes the count; STATUS_UNEXPECTED_NULL for elements promised but not given.
binder_status_t write_count(AParcel* parcel, const void* data, int32_t length) {
    // -1 passes and is written as the null marker with no elements; a null pointer with length 0
    // writes an empty array. Refused lengths write nothing.
    if (length < -1 || (data == nullptr && length > 0)) return STATUS_UNEXPECTED_NULL;
    return AParcel_writeInt32(parcel, length);
}

// Reads the count and hands it to `allocate` (which returns false to refuse); on success
// *length is the count (-1 for null). The position goes back on any failure.
template <typename Allocate>
binder_status_t read_count(const AParcel* parcel, size_t element_bytes, int32_t* length,
                           Allocate allocate) {
    // The count is checked here so the allocator is never called with a count the remaining data
    // cannot hold.
    const size_t start = parcel->position;
    binder_status_t status = AParcel_readInt32(parcel, length);
    if (status == STATUS_OK && *length == -1) {
        // An allocator accepting -1 takes the null array; refusing it gives
        // STATUS_UNEXPECTED_NULL.
        status = allocate(-1) ? STATUS_OK : STATUS_UNEXPECTED_NULL;
    } else if (status == STATUS_OK &&
               (*length < 0 || uint64_t(*length) * element_bytes > bytes_left(parcel))) {
        // The product is taken in 64 bits and compared with the bytes after the count: 1000
        // int64_t values need 8000 bytes, so with 100 left the count is refused before any
        // allocation.
        status = STATUS_BAD_VALUE;
    } else if (status == STATUS_OK && !allocate(*length)) {
        // The allocator refusing a count that fits is reported as STATUS_NO_MEMORY.
        status = STATUS_NO_MEMORY;
    }
    if (status != STATUS_OK) parcel->position = start;
    return status;
}

// Reads `length` elements with `read_one(index)`, going back to `start` on a failure.
template <typename ReadOne>
binder_status_t read_elements(const AParcel* parcel, size_t start, int32_t length,
                              ReadOne read_one) {
    binder_status_t status = STATUS_OK;
    // Stops at the first failing element. start is the position before the count, so a failure
    // undoes the whole array for the reader, while elements already read stay in the caller's
    // storage.
    for (int32_t i = 0; status == STATUS_OK && i < length; ++i) status = read_one(size_t(i));
    if (status != STATUS_OK) parcel->position = start;
    return status;
}

// An array whose allocator takes only the count (every element at least a word): reads the
// count, then each element with `read_one(index)`.
template <typename ReadOne>
binder_status_t read_counted(const AParcel* parcel, void* array_data,
                             bool (*allocator)(void*, int32_t), ReadOne read_one) {
    const size_t start = parcel->position;
    int32_t length = 0;
    const binder_status_t status =
        read_count(parcel, 4, &length, [&](int32_t count) { return allocator(array_data, count); });
    if (status != STATUS_OK) return status;
    // start is from before the count, so an element failure rewinds past the count as well.
    return read_elements(parcel, start, length, read_one);
}

template <typename T>
binder_status_t write_array(AParcel* parcel, const T* data, int32_t length) {
    binder_status_t status = write_count(parcel, data, length);
    // Whole words in memory are the wire's words on a little-endian host: one copy.
    constexpr bool packed_in_memory =
        __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && sizeof(T) % 4 == 0;
    // Example: three int64_t values go in one write_raw of 24 bytes, which needs no padding.
    if constexpr (packed_in_memory) {
        const size_t start = parcel->position;
        if (status == STATUS_OK && length > 0)
            status = binder_detail::write_raw(parcel, data, size_t(length) * sizeof(T));
        if (status != STATUS_OK) parcel->position = start;
        return status;
    }
    // char16_t elements, and every type on a big-endian host, go one value call each; a char16_t
    // takes a full word, so three of them take 12 bytes.
    for (int32_t i = 0; status == STATUS_OK && i < length; ++i) status = put(parcel, data[i]);
    return status;
}

template <typename T>
binder_status_t read_array(const AParcel* parcel, void* array_data,
                           bool (*allocator)(void*, int32_t, T**)) {
    const size_t start = parcel->position;
    T* buffer = nullptr;
    int32_t length = 0;
    binder_status_t status = read_count(parcel, wire_size<T>, &length, [&](int32_t count) {
        // A buffer may be null only for counts of 0 or -1; a null buffer for a positive count
        // counts as a refusal.
        return allocator(array_data, count, &buffer) && (count <= 0 || buffer != nullptr);
    });
    if (status != STATUS_OK) return status;
    // buffer has room for the length the allocator accepted, and each element is read with the get
    // of its type.
    return read_elements(parcel, start, length, [&](size_t i) { return get(parcel, &buffer[i]); });
}

}  // namespace

extern "C" {

binder_status_t AParcel_writeFloat(AParcel* parcel, float value) {
    // The float travels as its bit pattern in one word: 1.0f is written as 0x3F800000.
    return AParcel_writeUint32(parcel, bits_of<uint32_t>(value));
}
binder_status_t AParcel_writeDouble(AParcel* parcel, double value) {
    return AParcel_writeUint64(parcel, bits_of<uint64_t>(value));
}
binder_status_t AParcel_writeChar(AParcel* parcel, char16_t value) {
    // Zero-extended to a word: u'A' becomes 0x00000041.
    return AParcel_writeInt32(parcel, int32_t(value));
}
binder_status_t AParcel_writeByte(AParcel* parcel, int8_t value) {
    // Sign-extended to a word: -1 becomes 0xFFFFFFFF, unlike the byte array, which packs four
    // bytes per word.
    return AParcel_writeInt32(parcel, value);
}
binder_status_t AParcel_readFloat(const AParcel* parcel, float* value) {
    uint32_t bits = 0;
    const binder_status_t status = AParcel_readUint32(parcel, &bits);
    if (status == STATUS_OK) *value = bits_of<float>(bits);
    return status;
}
binder_status_t AParcel_readDouble(const AParcel* parcel, double* value) {
    uint64_t bits = 0;
    const binder_status_t status = AParcel_readUint64(parcel, &bits);
    if (status == STATUS_OK) *value = bits_of<double>(bits);
    return status;
}
binder_status_t AParcel_readChar(const AParcel* parcel, char16_t* value) {
    int32_t word = 0;
    const binder_status_t status = AParcel_readInt32(parcel, &word);
    // Only the low 16 bits are kept; the upper half of the word is ignored.
    if (status == STATUS_OK) *value = char16_t(word);
    return status;
}
binder_status_t AParcel_readByte(const AParcel* parcel, int8_t* value) {
    int32_t word = 0;
    const binder_status_t status = AParcel_readInt32(parcel, &word);
    // Only the low 8 bits are kept, so 0x000001FF reads as -1.
    if (status == STATUS_OK) *value = int8_t(word);
    return status;
}

// The calls of the arrays whose elements are written one value call each.
#define PACKED_ARRAY_CALLS(Name, name, T)                                                 \
    binder_status_t AParcel_write##Name##Array(AParcel* parcel, const T* arrayData,       \
                                               int32_t length) {                          \
        return write_array(parcel, arrayData, length);                                    \
    }                                                                                     \
    binder_status_t AParcel_read##Name##Array(const AParcel* parcel, void* arrayData,     \
                                              AParcel_##name##ArrayAllocator allocator) { \
        return read_array(parcel, arrayData, allocator);                                  \
    }

// Four- and eight-byte types take write_array's single copy on a little-endian host; char16_t
// always goes element by element.
PACKED_ARRAY_CALLS(Int32, int32, int32_t)
PACKED_ARRAY_CALLS(Uint32, uint32, uint32_t)
PACKED_ARRAY_CALLS(Int64, int64, int64_t)
PACKED_ARRAY_CALLS(Uint64, uint64, uint64_t)
PACKED_ARRAY_CALLS(Float, float, float)
PACKED_ARRAY_CALLS(Double, double, double)
PACKED_ARRAY_CALLS(Char, char, char16_t)

binder_status_t AParcel_writeByteArray(AParcel* parcel, const int8_t* arrayData, int32_t length) {
    // Four bytes to a word after the count: five bytes take two words, the last three padding
    // bytes zero.
    binder_status_t status = write_count(parcel, arrayData, length);
    // Packed in order, the last word padded with zeros.
    if (status == STATUS_OK && length > 0)
        status = binder_detail::write_raw(parcel, arrayData, size_t(length));
    return status;
}

binder_status_t AParcel_writeBoolArray(AParcel* parcel, const void* arrayData, int32_t length,
                                       AParcel_boolArrayGetter getter) {
    binder_status_t status = write_count(parcel, arrayData, length);
    // Each element is fetched through the getter and written as one word.
    for (int32_t i = 0; status == STATUS_OK && i < length; ++i)
        status = AParcel_writeBool(parcel, getter(arrayData, size_t(i)));
    return status;
}

binder_status_t AParcel_writeStringArray(AParcel* parcel, const void* arrayData, int32_t length,
                                         AParcel_stringArrayElementGetter getter) {
    binder_status_t status = write_count(parcel, arrayData, length);
    for (int32_t i = 0; status == STATUS_OK && i < length; ++i) {
        int32_t element_length = -1;
        // A null text is written as a null string whatever length the getter reports.
        const char* text = getter(arrayData, size_t(i), &element_length);
        status = AParcel_writeString(parcel, text, text == nullptr ? -1 : element_length);
    }
    return status;
}

binder_status_t AParcel_writeParcelableArray(AParcel* parcel, const void* arrayData, int32_t length,
                                             AParcel_writeParcelableElement elementWriter) {
    binder_status_t status = write_count(parcel, arrayData, length);
    // Stops at the first failing element, leaving the earlier ones written.
    for (int32_t i = 0; status == STATUS_OK && i < length; ++i)
        status = elementWriter(parcel, arrayData, size_t(i));
    return status;
}

binder_status_t AParcel_readByteArray(const AParcel* parcel, void* arrayData,
                                      AParcel_byteArrayAllocator allocator) {
    const size_t start = parcel->position;
    int8_t* buffer = nullptr;
    int32_t length = 0;
    // Packed: a count is checked against a quarter word per element.
    const size_t before = bytes_left(parcel);
    // An element size of 1 makes read_count check only that the count fits the remaining bytes
    // unpadded.
    binder_status_t status = read_count(parcel, 1, &length, [&](int32_t count) {
        return allocator(arrayData, count, &buffer) && (count <= 0 || buffer != nullptr);
    });
    if (status != STATUS_OK) return status;
    // The padded size must fit as well: length 5 needs 8 bytes, so with 10 bytes before the count
    // (6 after it) the array is refused.
    if (length > 0 && (uint64_t(length) + 3) / 4 * 4 > before - 4) {
        parcel->position = start;
        return STATUS_BAD_VALUE;
    }
    // (length + 3) / 4 words, each spread over up to four bytes, low byte first; for length 5 the
    // second word gives only its low byte. A count of 0 or -1 reads no words.
    return read_elements(parcel, start, (length + 3) / 4, [&](size_t word_index) {
        uint32_t word = 0;
        const binder_status_t result = AParcel_readUint32(parcel, &word);
        for (size_t k = 0; k < 4 && word_index * 4 + k < size_t(length); ++k)
            buffer[word_index * 4 + k] = int8_t(word >> (8 * k));
        return result;
    });
}

binder_status_t AParcel_readBoolArray(const AParcel* parcel, void* arrayData,
                                      AParcel_boolArrayAllocator allocator,
                                      AParcel_boolArraySetter setter) {
    // Each bool is read as a word and handed to the setter, which is not called for a failed read.
    return read_counted(parcel, arrayData, allocator, [&](size_t i) {
        bool value = false;
        const binder_status_t result = AParcel_readBool(parcel, &value);
        if (result == STATUS_OK) setter(arrayData, i, value);
        return result;
    });
}

binder_status_t AParcel_readStringArray(const AParcel* parcel, void* arrayData,
                                        AParcel_stringArrayAllocator allocator,
                                        AParcel_stringArrayElementAllocator elementAllocator) {
    // The string allocator sees a single data pointer, so this carries the array, the index and
    // the element allocator through it.
    struct element {
        void* array;
        size_t index;
        AParcel_stringArrayElementAllocator allocate;
    };
    return read_counted(parcel, arrayData, allocator, [&](size_t i) {
        element slot{arrayData, i, elementAllocator};
        // The captureless lambda converts to the plain function pointer AParcel_readString takes
        // and unpacks slot, which only has to live for this call; the element allocator receives
        // -1 for a null element.
        return AParcel_readString(parcel, &slot, [](void* data, int32_t count, char** buffer) {
            auto* each = static_cast<element*>(data);
            return each->allocate(each->array, each->index, count, buffer);
        });
    });
}

binder_status_t AParcel_readParcelableArray(const AParcel* parcel, void* arrayData,
                                            AParcel_parcelableArrayAllocator allocator,
                                            AParcel_readParcelableElement elementReader) {
    // The element reader reads each element at the current position; a failing element rewinds to
    // before the count.
    return read_counted(parcel, arrayData, allocator,
                        [&](size_t i) { return elementReader(parcel, arrayData, i); });
}

}  // extern "C"
