// Strict-priority main queue and the looper that serves modules without a looper.
#include "framework/PelorMainLooper.h"

#include <mutex>

#include "framework/Dispatcher.h"
#include "framework/FrameworkLog.h"
#include "framework/Module.h"

using QueueGuard = std::lock_guard<zenkmutex::ZenkSharedMutex>;

// Replaces the plain queue made by the Looper constructor with the two-lane queue. dispatch and
// myLoop reach it through the base's virtual calls.
PelorMainLooper::PelorMainLooper() { m_queue = std::make_unique<PelorMainMessageQueue>(); }

// Stopped here, while this object's handleMessage overrides still exist, because the base
// destructor does not stop the thread.
PelorMainLooper::~PelorMainLooper() { stopThread(); }

void PelorMainLooper::handleMessage(std::shared_ptr<Message> msg) {
    // m_module is set by init; a message popped before that is dropped.
    if (m_module) m_module->handleMessage(std::move(msg));
}

void PelorMainLooper::handleMessageSync(std::shared_ptr<Message> msg) {
    if (m_module) m_module->handleMessageSync(std::move(msg));
}

void PelorMainMessageQueue::enqueue(std::shared_ptr<Message> msg) {
    if (!msg) {
        FW_LOGD("[%s]: null message received .. Not enqueuing", m_name.c_str());
        return;
    }
    // Asks the dispatcher before taking the queue lock, so the two are not held together here. A
    // message whose handling modules all have loopers goes to the high lane.
    const bool high = Dispatcher::getInstance().isAllMessageHandlerModulesWithLooper(msg);
    FW_LOGD("[%s]: enqueuing priority(%s) message %p Id: %s", m_name.c_str(),
            high ? "HIGH" : "NORMAL", static_cast<void*>(msg.get()), message_kind_name(msg->m_h));
    QueueGuard guard(m_queue_lock);
    (high ? m_high_queue : m_queue).push_back(std::move(msg));
}

// Strict priority: the normal lane is served only when the high lane is empty. For example, with A
// in the high lane and B then C in the normal lane, pops give A, B, C. If D enters the high lane
// after A is popped, D comes out before B.
std::shared_ptr<Message> PelorMainMessageQueue::pop() {
    std::shared_ptr<Message> msg;
    {
        QueueGuard guard(m_queue_lock);
        auto& from = m_high_queue.empty() ? m_queue : m_high_queue;
        if (!from.empty()) {
            msg = std::move(from.front());
            from.pop_front();
        }
    }
    // When both lanes are empty this logs a null address and returns an empty pointer, which ends
    // the loop's draining.
    FW_LOGD("[%s]: msg: %p", m_name.c_str(), static_cast<void*>(msg.get()));
    return msg;
}

size_t PelorMainMessageQueue::getSize() {
    QueueGuard guard(m_queue_lock);
    return m_high_queue.size() + m_queue.size();
}

// Both lanes must be empty; otherwise queueDrained would report drained while normal messages
// still wait.
bool PelorMainMessageQueue::isEmpty() {
    QueueGuard guard(m_queue_lock);
    return m_high_queue.empty() && m_queue.empty();
}

// Both lanes are cleared under one lock, so an enqueue cannot slip in between the two clears.
void PelorMainMessageQueue::clear() {
    QueueGuard guard(m_queue_lock);
    m_high_queue.clear();
    m_queue.clear();
}

void PelorMainMessageQueue::dumpMessageQueue() {
    QueueGuard guard(m_queue_lock);
    // Lists the high lane first, then the normal lane, in the order pop would take them if nothing
    // new arrived.
    for (const auto* list : {&m_high_queue, &m_queue}) {
        for (const auto& msg : *list) {
            FW_LOGD("[%s]: dump message %p", m_name.c_str(), static_cast<void*>(msg.get()));
        }
    }
}
