/*
 * Builds the argument words of onBearerAllocationUpdate and sends them as a raw transaction
 * through AIBinder_transact, not through the interface's own methods, so that a layout a
 * well-behaved writer would never produce reaches the receiver.
 */
#include "hostile_update.h"

#include <android/binder_auto_utils.h>
#include <android/binder_parcel.h>

namespace dataconnection_test {

namespace {
constexpr transaction_code_t onBearerAllocationUpdate = 1;
}  // namespace

std::vector<int32_t> overlapping_update() {
    std::vector<int32_t> words{overlapping_elements};
    for (int32_t k = 0; k < overlapping_elements; ++k) {
        // Each later element is 4 words, or 8 UTF-16 units; with 4096 elements, element 0 claims
        // 32760 units and the last claims 0.
        const int32_t units = 8 * (overlapping_elements - 1 - k);  // to the end of the last
        words.insert(words.end(), {1, 12, k, units});
    }
    words.push_back(0);  // the zero unit that ends every string, and padding
    return words;
}

// Words: array count 1, presence 1, body size 20 (the size word, cid 7, an empty string's length
// and zero-unit word, and an empty bearer count).
std::vector<int32_t> one_allocation_update() { return {1, 1, 20, 7, 0, 0, 0}; }

binder_status_t send_update(AIBinder* binder, const std::vector<int32_t>& words,
                            binder_flags_t flags) {
    ndk::ScopedAParcel in, out;
    binder_status_t status = AIBinder_prepareTransaction(binder, in.getR());
    for (size_t i = 0; status == STATUS_OK && i < words.size(); ++i)
        status = AParcel_writeInt32(in.get(), words[i]);
    if (status != STATUS_OK) return status;
    return AIBinder_transact(binder, onBearerAllocationUpdate, in.getR(), out.getR(), flags);
}

}  // namespace dataconnection_test
