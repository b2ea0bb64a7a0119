// A small binder class for the tests: code 1 adds one to an integer, code 2 calls the binder
// it is given with code 1 and returns the answer, code 3 (one-way) records an integer, code 4
// throws: std::bad_alloc for 0, a std::runtime_error for 1, an int for anything else, code 5
// records an integer as code 3 does once the object is open.
#pragma once

#include <android/binder_auto_utils.h>
#include <android/binder_ibinder.h>
#include <android/binder_stability.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace binder_test {

constexpr transaction_code_t add_one = 1, call_back = 2, record = 3, throw_up = 4,
                             record_when_open = 5;

struct counter_object {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int32_t> recorded;
    std::atomic<int> destroyed{0};
    bool open = true;  // guarded by `mutex`

    // Waits until `count` values were recorded.
    std::vector<int32_t> wait_for(size_t count);
};

// The class "binder.test.ICounter"; its binders use `object` (which must outlive them).
const AIBinder_Class* counter_class();
const AIBinder_Class* other_class();
ndk::SpAIBinder new_counter(counter_object* object, bool stable = true);

// Calls code 1 on `binder` with `value`; returns the status and the reply in *result.
binder_status_t call_add_one(AIBinder* binder, int32_t value, int32_t* result,
                             binder_flags_t flags = 0);

}  // namespace binder_test
