// Plain message queue of a module looper.
#include "framework/MessageQueue.h"

#include <mutex>

#include "framework/FrameworkLog.h"

using QueueGuard = std::lock_guard<zenkmutex::ZenkSharedMutex>;

// For example, "DispatcherModule" becomes "DispatcherModule-MessageQueue".
void MessageQueue::init(std::string name) { m_name = std::move(name) + "-MessageQueue"; }

void MessageQueue::enqueue(std::shared_ptr<Message> msg) {
    if (!msg) {
        FW_LOGD("[%s]: null message received .. Not enqueuing", m_name.c_str());
        return;
    }
    // Logs before taking the lock, so other threads never wait on the queue for logging.
    FW_LOGD("[%s]: enqueuing message %p. Id: %s", m_name.c_str(), static_cast<void*>(msg.get()),
            message_kind_name(msg->m_h));
    QueueGuard guard(m_queue_lock);
    m_queue.push_back(std::move(msg));
}

// Gives a snapshot only: another thread may change the count as soon as the lock is released.
size_t MessageQueue::getSize() {
    QueueGuard guard(m_queue_lock);
    return m_queue.size();
}

bool MessageQueue::isEmpty() {
    QueueGuard guard(m_queue_lock);
    return m_queue.empty();
}

// Cleared messages get no answer; stopThread calls this before ending the loop.
void MessageQueue::clear() {
    QueueGuard guard(m_queue_lock);
    m_queue.clear();
}

// Reads the entries without removing any.
void MessageQueue::dumpMessageQueue() {
    QueueGuard guard(m_queue_lock);
    for (const auto& msg : m_queue) {
        FW_LOGD("[%s]: dequeued message %p", m_name.c_str(), static_cast<void*>(msg.get()));
    }
}

std::shared_ptr<Message> MessageQueue::pop() {
    QueueGuard guard(m_queue_lock);
    if (m_queue.empty()) return nullptr;
    // The front is moved out before pop_front, so the returned pointer keeps the message alive
    // after its slot is gone.
    std::shared_ptr<Message> msg = std::move(m_queue.front());
    FW_LOGD("[%s]: msg: %p", m_name.c_str(), static_cast<void*>(msg.get()));
    m_queue.pop_front();
    return msg;
}
