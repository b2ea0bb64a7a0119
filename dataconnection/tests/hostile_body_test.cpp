// A peer's update whose array elements each start inside the previous element's string:
// refused at the first element, in one process and across a session, with the memory that
// reading it takes bounded by the parcel's own size.
#include <android/binder_socket.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <vector>

#include "allocation_meter.h"
#include "test_impls.h"

namespace {

using namespace dataconnection_test;
using ndk::SharedRefBase;

constexpr transaction_code_t onBearerAllocationUpdate = 1;
constexpr int32_t elements = 4096;

// The arguments of an update: an array of `elements` AllocatedBearers, 16 bytes apart. Each
// is a presence marker 1, a body size of 12 (so the next element follows at the body's
// start + size), an id, and a string that runs to the common end of all the elements: its
// units are the words of every later element. Read by going back to start + size after each
// body, every element would copy the rest of the array as its name, 64 MiB in all.
std::vector<int32_t> overlapping_update() {
    std::vector<int32_t> words{elements};
    for (int32_t k = 0; k < elements; ++k) {
        const int32_t units = 8 * (elements - 1 - k);  // to the end of the last element
        words.insert(words.end(), {1, 12, k, units});
    }
    words.push_back(0);  // the zero unit that ends every string, and padding
    return words;
}

constexpr size_t update_bytes = (1 + 4 * elements + 1) * 4;
// What reading may take: a small multiple of the parcel, whatever it holds.
constexpr size_t allowed_bytes = 16 * update_bytes + (256 << 10);

binder_status_t send_update(AIBinder* binder, const std::vector<int32_t>& words,
                            binder_flags_t flags) {
    ndk::ScopedAParcel in, out;
    binder_status_t status = AIBinder_prepareTransaction(binder, in.getR());
    for (size_t i = 0; status == STATUS_OK && i < words.size(); ++i)
        status = AParcel_writeInt32(in.get(), words[i]);
    if (status != STATUS_OK) return status;
    return AIBinder_transact(binder, onBearerAllocationUpdate, in.getR(), out.getR(), flags);
}

// A well-formed update of one empty allocation with id 7.
const std::vector<int32_t> one_allocation = {1, 1, 20, 7, 0, 0, 0};

TEST(HostileBody, OverlappingElementsAreRefusedInProcess) {
    auto indication = SharedRefBase::make<recording_indication>();
    ndk::SpAIBinder binder = indication->asBinder();
    const std::vector<int32_t> update = overlapping_update();
    reset_peak_allocation();
    EXPECT_EQ(send_update(binder.get(), update, 0), STATUS_BAD_VALUE);
    EXPECT_LT(peak_allocation(), allowed_bytes);
    EXPECT_TRUE(indication->events.wait_for(0).empty());
    ASSERT_EQ(send_update(binder.get(), one_allocation, 0), STATUS_OK);
    ASSERT_EQ(indication->events.wait_for(1).size(), 1u);
    EXPECT_EQ(indication->events.wait_for(1)[0].allocations,
              (std::vector<dc::AllocatedBearers>{{7, "", {}}}));
}

TEST(HostileBody, OverlappingElementsAreRefusedAcrossASession) {
    auto indication = SharedRefBase::make<recording_indication>();
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    ABinderSocketSession* serving = ABinderSocketSession_new(fds[0], indication->asBinder().get());
    ABinderSocketSession* calling = ABinderSocketSession_new(fds[1], nullptr);
    ASSERT_NE(serving, nullptr);
    ASSERT_NE(calling, nullptr);
    {
        ndk::SpAIBinder remote(ABinderSocketSession_getRoot(calling));
        ASSERT_NE(dc::IDataConnectionIndication::fromBinder(remote), nullptr);
        const std::vector<int32_t> update = overlapping_update();
        reset_peak_allocation();
        // One-way: accepted for delivery; the receiver refuses it and serves on.
        EXPECT_EQ(send_update(remote.get(), update, FLAG_ONEWAY), STATUS_OK);
        EXPECT_EQ(send_update(remote.get(), one_allocation, FLAG_ONEWAY), STATUS_OK);
        // One-way calls are served in order: once the second arrived, the first was read.
        const std::vector<response_event> events = indication->events.wait_for(1);
        EXPECT_LT(peak_allocation(), allowed_bytes);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].allocations, (std::vector<dc::AllocatedBearers>{{7, "", {}}}));
        EXPECT_EQ(send_update(remote.get(), update, 0), STATUS_BAD_VALUE);
    }
    ABinderSocketSession_delete(calling);
    ABinderSocketSession_delete(serving);
}

}  // namespace
