// Thread pool: reuse of idle workers, growth, retirement, refusal and shutdown.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <regex>

#include "framework/ThreadPool.h"
#include "test_support.h"

namespace fwtest {
namespace {

// Tasks that block until the test opens the gate.
class Gate {
  public:
    // Counts itself in, wakes waitInside, then blocks until open(). The 7 it returns is what the
    // tests check.
    int pass() {
        std::unique_lock<std::mutex> lock(lock_);
        inside_++;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        return 7;
    }
    // True once `count` tasks are inside pass(); false after 20 s.
    bool waitInside(int count) {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return inside_ >= count; });
    }
    // Setting the flag under the lock lets every blocked pass() see it and return.
    void open() {
        std::lock_guard<std::mutex> guard(lock_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    int inside_ = 0;
    bool open_ = false;
};

// The search resumes one character after each hit, so overlapping matches count: "aa" occurs twice
// in "aaa".
size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

TEST(ThreadPoolTest, IdleWorkerTakesASingleTask) {
    auto pool = std::make_shared<ThreadPool>();
    // A new pool settles at one idle worker. Each test waits for that before submitting, so growth
    // is measured from one.
    ASSERT_TRUE(waitUntil([&] { return pool->getIdleThreadCount() == 1; }));
    // Stdout is captured because the pool prints ">>> create new thread..." whenever it grows; an
    // idle worker taking the task prints nothing.
    testing::internal::CaptureStdout();
    auto result = pool->submit([](int a, int b) { return a + b; }, 40, 2);
    ASSERT_TRUE(result.valid());
    EXPECT_EQ(result.get(), 42);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(pool->getCurrentThreadCount(), 1);
}

TEST(ThreadPoolTest, LongTasksEachGetAWorker) {
    auto pool = std::make_shared<ThreadPool>();
    ASSERT_TRUE(waitUntil([&] { return pool->getIdleThreadCount() == 1; }));
    Gate gate;
    std::vector<std::future<int>> results;
    testing::internal::CaptureStdout();
    // Every task stays blocked in the gate, so each later submit finds no idle worker. Three tasks
    // give one starting worker plus two created ones, hence two lines.
    for (int i = 1; i <= 3; ++i) {
        results.push_back(pool->submit([&gate] { return gate.pass(); }));
        ASSERT_TRUE(gate.waitInside(i));  // taken by a worker before the next submit
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, ">>> create new thread...\n>>> create new thread...\n");
    EXPECT_EQ(pool->getCurrentThreadCount(), 3);
    EXPECT_EQ(pool->getIdleThreadCount(), 0);
    gate.open();
    for (auto& result : results) EXPECT_EQ(result.get(), 7);
}

TEST(ThreadPoolTest, ExtraWorkersRetireAfterIdling) {
    ThreadPool::Config config;
    // Short idle timings let the second worker retire within milliseconds once the gate opens.
    config.idleWait = std::chrono::milliseconds(10);
    config.idleRetireTime = std::chrono::milliseconds(50);
    auto pool = std::make_shared<ThreadPool>(config);
    Gate gate;
    testing::internal::CaptureStdout();
    auto first = pool->submit([&gate] { return gate.pass(); });
    ASSERT_TRUE(gate.waitInside(1));
    auto second = pool->submit([&gate] { return gate.pass(); });
    ASSERT_TRUE(gate.waitInside(2));
    EXPECT_EQ(pool->getCurrentThreadCount(), 2);
    gate.open();
    EXPECT_EQ(first.get() + second.get(), 14);

    ASSERT_TRUE(waitUntil([&] { return pool->getCurrentThreadCount() == 1; }));
    // The last worker stays and still serves.
    EXPECT_EQ(pool->submit([] { return 5; }).get(), 5);
    pool.reset();  // also waits until the retiring worker has written its line
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(countOf(out, ">>> create new thread...\n"), 1u);
    // Exactly one exit line, from the retired worker. Destroying the pool with its last worker
    // adds none.
    EXPECT_TRUE(std::regex_search(out, std::regex("(^|\n)threadid:[0-9]+ exit!\n")));
    EXPECT_EQ(countOf(out, " exit!\n"), 1u);
}

// The first block passes only if the pool's destructor returns while two idle workers remain.
TEST(ThreadPoolTest, DestructionWaitsForIdleWorkersAndDropsQueuedTasks) {
    {
        // Two idle workers leave when the pool goes.
        auto pool = std::make_shared<ThreadPool>();
        Gate gate;
        testing::internal::CaptureStdout();
        auto a = pool->submit([&gate] { return gate.pass(); });
        ASSERT_TRUE(gate.waitInside(1));
        auto b = pool->submit([&gate] { return gate.pass(); });
        ASSERT_TRUE(gate.waitInside(2));
        // Discards the creation lines; only the shutdown behaviour is checked here.
        testing::internal::GetCapturedStdout();
        gate.open();
        a.get();
        b.get();
        ASSERT_TRUE(waitUntil([&] { return pool->getIdleThreadCount() == 2; }));
    }

    ThreadPool::Config config;
    // One thread, so the second task waits in the queue behind the gated one.
    config.threadLimit = 1;
    auto pool = std::make_shared<ThreadPool>(config);
    Gate gate;
    auto running = pool->submit([&gate] { return gate.pass(); });
    ASSERT_TRUE(gate.waitInside(1));
    std::atomic<bool> queuedRan{false};
    auto queued = pool->submit([&queuedRan] {
        queuedRan = true;
        return 1;
    });
    ThreadPool* raw = pool.get();
    // The destructor blocks on the gated task, so it runs on its own thread. The gate opens only
    // after the pool has stopped running, so the queued task is dropped rather than taken.
    std::thread destroyer([&pool] { pool.reset(); });
    ASSERT_TRUE(waitUntil([raw] { return !raw->isRunning(); }));
    gate.open();
    destroyer.join();
    EXPECT_EQ(running.get(), 7);
    EXPECT_FALSE(queuedRan);
    // A dropped task's promise is destroyed unfulfilled, so get() throws broken_promise.
    try {
        queued.get();
        ADD_FAILURE() << "a dropped task must not deliver a result";
    } catch (const std::future_error& e) {
        EXPECT_EQ(e.code(), std::future_errc::broken_promise);
    }
}

// One worker and a one-slot queue are full after two submits. The third waits submitWait (20 ms),
// then is refused with a message on stderr and an invalid future.
TEST(ThreadPoolTest, FullQueueRefusalIsVisibleToTheCaller) {
    ThreadPool::Config config;
    config.threadLimit = 1;
    config.taskQueueLimit = 1;
    config.submitWait = std::chrono::milliseconds(20);
    auto pool = std::make_shared<ThreadPool>(config);
    Gate gate;
    auto running = pool->submit([&gate] { return gate.pass(); });
    ASSERT_TRUE(gate.waitInside(1));
    auto queued = pool->submit([] { return 2; });
    EXPECT_TRUE(queued.valid());

    testing::internal::CaptureStderr();
    auto refused = pool->submit([] { return 3; });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "task queue is full, submit task failed.\n");
    EXPECT_FALSE(refused.valid());

    gate.open();
    EXPECT_EQ(running.get(), 7);
    EXPECT_EQ(queued.get(), 2);
}

// The kernel keeps 15 characters plus the terminator, so "AndroidLogModule-Looper" reads back as
// "AndroidLogModul".
TEST(ThreadPoolTest, ThreadNamesKeepFifteenCharacters) {
    std::string seen;
    std::thread named([&seen] {
        setThreadName("AndroidLogModule-Looper");
        seen = currentThreadName();
    });
    named.join();
    EXPECT_EQ(seen, "AndroidLogModul");
}

TEST(ThreadPoolTest, ProcessPoolExists) {
    // The process-wide pool already exists when tests start, with no setup in this test.
    ASSERT_NE(g_thread_pool, nullptr);
    EXPECT_EQ(g_thread_pool->submit([] { return 11; }).get(), 11);
}

}  // namespace
}  // namespace fwtest
