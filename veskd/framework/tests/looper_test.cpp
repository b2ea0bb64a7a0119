// Loopers and queues: order, thread use, stopping, and the main queue's priorities.
#include "framework/Looper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/PelorMainLooper.h"
#include "framework/ZenkMutex.h"
#include "test_support.h"

namespace fwtest {
namespace {

class LooperTest : public ::testing::Test {
  protected:
    LogCapture logs;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
};

// Five messages dispatched from the test thread must come back in the same order, all on one
// thread that is not the test thread and carries the module's loop name.
TEST_F(LooperTest, OneThreadHandlesMessagesInDispatchOrder) {
    TestModule module{"FifoModule", {"KindFifo"}, true, journal};
    const std::vector<std::string> subjects = {"first", "second", "third", "fourth", "fifth"};
    for (const auto& subject : subjects) {
        auto msg = makeMessage("KindFifo");
        // The journal records m_log_type as each entry's subject, so the handling order can be
        // checked by name.
        msg->m_log_type = subject;
        msg->dispatch();
    }
    // ASSERT stops the test here if the entries never arrive, so seen[i] below is never read past
    // the end.
    ASSERT_TRUE(journal->waitForCount(subjects.size()));
    const auto seen = journal->entries();
    for (size_t i = 0; i < subjects.size(); ++i) {
        EXPECT_EQ(seen[i].subject, subjects[i]);
        EXPECT_EQ(seen[i].thread, seen[0].thread);
    }
    EXPECT_NE(seen[0].thread, std::this_thread::get_id());
    EXPECT_EQ(seen[0].threadName, "FifoModule-Loop");
    // The thread is acquired once for all five messages, so its AcquireThread banner line appears
    // exactly one time.
    EXPECT_EQ(logs.count("\t[FifoModule-Looper]: AcquireThread" + std::string(51, '*')), 1u);

    // Every message is handled between its own pair of lines, one at a time.
    const std::string done = "\t[FifoModule-Looper]: Done handling msg = KindFifo";
    // The journal can be complete before the looper logs its last Done line, so the test waits for
    // all five Done lines before reading the log.
    ASSERT_TRUE(waitUntil([&] { return logs.count(done) == subjects.size(); }));
    std::vector<std::string> pairs;
    for (const auto& line : logs.lines()) {
        // Keeps only this looper's lines about this kind; rfind with position 0 is a prefix test.
        if (line.find("msg = KindFifo") != std::string::npos &&
            line.rfind("\t[FifoModule-Looper]", 0) == 0) {
            pairs.push_back(line);
        }
    }
    // Strict alternation of Handle and Done lines proves that no message's handling overlapped
    // another's.
    ASSERT_EQ(pairs.size(), 2 * subjects.size());
    for (size_t i = 0; i < pairs.size(); i += 2) {
        EXPECT_EQ(pairs[i], "\t[FifoModule-Looper]: Handle msg = KindFifo");
        EXPECT_EQ(pairs[i + 1], done);
    }
}

// The looper lock and the queue lock are never held together, on any thread: the traces
// of the watching mutexes tell how many of them a thread holds at once.
TEST_F(LooperTest, LooperAndQueueLocksAreNeverHeldTogether) {
    // ZenkMutexDefaults is one shared instance, so the logger and flag set here are undone before
    // the test ends.
    auto& defaults = zenkmutex::ZenkMutexDefaults::getInstance();
    std::atomic<int> mostHeld{0};
    defaults.setDebugLogger([&mostHeld](const std::string& text) {
        // A static thread_local inside the lambda gives each calling thread its own count of
        // shared mutexes it holds, kept across calls; traces of other mutex types are not counted.
        static thread_local int held = 0;
        // The count rises only once lock() has returned and falls as unlock() begins, so it counts
        // locks actually owned at that moment.
        if (text == "Exiting ZenkSharedMutex::lock()") {
            ++held;
            int seen = mostHeld.load();
            // Raises mostHeld to this thread's count unless it is already higher; on failure
            // compare_exchange_weak reloads seen and the loop tests again.
            while (held > seen && !mostHeld.compare_exchange_weak(seen, held)) {
            }
        } else if (text == "Entering ZenkSharedMutex::unlock()") {
            --held;
        }
    });
    // The flag is switched on only after the logger is installed, so every trace reaches the
    // counter.
    defaults.setDebugFlag(true);
    auto module = std::make_unique<TestModule>(
        "LockRuleModule", std::vector<std::string>{"KindLockRule"}, true, journal);
    for (int i = 0; i < 200; ++i) makeMessage("KindLockRule")->dispatch();
    EXPECT_TRUE(journal->waitForCount(200));
    // The module is destroyed while tracing is still on, so the locking done by its shutdown is
    // counted too.
    module.reset();
    defaults.setDebugFlag(false);
    defaults.setDebugLogger(nullptr);
    // One means some lock was taken and no thread ever held two shared mutexes at once.
    EXPECT_EQ(mostHeld.load(), 1);
}

// Several producers hand messages over at once: every message is handled exactly once, and
// each producer's messages in the order it sent them.
TEST(LooperStressTest, ManyProducersLoseNothingAndKeepEachOnesOrder) {
    // Six producers of 2000 messages each give 12000 messages in total.
    constexpr int kProducers = 6;
    constexpr int kEach = 2000;
    auto journal = std::make_shared<Journal>();
    TestModule module{"StressModule", {"KindStress"}, true, journal};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([p] {
            for (int i = 0; i < kEach; ++i) {
                auto msg = makeMessage("KindStress");
                msg->m_log_type = std::to_string(p) + ":" + std::to_string(i);
                msg->dispatch();
                // Yielding every 64 messages lets the producers interleave more.
                if (i % 64 == 0) std::this_thread::yield();
            }
        });
    }
    // Joining first means every dispatch call has returned before the count is awaited.
    for (std::thread& producer : producers) producer.join();
    ASSERT_TRUE(journal->waitForCount(kProducers * kEach));
    // next[p] is the index expected next from producer p; a subject such as "3:17" is split at the
    // colon into p = 3 and i = 17.
    std::vector<int> next(kProducers, 0);
    for (const Handled& entry : journal->entries()) {
        const size_t colon = entry.subject.find(':');
        const int p = std::stoi(entry.subject.substr(0, colon));
        const int i = std::stoi(entry.subject.substr(colon + 1));
        // Any gap, duplicate or reordering within one producer stops the test at the first such
        // entry.
        ASSERT_EQ(i, next[p]) << "producer " << p;
        ++next[p];
    }
    // Every producer ending at 2000 shows that no message was lost.
    EXPECT_EQ(next, std::vector<int>(kProducers, kEach));
}

// A message cancelled before dispatch reaches the looper but is dropped: no handler, no callback,
// and its state stays CANCELLED.
TEST_F(LooperTest, ExpiredMessagesAreNeitherHandledNorAnswered) {
    TestModule module{"ExpiryModule", {"KindExpiry"}, true, journal};
    auto answer = std::make_shared<Answer>();
    auto expired = makeMessage("KindExpiry", answer);
    expired->expire(Message::CANCELLED);
    expired->dispatch();
    // The drop log line is the only sign that the looper saw the message, so the test waits for it
    // before checking that nothing happened.
    ASSERT_TRUE(logs.waitFor(
        "[ExpiryModule]: Handler can not be invoked, msg is already cancelled = KindExpiry"));
    EXPECT_TRUE(journal->entries().empty());
    EXPECT_EQ(answerOf(answer).calls, 0);
    EXPECT_EQ(expired->getState(), Message::CANCELLED);
}

// A looper whose handled messages are only counted.
class CountingLooper : public ModuleLooper {
  public:
    // Atomic because it is incremented on the looper thread and read on the test thread.
    std::atomic<int> handled{0};
    // Ignores the message, so no module handler runs.
    void handleMessage(std::shared_ptr<Message>) override { handled++; }
};

TEST_F(LooperTest, KilledLooperDropsMessagesAndStartsNoThread) {
    // The owner serves no kinds and only lends its name to the looper and its queue.
    TestModule owner{"KilledModule", {}, false, journal};
    {
        CountingLooper looper;
        looper.init(&owner);
        EXPECT_EQ(looper.getName(), "KilledModule-Looper");
        EXPECT_EQ(looper.getQueue()->getName(), "KilledModule-MessageQueue");
        // Killing before any dispatch means the later dispatch neither queues the message nor
        // starts a thread.
        looper.killLooper();
        looper.dispatch(makeMessage("KindKilled"));
        EXPECT_EQ(looper.getQueue()->getSize(), 0u);
    }  // destroyed without ever having a thread
    // No AcquireThread banner for this module shows that the destroyed looper never had a thread;
    // this is checked before the second looper starts one.
    EXPECT_EQ(logs.count("\t[KilledModule-Looper]: AcquireThread" + std::string(51, '*')), 0u);

    CountingLooper running;
    running.init(&owner);
    running.dispatch(makeMessage("KindKilled"));
    ASSERT_TRUE(waitUntil([&] { return running.handled == 1; }));
    running.killLooper();
    // Waiting for the Exiting line ensures the thread has stopped before the next dispatch.
    ASSERT_TRUE(logs.waitFor("\t[KilledModule-Looper]: Exiting"));
    // After the kill a dispatched message is neither queued nor handled, so the count stays at
    // one.
    running.dispatch(makeMessage("KindKilled"));
    EXPECT_EQ(running.getQueue()->getSize(), 0u);
    EXPECT_EQ(running.handled, 1);
}

TEST_F(LooperTest, MessageQueueKeepsOrderAndRefusesEmptyPointers) {
    MessageQueue queue;
    queue.init("Plain");
    // Popping an empty queue returns nullptr rather than blocking.
    EXPECT_EQ(queue.pop(), nullptr);
    // A null pointer is refused with one log line and leaves the queue empty.
    queue.enqueue(nullptr);
    EXPECT_EQ(logs.count("[Plain-MessageQueue]: null message received .. Not enqueuing"), 1u);
    EXPECT_TRUE(queue.isEmpty());

    auto first = makeMessage("KindQueue");
    auto second = makeMessage("KindQueue");
    queue.enqueue(first);
    queue.enqueue(second);
    // The dump logs one "dequeued message" line per entry yet removes nothing, as the size check
    // that follows shows.
    queue.dumpMessageQueue();
    EXPECT_EQ(queue.getSize(), 2u);
    EXPECT_EQ(logs.countMatching("[Plain-MessageQueue]: dequeued message ", ""), 2u);
    EXPECT_EQ(logs.countMatching("[Plain-MessageQueue]: enqueuing message ", ". Id: KindQueue"),
              2u);
    // Pops come out in enqueue order.
    EXPECT_EQ(queue.pop(), first);
    EXPECT_EQ(queue.pop(), second);
    queue.enqueue(first);
    queue.clear();
    EXPECT_TRUE(queue.isEmpty());
}

TEST_F(LooperTest, MainQueueServesHighBeforeNormal) {
    // HIGH: every module of the kind has a looper; NORMAL otherwise, or without modules.
    TestModule looperModule{"PrioLooperModule", {"KindHigh", "KindMixed"}, true, journal};
    TestModule plainModule{"PrioPlainModule", {"KindNormal", "KindMixed"}, false, journal};
    // KindUnserved is registered with no module serving it, which also makes it NORMAL.
    Dispatcher::getInstance().registerMessage("KindUnserved");

    PelorMainMessageQueue queue;
    queue.init("Main");
    EXPECT_EQ(queue.pop(), nullptr);
    // The empty pop logs a null pointer, whose printed form depends on the platform, so either
    // text is accepted.
    EXPECT_EQ(
        logs.count("[Main-MessageQueue]: msg: (nil)") + logs.count("[Main-MessageQueue]: msg: 0x0"),
        1u);

    auto normal = makeMessage("KindNormal");
    auto mixed = makeMessage("KindMixed");
    auto high = makeMessage("KindHigh");
    auto unserved = makeMessage("KindUnserved");
    for (const auto& msg : {normal, mixed, high, unserved}) queue.enqueue(msg);
    // The null enqueue is refused, so the size stays at the four real messages.
    queue.enqueue(nullptr);
    EXPECT_EQ(queue.getSize(), 4u);
    EXPECT_EQ(logs.countMatching("[Main-MessageQueue]: enqueuing priority(HIGH) message ",
                                 " Id: KindHigh"),
              1u);
    EXPECT_EQ(logs.countMatching("[Main-MessageQueue]: enqueuing priority(NORMAL) message ",
                                 " Id: KindMixed"),
              1u);
    queue.dumpMessageQueue();
    // Dumping logs all four entries and leaves them queued for the pops below.
    EXPECT_EQ(logs.countMatching("[Main-MessageQueue]: dump message ", ""), 4u);

    // The HIGH message comes first even though it was enqueued third; the NORMAL ones follow in
    // arrival order.
    const std::vector<std::shared_ptr<TestMessage>> order = {high, normal, mixed, unserved};
    for (const auto& expected : order) EXPECT_EQ(queue.pop(), expected);
    EXPECT_TRUE(queue.isEmpty());

    // The same message can be queued twice, and each copy counts toward the size.
    queue.enqueue(high);
    queue.enqueue(normal);
    queue.enqueue(normal);
    EXPECT_EQ(queue.getSize(), 3u);
    queue.clear();
    EXPECT_EQ(queue.getSize(), 0u);
    EXPECT_TRUE(queue.isEmpty());
}

TEST_F(LooperTest, MainLooperUsesThePriorityQueue) {
    PelorMainLooper looper;
    // The main looper's queue is the priority queue, not a plain MessageQueue.
    EXPECT_NE(dynamic_cast<PelorMainMessageQueue*>(looper.getQueue()), nullptr);
}

}  // namespace
}  // namespace fwtest
