// Worker life cycle of the elastic pool: growth on submit, retirement after idling, exit on
// destruction.
#include "framework/ThreadPool.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

// Built during static initialisation; its constructor already starts one worker, before main runs.
std::shared_ptr<ThreadPool> g_thread_pool = std::make_shared<ThreadPool>();

namespace {
// Ids of pool workers, unique across every pool of the process.
std::atomic<int> g_next_thread_id{0};
}  // namespace

void setThreadName(const char* name) { prctl(PR_SET_NAME, name, 0, 0, 0); }

// The id comes from the process-wide counter, so no two workers share a key in any pool's
// m_threads.
Thread::Thread(ThreadFunc func) : m_func(std::move(func)), m_thread_id(g_next_thread_id++) {}

void Thread::start() { std::thread(m_func, m_thread_id).detach(); }

ThreadPool::ThreadPool() : ThreadPool(Config{}) {}

ThreadPool::ThreadPool(const Config& config) : m_config(config) {
    m_threads.max_load_factor(1.0f);
    // The mode is set before start() because setMode ignores every change once m_is_pool_running
    // is true.
    setMode(PoolMode::ELASTIC);
    start(1);
}

ThreadPool::~ThreadPool() {
    // Clearing the flag before waking all waiters makes each idle worker leave at its next check.
    // A running task finishes first, and its worker then sees the flag. The wait ends once every
    // worker has erased itself from m_threads.
    m_is_pool_running = false;
    std::unique_lock<std::mutex> lock(m_task_que_mtx);
    m_not_empty.notify_all();
    m_exit_cond.wait(lock, [this] { return m_threads.empty(); });
}

void ThreadPool::setMode(PoolMode mode) {
    if (m_is_pool_running) return;
    m_pool_mode = mode;
}

void ThreadPool::start(int count) {
    // The lock stays held while the workers start, so none of them can reach the queue or the
    // counters before start() returns.
    std::lock_guard<std::mutex> lock(m_task_que_mtx);
    m_is_pool_running = true;
    m_init_thread_size = count;
    m_cur_thread_size = count;
    std::vector<Thread*> created;
    for (int i = 0; i < count; ++i) {
        auto worker = std::make_unique<Thread>([this](int id) { threadFunc(id); });
        created.push_back(worker.get());
        m_threads.emplace(worker->getId(), std::move(worker));
    }
    for (Thread* worker : created) {
        worker->start();
        m_idle_thread_size++;
    }
}

// Called only from enqueueTask, with the task lock held. The new worker counts as idle at once,
// before its thread reaches the queue.
void ThreadPool::addWorker() {
    printf(">>> create new thread...\n");
    auto worker = std::make_unique<Thread>([this](int id) { threadFunc(id); });
    Thread* started = worker.get();
    m_threads.emplace(worker->getId(), std::move(worker));
    started->start();
    m_cur_thread_size++;
    m_idle_thread_size++;
}

bool ThreadPool::enqueueTask(Task task) {
    std::unique_lock<std::mutex> lock(m_task_que_mtx);
    // Waits up to submitWait for the queue to drop below taskQueueLimit. With the default limit of
    // INT32_MAX, the queue is never full in practice.
    const bool room = m_not_full.wait_for(lock, m_config.submitWait, [this] {
        return m_task_que.size() < static_cast<size_t>(m_config.taskQueueLimit);
    });
    if (!room) {
        fprintf(stderr, "task queue is full, submit task failed.\n");
        return false;
    }
    m_task_que.push_back(std::move(task));
    m_task_size++;
    m_not_empty.notify_all();
    // Example: two queued tasks and one idle worker (2 > 1) add one worker, as long as fewer than
    // threadLimit (1024 by default) exist.
    if (m_pool_mode == PoolMode::ELASTIC && m_task_size > m_idle_thread_size &&
        m_cur_thread_size < m_config.threadLimit) {
        addWorker();
    }
    return true;
}

// Called with the task lock held after a full idle wait.
bool ThreadPool::retireIfIdle(int threadid, std::chrono::steady_clock::time_point lastTaskTime) {
    // Only workers above the initial count retire, and only after idleRetireTime since their last
    // task. With the defaults, an extra worker leaves at the first 1 s idle time-out after 60 s
    // without work.
    if (std::chrono::steady_clock::now() - lastTaskTime < m_config.idleRetireTime ||
        m_cur_thread_size <= m_init_thread_size) {
        return false;
    }
    m_threads.erase(threadid);
    m_cur_thread_size--;
    m_idle_thread_size--;
    printf("threadid:%d exit!\n", static_cast<int>(gettid()));
    m_exit_cond.notify_all();
    return true;
}

void ThreadPool::threadFunc(int threadid) {
    // Starts at creation, so an added worker that never gets a task still retires after
    // idleRetireTime.
    auto lastTaskTime = std::chrono::steady_clock::now();
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(m_task_que_mtx);
            for (;;) {
                // A stopping pool drops what is still queued instead of running it.
                if (!m_is_pool_running) {
                    m_threads.erase(threadid);
                    m_exit_cond.notify_all();
                    return;
                }
                if (!m_task_que.empty()) break;
                // Only ELASTIC workers wake on a time-out to check for retirement; FIXED workers
                // sleep until notified.
                if (m_pool_mode == PoolMode::ELASTIC) {
                    if (m_not_empty.wait_for(lock, m_config.idleWait) == std::cv_status::timeout &&
                        retireIfIdle(threadid, lastTaskTime)) {
                        return;
                    }
                } else {
                    m_not_empty.wait(lock);
                }
            }
            // The worker stops counting as idle before it runs the task; enqueueTask compares
            // against this count when deciding to grow.
            m_idle_thread_size--;
            task = std::move(m_task_que.front());
            m_task_que.pop_front();
            m_task_size--;
            // Passes the wake-up on when tasks remain, so another idle worker picks them up.
            if (!m_task_que.empty()) m_not_empty.notify_all();
            m_not_full.notify_all();
        }
        // The task runs with the lock released, so submits and other workers proceed meanwhile.
        task();
        m_idle_thread_size++;
        lastTaskTime = std::chrono::steady_clock::now();
    }
}
