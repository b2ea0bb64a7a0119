// Modules: named handlers of message kinds, served on their own looper thread or directly
// on the delivering thread.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "framework/Message.h"

class Looper;

// Kind identities are compared by index, so any copy of an identity finds the same handler.
struct MessageIdHash {
    size_t operator()(const message_id_info* id) const { return id ? id->idx : 0; }
};
struct MessageIdEqual {
    bool operator()(const message_id_info* a, const message_id_info* b) const {
        return (a ? a->idx : 0) == (b ? b->idx : 0);
    }
};

class Module : public std::enable_shared_from_this<Module> {
  public:
    using Handler = std::function<void(std::shared_ptr<Message>)>;
    using HandlerTable =
        std::unordered_map<message_id_info*, Handler, MessageIdHash, MessageIdEqual>;

    Module();
    // Shuts the module down (shutDown), then drops the handler table and the pool futures
    // without waiting. A module whose handlers use members of its own shuts down first, in
    // its own destructor: by the time this one runs those members are gone.
    virtual ~Module();

    // Names the looper and registers every kind of the handler table with the dispatcher.
    // Concrete modules call it as the last step of their constructor.
    virtual void init();
    virtual void handleMessage(std::shared_ptr<Message> msg);
    virtual void handleMessageSync(std::shared_ptr<Message> msg);
    virtual int getMessageHandlingPolicy(std::shared_ptr<Message> msg) const;

    // The dispatcher's entry: queue on the looper, or handle right here without one.
    void onMessageArrival(std::shared_ptr<Message> msg);
    // A module sending a message, addressed to itself unless a next hop is already set.
    void dispatch(std::shared_ptr<Message> msg);
    void dispatchSync(std::shared_ptr<Message> msg);
    bool hasValidLooper() const { return m_looper != nullptr; }

    // Taken by the dispatcher, under its lock, for every module it routes a message to, and
    // released once the message is handed over: a module shutting down waits for these, so
    // the dispatcher never hands a message to a module that is gone.
    void holdArrival() { m_arrivals.fetch_add(1); }
    void releaseArrival() { m_arrivals.fetch_sub(1); }
    std::string to_string() const { return m_name; }

    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

  protected:
    // Work handed to the thread pool, by a slot of the module's choosing. Handlers run on
    // the looper thread while pool tasks may finish on workers: take m_running_tasks_lock
    // around every access.
    std::map<int, std::future<int>> m_running_tasks;
    std::mutex m_running_tasks_lock;
    std::string m_name;
    std::unique_ptr<Looper> m_looper;
    HandlerTable m_msg_handler;

    // Stops the looper thread, waiting for a handler still running, and drops the looper.
    void destroyLooper();
    // Unregisters from the dispatcher, waits for messages being handed over, then stops the
    // looper. From then on no handler runs: every message that arrives, or was still queued,
    // is answered NO_HANDLER_FOUND (3). Called by a subclass's destructor before its own
    // members go away; later calls do nothing more.
    void shutDown();

  private:
    void answerClosed(const std::shared_ptr<Message>& msg);
    bool closed(const std::shared_ptr<Message>& msg);

    std::atomic<int> m_arrivals{0};  // messages on their way into this module
    std::atomic<bool> m_closing{false};

    bool findHandler(const std::shared_ptr<Message>& msg, const Handler** handler);
    void finishHandling(const std::shared_ptr<Message>& msg);
};
