// The stack's callback thread: plays scenario reactions in order. Immediate reactions run
// before the stack call that caused them returns (so a transcript reads the same every
// run); delayed ones run at their time while the console goes on.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "standin.h"

namespace zenkbt {

namespace {

using Clock = std::chrono::steady_clock;

thread_local bool on_player_thread = false;

class Player {
  public:
    Player() {
        std::thread([this] { run(); }).detach();
    }

    void play(const std::vector<Reaction>& reactions) {
        std::unique_lock<std::mutex> hold(lock_);
        unsigned long long last = 0;
        for (const auto& r : reactions) {
            if (r.delay_ms > 0) {
                delayed_.emplace(Clock::now() + std::chrono::milliseconds(r.delay_ms), r);
            } else {
                now_.push_back({++queued_, r});
                last = queued_;
            }
        }
        wake_.notify_all();
        if (!on_player_thread) done_.wait(hold, [&] { return played_ >= last; });
    }

    void wait_idle() {
        std::unique_lock<std::mutex> hold(lock_);
        unsigned long long last = queued_;
        if (!on_player_thread) done_.wait(hold, [&] { return played_ >= last; });
    }

  private:
    struct Item {
        unsigned long long seq;
        Reaction reaction;
    };

    void run() {
        on_player_thread = true;
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            if (!now_.empty()) {
                Item item = now_.front();
                now_.pop_front();
                fire(hold, item.reaction);
                played_ = item.seq;
                done_.notify_all();
            } else if (!delayed_.empty() && delayed_.begin()->first <= Clock::now()) {
                Reaction r = delayed_.begin()->second;
                delayed_.erase(delayed_.begin());
                fire(hold, r);
            } else if (!delayed_.empty()) {
                wake_.wait_until(hold, delayed_.begin()->first);
            } else {
                wake_.wait(hold);
            }
        }
    }

    void fire(std::unique_lock<std::mutex>& hold, const Reaction& r) {
        hold.unlock();
        if (!run_event(r)) {
            std::fprintf(stderr, "bluetooth stand-in: scenario line %d: event %s failed\n", r.line,
                         r.event.c_str());
            std::_Exit(3);
        }
        hold.lock();
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Item> now_;
    std::multimap<Clock::time_point, Reaction> delayed_;
    unsigned long long queued_ = 0;
    unsigned long long played_ = 0;
};

// Never destroyed: its thread runs until the process ends.
Player& player() {
    static Player* instance = new Player;
    return *instance;
}

}  // namespace

void play(const std::vector<Reaction>& reactions) {
    if (!reactions.empty()) player().play(reactions);
}

void wait_idle() { player().wait_idle(); }

Registered& registered() {
    static Registered regs;
    return regs;
}

}  // namespace zenkbt

// Lets a time shim wait for the stack's pending callbacks instead of sleeping.
extern "C" __attribute__((visibility("default"))) void zenk_bt_wait_idle() { zenkbt::wait_idle(); }

// Lets a time shim note in the call record what the console asked for.
extern "C" __attribute__((visibility("default"))) void zenk_bt_note(const char* text) {
    zenkbt::record_line(text ? text : "");
}
