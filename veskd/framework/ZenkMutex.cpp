// Dead-lock watching shared by both mutex types: only the underlying mutex and the trace
// texts differ.
#include "framework/ZenkMutex.h"

#include <cutils/properties.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace zenkmutex {

ZenkMutexDefaults::ZenkMutexDefaults() : m_deadlock_action([] { abort(); }) {}

ZenkMutexDefaults& ZenkMutexDefaults::getInstance() {
    static ZenkMutexDefaults instance;
    return instance;
}

#define ZENK_GUARDED_FIELD(Type, getter, setter, field)     \
    Type ZenkMutexDefaults::getter() const {                \
        std::lock_guard<std::mutex> guard(m_settings_lock); \
        return field;                                       \
    }                                                       \
    void ZenkMutexDefaults::setter(Type value) {            \
        std::lock_guard<std::mutex> guard(m_settings_lock); \
        field = std::move(value);                           \
    }

ZENK_GUARDED_FIELD(ZenkMutexDefaults::Action, getDeadlockAction, setDeadlockAction,
                   m_deadlock_action)
ZENK_GUARDED_FIELD(ZenkMutexDefaults::Logger, getDeadlockLogger, setDeadlockLogger,
                   m_deadlock_logger)
ZENK_GUARDED_FIELD(ZenkMutexDefaults::Logger, getDebugLogger, setDebugLogger, m_debug_logger)

std::string ZenkMutexDefaults::getPropertyName() const {
    std::lock_guard<std::mutex> guard(m_settings_lock);
    return m_property_name;
}

void ZenkMutexDefaults::setPropertyName(std::string name) {
    std::lock_guard<std::mutex> guard(m_settings_lock);
    m_has_property_name.store(!name.empty());
    m_property_name = std::move(name);
}

namespace {

struct TraceTexts {
    const char* lockEnter;
    const char* lockExit;
    const char* unlockEnter;
    const char* unlockExit;
};

constexpr TraceTexts kRecursiveTraces{
    "Entering ZenkRecursiveMutex::lock()", "Exiting ZenkRecursiveMutex::lock()",
    "Entering ZenkRecursiveMutex::unlock()", "Exiting ZenkRecursiveMutex::unlock()"};
constexpr TraceTexts kSharedTraces{
    "Entering ZenkSharedMutex::lock()", "Exiting ZenkSharedMutex::lock()",
    "Entering ZenkSharedMutex::unlock()", "Exiting ZenkSharedMutex::unlock()"};

// Longest single wait: the timed waits run on the system clock (the form every thread
// checker understands), so a wall-clock jump can only stretch one slice, never the time-out,
// which is measured on the steady clock.
constexpr std::chrono::milliseconds kWaitSlice{100};

// A time-out of 0 or less would report again and again without ever trying the mutex; the
// shortest wait watched is one millisecond. One too large for the clock would wrap the
// deadline into the past: such a deadline saturates at the clock's end instead.
std::chrono::steady_clock::time_point watchedDeadline(const ZenkMutexDefaults& defaults) {
    using std::chrono::steady_clock;
    const std::chrono::milliseconds timeout(std::max<int64_t>(defaults.getDeadlockTimeout(), 1));
    const auto now = steady_clock::now();
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(
        steady_clock::time_point::max() - now);
    return timeout >= room ? steady_clock::time_point::max() : now + timeout;
}

bool watchingSwitchedOff(const ZenkMutexDefaults& defaults) {
    if (!defaults.hasPropertyName()) return false;
    char value[PROPERTY_VALUE_MAX];
    property_get(defaults.getPropertyName().c_str(), value, "");
    return strcmp(value, "false") == 0;
}

void trace(const ZenkMutexDefaults::Logger& logger, const char* text) {
    if (logger) logger(text);
}

template <typename Mutex>
void waitWatched(Mutex& mutex, const ZenkMutexDefaults& defaults) {
    using std::chrono::steady_clock;
    auto deadline = watchedDeadline(defaults);
    for (;;) {
        const auto now = steady_clock::now();
        if (now >= deadline) {
            // Fetched only here: the settings lock stays off the path of ordinary contention.
            if (const auto deadlockLogger = defaults.getDeadlockLogger()) {
                deadlockLogger(kDeadlockFailureText);
            }
            if (const auto deadlockAction = defaults.getDeadlockAction()) deadlockAction();
            // The action came back: no caller can use a lock() that did not take the mutex,
            // so report again after another full time-out and go on waiting.
            deadline = watchedDeadline(defaults);
            continue;
        }
        const auto slice = std::min<steady_clock::duration>(deadline - now, kWaitSlice);
        if (mutex.try_lock_until(std::chrono::system_clock::now() + slice)) return;
    }
}

// The framework's critical sections are a few instructions long: retrying briefly is far
// cheaper than sleeping in the kernel and being woken again.
template <typename Mutex>
bool tryLockSpinning(Mutex& mutex) {
    constexpr int kSpins = 100;
    for (int i = 0; i < kSpins; ++i) {
        if (mutex.try_lock()) return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    return false;
}

template <typename Mutex>
void watchedLock(Mutex& mutex, const TraceTexts& texts) {
    const auto& defaults = ZenkMutexDefaults::getInstance();
    if (watchingSwitchedOff(defaults)) {
        mutex.lock();
        return;
    }
    const bool debug = defaults.getDebugFlag();
    ZenkMutexDefaults::Logger debugLogger;
    if (debug) {
        debugLogger = defaults.getDebugLogger();
        trace(debugLogger, texts.lockEnter);
    }
    // A quick success cannot have reached the time-out, so the watched wait is only set up
    // when the mutex stays taken by someone else.
    if (!tryLockSpinning(mutex)) waitWatched(mutex, defaults);
    if (debug) trace(debugLogger, texts.lockExit);
}

template <typename Mutex>
void watchedUnlock(Mutex& mutex, const TraceTexts& texts) {
    const auto& defaults = ZenkMutexDefaults::getInstance();
    if (watchingSwitchedOff(defaults) || !defaults.getDebugFlag()) {
        mutex.unlock();
        return;
    }
    const auto debugLogger = defaults.getDebugLogger();
    trace(debugLogger, texts.unlockEnter);
    mutex.unlock();
    trace(debugLogger, texts.unlockExit);
}

}  // namespace

void ZenkRecursiveMutex::lock() { watchedLock(m_mutex, kRecursiveTraces); }
void ZenkRecursiveMutex::unlock() { watchedUnlock(m_mutex, kRecursiveTraces); }
void ZenkSharedMutex::lock() { watchedLock(m_mutex, kSharedTraces); }
void ZenkSharedMutex::unlock() { watchedUnlock(m_mutex, kSharedTraces); }

}  // namespace zenkmutex
