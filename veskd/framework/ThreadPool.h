// Elastic thread pool for long-running work: one worker at start, one more whenever queued
// tasks outnumber idle workers, extra workers retire after a minute without work.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>

// Names the calling thread; the kernel keeps the first 15 characters.
void setThreadName(const char* name);

enum class PoolMode : int32_t { FIXED = 0, ELASTIC = 1 };

// One worker of the pool.
class Thread {
  public:
    using ThreadFunc = std::function<void(int)>;

    explicit Thread(ThreadFunc func);
    // Starts a detached system thread running the function with this worker's id. The
    // thread keeps its own copy of the function, so the worker may drop this object.
    void start();
    int getId() const { return m_thread_id; }

  private:
    ThreadFunc m_func;
    int m_thread_id;
};

class ThreadPool : public std::enable_shared_from_this<ThreadPool> {
  public:
    // Timing and limits; the defaults are the production values, tests shorten them.
    struct Config {
        std::chrono::milliseconds submitWait{1000};       // longest wait for room in the queue
        std::chrono::milliseconds idleWait{1000};         // an idle worker's wait for work
        std::chrono::milliseconds idleRetireTime{60000};  // idle time before an extra retires
        int threadLimit = 1024;
        int taskQueueLimit = std::numeric_limits<int32_t>::max();
    };

    ThreadPool();
    explicit ThreadPool(const Config& config);
    // Stops the pool and waits until every worker has left. Tasks still queued are dropped
    // (their futures report a broken promise); running tasks finish first.
    ~ThreadPool();

    void setMode(PoolMode mode);  // ignored while the pool runs
    void start(int count);

    // Queues f(args...) and returns its future. A refusal (the queue stayed full for the
    // whole submit wait) returns an invalid future: check valid() before waiting on it.
    template <typename F, typename... Args>
    std::future<std::invoke_result_t<F, Args...>> submit(F&& f, Args&&... args);

    int getCurrentThreadCount() const { return m_cur_thread_size.load(); }
    int getIdleThreadCount() const { return m_idle_thread_size.load(); }
    int getTaskCount() const { return m_task_size.load(); }
    bool isRunning() const { return m_is_pool_running.load(); }

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

  private:
    using Task = std::function<void()>;

    // Queues a task; false when it was refused.
    bool enqueueTask(Task task);
    void addWorker();
    void threadFunc(int threadid);
    bool retireIfIdle(int threadid, std::chrono::steady_clock::time_point lastTaskTime);

    const Config m_config;
    std::unordered_map<int, std::unique_ptr<Thread>> m_threads;
    int m_init_thread_size = 0;
    std::atomic<int> m_cur_thread_size{0};
    std::atomic<int> m_idle_thread_size{0};
    std::deque<Task> m_task_que;
    std::atomic<int> m_task_size{0};
    std::mutex m_task_que_mtx;
    std::condition_variable m_not_full;
    std::condition_variable m_not_empty;
    std::condition_variable m_exit_cond;
    PoolMode m_pool_mode = PoolMode::FIXED;
    std::atomic<bool> m_is_pool_running{false};
};

template <typename F, typename... Args>
std::future<std::invoke_result_t<F, Args...>> ThreadPool::submit(F&& f, Args&&... args) {
    using Result = std::invoke_result_t<F, Args...>;
    auto task = std::make_shared<std::packaged_task<Result()>>(
        std::bind(std::forward<F>(f), std::forward<Args>(args)...));
    std::future<Result> result = task->get_future();
    if (!enqueueTask([task] { (*task)(); })) return {};
    return result;
}

// The process-wide pool.
extern std::shared_ptr<ThreadPool> g_thread_pool;
