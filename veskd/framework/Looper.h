// Loopers give a module its own thread: messages handed over are queued and handled one
// after the other, in order, on a thread started by the first hand-over.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <string>
#include <thread>

#include "framework/Message.h"
#include "framework/MessageQueue.h"
#include "framework/ZenkMutex.h"

class Module;

class Looper {
  public:
    Looper();
    // Neither stops nor joins the thread: subclasses that start one call stopThread().
    virtual ~Looper();

    void init(Module* module);
    void acquireThread();
    // Hands a message to the looper thread; dropped silently once the looper is exiting.
    virtual void dispatch(std::shared_ptr<Message> msg);
    // Runs the synchronous handler on the calling thread.
    void dispatchSync(std::shared_ptr<Message> msg);
    void killLooper();

    virtual void handleMessage(std::shared_ptr<Message> msg) = 0;
    virtual void handleMessageSync(std::shared_ptr<Message> msg) = 0;

    const std::string& getName() const { return m_name; }
    MessageQueue* getQueue() const { return m_queue.get(); }

    Looper(const Looper&) = delete;
    Looper& operator=(const Looper&) = delete;

  protected:
    // Drops queued messages, tells the thread to end and joins it; then drops the queue.
    void stopThread();

    std::string m_name;
    Module* m_module = nullptr;
    std::unique_ptr<MessageQueue> m_queue;

  private:
    static void myLoop(Looper* looper);
    bool queueDrained();

    std::thread m_thread;
    zenkmutex::ZenkSharedMutex m_looper_lock;  // guards the thread handle and both flags
    std::condition_variable_any m_wakeup;
    // Set under the looper lock; atomic so that a hand-over can see without the lock that a
    // wake-up is already due (see dispatch and myLoop).
    std::atomic<bool> m_pending{false};
    bool m_sleeping = false;  // the loop waits on m_wakeup
    // Written under the looper lock; atomic so that the hand-over path may read it without.
    std::atomic<bool> m_exiting{false};
    std::atomic<bool> m_has_thread{false};
};

// The looper of a module: its thread runs the module's handlers.
class ModuleLooper : public Looper {
  public:
    ~ModuleLooper() override;
    void handleMessage(std::shared_ptr<Message> msg) override;
    void handleMessageSync(std::shared_ptr<Message> msg) override;
};
