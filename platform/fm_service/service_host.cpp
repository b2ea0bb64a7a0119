// Loading the FM HAL and recording its events.
#include <dlfcn.h>
#include <fm_service/service_host.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>

namespace fm_service {

using ::android::sp;
using ::android::hardware::Return;

namespace {
// This file name is used both by stagedBesideProgram and by load when it is given an empty name.
constexpr const char* kImplLibrary = "vendor.zenk.hardware.fm@1.0-impl.so";
// This symbol is resolved in each loaded library and called with the instance name "default".
constexpr const char* kFetchSymbol = "HIDL_FETCH_IFmHci";
}  // namespace

Return<void> RecordingCallbacks::initializationComplete(Status status) {
    std::lock_guard<std::mutex> guard(lock_);
    // While deliveries are failing, this returns exception code -129, which Return reports through
    // isDeadObject, and nothing is recorded. Otherwise the status is appended and any waiter is
    // woken.
    if (fail_) return ::android::hardware::Status::fromExceptionCode(-129, "dead client");
    init_.push_back(status);
    changed_.notify_all();
    return Return<void>();
}

Return<void> RecordingCallbacks::hciEventReceived(
    const ::android::hardware::hidl_vec<uint8_t>& event) {
    // The event is copied and timestamped before the lock is taken, so waiting for the lock does
    // not delay its recorded arrival time.
    Event recorded{std::vector<uint8_t>(event.begin(), event.end()),
                   std::chrono::steady_clock::now()};
    std::function<void(const Event&)> listener;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (fail_) return ::android::hardware::Status::fromExceptionCode(-129, "dead client");
        events_.push_back(recorded);
        // The listener is copied under the lock and called after the lock is released. Because of
        // this, it can call back into this object (events, onEvent) without deadlocking on the
        // non-recursive mutex.
        listener = listener_;
        changed_.notify_all();
    }
    if (listener) listener(recorded);
    return Return<void>();
}

void RecordingCallbacks::failDeliveries(bool fail) {
    std::lock_guard<std::mutex> guard(lock_);
    fail_ = fail;
}

void RecordingCallbacks::onEvent(std::function<void(const Event&)> listener) {
    std::lock_guard<std::mutex> guard(lock_);
    listener_ = std::move(listener);
}

std::vector<Event> RecordingCallbacks::events() const {
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
}

std::vector<Status> RecordingCallbacks::initStatuses() const {
    std::lock_guard<std::mutex> guard(lock_);
    return init_;
}

bool RecordingCallbacks::waitForEvents(const std::function<bool(const std::vector<Event>&)>& pred,
                                       std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> guard(lock_);
    // The predicate runs under the lock, once at the start and again after each notify. If time
    // runs out, the result is whatever the predicate returns at that moment.
    return changed_.wait_for(guard, timeout, [&] { return pred(events_); });
}

bool RecordingCallbacks::waitForEventCount(size_t count, std::chrono::milliseconds timeout) const {
    return waitForEvents([count](const std::vector<Event>& e) { return e.size() >= count; },
                         timeout);
}

std::optional<Status> RecordingCallbacks::waitForInit(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> guard(lock_);
    if (!changed_.wait_for(guard, timeout, [&] { return !init_.empty(); })) return std::nullopt;
    // This returns the first status recorded. Later initializationComplete calls are kept in init_
    // but are not reported here.
    return init_.front();
}

std::string ServiceHost::stagedBesideProgram() {
    char exe[PATH_MAX];
    // readlink does not add a terminator, so the string is built from the n bytes it returns. A
    // failure or an empty result gives "".
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) return "";
    std::string dir(exe, static_cast<size_t>(n));
    dir = dir.substr(0, dir.rfind('/'));
    // For example, /x/system/bin/fmservice gives dir /x/system/bin. The candidates are then
    // /x/system/bin/../lib64/hw/… and /x/vendor/lib64/hw/… (through ../..). The first readable one
    // wins.
    for (const char* tree : {"/../lib64/hw/", "/../../vendor/lib64/hw/"}) {
        const std::string path = dir + tree + kImplLibrary;
        if (access(path.c_str(), R_OK) == 0) return path;
    }
    return "";
}

std::vector<std::string> ServiceHost::defaultSearchPath() {
    return {"/odm/lib64/hw/", "/vendor/lib64/hw/", "/system/lib64/hw/"};
}

bool ServiceHost::load(const std::string& library, std::string* error) {
    std::vector<std::string> candidates;
    // A name containing a slash is tried on its own. Otherwise the name is tried in each search
    // directory in order. An empty name, which is what main passes when stagedBesideProgram finds
    // nothing, becomes kImplLibrary.
    if (library.find('/') != std::string::npos) {
        candidates.push_back(library);
    } else {
        for (const auto& dir : defaultSearchPath()) {
            candidates.push_back(dir + (library.empty() ? kImplLibrary : library));
        }
    }
    std::string failures;
    for (const auto& path : candidates) {
        // Never closed: the HAL's threads and statics live as long as the process.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            failures += dlerror();
            failures += "\n";
            continue;
        }
        using Fetch = IFmHci* (*)(const char*);
        auto fetch = reinterpret_cast<Fetch>(dlsym(handle, kFetchSymbol));
        if (fetch == nullptr) {
            failures += path + ": no " + kFetchSymbol + "\n";
            continue;
        }
        // The first candidate whose fetch returns an object wins. A null result moves on to the
        // next candidate, with hal_ left null.
        hal_ = fetch("default");
        if (hal_ != nullptr) return true;
        failures += path + ": fetch returned no object\n";
    }
    // error is written only when every candidate failed, with one line per failure. On success it
    // is left untouched.
    if (error != nullptr) *error = failures;
    return false;
}

// initialize, send and close use hal_ directly, so they require a successful load and no drop
// since then. The transport status the HAL returns is discarded.
void ServiceHost::initialize() { hal_->initialize(client_); }

void ServiceHost::send(const std::vector<uint8_t>& packet) { hal_->sendHciCommand(packet); }

void ServiceHost::close() { hal_->close(); }

size_t ServiceHost::killClient() {
    sp<RecordingCallbacks> dead = client_;
    // The old client is made to fail before the recipients run, so anything they deliver to it
    // fails as it would for a dead process. A fresh client is in place before they run. Its
    // listener starts empty, which is why main calls onEvent again after kill.
    dead->failDeliveries(true);
    client_ = new RecordingCallbacks();
    return ::android::hardware::notifyObjectDied(dead);
}

std::string toHex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char part[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Each byte is written as two uppercase hex digits, preceded by a space after the first
        // byte. For example, {0x0F, 0x04} gives "0F 04". part holds " XX" plus the terminator, and
        // an empty vector gives "".
        snprintf(part, sizeof(part), i ? " %02X" : "%02X", bytes[i]);
        out += part;
    }
    return out;
}

}  // namespace fm_service
