// The main looper of the dispatcher's module and its two-level queue: messages whose every
// handling module has a looper of its own (HIGH) are served before all others (NORMAL).
#pragma once

#include <deque>
#include <memory>

#include "framework/Looper.h"
#include "framework/MessageQueue.h"

class PelorMainLooper : public Looper {
  public:
    PelorMainLooper();
    // Stops and joins the main looper thread when one was started, so that the thread never
    // outlives the looper at process exit.
    ~PelorMainLooper() override;
    void handleMessage(std::shared_ptr<Message> msg) override;
    void handleMessageSync(std::shared_ptr<Message> msg) override;
};

class PelorMainMessageQueue : public MessageQueue {
  public:
    void enqueue(std::shared_ptr<Message> msg) override;
    size_t getSize() override;
    void dumpMessageQueue() override;
    bool isEmpty() override;
    void clear() override;
    // The oldest HIGH message, else the oldest NORMAL one, else an empty pointer.
    std::shared_ptr<Message> pop() override;

  private:
    // m_queue (inherited) holds the NORMAL messages.
    std::deque<std::shared_ptr<Message>> m_high_queue;
};
