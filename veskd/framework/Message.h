// Messages: the unit of work moved between threads, with a completion callback, a handling
// state and the identity of their kind. Solicited messages carry a typed response and a
// start/stop action.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/ZenkMutex.h"

class Module;

// Identity of one message kind. The dispatcher's registry holds the master records; every
// caller gets its own copy carrying the same shared name and index.
struct message_id_info {
    std::shared_ptr<std::string> m_name;
    std::vector<Module*> module_list;  // current only in the registry's own entry
    size_t idx = 0;                    // 0 is the reserved "<Invalid>" entry
};

// Name of a kind as log lines show it: "<Unknown>" without identity, "<Invalid>" for an
// identity without name.
const char* message_kind_name(const message_id_info* id);

class Message : public std::enable_shared_from_this<Message> {
  public:
    enum MessageType : int32_t { SOLICITED = 1, UNSOLICITED = 3 };

    // Handling state; CANCELLED and TIMED_OUT both mean expired: the handler is not run and
    // no response is delivered.
    enum State : int32_t { CREATED = 0, CANCELLED = 1, TIMED_OUT = 2, EXECUTING = 3, EXECUTED = 4 };

    class Callback {
      public:
        enum Status : int32_t {
            SUCCESS = 0,
            FAILURE = 2,
            NO_HANDLER_FOUND = 3,
            NOT_ALLOWED = 5,
        };
        using Function =
            std::function<void(std::shared_ptr<Message>, Status, std::shared_ptr<void>)>;

        explicit Callback(Function function = nullptr) : m_function(std::move(function)) {}
        virtual ~Callback() = default;
        // A new heap copy holding the same function; the caller owns it.
        virtual Callback* clone() const;
        virtual void handleAsyncResponse(std::shared_ptr<Message> msg, Status status,
                                         std::shared_ptr<void> response);

      private:
        Function m_function;
    };

    explicit Message(message_id_info* id);
    virtual ~Message() = 0;

    virtual std::string dump() = 0;
    virtual MessageType getMessageType() = 0;
    virtual bool isSameMessage(std::shared_ptr<Message> other);

    void handlerExecuting();
    void handlerExecuted();
    // Marks the message EXECUTING unless it has expired, in one step; false when expired.
    bool startHandlingUnlessExpired();
    bool isExpired();
    State getState();
    void informDispatchFailure(std::shared_ptr<Message> msg, Callback::Status status);

    message_id_info* m_h;
    std::string m_msg_name = "<Unknown>";
    std::unique_ptr<Callback> m_callback;
    Module* next_hop_module = nullptr;
    std::string m_log_type;

  protected:
    // Moves the message into a state; the hook for cancellation and time-outs.
    void setState(State state);
    // Hands this message, which must be shared-owned, to the dispatcher.
    void dispatchSelf();

  private:
    zenkmutex::ZenkRecursiveMutex m_lock;  // guards m_state and failure callbacks
    State m_state = CREATED;
};

// Callback with a typed response; without a typed function it hands the response to
// onResponse, which a subclass may override.
template <typename R>
class GenericCallback : public Message::Callback {
  public:
    using TypedFunction = std::function<void(std::shared_ptr<Message>, Status, std::shared_ptr<R>)>;

    explicit GenericCallback(TypedFunction function = nullptr)
        : m_typed_function(std::move(function)) {}

    Message::Callback* clone() const override { return new GenericCallback<R>(m_typed_function); }

    void handleAsyncResponse(std::shared_ptr<Message> msg, Status status,
                             std::shared_ptr<void> response) override {
        if (m_typed_function) {
            m_typed_function(std::move(msg), status, std::static_pointer_cast<R>(response));
        } else {
            onResponse(std::move(msg), status, std::move(response));
        }
    }

    virtual void onResponse(std::shared_ptr<Message>, Status, std::shared_ptr<void>) {}

  private:
    TypedFunction m_typed_function;
};

// Logs the refusal of a response to an expired message.
void log_cancelled_response(Message& msg);

template <typename R>
class SolicitedAsyncMessage : public Message {
  public:
    explicit SolicitedAsyncMessage(message_id_info* id) : Message(id) {}
    ~SolicitedAsyncMessage() override {
        m_callback.reset();
        m_response.reset();
    }

    // How a handler answers: stores the response and runs the callback unless expired.
    void sendResponse(std::shared_ptr<Message> msg, Callback::Status status,
                      std::shared_ptr<R> response) {
        if (isExpired()) {
            log_cancelled_response(*this);
            return;
        }
        m_response = response;
        if (m_callback) m_callback->handleAsyncResponse(std::move(msg), status, response);
    }

    // Throws std::bad_weak_ptr when the message is not shared-owned.
    void dispatch() { dispatchSelf(); }

    MessageType getMessageType() override { return SOLICITED; }

    std::shared_ptr<R> m_response;
};

class DefaultSolicitedMessage : public SolicitedAsyncMessage<std::string> {
  public:
    enum Action : int32_t { STOP = 0, START = 1 };

    explicit DefaultSolicitedMessage(message_id_info* id) : SolicitedAsyncMessage(id) {}

    Action m_action = START;
};

// Broadcast message: the kind the dispatcher may hand to every registered module.
class UnSolicitedMessage : public Message {
  public:
    explicit UnSolicitedMessage(message_id_info* id) : Message(id) {}
    MessageType getMessageType() override { return UNSOLICITED; }
};
