// The adapter callbacks and OS callouts handed to the stack at init.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "console.h"

std::atomic<bool> adapter_on{false};
std::atomic<bool> quit_requested{false};

namespace {

std::mutex pin_peer_lock;
RawAddress pin_peer{};

void adapter_state_changed(bt_state_t state) {
    printf("ADAPTER STATE UPDATED : %s\n", state == BT_STATE_OFF ? "OFF" : "ON");
    if (state != BT_STATE_ON) {
        adapter_on = false;
        return;
    }
    adapter_on = true;
    // The scan mode goes out with a length of 2, as the stack has always been sent it.
    static int scan_mode = BT_SCAN_MODE_CONNECTABLE_DISCOVERABLE;
    static int discoverable_timeout = 1000;
    static char name[] = "GATTTOOL";
    const bt_property_t properties[] = {
        {BT_PROPERTY_ADAPTER_SCAN_MODE, 2, &scan_mode},
        {BT_PROPERTY_ADAPTER_DISCOVERABLE_TIMEOUT, 4, &discoverable_timeout},
        {BT_PROPERTY_BDNAME, sizeof name, name},
    };
    for (const auto& property : properties) sBtInterface->set_adapter_property(&property);
}

void adapter_properties_changed(bt_status_t status, int count, bt_property_t* properties) {
    if (!properties) {
        puts("properties is null");
    } else if (properties[0].type != BT_PROPERTY_BDADDR) {
        printf("property type not used");
    }
}

void discovery_state_changed(bt_discovery_state_t state) {
    printf("Discovery State Updated : %s\n", state == BT_DISCOVERY_STOPPED ? "STOPPED" : "STARTED");
}

void pin_request_cb(RawAddress* addr, bt_bdname_t* name, uint32_t cod, bool min_16_digit) {
    pin_peer_set(*addr);
    puts("Enter the pin key displayed in the remote device and terminate the key entry with .");
}

void ssp_request_cb(RawAddress* addr, bt_bdname_t* name, uint32_t cod, bt_ssp_variant_t variant,
                    uint32_t passkey) {
    // The name is printed up to its end or the end of its field, whichever comes first.
    int name_len =
        static_cast<int>(strnlen(reinterpret_cast<const char*>(name->name), sizeof name->name));
    printf("ssp_request_cb : name=%.*s variant=%d passkey=%u\n", name_len,
           reinterpret_cast<const char*>(name->name), variant, passkey);
    if (sBtInterface->ssp_reply(addr, variant, 1, passkey) != 0) printf("SSP Reply failed");
}

void bond_state_changed_cb(bt_status_t, RawAddress*, bt_bond_state_t, int) {}

void acl_state_changed(bt_status_t status, RawAddress* addr, bt_acl_state_t state, int, int) {
    const uint8_t* a = addr->address;
    printf("acl_state_changed : remote_bd_addr=%02x:%02x:%02x:%02x:%02x:%02x, acl status=%s \n",
           a[0], a[1], a[2], a[3], a[4], a[5],
           state == BT_ACL_STATE_CONNECTED ? "ACL Connected" : "ACL Disconnected");
}

// ---- wake alarm: one timer on the monotonic clock, bound to the callback of the first
// request; each request re-arms it once. It runs on a thread of its own, which starts a
// new thread for the callback at each expiry.

class WakeAlarm {
  public:
    bool arm(uint64_t delay_ms, alarm_cb cb, void* data) {
        std::lock_guard<std::mutex> hold(lock_);
        if (!started_) {
            callback_ = cb;
            data_ = data;
            std::thread([this] { run(); }).detach();
            started_ = true;
        }
        // A delay longer than any run is cut to about a hundred years, so that adding it
        // to the clock cannot overflow into an expiry at once.
        const uint64_t delay = std::min<uint64_t>(delay_ms, kLongestDelayMs);
        due_ = std::chrono::steady_clock::now() +
               std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(delay));
        armed_ = true;
        wake_.notify_all();
        return true;
    }

  private:
    // About a hundred years: far beyond any run, well within the clock's range.
    static constexpr uint64_t kLongestDelayMs = 100ull * 365 * 24 * 3600 * 1000;

    void run() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            if (!armed_) {
                wake_.wait(hold);
            } else if (std::chrono::steady_clock::now() < due_) {
                wake_.wait_until(hold, due_);
            } else {
                armed_ = false;
                std::thread(callback_, data_).detach();
            }
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    bool started_ = false;
    bool armed_ = false;
    std::chrono::steady_clock::time_point due_;
    alarm_cb callback_ = nullptr;
    void* data_ = nullptr;
};

bool set_wake_alarm(uint64_t delay_ms, bool should_wake, alarm_cb cb, void* data) {
    // Lives as long as the process: its thread never ends.
    static WakeAlarm* alarm = new WakeAlarm;
    return alarm->arm(delay_ms, cb, data);
}

int acquire_wake_lock(const char*) { return 0; }
int release_wake_lock(const char*) { return 0; }

bt_callbacks_t make_callbacks() {
    bt_callbacks_t callbacks{};
    callbacks.size = sizeof callbacks;
    callbacks.adapter_state_changed_cb = adapter_state_changed;
    callbacks.adapter_properties_cb = adapter_properties_changed;
    callbacks.discovery_state_changed_cb = discovery_state_changed;
    callbacks.pin_request_cb = pin_request_cb;
    callbacks.ssp_request_cb = ssp_request_cb;
    callbacks.bond_state_changed_cb = bond_state_changed_cb;
    callbacks.acl_state_changed_cb = acl_state_changed;
    return callbacks;
}

}  // namespace

bt_callbacks_t bt_callbacks = make_callbacks();
bt_os_callouts_t bt_os_callouts = {sizeof(bt_os_callouts_t), set_wake_alarm, acquire_wake_lock,
                                   release_wake_lock};

RawAddress pin_peer_get() {
    std::lock_guard<std::mutex> hold(pin_peer_lock);
    return pin_peer;
}

void pin_peer_set(const RawAddress& addr) {
    std::lock_guard<std::mutex> hold(pin_peer_lock);
    pin_peer = addr;
}
