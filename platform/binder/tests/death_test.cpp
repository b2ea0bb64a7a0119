// Death notification: links to remote binders, told once when the peer goes, ended by unlink,
// by deleting the recipient or by the death itself, in any order and at any moment.
#include <android/binder_auto_utils.h>
#include <android/binder_ibinder.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "session_pair.h"

namespace {

using namespace binder_test;

// What one link's cookie heard.
struct heard {
    // These are atomics because the callbacks run on session threads while the test threads read
    // the counts.
    std::atomic<int> died{0}, unlinked{0};
};

void on_died(void* cookie) { ++static_cast<heard*>(cookie)->died; }
void on_unlinked(void* cookie) { ++static_cast<heard*>(cookie)->unlinked; }

// Every recipient counts both deaths and unlinks, so a test can check that each link ended exactly
// once.
ndk::ScopedAIBinder_DeathRecipient new_recipient() {
    ndk::ScopedAIBinder_DeathRecipient recipient(AIBinder_DeathRecipient_new(on_died));
    AIBinder_DeathRecipient_setOnUnlinked(recipient.get(), on_unlinked);
    return recipient;
}

TEST_F(session_pair, DeathIsToldOnceAndEndsTheLinks) {
    ndk::SpAIBinder remote = root();
    ndk::ScopedAIBinder_DeathRecipient recipient = new_recipient();
    heard first, second, unlinked;
    ASSERT_EQ(AIBinder_linkToDeath(remote.get(), recipient.get(), &first), STATUS_OK);
    ASSERT_EQ(AIBinder_linkToDeath(remote.get(), recipient.get(), &second), STATUS_OK);
    ASSERT_EQ(AIBinder_linkToDeath(remote.get(), recipient.get(), &unlinked), STATUS_OK);
    EXPECT_EQ(AIBinder_unlinkToDeath(remote.get(), recipient.get(), &unlinked), STATUS_OK);
    // Unlinking reports the end of the link at once, through the unlinked callback with that
    // link's cookie. A second unlink of the same cookie finds nothing.
    EXPECT_EQ(unlinked.unlinked, 1);
    EXPECT_EQ(AIBinder_unlinkToDeath(remote.get(), recipient.get(), &unlinked),
              STATUS_NAME_NOT_FOUND);

    // Deleting the serving session ends the peer, so the client's remote root dies.
    ABinderSocketSession_delete(server);
    server = nullptr;
    // The death arrives on another thread, so the test polls. A link that dies is both told of the
    // death and ended, which counts as one unlink.
    EXPECT_TRUE(eventually([&] { return first.unlinked == 1 && second.unlinked == 1; }));
    EXPECT_EQ(first.died, 1);
    EXPECT_EQ(second.died, 1);
    // The link removed earlier is not told of the death.
    EXPECT_EQ(unlinked.died, 0);
    // After the death no new link can be made, and the old cookies are no longer registered.
    EXPECT_EQ(AIBinder_linkToDeath(remote.get(), recipient.get(), &first), STATUS_DEAD_OBJECT);
    EXPECT_EQ(AIBinder_unlinkToDeath(remote.get(), recipient.get(), &first), STATUS_NAME_NOT_FOUND);

    // A local binder cannot die apart from this process.
    ndk::SpAIBinder local = new_counter(&client_object);
    EXPECT_EQ(AIBinder_linkToDeath(local.get(), recipient.get(), &first), STATUS_INVALID_OPERATION);
    EXPECT_EQ(AIBinder_linkToDeath(nullptr, recipient.get(), &first), STATUS_UNEXPECTED_NULL);
    EXPECT_EQ(AIBinder_linkToDeath(remote.get(), nullptr, &first), STATUS_UNEXPECTED_NULL);
    EXPECT_EQ(AIBinder_DeathRecipient_new(nullptr), nullptr);
    EXPECT_EQ(first.died, 1);
}

TEST_F(session_pair, LinksEndWithTheirRecipientOrTheirBinder) {
    heard by_recipient, by_binder;
    ndk::ScopedAIBinder_DeathRecipient recipient = new_recipient();
    ndk::ScopedAIBinder_DeathRecipient other = new_recipient();
    {
        ndk::SpAIBinder remote = root();
        ASSERT_EQ(AIBinder_linkToDeath(remote.get(), recipient.get(), &by_recipient), STATUS_OK);
        ASSERT_EQ(AIBinder_linkToDeath(remote.get(), other.get(), &by_binder), STATUS_OK);
        // Deleting a recipient ends its links immediately and reports the unlink for each.
        recipient.set(nullptr);
        EXPECT_EQ(by_recipient.unlinked, 1);
        // The last reference to the remote binder goes before the other recipient.
    }
    // Releasing the last reference to the remote binder ends the links still attached to it.
    EXPECT_EQ(by_binder.unlinked, 1);
    ABinderSocketSession_delete(server);
    server = nullptr;
    // Both links ended before the session went, so no death is reported to either.
    EXPECT_EQ(by_recipient.died + by_binder.died, 0);
}

// Threads link, unlink and delete recipients while the peer goes at a random moment: every
// link ends exactly once, and a death is told at most once per link.
TEST(DeathStress, LinksUnlinksDeletesAndTheDeathInAnyOrder) {
    // A fixed seed makes the twenty rounds repeat the same schedule of choices from run to run.
    std::mt19937 random(20);
    for (int round = 0; round < 20; ++round) {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        counter_object object;
        ABinderSocketSession* server = ABinderSocketSession_new(fds[0], new_counter(&object).get());
        ABinderSocketSession* client = ABinderSocketSession_new(fds[1], nullptr);
        ASSERT_NE(client, nullptr);
        ndk::SpAIBinder remote(ABinderSocketSession_getRoot(client));
        ASSERT_NE(remote.get(), nullptr);
        std::vector<std::unique_ptr<heard>> cookies;
        // 64 cookies, 16 per thread, one per link attempt, indexed as t * 16 + i.
        for (int i = 0; i < 4 * 16; ++i) cookies.push_back(std::make_unique<heard>());
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // Each seed is drawn on the main thread before its thread starts, so every thread's
            // choices follow from the fixed seed above.
            threads.emplace_back([&, t, seed = random()] {
                std::mt19937 local(seed);
                ndk::ScopedAIBinder_DeathRecipient recipient = new_recipient();
                for (int i = 0; i < 16; ++i) {
                    heard* cookie = cookies[size_t(t * 16 + i)].get();
                    if (AIBinder_linkToDeath(remote.get(), recipient.get(), cookie) != STATUS_OK)
                        ++cookie->unlinked;  // never linked: counts as ended
                    if (local() % 3 == 0)
                        AIBinder_unlinkToDeath(remote.get(), recipient.get(), cookie);
                    if (local() % 4 == 0) std::this_thread::yield();
                }
                // Half of the threads delete their recipient, which must end the links still held,
                // racing against the death.
                if (local() % 2 == 0) recipient.set(nullptr);
            });
        }
        // A random delay of under 400 microseconds lets the death land at different points among
        // the link, unlink and delete calls.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 400));
        ABinderSocketSession_delete(server);
        for (std::thread& thread : threads) thread.join();
        // The client goes only after the threads are joined, since they use its remote root until
        // they finish.
        ABinderSocketSession_delete(client);
        for (const auto& cookie : cookies) {
            // Every cookie must end once, whether by unlink, by deleting its recipient, by the
            // death, or by never having been linked.
            EXPECT_EQ(cookie->unlinked, 1);
            EXPECT_LE(cookie->died, 1);
        }
    }
}

}  // namespace
