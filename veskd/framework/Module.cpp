// Module registration and message handling on the module's own thread or the caller's.
#include "framework/Module.h"

#include <charconv>
#include <cstdio>
#include <thread>

#include "framework/Dispatcher.h"
#include "framework/FrameworkLog.h"
#include "framework/Looper.h"
#include "framework/MessageQueue.h"

namespace {

// Writes "msg id <idx>\n" to standard output; runs for every handled message, so it skips
// the printf formatter.
void printMessageId(size_t idx) {
    char line[32] = "msg id ";
    constexpr size_t kPrefix = 7;
    auto result = std::to_chars(line + kPrefix, line + sizeof line - 1, static_cast<int>(idx));
    *result.ptr++ = '\n';
    fwrite(line, 1, static_cast<size_t>(result.ptr - line), stdout);
}

}  // namespace

Module::Module() = default;

Module::~Module() {
    shutDown();
    m_msg_handler.clear();
    std::lock_guard<std::mutex> guard(m_running_tasks_lock);
    m_running_tasks.clear();
}

void Module::destroyLooper() { m_looper.reset(); }

void Module::answerClosed(const std::shared_ptr<Message>& msg) {
    FW_LOGD("[%s]: shutting down, msg = %s not handled", m_name.c_str(),
            message_kind_name(msg->m_h));
    if (Dispatcher::isAlive()) {
        Dispatcher::getInstance().informMessageDispatchFailure(
            msg, Message::Callback::Status::NO_HANDLER_FOUND);
    } else {
        msg->informDispatchFailure(msg, Message::Callback::Status::NO_HANDLER_FOUND);
    }
}

bool Module::closed(const std::shared_ptr<Message>& msg) {
    if (!m_closing.load()) return false;
    answerClosed(msg);
    return true;
}

void Module::shutDown() {
    // No new route reaches the module once it is off the registry.
    if (Dispatcher::isAlive()) Dispatcher::getInstance().unRegisterHandler(this);
    m_closing.store(true);
    // Hand-overs that began before: each either enqueued its message or sees the flag.
    while (m_arrivals.load() != 0) std::this_thread::yield();
    if (m_looper) {
        // Whatever still waits is answered instead of dropped in silence.
        if (MessageQueue* queue = m_looper->getQueue()) {
            while (std::shared_ptr<Message> msg = queue->pop()) answerClosed(msg);
        }
    }
    destroyLooper();
}

void Module::init() {
    if (m_looper) m_looper->init(this);
    // The dispatcher's own module is initialised while the dispatcher is being built: it has
    // no kinds, so the dispatcher is only reached for modules that register something.
    if (m_msg_handler.empty()) return;
    auto& dispatcher = Dispatcher::getInstance();
    for (const auto& entry : m_msg_handler) {
        FW_LOGD("[%s]: Register msg=%s handler with dispatcher.", m_name.c_str(),
                message_kind_name(entry.first));
        dispatcher.registerHandler(entry.first, this);
        dispatcher.dump_message_id(entry.first);
    }
}

int Module::getMessageHandlingPolicy(std::shared_ptr<Message>) const { return 1; }

// Finds the handler of the message's kind; logs and answers false when there is none.
bool Module::findHandler(const std::shared_ptr<Message>& msg, const Handler** handler) {
    auto it = msg->m_h ? m_msg_handler.find(msg->m_h) : m_msg_handler.end();
    if (it == m_msg_handler.end()) {
        FW_LOGD("[%s]: No known handler found for %s", m_name.c_str(), message_kind_name(msg->m_h));
        return false;
    }
    *handler = &it->second;
    return true;
}

void Module::finishHandling(const std::shared_ptr<Message>& msg) {
    if (!msg->m_callback && msg->getMessageType() != Message::UNSOLICITED) {
        FW_LOGD("[%s]: No callback present, finishing the transaction for msg = %s", m_name.c_str(),
                message_kind_name(msg->m_h));
    }
    msg->handlerExecuted();
}

void Module::handleMessage(std::shared_ptr<Message> msg) {
    const Handler* handler = nullptr;
    if (!msg || closed(msg) || !findHandler(msg, &handler)) return;
    // One locked step, so a cancel cannot slip in between the check and the state change.
    if (!msg->startHandlingUnlessExpired()) {
        FW_LOGD("[%s]: Handler can not be invoked, msg is already cancelled = %s", m_name.c_str(),
                message_kind_name(msg->m_h));
        return;
    }
    printMessageId(msg->m_h->idx);
    Handler copy = *handler;
    copy(msg);
    finishHandling(msg);
}

void Module::handleMessageSync(std::shared_ptr<Message> msg) {
    const Handler* handler = nullptr;
    if (!msg || closed(msg) || !findHandler(msg, &handler)) return;
    msg->handlerExecuting();
    FW_LOGD("[%s]: Executing handler synchronously for  %s", m_name.c_str(),
            message_kind_name(msg->m_h));
    (*handler)(msg);
    finishHandling(msg);
}

void Module::onMessageArrival(std::shared_ptr<Message> msg) {
    // Counted before the flag is read: a shut-down that set the flag first sees the count.
    holdArrival();
    if (!closed(msg)) {
        if (m_looper) {
            m_looper->dispatch(std::move(msg));
        } else {
            handleMessage(std::move(msg));
        }
    }
    releaseArrival();
}

void Module::dispatch(std::shared_ptr<Message> msg) {
    if (!msg) return;
    if (msg->next_hop_module == nullptr) msg->next_hop_module = this;
    if (closed(msg)) return;
    if (m_looper) {
        m_looper->dispatch(std::move(msg));
    } else {
        Dispatcher::getInstance().dispatch(std::move(msg));
    }
}

void Module::dispatchSync(std::shared_ptr<Message> msg) {
    if (m_looper) {
        m_looper->dispatchSync(std::move(msg));
    } else {
        handleMessageSync(std::move(msg));
    }
}
