// Looper thread body and the hand-over protocol between dispatching threads and the loop.
#include "framework/Looper.h"

#include <mutex>

#include "framework/FrameworkLog.h"
#include "framework/Module.h"
#include "framework/ThreadPool.h"

using LooperLock = std::unique_lock<zenkmutex::ZenkSharedMutex>;

Looper::Looper() : m_queue(std::make_unique<MessageQueue>()) {}

Looper::~Looper() = default;

void Looper::init(Module* module) {
    m_module = module;
    m_name = module->to_string() + "-Looper";
    if (m_queue) m_queue->init(module->to_string());
}

void Looper::acquireThread() {
    // Once started the thread stays until the looper exits; skip the lock on every message.
    if (m_has_thread.load(std::memory_order_acquire)) return;
    LooperLock lock(m_looper_lock);
    if (m_thread.joinable() || m_exiting) return;
    FW_LOGD("\t[%s]: AcquireThread***************************************************",
            m_name.c_str());
    m_thread = std::thread(&Looper::myLoop, this);
    m_has_thread.store(true, std::memory_order_release);
}

void Looper::dispatch(std::shared_ptr<Message> msg) {
    acquireThread();
    if (!m_exiting && m_queue) m_queue->enqueue(std::move(msg));
    // Pending already set means the loop has yet to clear it, and it clears it only after
    // seeing the queue empty, which it cannot before this message (the loop clears the flag
    // before it looks at the queue).
    if (m_pending.load()) return;
    bool sleeping;
    {
        LooperLock lock(m_looper_lock);
        m_pending = true;
        sleeping = m_sleeping;
    }
    // A loop that is not asleep sees pending before it next waits: no wake-up needed.
    if (sleeping) m_wakeup.notify_all();
}

void Looper::dispatchSync(std::shared_ptr<Message> msg) { handleMessageSync(std::move(msg)); }

void Looper::killLooper() {
    {
        LooperLock lock(m_looper_lock);
        m_pending = true;
        m_exiting = true;
    }
    m_wakeup.notify_all();
}

void Looper::stopThread() {
    if (m_queue) m_queue->clear();
    killLooper();
    if (m_thread.joinable()) m_thread.join();
    m_queue.reset();
}

bool Looper::queueDrained() { return !m_queue || m_queue->isEmpty(); }

void Looper::myLoop(Looper* looper) {
    const char* name = looper->m_name.c_str();
    setThreadName(name);
    while (!looper->m_exiting) {
        {
            LooperLock lock(looper->m_looper_lock);
            FW_LOGD("\t[%s]: Waiting...", name);
            looper->m_sleeping = true;
            looper->m_wakeup.wait(lock, [looper] { return looper->m_pending.load(); });
            looper->m_sleeping = false;
        }
        FW_LOGD("\t[%s]: Finished waiting", name);
        // Only this thread takes messages out, so an empty pop means the queue is drained.
        while (MessageQueue* queue = looper->m_queue.get()) {
            if (Log::enabled(Log::Priority::Debug) && !queue->isEmpty()) {
                FW_LOGD("\t[%s]: Queue size = %zu", name, queue->getSize());
            }
            std::shared_ptr<Message> msg = queue->pop();
            if (!msg) break;
            FW_LOGD("\t[%s]: Handle msg = %s", name, message_kind_name(msg->m_h));
            looper->handleMessage(msg);
            FW_LOGD("\t[%s]: Done handling msg = %s", name, message_kind_name(msg->m_h));
        }
        // Pending is cleared before the queue is looked at, and the two locks are never held
        // together. A message enqueued before the look is found here and sets pending again;
        // one enqueued after it finds pending clear (the queue lock orders the clear before
        // its enqueue), so its dispatch sets it: no message is left waiting.
        {
            LooperLock lock(looper->m_looper_lock);
            looper->m_pending = false;
        }
        if (!looper->queueDrained()) {
            LooperLock lock(looper->m_looper_lock);
            looper->m_pending = true;
        }
        looper->m_wakeup.notify_all();
    }
    FW_LOGD("\t[%s]: Exiting", name);
}

ModuleLooper::~ModuleLooper() { stopThread(); }

void ModuleLooper::handleMessage(std::shared_ptr<Message> msg) {
    if (m_module) m_module->handleMessage(std::move(msg));
}

void ModuleLooper::handleMessageSync(std::shared_ptr<Message> msg) {
    if (m_module) m_module->handleMessageSync(std::move(msg));
}
