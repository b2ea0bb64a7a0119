// Socket sessions: calls, callbacks and binders in both directions, references handed back,
// stability, a peer that goes away or speaks nonsense, and the server.
#include "socket_session.h"

#include <android/binder_socket.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "session_pair.h"
#include "test_classes.h"

namespace {

using namespace binder_test;

binder_status_t call_back_through(AIBinder* remote, AIBinder* callback, int32_t value,
                                  int32_t* result) {
    ndk::ScopedAParcel in, out;
    binder_status_t status = AIBinder_prepareTransaction(remote, in.getR());
    if (status == STATUS_OK) status = AParcel_writeStrongBinder(in.get(), callback);
    if (status == STATUS_OK) status = AParcel_writeInt32(in.get(), value);
    if (status == STATUS_OK)
        status = AIBinder_transact(remote, call_back, in.getR(), out.getR(), 0);
    if (status == STATUS_OK) status = AParcel_readInt32(out.get(), result);
    return status;
}

TEST_F(session_pair, CallsReachThePeersRoot) {
    ndk::SpAIBinder remote = root();
    EXPECT_TRUE(AIBinder_isRemote(remote.get()));
    EXPECT_TRUE(AIBinder_isVintfStable(remote.get()));
    EXPECT_FALSE(AIBinder_associateClass(remote.get(), other_class()));
    EXPECT_EQ(ABinderSocketSession_getRoot(server), nullptr);
    int32_t result = 0;
    EXPECT_EQ(call_add_one(remote.get(), 9, &result), STATUS_OK);
    EXPECT_EQ(result, 10);
    EXPECT_EQ(AIBinder_ping(remote.get()), STATUS_OK);
    // One-way calls arrive in the order they were sent.
    for (int32_t i = 0; i < 50; ++i) {
        ndk::ScopedAParcel in, out;
        ASSERT_EQ(AIBinder_prepareTransaction(remote.get(), in.getR()), STATUS_OK);
        AParcel_writeInt32(in.get(), i);
        ASSERT_EQ(AIBinder_transact(remote.get(), record, in.getR(), out.getR(), FLAG_ONEWAY),
                  STATUS_OK);
    }
    std::vector<int32_t> recorded = server_object.wait_for(50);
    ASSERT_EQ(recorded.size(), 50u);
    for (int32_t i = 0; i < 50; ++i) EXPECT_EQ(recorded[size_t(i)], i);
}

TEST_F(session_pair, BinderArgumentsCallBackAndReturnHome) {
    ndk::SpAIBinder remote = root();
    ndk::SpAIBinder callback = new_counter(&client_object);
    int32_t result = 0;
    // The server calls the client's binder while the client waits for the server's reply.
    EXPECT_EQ(call_back_through(remote.get(), callback.get(), 1, &result), STATUS_OK);
    EXPECT_EQ(result, 2);
    // The server's own root, sent back to it, is its local binder again.
    EXPECT_EQ(call_back_through(remote.get(), remote.get(), 5, &result), STATUS_OK);
    EXPECT_EQ(result, 6);
    // Once the server has dropped the client's binder, the client's is the only reference.
    EXPECT_TRUE(eventually([&] { return AIBinder_debugGetRefCount(callback.get()) == 1; }));
    // A binder the peer could not trust across the boundary stays home.
    counter_object plain_object;
    ndk::SpAIBinder plain = new_counter(&plain_object, false);
    EXPECT_EQ(call_back_through(remote.get(), plain.get(), 1, &result), STATUS_BAD_TYPE);
    EXPECT_EQ(AIBinder_debugGetRefCount(plain.get()), 1);
}

TEST_F(session_pair, ARequestTooLargeForAFrameKeepsNoBinder) {
    ndk::SpAIBinder remote = root();
    ndk::SpAIBinder callback = new_counter(&client_object);
    ndk::ScopedAParcel in, out;
    ASSERT_EQ(AIBinder_prepareTransaction(remote.get(), in.getR()), STATUS_OK);
    ASSERT_EQ(AParcel_writeStrongBinder(in.get(), callback.get()), STATUS_OK);
    // More data than one frame carries.
    while (AParcel_getDataSize(in.get()) <= (1 << 20) + (64 << 10))
        ASSERT_EQ(AParcel_writeInt64(in.get(), 0), STATUS_OK);
    EXPECT_EQ(AIBinder_transact(remote.get(), call_back, in.getR(), out.getR(), 0),
              STATUS_FAILED_TRANSACTION);
    // The session did not keep the binder for a peer that never heard of it.
    EXPECT_EQ(AIBinder_debugGetRefCount(callback.get()), 1);
    int32_t result = 0;
    EXPECT_EQ(call_add_one(remote.get(), 2, &result), STATUS_OK);
    EXPECT_EQ(result, 3);
}

TEST_F(session_pair, StatusesAreTheSameInProcessAndAcross) {
    ndk::SpAIBinder local = new_counter(&client_object);
    for (const ndk::SpAIBinder& binder : {local, root()}) {
        SCOPED_TRACE(AIBinder_isRemote(binder.get()) ? "remote" : "local");
        // A one-way call is OK once handed over, even one its receiver refuses.
        for (binder_flags_t flags : {binder_flags_t(0), binder_flags_t(FLAG_ONEWAY)}) {
            ndk::ScopedAParcel in, out;
            ASSERT_EQ(AIBinder_prepareTransaction(binder.get(), in.getR()), STATUS_OK);
            EXPECT_EQ(AIBinder_transact(binder.get(), add_one, in.getR(), out.getR(), flags),
                      flags == 0 ? STATUS_NOT_ENOUGH_DATA : STATUS_OK);
            EXPECT_EQ(out.get(), nullptr);
        }
        // Vendor code marks its calls; they are carried as any other.
        int32_t result = 0;
        EXPECT_EQ(call_add_one(binder.get(), 7, &result, FLAG_PRIVATE_VENDOR), STATUS_OK);
        EXPECT_EQ(result, 8);
    }
}

TEST_F(session_pair, AnExceptionInAServedCallEndsOnlyThatCall) {
    ndk::SpAIBinder remote = root();
    const struct {
        int32_t thrown;
        binder_status_t status;
    } cases[] = {{0, STATUS_NO_MEMORY}, {1, STATUS_UNKNOWN_ERROR}, {2, STATUS_UNKNOWN_ERROR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thrown);
        for (binder_flags_t flags : {binder_flags_t(0), binder_flags_t(FLAG_ONEWAY)}) {
            ndk::ScopedAParcel in, out;
            ASSERT_EQ(AIBinder_prepareTransaction(remote.get(), in.getR()), STATUS_OK);
            AParcel_writeInt32(in.get(), c.thrown);
            EXPECT_EQ(AIBinder_transact(remote.get(), throw_up, in.getR(), out.getR(), flags),
                      flags == 0 ? c.status : STATUS_OK);
        }
    }
    // The serving side lives on and serves the next calls.
    int32_t result = 0;
    EXPECT_EQ(call_add_one(remote.get(), 41, &result), STATUS_OK);
    EXPECT_EQ(result, 42);
}

TEST_F(session_pair, QueuedRequestsAreBoundedInBytes) {
    ndk::SpAIBinder remote = root();
    {
        std::lock_guard<std::mutex> lock(server_object.mutex);
        server_object.open = false;
    }
    // One-way calls of a mebibyte each, sent faster than they are served: the reader stops
    // taking them in once 16 MiB wait.
    constexpr int32_t calls = 20;
    std::thread sender([&] {
        const std::vector<int8_t> filler(1 << 20);
        for (int32_t i = 0; i < calls; ++i) {
            ndk::ScopedAParcel in, out;
            AIBinder_prepareTransaction(remote.get(), in.getR());
            AParcel_writeInt32(in.get(), i);
            AParcel_writeByteArray(in.get(), filler.data(), int32_t(filler.size()));
            AIBinder_transact(remote.get(), record_when_open, in.getR(), out.getR(), FLAG_ONEWAY);
        }
    });
    binder_detail::socket_session& serving = *server->session;
    // Until the reader waits for room (or, were there no bound, took in all but the first).
    EXPECT_TRUE(eventually([&] {
        return serving.reader_waits_for_room() || serving.queued_bytes_peak() >= size_t(calls - 1)
                                                                                     << 20;
    }));
    {
        std::lock_guard<std::mutex> lock(server_object.mutex);
        server_object.open = true;
    }
    server_object.changed.notify_all();
    sender.join();
    EXPECT_EQ(server_object.wait_for(calls).size(), size_t(calls));
    EXPECT_LE(serving.queued_bytes_peak(), 16u << 20);
}

TEST_F(session_pair, APeerThatGoesAwayGivesDeadObject) {
    ndk::SpAIBinder remote = root();
    ABinderSocketSession_delete(server);
    server = nullptr;
    EXPECT_TRUE(eventually([&] { return !AIBinder_isAlive(remote.get()); }));
    int32_t result = 0;
    EXPECT_EQ(call_add_one(remote.get(), 1, &result), STATUS_DEAD_OBJECT);
    EXPECT_EQ(call_add_one(remote.get(), 1, &result, FLAG_ONEWAY), STATUS_DEAD_OBJECT);
    // The server's root was released with the session.
    EXPECT_EQ(server_object.destroyed, 1);
}

// Several callers at once, some of whose calls call back into them, while the serving side
// goes at a random moment: the calls that return are answered right, the rest give
// STATUS_DEAD_OBJECT, and nothing hangs.
TEST(SocketSessionStress, CallersCallbacksAndTheEndInAnyOrder) {
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        counter_object server_object, client_object;
        ABinderSocketSession* server =
            ABinderSocketSession_new(fds[0], new_counter(&server_object).get());
        ABinderSocketSession* client = ABinderSocketSession_new(fds[1], nullptr);
        ASSERT_NE(server, nullptr);
        ASSERT_NE(client, nullptr);
        std::atomic<int> wrong{0};
        {
            ndk::SpAIBinder remote(ABinderSocketSession_getRoot(client));
            ASSERT_TRUE(AIBinder_associateClass(remote.get(), counter_class()));
            ndk::SpAIBinder callback = new_counter(&client_object);
            std::vector<std::thread> callers;
            for (int32_t caller = 0; caller < 4; ++caller) {
                callers.emplace_back([&, caller] {
                    for (int32_t i = 0; i < 40; ++i) {
                        const int32_t value = caller * 1000 + i;
                        int32_t result = 0;
                        const binder_status_t status =
                            i % 3 == 0
                                ? call_back_through(remote.get(), callback.get(), value, &result)
                                : call_add_one(remote.get(), value, &result);
                        if (status == STATUS_DEAD_OBJECT) return;
                        if (status != STATUS_OK || result != value + 1) ++wrong;
                    }
                });
            }
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
            ABinderSocketSession_delete(server);
            for (std::thread& caller : callers) caller.join();
        }
        ABinderSocketSession_delete(client);
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_EQ(server_object.destroyed, 1);
    }
}

TEST(SocketSession, NonsenseFromThePeerEndsTheSession) {
    const std::vector<std::vector<uint8_t>> frames = {
        {4, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0},                           // unknown frame type
        {0xff, 0xff, 0xff, 0xff, 2, 0, 0, 0},                           // oversized frame
        {4, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4},                           // truncated transaction
        {12, 0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},  // release of nothing
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        counter_object object;
        ABinderSocketSession* session =
            ABinderSocketSession_new(fds[0], new_counter(&object).get());
        ASSERT_NE(session, nullptr);
        ASSERT_EQ(write(fds[1], frames[i].data(), frames[i].size()), ssize_t(frames[i].size()));
        // The session hangs up: reading the other end reaches its end after the greeting.
        char buffer[256];
        ssize_t n = 0;
        while ((n = read(fds[1], buffer, sizeof(buffer))) > 0) {
        }
        EXPECT_EQ(n, 0);
        close(fds[1]);
        ABinderSocketSession_delete(session);
        EXPECT_EQ(object.destroyed, 1);
    }
}

TEST(SocketSession, RefusedSessionsKeepNothing) {
    counter_object object;
    {
        ndk::SpAIBinder root = new_counter(&object);
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        close(fds[1]);
        EXPECT_EQ(ABinderSocketSession_new(fds[0], root.get()), nullptr);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        EXPECT_EQ(ABinderSocketSession_new(fds[0], new_counter(&object, false).get()), nullptr);
        close(fds[1]);
        EXPECT_EQ(AIBinder_debugGetRefCount(root.get()), 1);
    }
    EXPECT_EQ(object.destroyed, 2);
}

TEST(SocketServer, ServesEveryClientAndReplacesOnlyStaleSockets) {
    char dir_template[] = "/tmp/binder-socket-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template, path = dir + "/service";
    counter_object object;
    ndk::SpAIBinder root = new_counter(&object);

    // Not a socket: left alone, no server.
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fclose(file);
    EXPECT_EQ(ABinderSocketServer_new(path.c_str(), root.get()), nullptr);
    unlink(path.c_str());
    EXPECT_EQ(ABinderSocketServer_new(path.c_str(), new_counter(&object, false).get()), nullptr);

    ABinderSocketServer* first = ABinderSocketServer_new(path.c_str(), root.get());
    ASSERT_NE(first, nullptr);
    ABinderSocketServer* server = ABinderSocketServer_new(path.c_str(), root.get());
    ASSERT_NE(server, nullptr);
    for (int i = 0; i < 3; ++i) {
        ABinderSocketSession* session = ABinderSocketSession_connect(path.c_str(), nullptr);
        ASSERT_NE(session, nullptr);
        ndk::SpAIBinder remote(ABinderSocketSession_getRoot(session));
        ASSERT_TRUE(AIBinder_associateClass(remote.get(), counter_class()));
        int32_t result = 0;
        EXPECT_EQ(call_add_one(remote.get(), i, &result), STATUS_OK);
        EXPECT_EQ(result, i + 1);
        ABinderSocketSession_delete(session);
    }
    // At most 64 sessions at once: the next client is hung up on until one ends.
    std::vector<ABinderSocketSession*> clients;
    for (int i = 0; i < 64; ++i) {
        clients.push_back(ABinderSocketSession_connect(path.c_str(), nullptr));
        ASSERT_NE(clients.back(), nullptr);
        ndk::SpAIBinder remote(ABinderSocketSession_getRoot(clients.back()));
        ASSERT_NE(remote.get(), nullptr) << i;
    }
    auto root_of_new_session = [&] {
        ABinderSocketSession* session = ABinderSocketSession_connect(path.c_str(), nullptr);
        ndk::SpAIBinder remote(session == nullptr ? nullptr
                                                  : ABinderSocketSession_getRoot(session));
        ABinderSocketSession_delete(session);
        return remote.get() != nullptr;
    };
    EXPECT_FALSE(root_of_new_session());
    ABinderSocketSession_delete(clients.back());
    clients.pop_back();
    EXPECT_TRUE(eventually(root_of_new_session));
    for (ABinderSocketSession* client : clients) ABinderSocketSession_delete(client);

    ABinderSocketServer_delete(server);
    ABinderSocketServer_delete(first);
    EXPECT_EQ(ABinderSocketSession_connect(path.c_str(), nullptr), nullptr);
    rmdir(dir.c_str());
}

}  // namespace
