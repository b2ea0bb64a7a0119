// Allocation, bounded copy, module registration and the error-control switch.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "rfa/rfa_testing.h"

namespace {

// Provides the runtime services that card modules call: allocation operators with a switch to make
// them fail and a count of live blocks, a bounded copy, the registration hook that keeps the last
// accepted record, and the error-control value. The rfa_stub functions at the end let tests set
// and read this state. Every piece of state is an atomic, so no lock is taken.
std::atomic<bool> fail_allocations{false};
std::atomic<std::size_t> live_blocks{0};
// Error control reads 1 until a test sets another value.
std::atomic<int> error_control{1};
std::atomic<const rfc_dm_record_type*> last_record{nullptr};

}  // namespace

// A zero-size request is given one byte so that each success is a distinct non-null block. When
// failure is switched on, null is returned and the count is unchanged.
void* rfa::operator new(std::size_t size) noexcept {
    if (fail_allocations.load()) return nullptr;
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) ++live_blocks;
    return block;
}

// Deleting null leaves the count alone, matching new, which counts only the blocks it actually
// returned.
void rfa::operator delete(void* ptr) {
    if (ptr == nullptr) return;
    --live_blocks;
    std::free(ptr);
}

extern "C" {

std::size_t memscpy(void* dst, std::size_t dst_size, const void* src, std::size_t src_size) {
    // Copies the smaller of the two sizes: with dst_size 8 and src_size 20 it copies 8 and returns
    // 8. memmove allows the ranges to overlap.
    const std::size_t n = dst_size < src_size ? dst_size : src_size;
    if (n == 0 || dst == nullptr || src == nullptr) return 0;
    std::memmove(dst, src, n);
    return n;
}

int dmm_register_dm(int flags, const rfc_dm_record_type* record) {
    // A record is kept only when flags is 0 and the record has both iface and names set. A
    // rejected call leaves the previously stored record in place.
    if (flags != 0) return -1;
    if (record == nullptr || record->iface == nullptr || record->names == nullptr) return -1;
    last_record.store(record);
    return 0;
}

int rfc_common_get_ag_error_control() { return error_control.load(); }
}

namespace rfa_stub {

void set_error_control(int value) { error_control.store(value); }
void set_allocation_failure(bool fail) { fail_allocations.store(fail); }
std::size_t live_allocations() { return live_blocks.load(); }
const rfc_dm_record_type* registered_record() { return last_record.load(); }
void clear_registration() { last_record.store(nullptr); }

}  // namespace rfa_stub
