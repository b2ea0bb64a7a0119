// A shared transport with one delivery thread, recording what protocols send.
#include <bluetooth_hal/data_handler.h>
#include <bluetooth_hal/transport_control.h>
#include <stdio.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace android {
namespace hardware {
namespace bluetooth {
namespace V1_0 {
namespace zenk {

namespace {

// Callbacks of one protocol; served starts true on each Init and changes only through
// SetClientStatus.
struct Registration {
    InitializeCallback on_status;
    DataReadCallback on_packet;
    bool served = true;
};

// The transport: registrations, records and the thread that runs the actions.
class Transport {
  public:
    static Transport& instance() {
        // Never deleted, so destruction of statics at exit cannot destroy the mutex and queue
        // while the detached thread still waits on them.
        static Transport* transport = new Transport();  // lives as long as its thread
        return *transport;
    }

    // Guards every field, the private queue and counters included; changed is signalled both for
    // new tasks and for finished ones.
    std::mutex lock;
    std::condition_variable changed;
    std::map<int, Registration> protocols;
    std::vector<bt_transport::SentPacket> sent;
    std::map<int, int> cleanups;
    std::vector<std::string> journal;
    bool accept = true;
    // The object Get hands out while any protocol is registered.
    DataHandler handler;

    void post(std::function<void()> task) {
        std::lock_guard<std::mutex> guard(lock);
        tasks_.push_back(std::move(task));
        ++queued_;
        changed.notify_all();
    }

    void drain() {
        std::unique_lock<std::mutex> guard(lock);
        // Snapshots queued_ so tasks posted meanwhile are not waited for: with queued_ 5 and done_
        // 3 it waits for two more. Called from a task on the transport thread it never returns,
        // since done_ cannot advance.
        const auto target = queued_;
        changed.wait(guard, [&] { return done_ >= target; });
    }

  private:
    // thread_ is declared last, so the queue, counters, mutex and condition variable are all
    // constructed before run starts.
    Transport() : thread_([this] { run(); }) { thread_.detach(); }

    void run() {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            changed.wait(guard, [&] { return !tasks_.empty(); });
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            // The task runs unlocked so it may call Init, CleanUp or SendData, which take the
            // lock; done_ rises only after it returns, so drain sees its effects.
            guard.unlock();
            task();
            guard.lock();
            ++done_;
            changed.notify_all();
        }
    }

    std::deque<std::function<void()>> tasks_;
    uint64_t queued_ = 0;
    uint64_t done_ = 0;
    std::thread thread_;
};

}  // namespace

bool DataHandler::Init(int protocol, InitializeCallback on_status, DataReadCallback on_packet) {
    auto& t = Transport::instance();
    std::lock_guard<std::mutex> guard(t.lock);
    if (!t.accept) return false;
    // A repeated Init for the same protocol replaces its callbacks and sets served back to true.
    t.protocols[protocol] = Registration{std::move(on_status), std::move(on_packet), true};
    return true;
}

DataHandler* DataHandler::Get() {
    auto& t = Transport::instance();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.protocols.empty() ? nullptr : &t.handler;
}

void DataHandler::CleanUp(int protocol) {
    auto& t = Transport::instance();
    Registration gone;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        // The count and journal entry are kept even when the protocol was never registered or was
        // already cleaned up.
        ++t.cleanups[protocol];
        t.journal.push_back("cleanup " + std::to_string(protocol));
        auto it = t.protocols.find(protocol);
        if (it == t.protocols.end()) return;
        gone = std::move(it->second);
        t.protocols.erase(it);
    }
    // `gone` releases the actions (and whatever they hold) outside the lock.
}

bool DataHandler::SendData(int protocol, int packet_type, const uint8_t* data, size_t length) {
    auto& t = Transport::instance();
    std::lock_guard<std::mutex> guard(t.lock);
    // Records a copy of the bytes; protocol 1, type 0x11 and bytes 02 4C journal as "send 1 0x11
    // 02 4C". The packet is only recorded, and the result is always true.
    t.sent.push_back({protocol, packet_type, std::vector<uint8_t>(data, data + length)});
    char text[32];
    snprintf(text, sizeof(text), "send %d 0x%02x", protocol, packet_type);
    std::string entry = text;
    for (size_t i = 0; i < length; ++i) {
        snprintf(text, sizeof(text), " %02X", data[i]);
        entry += text;
    }
    t.journal.push_back(entry);
    return true;
}

bool DataHandler::GetClientStatus(int protocol) {
    auto& t = Transport::instance();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.protocols.find(protocol);
    // An unregistered protocol reads as not served.
    return it != t.protocols.end() && it->second.served;
}

void DataHandler::SetClientStatus(bool served, int protocol) {
    auto& t = Transport::instance();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.protocols.find(protocol);
    // Ignored for an unregistered protocol, so it cannot set up state for a later Init.
    if (it != t.protocols.end()) it->second.served = served;
}

}  // namespace zenk
}  // namespace V1_0
}  // namespace bluetooth
}  // namespace hardware
}  // namespace android

namespace bt_transport {

using android::hardware::bluetooth::V1_0::zenk::Transport;

void reset() {
    // Lets queued actions finish first; the registrations are swapped into gone, which is
    // destroyed after the guard declared later is released, so callbacks are freed outside the
    // lock.
    Transport::instance().drain();
    std::map<int, android::hardware::bluetooth::V1_0::zenk::Registration> gone;
    auto& t = Transport::instance();
    std::lock_guard<std::mutex> guard(t.lock);
    gone.swap(t.protocols);
    t.sent.clear();
    t.cleanups.clear();
    t.journal.clear();
    t.accept = true;
}

void acceptInit(bool accept) {
    auto& t = Transport::instance();
    std::lock_guard<std::mutex> guard(t.lock);
    t.accept = accept;
}

void reportStatus(int protocol, bool transport_up) {
    auto& t = Transport::instance();
    // The protocol is looked up when the task runs, not when posted, so a CleanUp in between makes
    // it do nothing. The action is copied under the lock and called without it, so a concurrent
    // CleanUp cannot destroy it mid-call.
    t.post([&t, protocol, transport_up] {
        android::hardware::bluetooth::V1_0::zenk::InitializeCallback action;
        {
            std::lock_guard<std::mutex> guard(t.lock);
            auto it = t.protocols.find(protocol);
            if (it == t.protocols.end()) return;
            action = it->second.on_status;
        }
        if (action) action(transport_up);
    });
}

void deliverPacket(int protocol, int packet_type, std::vector<uint8_t> bytes) {
    auto& t = Transport::instance();
    t.post([&t, protocol, packet_type, bytes = std::move(bytes)] {
        android::hardware::bluetooth::V1_0::zenk::DataReadCallback action;
        {
            std::lock_guard<std::mutex> guard(t.lock);
            auto it = t.protocols.find(protocol);
            if (it == t.protocols.end()) return;
            action = it->second.on_packet;
        }
        // The task owns the moved bytes; the packet handed to the action is built from them on
        // each run.
        if (action) action(packet_type, android::hardware::hidl_vec<uint8_t>(bytes));
    });
}

void drain() { Transport::instance().drain(); }

std::vector<SentPacket> sentPackets() {
    auto& t = Transport::instance();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.sent;
}

std::vector<std::string> journal() {
    auto& t = Transport::instance();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.journal;
}

int cleanUpCount(int protocol) {
    auto& t = Transport::instance();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.cleanups.find(protocol);
    return it == t.cleanups.end() ? 0 : it->second;
}

bool registered(int protocol) {
    auto& t = Transport::instance();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.protocols.count(protocol) != 0;
}

// Get is null while no protocol is registered, which reads as not served.
bool clientServed(int protocol) {
    return android::hardware::bluetooth::V1_0::zenk::DataHandler::Get() != nullptr &&
           android::hardware::bluetooth::V1_0::zenk::DataHandler::Get()->GetClientStatus(protocol);
}

}  // namespace bt_transport
