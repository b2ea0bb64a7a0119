/*
 * Replaces the global operator new and delete so that each allocation goes through malloc with its
 * size stored in a header in front of the block, and keeps a running total of held bytes and its
 * peak in atomics. reset_peak_allocation sets both the baseline and the peak to the current total.
 * peak_allocation reports how far the peak has risen above that baseline.
 */
#include "allocation_meter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> held{0}, peak{0}, baseline{0};

// Every block carries its size in front, keeping the alignment malloc gives.
constexpr size_t header = alignof(std::max_align_t);

void* allocate(size_t size) noexcept {
    auto* block = static_cast<unsigned char*>(std::malloc(size + header));
    if (block == nullptr) return nullptr;
    *reinterpret_cast<size_t*>(block) = size;
    const size_t now = held.fetch_add(size, std::memory_order_relaxed) + size;
    size_t seen = peak.load(std::memory_order_relaxed);
    // Raises peak to now unless some thread already stored a higher value; on failure
    // compare_exchange_weak reloads seen, so the loop ends once peak is at least now.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return block + header;
}

void* allocate_or_throw(size_t size) {
    void* block = allocate(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void release(void* pointer) noexcept {
    if (pointer == nullptr) return;
    // The header is alignof(max_align_t) bytes, so the size is read just before the pointer the
    // caller got, and the sized delete overloads ignore their size argument.
    auto* block = static_cast<unsigned char*>(pointer) - header;
    held.fetch_sub(*reinterpret_cast<size_t*>(block), std::memory_order_relaxed);
    std::free(block);
}

}  // namespace

namespace dataconnection_test {

void reset_peak_allocation() {
    const size_t now = held.load();
    baseline = now;
    peak = now;
}

size_t peak_allocation() { return peak.load() - baseline.load(); }

}  // namespace dataconnection_test

void* operator new(size_t size) { return allocate_or_throw(size); }
void* operator new[](size_t size) { return allocate_or_throw(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, size_t) noexcept { release(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
