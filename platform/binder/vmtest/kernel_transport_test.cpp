// The kernel transport against the kernel's binder driver, in the test machine: a helper
// process (this program with --serve) offers the service of test_service.h through the
// context manager, which must already run on the device.
#include <android/binder_status.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kernel_process.h"
#include "service_manager_client.h"
#include "service_manager_protocol.h"
#include "test_service.h"

using namespace kbinder;
using namespace kbinder_test;

namespace {

// Bound in milliseconds for every wait in these tests: polling, the manager lookups and the death
// promises.
constexpr int kWaitMs = 10000;

std::string device() {
    // BINDER_DEVICE picks the device for both this process and the helpers it starts.
    const char* chosen = getenv("BINDER_DEVICE");
    return chosen ? chosen : "/dev/vndbinder";
}

pid_t spawnService(const std::string& name) {
    std::string dev = device();
    // Runs this same binary again; main sees --serve with the device and name and serves instead
    // of testing. The strings need only outlive posix_spawn.
    char* argv[] = {const_cast<char*>("kernel-transport-test"), const_cast<char*>("--serve"),
                    dev.data(), const_cast<char*>(name.c_str()), nullptr};
    pid_t pid = -1;
    // -1 when the spawn fails, which callers check with ASSERT_GT.
    return posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

void stop(pid_t pid) {
    // SIGKILL ends the service without any cleanup of its own; waitpid then reaps it so no zombie
    // stays.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool eventually(const std::function<bool()>& done) {
    // Polls every 10 ms; a condition still false after the deadline gives false.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The echo request is a number then a UTF-16 string; the echo answers the number plus one and the
// same text, as the first test checks with 41 and 42.
KernelParcel echoRequest(int32_t number, const std::string& text) {
    KernelParcel data;
    data.writeInt32(number);
    data.writeString16(text);
    return data;
}

class KernelTransport : public testing::Test {
  protected:
    // One process, one helper and one service reference serve every test in the suite.
    static void SetUpTestSuite() {
        std::string error;
        process_ = KernelProcess::open(device(), 4, &error);
        ASSERT_TRUE(process_) << error;
        process_->startThreadPool();
        helper_ = spawnService("kernel.test.echo");
        ASSERT_GT(helper_, 0);
        service_ = waitForService(*process_, "kernel.test.echo", kWaitMs).remote;
        ASSERT_TRUE(service_);
    }
    static void TearDownTestSuite() {
        service_.reset();
        if (helper_ > 0) stop(helper_);
    }
    // An ASSERT in SetUpTestSuite only leaves that function, so each test checks the service
    // itself instead of calling through a null reference.
    void SetUp() override { ASSERT_TRUE(service_); }

    // A null reply means the answer is not read; oneway sends without waiting for the callee.
    static int32_t call(uint32_t code, const KernelParcel& data, ReceivedParcel* reply = nullptr,
                        bool oneway = false) {
        return process_->transact(*service_, code, data, reply, oneway);
    }

    static std::shared_ptr<LocalNode> echoNode() {
        return process_->makeNode([](uint32_t code, ReceivedParcel& data, KernelParcel* reply) {
            return code == kEcho ? echo(data, reply) : STATUS_UNKNOWN_TRANSACTION;
        });
    }

    static inline std::shared_ptr<KernelProcess> process_;
    static inline std::shared_ptr<RemoteRef> service_;
    static inline pid_t helper_ = -1;
};

TEST_F(KernelTransport, RoundTripCarriesWordsAndText) {
    ReceivedParcel reply;
    ASSERT_EQ(call(kEcho, echoRequest(41, "ping \xc3\xbc"), &reply), STATUS_OK);
    int32_t number;
    std::string text;
    ASSERT_TRUE(reply.readInt32(&number));
    ASSERT_TRUE(reply.readString16(&text));
    EXPECT_EQ(number, 42);
    EXPECT_EQ(text, "ping \xc3\xbc");
    // The reply holds exactly the two fields and nothing after them.
    EXPECT_EQ(reply.position(), reply.size());
}

TEST_F(KernelTransport, RefusedCallsReturnTheCalleeStatus) {
    KernelParcel onlyNumber;
    onlyNumber.writeInt32(1);
    KernelParcel textPastTheEnd;
    textPastTheEnd.writeInt32(1);
    textPastTheEnd.writeInt32(1000);  // units claimed
    // Only one word of text follows the claimed length, so reading it runs past the end.
    textPastTheEnd.writeInt32(0x00620061);
    struct Case {
        const char* what;
        uint32_t code;
        KernelParcel data;
        int32_t status;
    } cases[] = {
        {"unknown code", 0x77, KernelParcel{}, STATUS_UNKNOWN_TRANSACTION},
        {"text missing", kEcho, onlyNumber, STATUS_BAD_VALUE},
        {"text past the end", kEcho, textPastTheEnd, STATUS_BAD_VALUE},
    };
    for (const auto& c : cases) EXPECT_EQ(call(c.code, c.data), c.status) << c.what;
}

TEST_F(KernelTransport, ServiceManagerAddsFindsAndRefuses) {
    EXPECT_TRUE(checkService(*process_, "kernel.test.absent").isNull());
    auto node = echoNode();
    struct Case {
        std::string name;
        int32_t status;
    } cases[] = {
        {"", STATUS_BAD_VALUE},
        {std::string(kMaxServiceNameBytes + 1, 'n'), STATUS_BAD_VALUE},
        {std::string(kMaxServiceNameBytes, 'n'), STATUS_OK},
        {"kernel.test.self", STATUS_OK},
    };
    // An empty name and one byte over kMaxServiceNameBytes are refused; exactly the maximum is
    // accepted.
    for (const auto& c : cases) EXPECT_EQ(addService(*process_, c.name, node), c.status) << c.name;
    // A service of this process comes back as the object itself.
    EXPECT_EQ(checkService(*process_, "kernel.test.self").local, node);
    EXPECT_EQ(process_->transact(*process_->contextManager(), 0x99, KernelParcel{}, nullptr, false),
              STATUS_BAD_VALUE);  // no name
    // With no name the manager answers STATUS_BAD_VALUE, and with a valid name the unknown code
    // gives STATUS_UNKNOWN_TRANSACTION, so the name is read before the code is judged.
    KernelParcel named;
    named.writeString16("kernel.test.self");
    EXPECT_EQ(process_->transact(*process_->contextManager(), 0x99, named, nullptr, false),
              STATUS_UNKNOWN_TRANSACTION);
}

TEST_F(KernelTransport, ServiceTableIsBoundedAndOneThreadUsesTwoDevices) {
    // A manager of its own on another device, so the full table troubles no other test.
    char* argv[] = {const_cast<char*>("binder-servicemanager"), const_cast<char*>("/dev/hwbinder"),
                    nullptr};
    pid_t manager = -1;
    // posix_spawnp finds the manager binary through PATH.
    ASSERT_EQ(posix_spawnp(&manager, "binder-servicemanager", nullptr, nullptr, argv, environ), 0);
    std::string error;
    auto other = KernelProcess::open("/dev/hwbinder", 2, &error);
    ASSERT_TRUE(other) << error;
    other->startThreadPool();
    auto node = other->makeNode([](uint32_t code, ReceivedParcel& data, KernelParcel* reply) {
        return code == kEcho ? echo(data, reply) : STATUS_UNKNOWN_TRANSACTION;
    });
    // The new manager may not be ready yet, so the first add is retried until it succeeds.
    ASSERT_TRUE(eventually([&] { return addService(*other, "kernel.test.0", node) == STATUS_OK; }));
    size_t added = 1;
    // added counts accepted names, kernel.test.0 included: with a table of N entries, names 1 to
    // N-1 succeed, name N is refused and added ends at N. If more than N were taken, added would
    // pass N and the check below fails.
    while (added <= kMaxServices &&
           addService(*other, "kernel.test." + std::to_string(added), node) == STATUS_OK) {
        ++added;
    }
    EXPECT_EQ(added, kMaxServices);
    EXPECT_EQ(addService(*other, "kernel.test.more", node), STATUS_NO_MEMORY);
    EXPECT_EQ(addService(*other, "kernel.test.0", node), STATUS_OK);  // a name again needs no room
    // Calls on both devices from this thread, in turns: each device gets its own commands.
    for (int i = 0; i < 20; ++i) {
        ReceivedParcel reply;
        EXPECT_EQ(call(kEcho, echoRequest(i, "vnd"), &reply), STATUS_OK);
        EXPECT_EQ(checkService(*other, "kernel.test.0").local, node);
    }
    stop(manager);
}

TEST_F(KernelTransport, OneWayCallReturnsBeforeTheCalleeFinishes) {
    // The held call finishes only after kRelease, which this thread sends after it: a one-way
    // call that waited would never return.
    ASSERT_EQ(call(kHold, KernelParcel{}, nullptr, true), STATUS_OK);
    ASSERT_EQ(call(kRelease, KernelParcel{}), STATUS_OK);
    ReceivedParcel count;
    // The helper counts held calls that finished; one means the one-way call ran to its end after
    // kRelease.
    ASSERT_EQ(call(kHeldCount, KernelParcel{}, &count), STATUS_OK);
    int32_t done = 0;
    ASSERT_TRUE(count.readInt32(&done));
    EXPECT_EQ(done, 1);
}

TEST_F(KernelTransport, BinderKeepsItsIdentityBothWays) {
    auto node = echoNode();
    KernelParcel withNode;
    // A local node with no remote reference.
    withNode.writeBinder(BinderObject{node, nullptr});
    ASSERT_EQ(call(kKeep, withNode), STATUS_OK);

    ReceivedParcel same;
    // The same node is sent again; the helper answers 1 when it matches the one it kept, so the
    // node reached it under one identity.
    ASSERT_EQ(call(kIsKept, withNode, &same), STATUS_OK);
    int32_t isKept = 0;
    ASSERT_TRUE(same.readInt32(&isKept));
    EXPECT_EQ(isKept, 1);

    ReceivedParcel back;
    ASSERT_EQ(call(kGiveBack, KernelParcel{}, &back), STATUS_OK);
    BinderObject returned;
    ASSERT_TRUE(back.readBinder(&returned));
    // Coming home, the node is the local object itself, not a remote reference to it.
    EXPECT_EQ(returned.local, node);

    // The helper calls the node while this thread waits for its answer.
    ReceivedParcel called;
    ASSERT_EQ(call(kCallKept, KernelParcel{}, &called), STATUS_OK);
    int32_t status = -1, value = -1;
    ASSERT_TRUE(called.readInt32(&status));
    ASSERT_TRUE(called.readInt32(&value));
    EXPECT_EQ(status, STATUS_OK);
    EXPECT_EQ(value, 8);
    // The helper lets the node go, so no later test finds it kept.
    EXPECT_EQ(call(kForget, KernelParcel{}), STATUS_OK);
}

TEST_F(KernelTransport, DriverReferencesFollowTheRemoteHolder) {
    auto node = echoNode();
    {
        KernelParcel withNode;
        withNode.writeBinder(BinderObject{node, nullptr});
        ASSERT_EQ(call(kKeep, withNode), STATUS_OK);
    }
    // The counts change asynchronously, so they are polled; the first of the pair must rise while
    // the helper keeps the node.
    EXPECT_TRUE(eventually([&] { return process_->driverReferences(*node).first > 0; }));
    ASSERT_EQ(call(kForget, KernelParcel{}), STATUS_OK);
    EXPECT_TRUE(eventually([&] {
        // After kForget both counts must fall back to zero.
        return process_->driverReferences(*node) == std::pair<int, int>{0, 0};
    }));
    std::weak_ptr<LocalNode> watch = node;
    node.reset();
    EXPECT_TRUE(watch.expired());  // nothing here holds it once the driver let go
}

TEST_F(KernelTransport, DeathIsReportedAndCallsFailWithDeadObject) {
    pid_t victim = spawnService("kernel.test.victim");
    ASSERT_GT(victim, 0);
    auto ref = waitForService(*process_, "kernel.test.victim", kWaitMs).remote;
    ASSERT_TRUE(ref);
    // Two callbacks on one handle, which the driver takes a single request for.
    std::promise<void> died, diedToo;
    ASSERT_TRUE(process_->linkToDeath(ref, [&] { died.set_value(); }));
    ASSERT_TRUE(process_->linkToDeath(ref, [&] { diedToo.set_value(); }));
    stop(victim);
    EXPECT_EQ(died.get_future().wait_for(std::chrono::milliseconds(kWaitMs)),
              std::future_status::ready);
    EXPECT_EQ(diedToo.get_future().wait_for(std::chrono::milliseconds(kWaitMs)),
              std::future_status::ready);
    // Calls on the dead handle fail with STATUS_DEAD_OBJECT.
    EXPECT_EQ(process_->transact(*ref, kEcho, echoRequest(1, "x"), nullptr, false),
              STATUS_DEAD_OBJECT);
    // A request made after the death is answered at once.
    std::promise<void> late;
    ASSERT_TRUE(process_->linkToDeath(ref, [&] { late.set_value(); }));
    EXPECT_EQ(late.get_future().wait_for(std::chrono::milliseconds(kWaitMs)),
              std::future_status::ready);
    // The manager drops the dead service's entry in its own time, so this is polled.
    EXPECT_TRUE(eventually([] { return checkService(*process_, "kernel.test.victim").isNull(); }));
}

TEST_F(KernelTransport, DroppedHandleLetsItsDeathCallbacksGo) {
    pid_t pid = spawnService("kernel.test.dropped");
    ASSERT_GT(pid, 0);
    auto ref = waitForService(*process_, "kernel.test.dropped", kWaitMs).remote;
    ASSERT_TRUE(ref);
    // The callback holds the only reference to a node, so letting it go takes the node's
    // bookkeeping with it.
    auto node = echoNode();
    std::weak_ptr<LocalNode> watch = node;
    // The lambda copies node, so after the reset below the callback holds the only reference.
    ASSERT_TRUE(process_->linkToDeath(ref, [node] {}));
    node.reset();
    // Dropping the only handle reference must release the callback and with it the node.
    ref.reset();
    EXPECT_TRUE(eventually([&] { return watch.expired(); }));
    // Killed only after the check, so no death notice is what freed the node.
    stop(pid);
}

// A service started again under the same name: the manager answers with the new one once the
// new process has added it, which the old one's death does not hold up.
std::shared_ptr<RemoteRef> restarted(KernelProcess& process, const std::string& name,
                                     const std::shared_ptr<RemoteRef>& old) {
    std::shared_ptr<RemoteRef> fresh;
    // A new reference alone is not enough: it must differ from the old one and answer an echo, so
    // a stale entry or a process still starting is not taken. The deadline result is ignored;
    // callers check for null.
    eventually([&] {
        fresh = checkService(process, name).remote;
        return fresh && fresh != old &&
               process.transact(*fresh, kEcho, echoRequest(0, ""), nullptr, false) == STATUS_OK;
    });
    return fresh;
}

TEST_F(KernelTransport, CallsDeathsAndRestartsInterleaveSafely) {
    const std::string name = "kernel.test.restart";
    pid_t pid = spawnService(name);
    ASSERT_GT(pid, 0);
    // lock guards current, which the workers read and this thread replaces after each restart.
    std::mutex lock;
    std::shared_ptr<RemoteRef> current = restarted(*process_, name, nullptr);
    ASSERT_TRUE(current);
    std::atomic<bool> done{false};
    std::atomic<int> unexpected{0}, deaths{0};
    // One vector per worker, so threads never share a vector; they are read only after the join.
    std::vector<std::weak_ptr<LocalNode>> sent[4];
    auto worker = [&](unsigned seed, std::vector<std::weak_ptr<LocalNode>>* mine) {
        std::mt19937 random(seed);
        while (!done) {
            std::shared_ptr<RemoteRef> target;
            {
                std::lock_guard<std::mutex> guard(lock);
                // The copy keeps the target alive while this worker uses it, even after current is
                // replaced.
                target = current;
            }
            int32_t status = STATUS_OK;
            // A random mix of echo calls, sending a fresh node to be kept, forgetting it, and
            // death requests.
            switch (random() % 4) {
                case 0:
                    status =
                        process_->transact(*target, kEcho, echoRequest(1, "x"), nullptr, false);
                    break;
                case 1: {
                    auto node = echoNode();
                    mine->push_back(node);
                    KernelParcel withNode;
                    withNode.writeBinder(BinderObject{node, nullptr});
                    status = process_->transact(*target, kKeep, withNode, nullptr, false);
                    break;
                }
                case 2:
                    status = process_->transact(*target, kForget, KernelParcel{}, nullptr, false);
                    break;
                default:
                    if (!process_->linkToDeath(target, [&] { ++deaths; })) ++unexpected;
                    break;
            }
            // STATUS_DEAD_OBJECT is expected whenever the target died mid-call; any other failure
            // counts.
            if (status != STATUS_OK && status != STATUS_DEAD_OBJECT) ++unexpected;
            // Short random pauses on about one pass in eight vary the interleaving.
            if (random() % 8 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        }
    };
    std::vector<std::thread> workers;
    // Fixed seeds 7919, 15838, 23757 and 31676 make each worker's sequence repeatable.
    for (unsigned i = 0; i < 4; ++i) workers.emplace_back(worker, 7919 * (i + 1), &sent[i]);
    std::mt19937 random(42);
    for (int round = 0; round < 4; ++round) {
        // Four restarts at gaps of 50 to 299 ms, while the workers run against whichever service
        // is current.
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 250));
        stop(pid);
        pid = spawnService(name);
        // Waits for a reference that differs from current and answers, outside the lock so the
        // workers keep running.
        std::shared_ptr<RemoteRef> fresh = restarted(*process_, name, current);
        ASSERT_TRUE(fresh) << "round " << round;
        std::lock_guard<std::mutex> guard(lock);
        current = fresh;
    }
    // done ends each worker's loop; all are joined before the counts are checked.
    done = true;
    for (auto& thread : workers) thread.join();
    stop(pid);
    EXPECT_EQ(unexpected, 0);
    // At least one death callback must have run.
    EXPECT_GT(deaths, 0);
    // Every node sent went back once its holders died: none is kept alive by a lost count.
    for (const auto& nodes : sent) {
        for (const auto& node : nodes) {
            EXPECT_TRUE(eventually([&] { return node.expired(); }));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The helper form: --serve, the device and the service name, as spawnService passes them.
    if (argc == 4 && std::string(argv[1]) == "--serve") return runTestService(argv[2], argv[3]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
