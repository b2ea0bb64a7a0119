// First-in first-out list of messages waiting for a looper thread.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "framework/Message.h"
#include "framework/ZenkMutex.h"

class MessageQueue {
  public:
    MessageQueue() = default;
    virtual ~MessageQueue() = default;

    virtual void init(std::string name);
    // Refuses an empty pointer.
    virtual void enqueue(std::shared_ptr<Message> msg);
    virtual size_t getSize();
    virtual void dumpMessageQueue();
    virtual bool isEmpty();
    virtual void clear();
    // The oldest message, or an empty pointer when nothing is queued.
    virtual std::shared_ptr<Message> pop();

    const std::string& getName() const { return m_name; }

    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

  protected:
    std::string m_name;
    zenkmutex::ZenkSharedMutex m_queue_lock;
    std::deque<std::shared_ptr<Message>> m_queue;
};
