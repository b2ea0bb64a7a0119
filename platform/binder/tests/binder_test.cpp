// Local binders: transactions through parcels, the interface token, classes, references.
#include <android/binder_auto_utils.h>
#include <android/binder_ibinder.h>
#include <gtest/gtest.h>

#include "test_classes.h"

namespace {

using namespace binder_test;

TEST(LocalBinder, TwoWayAndOneWayCalls) {
    counter_object object;
    ndk::SpAIBinder binder = new_counter(&object);
    int32_t result = 0;
    EXPECT_EQ(call_add_one(binder.get(), 41, &result), STATUS_OK);
    EXPECT_EQ(result, 42);

    // One-way: no reply parcel.
    ndk::ScopedAParcel in, out;
    ASSERT_EQ(AIBinder_prepareTransaction(binder.get(), in.getR()), STATUS_OK);
    AParcel_writeInt32(in.get(), 5);
    EXPECT_EQ(AIBinder_transact(binder.get(), record, in.getR(), out.getR(), FLAG_ONEWAY),
              STATUS_OK);
    EXPECT_EQ(in.get(), nullptr);
    EXPECT_EQ(out.get(), nullptr);
    EXPECT_EQ(object.wait_for(1), std::vector<int32_t>{5});
}

TEST(LocalBinder, RequestsAreChecked) {
    counter_object object;
    ndk::SpAIBinder binder = new_counter(&object), other = new_counter(&object);
    ndk::ScopedAParcel in, out;

    // A request prepared for another binder, and unknown flags.
    ASSERT_EQ(AIBinder_prepareTransaction(other.get(), in.getR()), STATUS_OK);
    EXPECT_EQ(AIBinder_transact(binder.get(), add_one, in.getR(), out.getR(), 0), STATUS_BAD_VALUE);
    ASSERT_EQ(AIBinder_prepareTransaction(binder.get(), in.getR()), STATUS_OK);
    EXPECT_EQ(AIBinder_transact(binder.get(), add_one, in.getR(), out.getR(), 0x100),
              STATUS_BAD_VALUE);

    // A request without the interface token of the binder's class.
    ASSERT_EQ(AIBinder_prepareTransaction(binder.get(), in.getR()), STATUS_OK);
    AParcel_reset(in.get());
    AParcel_writeInt32(in.get(), 1);
    EXPECT_EQ(AIBinder_transact(binder.get(), add_one, in.getR(), out.getR(), 0), STATUS_BAD_TYPE);

    // Codes outside the call range reach no class; ping is answered by every binder.
    ASSERT_EQ(AIBinder_prepareTransaction(binder.get(), in.getR()), STATUS_OK);
    EXPECT_EQ(AIBinder_transact(binder.get(), LAST_CALL_TRANSACTION + 1, in.getR(), out.getR(), 0),
              STATUS_UNKNOWN_TRANSACTION);
    EXPECT_EQ(AIBinder_ping(binder.get()), STATUS_OK);
    EXPECT_EQ(out.get(), nullptr);
}

TEST(LocalBinder, ClassesAndReferences) {
    counter_object object;
    ndk::SpAIBinder binder = new_counter(&object, false);
    EXPECT_TRUE(AIBinder_associateClass(binder.get(), counter_class()));
    EXPECT_FALSE(AIBinder_associateClass(binder.get(), other_class()));
    EXPECT_FALSE(AIBinder_associateClass(nullptr, counter_class()));
    EXPECT_FALSE(AIBinder_isVintfStable(binder.get()));
    EXPECT_FALSE(AIBinder_isRemote(binder.get()));
    EXPECT_EQ(AIBinder_getUserData(binder.get()), &object);

    AIBinder_Weak* weak = AIBinder_Weak_new(binder.get());
    ndk::SpAIBinder promoted(AIBinder_Weak_promote(weak));
    EXPECT_EQ(promoted, binder);
    EXPECT_EQ(AIBinder_debugGetRefCount(binder.get()), 2);
    promoted.set(nullptr);
    binder.set(nullptr);
    EXPECT_EQ(object.destroyed, 1);
    EXPECT_EQ(AIBinder_Weak_promote(weak), nullptr);
    AIBinder_Weak_delete(weak);
}

}  // namespace
