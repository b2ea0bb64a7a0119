#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "framework/ThreadPool.h"
#include "modules/LogMessages.h"
#include "modules/LogModule.h"

namespace {

// Waits up to ten seconds for `done`.
template <typename Pred>
bool waitUntil(Pred done) {
    for (int i = 0; i < 10000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

std::atomic<int> g_starts{0};
std::atomic<int> g_stops{0};
std::atomic<int> g_stopResult{0};

int fakeStart() { return ++g_starts; }
int fakeStop() {
    ++g_stops;
    return g_stopResult.load();
}

// Collectors whose start routine is held back until the test releases it, as a start
// still queued on a busy pool would be; they record what ran in which order.
std::atomic<bool> g_release{false};
std::atomic<bool> g_loopRunning{false};
std::mutex g_eventsLock;
std::vector<std::string> g_events;

void record(const char* event) {
    std::lock_guard<std::mutex> guard(g_eventsLock);
    g_events.push_back(event);
}
void waitForRelease() {
    while (!g_release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
int heldStart() {
    waitForRelease();
    record("started");
    return 0;
}
std::atomic<int> g_liveLoops{0};
std::atomic<int> g_mostLiveLoops{0};
int heldLoopingStart() {
    waitForRelease();
    const int live = ++g_liveLoops;
    for (int most = g_mostLiveLoops.load(); live > most;) {
        if (g_mostLiveLoops.compare_exchange_weak(most, live)) break;
    }
    g_loopRunning.store(true);
    record("started");
    // Looks at the flag only between pauses, as the kernel-log reader does while idle.
    // Bounded so that a stop that overtook the start fails the test instead of hanging it.
    for (int i = 0; i < 250 && g_loopRunning.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    record(g_loopRunning.load() ? "never stopped" : "loop ended");
    --g_liveLoops;
    return 0;
}
int recordingStop() {
    record("stopped");
    g_loopRunning.store(false);
    return 0;
}
bool loopRunning() { return g_loopRunning.load(); }

// A module whose routines only count their calls (slot 0), plus held-back collectors.
class FakeModule : public LogModule {
  public:
    FakeModule() : LogModule("FakeLogModule") {
        addHandler(&FakeModule::handleZorim);
        addHandler(&FakeModule::handleTcpDump);
        addHandler(&FakeModule::handleGNSS);
        init();
    }
    void handleZorim(std::shared_ptr<ZorimMessage> msg) { handleSlot(msg, 0, fakeStart, fakeStop); }
    void handleTcpDump(std::shared_ptr<TCPDumpMessage> msg) {
        handleSlot(msg, 1, heldStart, recordingStop);
    }
    void handleGNSS(std::shared_ptr<GNSSMessage> msg) {
        handleSlot(msg, 2, heldLoopingStart, recordingStop, loopRunning);
    }
};

// A module whose kernel-log handler waits until the module is being destroyed and only then
// enters a start: the module must not lose its state while a handler still runs.
std::atomic<bool> g_handlerWaiting{false};
std::atomic<bool> g_destroying{false};
std::atomic<bool> g_handlerDone{false};

class TeardownModule : public LogModule {
  public:
    TeardownModule() : LogModule("TeardownLogModule") {
        addHandler(&TeardownModule::handleZorim);
        addHandler(&TeardownModule::handleDmesg);
        init();
    }
    ~TeardownModule() override { g_destroying = true; }
    void handleZorim(std::shared_ptr<ZorimMessage> msg) { handleSlot(msg, 0, fakeStart, fakeStop); }
    void handleDmesg(std::shared_ptr<DmesgMessage> msg) {
        g_handlerWaiting = true;
        while (!g_destroying.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Well after the destruction began.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        handleSlot(msg, 1, fakeStart, fakeStop);
        g_handlerDone = true;
    }
};

// A module whose kernel-log-like handler holds its looper until the module is being
// destroyed; messages meant for it meanwhile must be answered 3 and never run on it.
std::atomic<bool> g_closingHandlerIn{false};
std::atomic<bool> g_closingDestroying{false};
std::atomic<int> g_closingRuns{0};

class ClosingModule : public LogModule {
  public:
    ClosingModule() : LogModule("ClosingLogModule") {
        addHandler(&ClosingModule::handleAnr);
        addHandler(&ClosingModule::handleBugreport);
        init();
    }
    ~ClosingModule() override {
        g_closingDestroying = true;
        shutDown();
    }
    void handleAnr(std::shared_ptr<ANRMessage> msg) {
        g_closingHandlerIn = true;
        while (!g_closingDestroying.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        answerLogMessage(msg, 0);
    }
    void handleBugreport(std::shared_ptr<BugreportMessage> msg) {
        ++g_closingRuns;
        answerLogMessage(msg, 0);
    }
};

// A module that answers every message at once; destroyed while messages keep coming.
class BusyModule : public LogModule {
  public:
    BusyModule() : LogModule("BusyLogModule") {
        addHandler(&BusyModule::handleWifi);
        init();
    }
    ~BusyModule() override { shutDown(); }
    void handleWifi(std::shared_ptr<WifiMessage> msg) {
        std::this_thread::sleep_for(std::chrono::microseconds(msg->m_action * 50));
        answerLogMessage(msg, 0);
    }
};

// The status a message was answered with, -1 until it is.
template <typename M>
std::shared_ptr<M> answeredMessage(std::shared_ptr<std::atomic<int>> status) {
    auto msg = std::make_shared<M>(7);
    msg->m_callback.reset(new GenericCallback<std::string>(
        [status](std::shared_ptr<Message>, Message::Callback::Status s,
                 std::shared_ptr<std::string>) { status->store(s); }));
    return msg;
}

class LogModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_starts = 0;
        g_stops = 0;
        g_stopResult = 0;
        m_savedPool = g_thread_pool;
        // A stop task frees its slot just after answering; let the previous test's settle.
        ASSERT_TRUE(waitUntil([this] {
            return !m_module.slotRunning(0) && !m_module.slotRunning(1) && !m_module.slotRunning(2);
        }));
    }
    void TearDown() override { g_thread_pool = m_savedPool; }

    // Sends one message straight to the module's looper and waits for its answer.
    template <typename M = ZorimMessage>
    int send(DefaultSolicitedMessage::Action action, LogModule* module = nullptr) {
        auto msg = std::make_shared<M>(7);
        EXPECT_EQ(msg->m_action, DefaultSolicitedMessage::START);
        msg->m_log_type = "zorim";
        msg->m_action = action;
        std::mutex lock;
        std::condition_variable answered;
        int status = -1;
        msg->m_callback.reset(new GenericCallback<std::string>([&](std::shared_ptr<Message>,
                                                                   Message::Callback::Status s,
                                                                   std::shared_ptr<std::string>) {
            std::lock_guard<std::mutex> guard(lock);
            status = s;
            answered.notify_all();
        }));
        (module != nullptr ? *module : m_module).onMessageArrival(msg);
        std::unique_lock<std::mutex> guard(lock);
        answered.wait(guard, [&] { return status != -1; });
        return status;
    }

    // A pool whose queue never has room: every task is refused.
    static std::shared_ptr<ThreadPool> refusingPool() {
        ThreadPool::Config config;
        config.taskQueueLimit = 0;
        config.submitWait = std::chrono::milliseconds(1);
        return std::make_shared<ThreadPool>(config);
    }

    // Like the daemon's modules it lives as long as the process: pool workers may still be
    // finishing a stop task of it when a test ends.
    static FakeModule& sharedModule() {
        static FakeModule* module = new FakeModule;
        return *module;
    }
    FakeModule& m_module = sharedModule();
    std::shared_ptr<ThreadPool> m_savedPool;
};

TEST_F(LogModuleTest, SlotStatesDecideTheAnswers) {
    using A = DefaultSolicitedMessage;
    EXPECT_EQ(send(A::STOP), 2);
    EXPECT_EQ(g_stops, 0) << "a stop of an idle slot runs nothing";
    EXPECT_EQ(send(A::START), 0);
    EXPECT_EQ(send(A::START), 2);
    g_stopResult = 1;
    EXPECT_EQ(send(A::STOP), 1) << "the stop routine's result is the answer";
    EXPECT_EQ(g_stops, 1);
    // The stop task frees the slot right after it has answered.
    ASSERT_TRUE(waitUntil([this] { return !m_module.slotRunning(0); }));
    EXPECT_EQ(send(A::START), 0) << "the slot is free once the stop task has finished";
    g_stopResult = 0;
    EXPECT_EQ(send(A::STOP), 0);
}

TEST_F(LogModuleTest, RefusedWorkIsAnsweredAsFailure) {
    using A = DefaultSolicitedMessage;
    g_thread_pool = refusingPool();
    EXPECT_EQ(send(A::START), 2);
    g_thread_pool = m_savedPool;
    EXPECT_EQ(send(A::START), 0) << "a refused start must not leave the slot running";

    g_thread_pool = refusingPool();
    EXPECT_EQ(send(A::STOP), 2) << "a refused stop is answered, not left hanging";
    g_thread_pool = m_savedPool;
    EXPECT_EQ(send(A::STOP), 0) << "the collector still counted as running";
    EXPECT_EQ(g_stops, 1);
}

TEST_F(LogModuleTest, StopWaitsForItsStartToSettle) {
    using A = DefaultSolicitedMessage;
    auto run = [](auto sendStart, auto sendStop) {
        g_release = false;
        g_events.clear();
        EXPECT_EQ(sendStart(), 0) << "a start is answered before its routine runs";
        int stopStatus = -1;
        std::thread stopper([&] { stopStatus = sendStop(); });
        // Give an eager stop the chance to overtake; the order is what is checked.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        g_release = true;
        stopper.join();
        EXPECT_EQ(stopStatus, 0);
    };

    // A start that returns once its tool runs: the stop comes after it.
    run([this] { return send<TCPDumpMessage>(A::START); },
        [this] { return send<TCPDumpMessage>(A::STOP); });
    EXPECT_EQ(g_events, (std::vector<std::string>{"started", "stopped"}));

    // A looping start: the stop clears the flag only after the loop has raised it.
    run([this] { return send<GNSSMessage>(A::START); },
        [this] { return send<GNSSMessage>(A::STOP); });
    ASSERT_TRUE(waitUntil([] {
        std::lock_guard<std::mutex> guard(g_eventsLock);
        return g_events.size() == 3;
    }));
    EXPECT_EQ(g_events, (std::vector<std::string>{"started", "stopped", "loop ended"}));
}

TEST_F(LogModuleTest, LoopingCollectorsStopAnswersOnlyOnceItsLoopHasEnded) {
    using A = DefaultSolicitedMessage;
    g_release = true;
    g_mostLiveLoops = 0;
    for (int round = 0; round < 5; ++round) {
        EXPECT_EQ(send<GNSSMessage>(A::START), 0) << round;
        ASSERT_TRUE(waitUntil([] { return g_loopRunning.load(); }));
        EXPECT_EQ(send<GNSSMessage>(A::STOP), 0) << round;
        EXPECT_EQ(g_liveLoops, 0) << "stop answered while its loop still ran, round " << round;
    }
    // A start right after a stop never revived the old loop beside the new one.
    EXPECT_EQ(g_mostLiveLoops, 1);
}

TEST_F(LogModuleTest, StartsAndStopsOfOneSlotAreStrictlyOrdered) {
    using A = DefaultSolicitedMessage;
    g_release = false;
    g_events.clear();
    EXPECT_EQ(send<TCPDumpMessage>(A::START), 0);
    int first = -1;
    int second = -1;
    std::thread stopper([&] { first = send<TCPDumpMessage>(A::STOP); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::thread again([&] { second = send<TCPDumpMessage>(A::STOP); });
    // While the stop waits for its start, the slot is taken: a start does nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(send<TCPDumpMessage>(A::START), 2);
    g_release = true;
    stopper.join();
    again.join();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2) << "a second stop has nothing left to stop";
    EXPECT_FALSE(m_module.slotRunning(1)) << "the slot is free once its stop has answered";
    EXPECT_EQ(g_events, (std::vector<std::string>{"started", "stopped"}));
}

TEST_F(LogModuleTest, MessagesForAModuleBeingDestroyedAreAnswered3AndNeverRun) {
    auto* module = new ClosingModule;
    auto busy = std::make_shared<std::atomic<int>>(-1);
    answeredMessage<ANRMessage>(busy)->dispatch();
    ASSERT_TRUE(waitUntil([] { return g_closingHandlerIn.load(); }));
    // Queued behind the running handler.
    auto queued = std::make_shared<std::atomic<int>>(-1);
    answeredMessage<BugreportMessage>(queued)->dispatch();
    std::thread destroyer([module] { delete module; });
    ASSERT_TRUE(waitUntil([] { return g_closingDestroying.load(); }));
    // Arriving while the module is being destroyed.
    std::vector<std::shared_ptr<std::atomic<int>>> late;
    for (int i = 0; i < 20; ++i) {
        late.push_back(std::make_shared<std::atomic<int>>(-1));
        answeredMessage<BugreportMessage>(late.back())->dispatch();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    destroyer.join();
    EXPECT_EQ(busy->load(), 0) << "the running handler finishes";
    EXPECT_EQ(queued->load(), 3);
    for (const auto& status : late) EXPECT_EQ(status->load(), 3);
    EXPECT_EQ(g_closingRuns, 0);
}

TEST_F(LogModuleTest, ModulesDestroyedUnderRandomTrafficAnswerEveryMessageOnce) {
    std::mt19937 random(20261214);
    for (int round = 0; round < 30; ++round) {
        auto* module = new BusyModule;
        std::atomic<bool> stop{false};
        std::atomic<int> sent{0};
        std::atomic<int> answered{0};
        std::atomic<int> unexpected{0};
        std::vector<std::thread> senders;
        for (int t = 0; t < 3; ++t) {
            senders.emplace_back([&, seed = random()] {
                std::mt19937 pace(seed);
                while (!stop.load()) {
                    auto msg = std::make_shared<WifiMessage>(7);
                    msg->m_action = static_cast<DefaultSolicitedMessage::Action>(pace() % 2);
                    msg->m_callback.reset(new GenericCallback<std::string>(
                        [&](std::shared_ptr<Message>, Message::Callback::Status s,
                            std::shared_ptr<std::string>) {
                            if (s != 0 && s != 3) ++unexpected;
                            ++answered;
                        }));
                    ++sent;
                    msg->dispatch();
                    std::this_thread::sleep_for(std::chrono::microseconds(pace() % 200));
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 5000));
        delete module;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 1000));
        stop = true;
        for (auto& sender : senders) sender.join();
        EXPECT_TRUE(waitUntil([&] { return answered.load() >= sent.load(); })) << round;
        EXPECT_EQ(answered.load(), sent.load()) << round;
        EXPECT_EQ(unexpected.load(), 0) << round;
    }
}

TEST_F(LogModuleTest, DestroyedModuleWaitsForItsRunningHandler) {
    auto* module = new TeardownModule;
    EXPECT_EQ(send(DefaultSolicitedMessage::START, module), 0);
    auto msg = std::make_shared<DmesgMessage>(7);
    msg->m_log_type = "dmesg";
    module->onMessageArrival(msg);
    ASSERT_TRUE(waitUntil([] { return g_handlerWaiting.load(); }));
    delete module;
    EXPECT_TRUE(g_handlerDone);
}

}  // namespace
