// Dead-lock watching mutexes: ordinary locking, time-out reports, traces and the switch-off
// property.
#include <cutils/properties.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "framework/ZenkMutex.h"
#include "test_support.h"

namespace fwtest {
namespace {

using zenkmutex::ZenkMutexDefaults;
using zenkmutex::ZenkRecursiveMutex;
using zenkmutex::ZenkSharedMutex;

// When this property is named, the value "false" switches watching off; any other value, or none
// at all, leaves it on.
constexpr const char* kSwitchProperty = "persist.vendor.zenk.mutex_watch";

// Texts a logger received, with their own lock (loggers run on the waiting threads).
class TextSink {
  public:
    // With the default id the logger records texts from every thread, otherwise only from thread
    // `only`; the closure captures this, so the sink must outlive any logger installed from it.
    ZenkMutexDefaults::Logger logger(std::thread::id only = {}) {
        return [this, only](const std::string& text) {
            if (only != std::thread::id() && only != std::this_thread::get_id()) return;
            std::lock_guard<std::mutex> guard(lock_);
            texts_.push_back(text);
        };
    }
    // Returns a copy, so callers read the texts without holding the lock.
    std::vector<std::string> texts() {
        std::lock_guard<std::mutex> guard(lock_);
        return texts_;
    }

  private:
    std::mutex lock_;
    std::vector<std::string> texts_;
};

class ZenkMutexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the template must be a writable array.
        char dir[] = "/tmp/zenkmutex.XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        propertyDir_ = dir;
        // Each test gets a fresh directory named by ZENK_PROPERTY_DIR, and TearDown removes it
        // again.
        setenv("ZENK_PROPERTY_DIR", dir, 1);
    }
    // The defaults are shared by the whole process, so each one changed by a test is restored
    // here: the abort action and the default time-out included.
    void TearDown() override {
        defaults.setPropertyName("");
        defaults.setDebugFlag(false);
        defaults.setDebugLogger(nullptr);
        defaults.setDeadlockLogger(nullptr);
        defaults.setDeadlockAction([] { abort(); });
        defaults.setDeadlockTimeout(ZenkMutexDefaults::kDefaultDeadlockTimeoutMs);
        ASSERT_EQ(system(("rm -rf '" + propertyDir_ + "'").c_str()), 0);
    }

    ZenkMutexDefaults& defaults = ZenkMutexDefaults::getInstance();
    std::string propertyDir_;
};

TEST_F(ZenkMutexTest, DefaultsAreTheProductionValues) {
    // A time-out of 300000, an action that is set, no loggers, no property name, and the debug
    // flag off.
    EXPECT_EQ(defaults.getDeadlockTimeout(), 300000);
    EXPECT_TRUE(defaults.getDeadlockAction());
    EXPECT_FALSE(defaults.getDeadlockLogger());
    EXPECT_FALSE(defaults.getDebugLogger());
    EXPECT_EQ(defaults.getPropertyName(), "");
    EXPECT_FALSE(defaults.getDebugFlag());
}

TEST_F(ZenkMutexTest, RecursiveMutexNeedsOneUnlockPerLock) {
    ZenkRecursiveMutex mutex;
    mutex.lock();
    mutex.lock();
    std::atomic<bool> otherHasIt{false};
    std::thread other([&] {
        mutex.lock();
        otherHasIt = true;
        mutex.unlock();
    });
    mutex.unlock();
    // This gives the other thread time to block on the one level still held.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(otherHasIt);  // one level is still held
    mutex.unlock();
    EXPECT_TRUE(waitUntil([&] { return otherHasIt.load(); }));
    other.join();
}

// Takes `mutex` on another thread while the test thread holds it past the time-out; the
// action returns, so the waiter must keep waiting and own the mutex when lock() returns.
template <typename Mutex>
void expectTimeoutReportedAndWaitingGoesOn(ZenkMutexDefaults& defaults) {
    TextSink failures;
    std::atomic<int> actions{0};
    // A 20 time-out gives many reports while the test thread holds the mutex.
    defaults.setDeadlockTimeout(20);
    defaults.setDeadlockLogger(failures.logger());
    // The action returns instead of aborting, so the waiter keeps waiting after each report.
    defaults.setDeadlockAction([&] { actions++; });

    Mutex mutex;
    mutex.lock();
    std::atomic<bool> released{false};
    std::atomic<bool> ownedAfterRelease{false};
    std::thread waiter([&] {
        mutex.lock();
        // This is true only if lock() returned after released was set, that is, after the holder's
        // unlock.
        ownedAfterRelease = released.load();
        mutex.unlock();
    });
    // Two actions show that the report repeats with each time-out.
    ASSERT_TRUE(waitUntil([&] { return actions >= 2; }));
    released = true;
    mutex.unlock();
    waiter.join();
    EXPECT_TRUE(ownedAfterRelease);
    const auto texts = failures.texts();
    ASSERT_GE(texts.size(), 2u);
    // Every report has the same text, even for the recursive mutex.
    for (const auto& text : texts) EXPECT_EQ(text, "FAILURE - ZenkSharedMutex timeout.");
}

// A time-out of 0 or less still tries the mutex between reports: the waiter gets it once
// it is free instead of reporting for ever.
TEST_F(ZenkMutexTest, TimeoutOfZeroOrLessStillTakesTheMutex) {
    for (int64_t timeout : {0, -5}) {
        SCOPED_TRACE(timeout);
        std::atomic<int> actions{0};
        // The action throws on its 100000th call, which ends the waiter's lock() with an exception
        // and sets runaway instead of owned.
        constexpr int kRunaway = 100000;
        defaults.setDeadlockTimeout(timeout);
        defaults.setDeadlockAction([&] {
            if (++actions == kRunaway) throw std::runtime_error("reports without trying");
        });
        ZenkSharedMutex mutex;
        mutex.lock();
        std::atomic<bool> owned{false};
        std::atomic<bool> runaway{false};
        std::thread waiter([&] {
            try {
                mutex.lock();
                owned = true;
                mutex.unlock();
            } catch (const std::runtime_error&) {
                runaway = true;
            }
        });
        // Three reports show that a time-out of zero or less still reports, before the mutex is
        // released.
        ASSERT_TRUE(waitUntil([&] { return actions >= 3; }));
        mutex.unlock();
        waiter.join();
        EXPECT_TRUE(owned);
        EXPECT_FALSE(runaway);
        EXPECT_LT(actions.load(), kRunaway);
    }
}

// Time-outs too large for the clock: the waiter reports nothing and takes the mutex once it
// is free. A runaway report restores a sane time-out so that a failure cannot hang the test.
TEST_F(ZenkMutexTest, HugeTimeoutsNeverReportAndStillTakeTheMutex) {
    // Three very large time-outs, each set in turn.
    for (int64_t timeout : {INT64_MAX, int64_t{10000000000000}, int64_t{9300000000000}}) {
        SCOPED_TRACE(timeout);
        std::atomic<int> actions{0};
        defaults.setDeadlockTimeout(timeout);
        defaults.setDeadlockAction([&] {
            // After 1000 reports the default time-out comes back, and the waiter goes on waiting
            // under it.
            if (++actions == 1000)
                defaults.setDeadlockTimeout(ZenkMutexDefaults::kDefaultDeadlockTimeoutMs);
        });
        ZenkRecursiveMutex mutex;
        mutex.lock();
        std::atomic<bool> waiting{false};
        std::atomic<bool> owned{false};
        std::thread waiter([&] {
            // waiting is set just before lock(), and the 20 ms sleep then gives the waiter time to
            // block on the mutex.
            waiting = true;
            mutex.lock();
            owned = true;
            mutex.unlock();
        });
        ASSERT_TRUE(waitUntil([&] { return waiting.load(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mutex.unlock();
        waiter.join();
        EXPECT_TRUE(owned);
        // Zero actions means no time-out ever fired, whatever the value.
        EXPECT_EQ(actions.load(), 0);
    }
}

TEST_F(ZenkMutexTest, SharedMutexTimeoutRunsTheAction) {
    expectTimeoutReportedAndWaitingGoesOn<ZenkSharedMutex>(defaults);
}

TEST_F(ZenkMutexTest, RecursiveMutexTimeoutRunsTheAction) {
    expectTimeoutReportedAndWaitingGoesOn<ZenkRecursiveMutex>(defaults);
}

template <typename Mutex>
std::vector<std::string> tracesOfOneLockCycle(ZenkMutexDefaults& defaults) {
    TextSink traces;
    // Only this thread's traces are kept, so locking on other threads cannot add to the list.
    defaults.setDebugLogger(traces.logger(std::this_thread::get_id()));
    Mutex mutex;
    mutex.lock();
    mutex.unlock();
    // The logger is removed before the texts are read, so the sink is not written during the copy.
    defaults.setDebugLogger(nullptr);
    return traces.texts();
}

TEST_F(ZenkMutexTest, DebugTracesFollowTheSwitchProperty) {
    // With the flag on but no logger, locking must still just work.
    defaults.setDebugFlag(true);
    // The empty logger is never called, even with the flag on (calling it would throw).
    defaults.setDebugLogger(nullptr);
    ZenkSharedMutex shared;
    ZenkRecursiveMutex recursive;
    EXPECT_NO_THROW({
        shared.lock();
        shared.unlock();
        recursive.lock();
        recursive.unlock();
    });
    const std::vector<std::string> sharedTraces = {
        "Entering ZenkSharedMutex::lock()", "Exiting ZenkSharedMutex::lock()",
        "Entering ZenkSharedMutex::unlock()", "Exiting ZenkSharedMutex::unlock()"};
    const std::vector<std::string> recursiveTraces = {
        "Entering ZenkRecursiveMutex::lock()", "Exiting ZenkRecursiveMutex::lock()",
        "Entering ZenkRecursiveMutex::unlock()", "Exiting ZenkRecursiveMutex::unlock()"};

    // Naming the property makes watching follow its value from here on.
    defaults.setPropertyName(kSwitchProperty);
    struct Case {
        const char* value;
        bool watched;
    };
    // Unset, empty, "true" and "False" all leave watching on; only the exact lower-case "false"
    // turns it off. The unset case comes first because values set later stay in place.
    for (const Case& c : {Case{nullptr, true}, Case{"", true}, Case{"true", true},
                          Case{"False", true}, Case{"false", false}}) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value) {
            // property_set returns 0 when the value was stored.
            ASSERT_EQ(property_set(kSwitchProperty, c.value), 0);
        }
        const auto none = std::vector<std::string>();
        // A watched mutex gives its four enter and exit traces per lock and unlock cycle; a
        // switched-off one gives none.
        EXPECT_EQ(tracesOfOneLockCycle<ZenkSharedMutex>(defaults), c.watched ? sharedTraces : none);
        EXPECT_EQ(tracesOfOneLockCycle<ZenkRecursiveMutex>(defaults),
                  c.watched ? recursiveTraces : none);
    }
}

TEST_F(ZenkMutexTest, SwitchedOffMutexHasNoTimeout) {
    TextSink failures;
    std::atomic<int> actions{0};
    defaults.setPropertyName(kSwitchProperty);
    ASSERT_EQ(property_set(kSwitchProperty, "false"), 0);
    // A 1 time-out would report almost at once if the mutex were watched.
    defaults.setDeadlockTimeout(1);
    defaults.setDeadlockLogger(failures.logger());
    defaults.setDeadlockAction([&] { actions++; });

    ZenkSharedMutex mutex;
    mutex.lock();
    std::atomic<bool> owned{false};
    std::thread waiter([&] {
        mutex.lock();
        owned = true;
        mutex.unlock();
    });
    // Many time-outs long; a watched lock would have reported by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    mutex.unlock();
    waiter.join();
    EXPECT_TRUE(owned);
    EXPECT_EQ(actions, 0);
    // Neither the deadlock logger nor the action was ever used.
    EXPECT_TRUE(failures.texts().empty());
}

}  // namespace
}  // namespace fwtest
