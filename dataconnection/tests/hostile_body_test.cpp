// A peer's update whose array elements each start inside the previous element's string:
// refused at the first element, in one process, across a session and from a service in
// another process (over the kernel's driver where the device is there), with the memory that
// reading it takes bounded by the parcel's own size.
#include <android/binder_socket.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <vector>

#include "allocation_meter.h"
#include "hostile_update.h"
#include "service_process.h"
#include "test_impls.h"

namespace {

using namespace dataconnection_test;
using ndk::SharedRefBase;

const std::vector<dc::AllocatedBearers> the_one_allocation = {{7, "", {}}};

TEST(HostileBody, OverlappingElementsAreRefusedInProcess) {
    auto indication = SharedRefBase::make<recording_indication>();
    ndk::SpAIBinder binder = indication->asBinder();
    const std::vector<int32_t> update = overlapping_update();
    reset_peak_allocation();
    EXPECT_EQ(send_update(binder.get(), update, 0), STATUS_BAD_VALUE);
    EXPECT_LT(peak_allocation(), overlapping_update_allowance);
    EXPECT_TRUE(indication->events.wait_for(0).empty());
    ASSERT_EQ(send_update(binder.get(), one_allocation_update(), 0), STATUS_OK);
    ASSERT_EQ(indication->events.wait_for(1).size(), 1u);
    EXPECT_EQ(indication->events.wait_for(1)[0].allocations, the_one_allocation);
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
        EXPECT_EQ(send_update(remote.get(), one_allocation_update(), FLAG_ONEWAY), STATUS_OK);
        // One-way calls are served in order: once the second arrived, the first was read.
        const std::vector<response_event> events = indication->events.wait_for(1);
        EXPECT_LT(peak_allocation(), overlapping_update_allowance);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].allocations, the_one_allocation);
        EXPECT_EQ(send_update(remote.get(), update, 0), STATUS_BAD_VALUE);
    }
    ABinderSocketSession_delete(calling);
    ABinderSocketSession_delete(serving);
}

// The service a client registers with sends the update to the client's indication binder:
// refused by the client's own layer whichever way it comes, and the client hears only the
// well-formed update sent after it.
TEST(HostileBody, OverlappingElementsFromAServiceAreRefused) {
    service_process hostile;
    auto service = dc::IDataConnection::fromBinder(hostile.start(
        HOSTILE_SERVICE_PATH, std::string(dc::IDataConnection::descriptor) + "/hostile"));
    ASSERT_NE(service, nullptr) << "the hostile service did not start";
    auto indication = SharedRefBase::make<recording_indication>();
    dc::StatusCode code = dc::StatusCode::BUSY;
    reset_peak_allocation();
    ASSERT_TRUE(service->registerForAllBearerAllocationUpdates(indication, &code).isOk());
    const std::vector<response_event> events = indication->events.wait_for(1);
    EXPECT_LT(peak_allocation(), overlapping_update_allowance);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].allocations, the_one_allocation);
    // Two-way, the service heard the refusal; one-way, each send was accepted for delivery.
    std::string sent;
    ASSERT_TRUE(service->getConfig("sent", "", &sent).isOk());
    EXPECT_EQ(sent, std::to_string(STATUS_BAD_VALUE) + " 0 0");
}

}  // namespace
