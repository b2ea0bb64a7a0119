// Helpers shared by the framework tests.
#include "test_support.h"

#include <android/log.h>
#include <sys/prctl.h>

#include <algorithm>

#include "framework/Looper.h"
#include "util/log.h"

namespace fwtest {

namespace {

// One log line as the capture logger received it; the tag is kept so that lines() can filter by
// it.
struct CapturedLine {
    std::string tag;
    std::string text;
};

// Guards g_captured, because logging threads append to it while a test reads it through lines().
std::mutex g_capture_lock;
std::vector<CapturedLine> g_captured;

// Installed as liblog's logger by LogCapture. A null tag or message is stored as an empty string,
// so the string comparisons in lines() never meet a null pointer.
void captureLine(const struct __android_logger_data* data, const char* message) {
    std::lock_guard<std::mutex> guard(g_capture_lock);
    g_captured.push_back({data->tag ? data->tag : "", message ? message : ""});
}

}  // namespace

// Polls every 2 ms. At the deadline, done() is checked once more, so a condition that became true
// during the last sleep still counts. With a 20 ms timeout that is roughly ten polls.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string currentThreadName() {
    // PR_GET_NAME writes at most 16 bytes, terminator included. The extra zeroed byte guarantees
    // the result is terminated.
    char name[17] = {};
    prctl(PR_GET_NAME, name, 0, 0, 0);
    return name;
}

LogCapture::LogCapture() {
    {
        std::lock_guard<std::mutex> guard(g_capture_lock);
        // Each LogCapture starts from an empty record, so counts never include lines from an
        // earlier capture.
        g_captured.clear();
    }
    Log::getInstance();  // sets liblog's own minimum priority before lines arrive
    __android_log_set_logger(captureLine);
    // Raised only after the capture logger is in place. The destructor sets a fixed level, not the
    // one found here.
    gLogLevel = 6;
}

// Lines captured so far stay in g_captured until the next LogCapture clears them.
LogCapture::~LogCapture() {
    gLogLevel = 2;
    __android_log_set_logger(__android_log_stderr_logger);
}

// Tags must match exactly. The texts are copied under the lock, so callers iterate without holding
// it.
std::vector<std::string> LogCapture::lines(const char* tag) const {
    std::lock_guard<std::mutex> guard(g_capture_lock);
    std::vector<std::string> out;
    for (const auto& line : g_captured) {
        if (line.tag == tag) out.push_back(line.text);
    }
    return out;
}

// Counts lines equal to the whole of `text`, not lines containing it.
size_t LogCapture::count(const std::string& text, const char* tag) const {
    const auto all = lines(tag);
    return static_cast<size_t>(std::count(all.begin(), all.end(), text));
}

size_t LogCapture::countMatching(const std::string& prefix, const std::string& suffix) const {
    const auto all = lines();
    return static_cast<size_t>(std::count_if(all.begin(), all.end(), [&](const std::string& l) {
        // The length check keeps prefix and suffix from overlapping. With prefix "ab" and suffix
        // "bc", the line "abc" has length 3 < 4 and is not counted.
        return l.size() >= prefix.size() + suffix.size() &&
               l.compare(0, prefix.size(), prefix) == 0 &&
               l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0;
    }));
}

bool LogCapture::waitFor(const std::string& text, const char* tag) const {
    return waitUntil([&] { return count(text, tag) > 0; });
}

namespace {
// One lock for every Answer: the callbacks write under it and answerOf reads under it.
std::mutex g_answer_lock;
}

// The lambda holds its own shared_ptr, so the Answer outlives the test's handle. A null response
// sets emptyResponse.
std::unique_ptr<Message::Callback> recordingCallback(std::shared_ptr<Answer> answer) {
    return std::make_unique<GenericCallback<std::string>>(
        [answer](std::shared_ptr<Message>, Message::Callback::Status status,
                 std::shared_ptr<std::string> response) {
            std::lock_guard<std::mutex> guard(g_answer_lock);
            answer->calls++;
            answer->status = status;
            answer->emptyResponse = response == nullptr;
        });
}

std::shared_ptr<TestMessage> makeMessage(const std::string& kind, std::shared_ptr<Answer> answer,
                                         Message::MessageType type) {
    // The kind is registered with the dispatcher on every call. A callback is attached only when
    // an Answer was given.
    auto msg = std::make_shared<TestMessage>(Dispatcher::getInstance().registerMessage(kind), type);
    if (answer) msg->m_callback = recordingCallback(std::move(answer));
    return msg;
}

// Returns a copy taken under the lock, so the caller sees calls, status and emptyResponse from one
// moment.
Answer answerOf(const std::shared_ptr<Answer>& answer) {
    std::lock_guard<std::mutex> guard(g_answer_lock);
    return *answer;
}

bool waitAnswered(const std::shared_ptr<Answer>& answer) {
    return waitUntil([&] { return answerOf(answer).calls > 0; });
}

bool waitExecuted(const std::shared_ptr<Message>& msg) {
    return waitUntil([&] { return msg->getState() == Message::EXECUTED; });
}

void Journal::add(Handled entry) {
    std::lock_guard<std::mutex> guard(lock_);
    entries_.push_back(std::move(entry));
    changed_.notify_all();  // under the lock: a woken test may destroy the journal at once
}

std::vector<Handled> Journal::entries() const {
    std::lock_guard<std::mutex> guard(lock_);
    return entries_;
}

// Returns false after 20 s. The predicate also covers entries added before the wait began.
bool Journal::waitForCount(size_t count) const {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, std::chrono::seconds(20),
                             [&] { return entries_.size() >= count; });
}

TestModule::TestModule(std::string name, const std::vector<std::string>& kinds, bool withLooper,
                       std::shared_ptr<Journal> journal)
    : journal_(std::move(journal)) {
    m_name = std::move(name);
    // Without a looper, no m_looper is created.
    if (withLooper) m_looper = std::make_unique<ModuleLooper>();
    for (const auto& kind : kinds) {
        m_msg_handler[Dispatcher::getInstance().registerMessage(kind)] =
            [this](std::shared_ptr<Message> msg) {
                journal_->add({m_name, message_kind_name(msg->m_h), std::this_thread::get_id(),
                               currentThreadName(), msg->m_log_type});
                // Only solicited messages get an answer, SUCCESS with "done". Any other message is
                // just recorded.
                if (auto solicited = std::dynamic_pointer_cast<DefaultSolicitedMessage>(msg)) {
                    solicited->sendResponse(msg, Message::Callback::SUCCESS,
                                            std::make_shared<std::string>("done"));
                }
            };
    }
    // Called only after every kind has its handler in m_msg_handler.
    init();
}

// The looper thread may be running a handler that reaches into this object.
TestModule::~TestModule() { destroyLooper(); }

}  // namespace fwtest
