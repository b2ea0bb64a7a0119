// Parcels: the flat little-endian byte stream a transaction carries, plus the binders in it.
//
// Every value takes a multiple of four bytes. Strings travel as UTF-16: a 32-bit length in
// code units (-1 for a null string), the units, a terminating zero unit, padding to four
// bytes. A strong binder takes eight bytes: a 32-bit presence (0 null, 1 binder) and the
// 32-bit index of the binder among the parcel's objects.
#pragma once

#include <android/binder_status.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct AIBinder;
typedef struct AIBinder AIBinder;

struct AParcel;
typedef struct AParcel AParcel;

// Reads and writes of a parcel never go past its data: a read beyond the end fails with
// STATUS_NOT_ENOUGH_DATA and leaves the position where it was.

AParcel* AParcel_create(void);
void AParcel_delete(AParcel* parcel);

// Positions are byte offsets from the start of the data; a negative one is STATUS_BAD_VALUE.
// A position past the end is allowed: reads there fail, writes there fill the gap with zeros.
binder_status_t AParcel_setDataPosition(const AParcel* parcel, int32_t position);
int32_t AParcel_getDataPosition(const AParcel* parcel);
int32_t AParcel_getDataSize(const AParcel* parcel);
// Empties the parcel.
void AParcel_reset(AParcel* parcel);

binder_status_t AParcel_writeInt32(AParcel* parcel, int32_t value);
binder_status_t AParcel_writeUint32(AParcel* parcel, uint32_t value);
binder_status_t AParcel_writeInt64(AParcel* parcel, int64_t value);
binder_status_t AParcel_writeUint64(AParcel* parcel, uint64_t value);
binder_status_t AParcel_writeBool(AParcel* parcel, bool value);
binder_status_t AParcel_readInt32(const AParcel* parcel, int32_t* value);
binder_status_t AParcel_readUint32(const AParcel* parcel, uint32_t* value);
binder_status_t AParcel_readInt64(const AParcel* parcel, int64_t* value);
binder_status_t AParcel_readUint64(const AParcel* parcel, uint64_t* value);
binder_status_t AParcel_readBool(const AParcel* parcel, bool* value);

// Writes `length` bytes of UTF-8 (`string` may be null only with length -1, a null string).
// Text that is not valid UTF-8 is STATUS_BAD_VALUE.
binder_status_t AParcel_writeString(AParcel* parcel, const char* string, int32_t length);

// Asked for a buffer of `length` bytes (the UTF-8 text and its terminating zero), or told
// with -1 that the string is null. Returns false when it cannot provide one.
typedef bool (*AParcel_stringAllocator)(void* stringData, int32_t length, char** buffer);

// Reads a string, converting it to UTF-8 in the buffer the allocator hands out. Malformed
// UTF-16 is STATUS_BAD_VALUE; an allocator that refuses gives STATUS_NO_MEMORY.
binder_status_t AParcel_readString(const AParcel* parcel, void* stringData,
                                   AParcel_stringAllocator allocator);

// A strong binder or a null one; the parcel holds a strong reference until it is deleted.
binder_status_t AParcel_writeStrongBinder(AParcel* parcel, AIBinder* binder);
// On success *binder is null or a new strong reference the caller owns.
binder_status_t AParcel_readStrongBinder(const AParcel* parcel, AIBinder** binder);

// The status header that starts a reply: the exception code, for exceptions a message and
// an empty stack-trace header, for service-specific errors the error code. A transport
// status is not written: it is returned, to become the transaction's own result.
binder_status_t AParcel_writeStatusHeader(AParcel* parcel, const AStatus* status);
binder_status_t AParcel_readStatusHeader(const AParcel* parcel, AStatus** status);

// The raw bytes of a parcel without binders: `len` bytes from `start` copied into `buffer`.
// A parcel holding binders cannot be marshalled (STATUS_INVALID_OPERATION).
binder_status_t AParcel_marshal(const AParcel* parcel, uint8_t* buffer, size_t start, size_t len);
// Replaces the parcel's data with `len` raw bytes and moves to their start.
binder_status_t AParcel_unmarshal(AParcel* parcel, const uint8_t* buffer, size_t len);

#ifdef __cplusplus
}
#endif
