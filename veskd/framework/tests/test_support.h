// Shared test helpers: capture of the daemon's log lines, condition waits, a small message
// class and a configurable module that records what its handlers saw.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/Dispatcher.h"
#include "framework/Message.h"
#include "framework/Module.h"

namespace fwtest {

// Polls `done` until it holds or a generous time-out passes; answers the last result.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Name of the calling thread as the kernel keeps it.
std::string currentThreadName();

// While alive, every log line goes to memory instead of standard error, with all levels on.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> lines(const char* tag = "vesk_framework") const;
    size_t count(const std::string& text, const char* tag = "vesk_framework") const;
    // Lines that start with `prefix` and end with `suffix` (for lines carrying addresses).
    size_t countMatching(const std::string& prefix, const std::string& suffix) const;
    bool waitFor(const std::string& text, const char* tag = "vesk_framework") const;
};

// The answer a message's callback received.
struct Answer {
    int calls = 0;
    Message::Callback::Status status = Message::Callback::SUCCESS;
    bool emptyResponse = true;
};

class TestMessage : public DefaultSolicitedMessage {
  public:
    TestMessage(message_id_info* id, MessageType type) : DefaultSolicitedMessage(id), type_(type) {
        m_msg_name = "TestMessage";
    }
    std::string dump() override { return m_msg_name; }
    MessageType getMessageType() override { return type_; }
    void expire(State state) { setState(state); }

  private:
    MessageType type_;
};

// A callback that records its answers in `answer`.
std::unique_ptr<Message::Callback> recordingCallback(std::shared_ptr<Answer> answer);

// A message of the kind `kind` whose callback records its answers in `answer`.
std::shared_ptr<TestMessage> makeMessage(const std::string& kind,
                                         std::shared_ptr<Answer> answer = nullptr,
                                         Message::MessageType type = Message::SOLICITED);
Answer answerOf(const std::shared_ptr<Answer>& answer);
bool waitAnswered(const std::shared_ptr<Answer>& answer);
// A module without looper is served on the main looper thread: it may only go away once
// its handling is over.
bool waitExecuted(const std::shared_ptr<Message>& msg);

// What one handler call saw.
struct Handled {
    std::string module;
    std::string kind;
    std::thread::id thread;
    std::string threadName;
    std::string subject;
};

class Journal {
  public:
    void add(Handled entry);
    std::vector<Handled> entries() const;
    bool waitForCount(size_t count) const;

  private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<Handled> entries_;
};

// Serves the given kinds; each handler records itself and answers SUCCESS.
class TestModule : public Module {
  public:
    TestModule(std::string name, const std::vector<std::string>& kinds, bool withLooper,
               std::shared_ptr<Journal> journal);
    ~TestModule() override;

  private:
    std::shared_ptr<Journal> journal_;
};

}  // namespace fwtest
