#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "framework/ThreadPool.h"
#include "modules/LogMessages.h"
#include "modules/LogModule.h"

namespace {

std::atomic<int> g_starts{0};
std::atomic<int> g_stops{0};
std::atomic<int> g_stopResult{0};

int fakeStart() { return ++g_starts; }
int fakeStop() {
    ++g_stops;
    return g_stopResult.load();
}

// A module of one slot whose routines only count their calls.
class FakeModule : public LogModule {
  public:
    FakeModule() : LogModule("FakeLogModule") {
        addHandler(&FakeModule::handleZorim);
        init();
    }
    void handleZorim(std::shared_ptr<ZorimMessage> msg) { handleSlot(msg, 0, fakeStart, fakeStop); }
};

class LogModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_starts = 0;
        g_stops = 0;
        g_stopResult = 0;
        m_savedPool = g_thread_pool;
    }
    void TearDown() override { g_thread_pool = m_savedPool; }

    // Sends one message straight to the module's looper and waits for its answer.
    int send(DefaultSolicitedMessage::Action action) {
        auto msg = std::make_shared<ZorimMessage>(7);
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
        m_module.onMessageArrival(msg);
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

    FakeModule m_module;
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
    EXPECT_EQ(send(A::START), 0) << "the slot is free once the stop has answered";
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

}  // namespace
