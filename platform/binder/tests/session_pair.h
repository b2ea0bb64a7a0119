// Helpers of the session tests: waiting for a state, and two sessions in one process.
#pragma once

#include <android/binder_socket.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "test_classes.h"

namespace binder_test {

// Waits until `ready` holds, for at most ten seconds.
template <typename Predicate>
bool eventually(Predicate ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Two sessions joined by a socket pair, standing for two processes; each serves a counter.
struct session_pair : ::testing::Test {
    counter_object server_object, client_object;
    ABinderSocketSession* server = nullptr;
    ABinderSocketSession* client = nullptr;

    void SetUp() override {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        server = ABinderSocketSession_new(fds[0], new_counter(&server_object).get());
        client = ABinderSocketSession_new(fds[1], nullptr);
        ASSERT_NE(server, nullptr);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override {
        ABinderSocketSession_delete(client);
        ABinderSocketSession_delete(server);
    }
    ndk::SpAIBinder root() {
        ndk::SpAIBinder binder(ABinderSocketSession_getRoot(client));
        EXPECT_TRUE(AIBinder_associateClass(binder.get(), counter_class()));
        return binder;
    }
};

}  // namespace binder_test
