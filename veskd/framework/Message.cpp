// Message state, callbacks and failure reports.
#include "framework/Message.h"

#include <mutex>

#include "framework/Dispatcher.h"
#include "util/log.h"

const char* message_kind_name(const message_id_info* id) {
    if (id == nullptr) return "<Unknown>";
    if (!id->m_name) return "<Invalid>";
    // The pointer stays valid only while the identity holds its shared name.
    return id->m_name->c_str();
}

// A subclass that carries its own function, such as GenericCallback, overrides this so that the
// copy keeps that function too.
Message::Callback* Message::Callback::clone() const { return new Callback(m_function); }

void Message::Callback::handleAsyncResponse(std::shared_ptr<Message> msg, Status status,
                                            std::shared_ptr<void> response) {
    // With no function the response is dropped without notice.
    if (m_function) m_function(std::move(msg), status, std::move(response));
}

Message::Message(message_id_info* id) : m_h(id) {}

Message::~Message() = default;

// Compares addresses, so two messages with equal contents still count as different.
bool Message::isSameMessage(std::shared_ptr<Message> other) { return other.get() == this; }

void Message::handlerExecuting() { setState(EXECUTING); }

void Message::handlerExecuted() { setState(EXECUTED); }

// The check and the write happen under one lock. A cancel from another thread therefore lands
// either before them, and the handler is skipped, or after them.
bool Message::startHandlingUnlessExpired() {
    std::lock_guard<zenkmutex::ZenkRecursiveMutex> guard(m_lock);
    if (m_state == CANCELLED || m_state == TIMED_OUT) return false;
    m_state = EXECUTING;
    return true;
}

void Message::setState(State state) {
    std::lock_guard<zenkmutex::ZenkRecursiveMutex> guard(m_lock);
    m_state = state;
}

Message::State Message::getState() {
    std::lock_guard<zenkmutex::ZenkRecursiveMutex> guard(m_lock);
    return m_state;
}

bool Message::isExpired() {
    const State state = getState();
    return state == CANCELLED || state == TIMED_OUT;
}

// The lock is recursive, so a callback that reads or sets this message's state on the same thread
// does not deadlock. A state change from another thread waits until the callback returns.
void Message::informDispatchFailure(std::shared_ptr<Message> msg, Callback::Status status) {
    std::lock_guard<zenkmutex::ZenkRecursiveMutex> guard(m_lock);
    if (m_callback) m_callback->handleAsyncResponse(std::move(msg), status, nullptr);
}

// shared_from_this throws std::bad_weak_ptr when no shared_ptr owns the message.
void Message::dispatchSelf() { Dispatcher::getInstance().dispatch(shared_from_this()); }

void log_cancelled_response(Message& msg) {
    // The dump string is built only when debug lines are let through.
    if (!Log::enabled(Log::Priority::Debug)) return;
    VLOGD(kTagAndroid,
          "[SolicitedAsyncMessage]: Callback is not invoked, msg is already cancelled = %s",
          msg.dump().c_str());
}
