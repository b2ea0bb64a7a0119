// Mutexes that watch for dead-locks: a thread waiting longer than the configured time-out
// reports the failure to a configurable logger and runs a configurable action (abort by
// default). A system property can switch the watching off while the process runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace zenkmutex {

// Process-wide settings of the watching mutexes. Every field may be changed at any time; a
// waiting lock operation uses the logger and action set when its time-out is reached.
class ZenkMutexDefaults {
  public:
    using Action = std::function<void()>;
    using Logger = std::function<void(const std::string&)>;

    static constexpr int64_t kDefaultDeadlockTimeoutMs = 300000;

    static ZenkMutexDefaults& getInstance();

    int64_t getDeadlockTimeout() const { return m_deadlock_timeout.load(); }
    Action getDeadlockAction() const;
    Logger getDeadlockLogger() const;
    Logger getDebugLogger() const;
    std::string getPropertyName() const;
    bool getDebugFlag() const { return m_debug_flag.load(); }

    void setDeadlockTimeout(int64_t milliseconds) { m_deadlock_timeout.store(milliseconds); }
    void setDeadlockAction(Action action);
    void setDeadlockLogger(Logger logger);
    void setDebugLogger(Logger logger);
    void setPropertyName(std::string name);
    void setDebugFlag(bool on) { m_debug_flag.store(on); }

    // Cheap test used on every lock: is a switch-off property configured at all?
    bool hasPropertyName() const { return m_has_property_name.load(); }

    ZenkMutexDefaults(const ZenkMutexDefaults&) = delete;
    ZenkMutexDefaults& operator=(const ZenkMutexDefaults&) = delete;

  private:
    ZenkMutexDefaults();

    mutable std::mutex m_settings_lock;  // guards the callables and the property name
    std::atomic<int64_t> m_deadlock_timeout{kDefaultDeadlockTimeoutMs};
    Action m_deadlock_action;
    Logger m_deadlock_logger;
    Logger m_debug_logger;
    std::string m_property_name;
    std::atomic<bool> m_has_property_name{false};
    std::atomic<bool> m_debug_flag{false};
};

// Text handed to the dead-lock logger by both mutex types.
constexpr const char* kDeadlockFailureText = "FAILURE - ZenkSharedMutex timeout.";

// Recursive mutex with dead-lock watching. When the dead-lock action returns instead of
// ending the process, lock() reports again after each further time-out and keeps waiting:
// it never returns without owning the mutex.
class ZenkRecursiveMutex {
  public:
    void lock();
    void unlock();

  private:
    std::recursive_timed_mutex m_mutex;
};

// Exclusive-only use of a shared timed mutex with dead-lock watching; same waiting rule as
// ZenkRecursiveMutex.
class ZenkSharedMutex {
  public:
    void lock();
    void unlock();

  private:
    std::shared_timed_mutex m_mutex;
};

}  // namespace zenkmutex
