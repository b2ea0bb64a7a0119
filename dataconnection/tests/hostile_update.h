// A hostile update for the indication interface: array elements that each start inside the
// previous element's string. Shared by the tests that receive it and the service that sends
// it from another process.
#pragma once

#include <android/binder_ibinder.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dataconnection_test {

// The number of AllocatedBearers in the overlapping update.
constexpr int32_t overlapping_elements = 4096;

// The arguments of an update: an array of `overlapping_elements` AllocatedBearers, 16 bytes
// apart. Each is a presence marker 1, a body size of 12 (so the next element follows at the
// body's start + size), an id, and a string that runs to the common end of all the elements:
// its units are the words of every later element. Read by going back to start + size after
// each body, every element would copy the rest of the array as its name, 64 MiB in all.
std::vector<int32_t> overlapping_update();

// The bytes of the overlapping update's arguments.
constexpr size_t overlapping_update_bytes = (1 + 4 * overlapping_elements + 1) * 4;
// What a receiver may take to read it: a small multiple of the parcel, whatever it holds.
constexpr size_t overlapping_update_allowance = 16 * overlapping_update_bytes + (256 << 10);

// The arguments of a well-formed update of one empty allocation with id 7.
std::vector<int32_t> one_allocation_update();

// Sends `words` as the arguments of onBearerAllocationUpdate to an indication binder.
binder_status_t send_update(AIBinder* binder, const std::vector<int32_t>& words,
                            binder_flags_t flags);

}  // namespace dataconnection_test
