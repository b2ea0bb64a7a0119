// The command and return loop of the kernel transport.
#include "kernel_process.h"

#include <android/binder_status.h>
#include <linux/android/binder.h>

#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

namespace kbinder {

namespace {

// Appends a 32-bit command code in the host's byte order, as the driver reads it.
void put(std::vector<uint8_t>& out, uint32_t code) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&code);
    out.insert(out.end(), bytes, bytes + sizeof(code));
}

// Appends a command code followed by its payload's raw bytes, the layout the driver expects for
// commands with arguments.
template <typename T>
void put(std::vector<uint8_t>& out, uint32_t code, const T& payload) {
    put(out, code);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&payload);
    out.insert(out.end(), bytes, bytes + sizeof(payload));
}

// Reads a value through memcpy, because returns and records in the read buffer need not be aligned
// for T.
template <typename T>
T load(const uint8_t* bytes) {
    T value;
    memcpy(&value, bytes, sizeof(value));
    return value;
}

// The transaction points into the parcel's own buffers, so the parcel must outlive the write that
// carries it. offsets_size is in bytes: the object count times sizeof(binder_size_t).
binder_transaction_data describe(const KernelParcel& parcel) {
    binder_transaction_data tr{};
    tr.data_size = parcel.data().size();
    tr.offsets_size = parcel.offsets().size() * sizeof(binder_size_t);
    tr.data.ptr.buffer = reinterpret_cast<uintptr_t>(parcel.data().data());
    tr.data.ptr.offsets = reinterpret_cast<uintptr_t>(parcel.offsets().data());
    return tr;
}

// Commands a thread has queued for its next write to one device. They are written before the
// thread turns to another device and when it ends, so no received buffer stays allocated.
struct PendingCommands {
    std::vector<uint8_t> bytes;
    // The raw address tells which process the queued bytes are for. The weak pointer tells whether
    // that process still exists; a dead process's commands are dropped.
    const KernelProcess* ownerAddress = nullptr;
    std::weak_ptr<KernelProcess> owner;

    // Writes with no read buffer and ignores the result. Clearing afterwards keeps the bytes from
    // being sent twice.
    void writeOut() {
        auto process = owner.lock();
        if (process && !bytes.empty()) {
            size_t written, got;
            process->driver().writeRead(bytes.data(), bytes.size(), &written, nullptr, 0, &got);
        }
        bytes.clear();
    }
    ~PendingCommands() { writeOut(); }
};
// Its destructor runs at thread exit and writes out whatever the thread still has queued.
thread_local PendingCommands t_pending;
// Saved and restored by serve, so a call served while this thread waits on its own outgoing call
// still reports the right caller.
thread_local const Caller* t_caller = nullptr;

// Every read starts with BR_NOOP and a call's whole exchange is a few returns; a transaction
// is always the last return of a read, so nothing is left behind when one is served.
constexpr size_t kReadSize = 256;

}  // namespace

const Caller* currentCaller() { return t_caller; }

// oneway ends the call at BR_TRANSACTION_COMPLETE. reply receives the BR_REPLY parcel when it is
// not null. done stops run's loop.
struct KernelProcess::Call {
    bool oneway = false;
    ReceivedParcel* reply = nullptr;
    bool done = false;
    int32_t status = STATUS_OK;
};

std::shared_ptr<KernelProcess> KernelProcess::open(const std::string& device, uint32_t maxThreads,
                                                   std::string* error) {
    auto driver = KernelDriver::open(device, maxThreads, error);
    if (!driver) return nullptr;
    return std::shared_ptr<KernelProcess>(new KernelProcess(std::move(driver)));
}

std::vector<uint8_t>& KernelProcess::pending() {
    // Queued bytes always belong to one process. If this thread last queued for another process,
    // or for a dead one whose address this object now reuses, those bytes are written out or
    // dropped before the buffer is rebound.
    if (t_pending.ownerAddress != this || t_pending.owner.expired()) {
        t_pending.writeOut();
        t_pending.ownerAddress = this;
        t_pending.owner = weak_from_this();
    }
    return t_pending.bytes;
}

// Every queued command goes out in the same ioctl that reads returns into `in`.
int KernelProcess::talk(void* in, size_t inSize, size_t* got) {
    auto& out = pending();
    size_t written = 0;
    int rc = driver_->writeRead(out.data(), out.size(), &written, in, inSize, got);
    // A command the driver refused cannot be retried; what follows it is dropped with it.
    out.clear();
    return rc;
}

// A write with no read, so this never blocks waiting for returns. True when the driver took the
// commands.
bool KernelProcess::flush() {
    size_t got;
    return talk(nullptr, 0, &got) == 0;
}

std::shared_ptr<LocalNode> KernelProcess::makeNode(TransactionHandler handler) {
    // The node holds only a weak pointer to the process, so live nodes do not keep the process
    // alive.
    return std::make_shared<LocalNode>(weak_from_this(), std::move(handler));
}

// Records each local node about to be sent, so that the address the driver later hands back
// resolves through findNode. Only a weak reference is kept here; countNode pins the node once the
// driver reports references.
void KernelProcess::registerNodes(const KernelParcel& parcel) {
    if (parcel.objects().empty()) return;
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& object : parcel.objects()) {
        if (!object.local) continue;
        auto& entry = nodes_[object.local->address()];
        if (entry.node.expired()) entry.node = object.local;
    }
}

std::shared_ptr<LocalNode> KernelProcess::findNode(uint64_t address) {
    std::lock_guard<std::mutex> guard(lock_);
    // Address 0 is the target of transactions sent to handle 0, which reach the node given to
    // becomeContextManager.
    if (address == 0) return contextNode_;
    auto it = nodes_.find(address);
    return it == nodes_.end() ? nullptr : it->second.node.lock();
}

void KernelProcess::forgetNode(uint64_t address) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = nodes_.find(address);
    // An entry goes only when its node is gone and no driver reference still pins it.
    if (it != nodes_.end() && it->second.node.expired() && !it->second.held) nodes_.erase(it);
}

std::pair<int, int> KernelProcess::driverReferences(const LocalNode& node) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = nodes_.find(node.address());
    // Strong and weak counts as BR_ACQUIRE/BR_RELEASE and BR_INCREFS/BR_DECREFS have adjusted
    // them; {0, 0} for a node never sent.
    return it == nodes_.end() ? std::pair<int, int>{0, 0}
                              : std::pair<int, int>{it->second.strong, it->second.weak};
}

std::shared_ptr<RemoteRef> KernelProcess::contextManager() {
    std::shared_ptr<RemoteRef> ref;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Handle 0 is shared: a live RemoteRef is reused, and the driver reference is taken only
        // when a new one is made.
        ref = refs_[0].lock();
        if (ref) return ref;
        ref = std::make_shared<RemoteRef>(shared_from_this(), 0);
        refs_[0] = ref;
    }
    // Queued after the lock is released. flush sends it before the ref can be handed out and
    // released.
    put(pending(), BC_ACQUIRE, uint32_t{0});
    flush();
    return ref;
}

// Runs when the last holder of a RemoteRef lets go.
void KernelProcess::releaseHandle(uint32_t handle) {
    auto& out = pending();
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = refs_.find(handle);
        // The entry is kept if it is not expired, which happens when resolve already made a fresh
        // RemoteRef for the same handle.
        if (it != refs_.end() && it->second.expired()) refs_.erase(it);
        // The driver drops a handle's death request with its last reference; clearing it
        // first lets its entry here go too, once the driver confirms.
        if (auto request = deathRequests_.find(handle); request != deathRequests_.end()) {
            deaths_[request->second].cleared = true;
            put(out, BC_CLEAR_DEATH_NOTIFICATION, binder_handle_cookie{handle, request->second});
            deathRequests_.erase(request);
        }
    }
    // Sent after any death clear, so the clear reaches the driver while the handle still has its
    // reference.
    put(out, BC_RELEASE, handle);
    flush();
}

LocalNode::~LocalNode() {
    if (auto process = process_.lock()) process->forgetNode(address());
}

RemoteRef::~RemoteRef() { process_->releaseHandle(handle_); }

int KernelProcess::becomeContextManager(std::shared_ptr<LocalNode> node) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        contextNode_ = std::move(node);
    }
    // The node is stored before the ioctl, so a transaction to handle 0 that arrives right after
    // finds it.
    return driver_->becomeContextManager();
}

// The driver gets one death request per handle, keyed by a fresh cookie. Later requests join its
// waiting list, or run at once (outside the lock) when death was already reported.
bool KernelProcess::linkToDeath(const std::shared_ptr<RemoteRef>& target,
                                std::function<void()> onDeath) {
    const uint32_t handle = target->handle();
    uint64_t cookie;
    {
        std::unique_lock<std::mutex> guard(lock_);
        if (auto request = deathRequests_.find(handle); request != deathRequests_.end()) {
            Death& death = deaths_[request->second];
            if (!death.reported) {
                death.waiting.push_back(std::move(onDeath));
                return true;
            }
            guard.unlock();
            onDeath();
            return true;
        }
        cookie = nextCookie_++;
        deaths_[cookie] = Death{handle, {std::move(onDeath)}};
        deathRequests_[handle] = cookie;
    }
    put(pending(), BC_REQUEST_DEATH_NOTIFICATION, binder_handle_cookie{handle, cookie});
    if (flush()) return true;
    // The driver refused: the request is undone so a later link tries again, and false is
    // returned.
    std::vector<std::function<void()>> refused;  // may hold binders: dropped after the lock
    std::lock_guard<std::mutex> guard(lock_);
    refused.swap(deaths_[cookie].waiting);
    deaths_.erase(cookie);
    deathRequests_.erase(handle);
    return false;
}

int32_t KernelProcess::transact(const RemoteRef& target, uint32_t code, const KernelParcel& data,
                                ReceivedParcel* reply, bool oneway) {
    // Outgoing local nodes are registered before the command is queued, so a reply or callback
    // naming them resolves. data must stay alive until run returns, because tr points into it.
    registerNodes(data);
    binder_transaction_data tr = describe(data);
    tr.target.handle = target.handle();
    tr.code = code;
    tr.flags = oneway ? TF_ONE_WAY : 0;
    put(pending(), BC_TRANSACTION, tr);
    Call call;
    call.oneway = oneway;
    call.reply = reply;
    return run(&call);
}

// Sends the queued command on its first talk and keeps reading until the call ends. Transactions
// that arrive meanwhile are served on this thread by drain. A driver error ends the call as
// STATUS_FAILED_TRANSACTION.
int32_t KernelProcess::run(Call* call) {
    uint8_t in[kReadSize];
    while (!call->done) {
        size_t got = 0;
        if (talk(in, sizeof(in), &got) != 0) return STATUS_FAILED_TRANSACTION;
        drain(in, got, call);
    }
    return call->status;
}

void KernelProcess::startThreadPool() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Only the first call spawns a thread; later calls return here.
        if (poolStarted_) return;
        poolStarted_ = true;
    }
    std::thread([self = shared_from_this()] { self->loop(false); }).detach();
}

void KernelProcess::joinThreadPool() { loop(false); }

void KernelProcess::loop(bool spawned) {
    // Threads the driver asked for with BR_SPAWN_LOOPER register; threads that offer themselves,
    // such as the one started by startThreadPool or a joining thread, enter. The loop ends only on
    // a driver error.
    put(pending(), spawned ? BC_REGISTER_LOOPER : BC_ENTER_LOOPER);
    uint8_t in[kReadSize];
    for (;;) {
        size_t got = 0;
        int rc = talk(in, sizeof(in), &got);
        if (rc != 0) {
            fprintf(stderr, "binder: serving thread ends: %s\n", strerror(-rc));
            put(pending(), BC_EXIT_LOOPER);
            flush();
            return;
        }
        drain(in, got, nullptr);
    }
}

void KernelProcess::drain(const uint8_t* in, size_t size, Call* call) {
    size_t at = 0;
    while (size - at >= sizeof(uint32_t)) {
        uint32_t code = load<uint32_t>(in + at);
        // Return codes are ioctl-encoded, so the code itself gives the payload size. BR_NOOP has
        // none and advances 4 bytes; BR_TRANSACTION carries a binder_transaction_data.
        size_t payload = _IOC_SIZE(code);
        // A return whose payload does not fit in what was read is reported, and the rest of the
        // read is skipped.
        if (size - at - sizeof(code) < payload) {
            fprintf(stderr, "binder: return 0x%x cut short\n", code);
            return;
        }
        handleReturn(code, in + at + sizeof(code), call);
        at += sizeof(code) + payload;
    }
}

void KernelProcess::handleReturn(uint32_t code, const uint8_t* payload, Call* call) {
    // Ends the waiting call, if any. The serving loop passes no call, so status returns there are
    // ignored.
    auto end = [call](int32_t status) {
        if (!call) return;
        call->status = status;
        call->done = true;
    };
    switch (code) {
        case BR_NOOP:
        case BR_OK:
        case BR_ONEWAY_SPAM_SUSPECT:  // detection is never switched on
            return;
        case BR_TRANSACTION_COMPLETE:
            // A two-way call keeps waiting: only its BR_REPLY or a failure ends it.
            if (call && call->oneway) end(STATUS_OK);
            return;
        case BR_REPLY:
            finishCall(load<binder_transaction_data>(payload), call);
            return;
        case BR_DEAD_REPLY:
            end(STATUS_DEAD_OBJECT);
            return;
        case BR_FAILED_REPLY:
        case BR_FROZEN_REPLY:
            end(STATUS_FAILED_TRANSACTION);
            return;
        case BR_ERROR:
            fprintf(stderr, "binder: driver error %d\n", load<int32_t>(payload));
            end(STATUS_FAILED_TRANSACTION);
            return;
        case BR_TRANSACTION:
            serve(load<binder_transaction_data>(payload));
            return;
        case BR_INCREFS:
        case BR_ACQUIRE:
        case BR_RELEASE:
        case BR_DECREFS:
            countNode(code, load<binder_ptr_cookie>(payload).ptr);
            return;
        case BR_DEAD_BINDER:
        case BR_CLEAR_DEATH_NOTIFICATION_DONE:
            deathReported(code, load<binder_uintptr_t>(payload));
            return;
        case BR_SPAWN_LOOPER:
            // The detached thread holds the process through shared_from_this, so the process
            // outlives it.
            std::thread([self = shared_from_this()] { self->loop(true); }).detach();
            return;
        default:
            fprintf(stderr, "binder: unexpected return 0x%x\n", code);
            end(STATUS_FAILED_TRANSACTION);
            return;
    }
}

// While either count is above zero, `held` pins the node, so the driver's references keep it
// alive. Example: BR_INCREFS then BR_ACQUIRE give weak 1 and strong 1 and pin it; BR_RELEASE then
// BR_DECREFS bring both to 0, and `last` lets it go. A node already gone when first counted stays
// unpinned.
void KernelProcess::countNode(uint32_t code, uint64_t address) {
    std::shared_ptr<LocalNode> last;  // dropped after the lock: the node's destructor takes it
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = nodes_.find(address);
        if (it != nodes_.end()) {
            NodeEntry& entry = it->second;
            entry.strong += code == BR_ACQUIRE ? 1 : code == BR_RELEASE ? -1 : 0;
            entry.weak += code == BR_INCREFS ? 1 : code == BR_DECREFS ? -1 : 0;
            if (entry.strong > 0 || entry.weak > 0) {
                if (!entry.held) entry.held = entry.node.lock();
            } else {
                last = std::move(entry.held);
            }
        }
    }
    // The driver waits for these answers before it counts the node as held.
    if (code == BR_INCREFS || code == BR_ACQUIRE) {
        put(pending(), code == BR_INCREFS ? BC_INCREFS_DONE : BC_ACQUIRE_DONE,
            binder_ptr_cookie{address, address});
        flush();
    }
}

// BR_CLEAR_DEATH_NOTIFICATION_DONE removes the entry and drops its waiting callbacks unrun.
// BR_DEAD_BINDER runs them once, unless the request was being cleared. The driver is answered with
// BC_DEAD_BINDER_DONE before the callbacks run.
void KernelProcess::deathReported(uint32_t code, uint64_t cookie) {
    // Callbacks may hold binders, whose release takes the lock: they go after it.
    std::vector<std::function<void()>> callbacks, dropped;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = deaths_.find(cookie);
        if (it != deaths_.end() && code == BR_CLEAR_DEATH_NOTIFICATION_DONE) {
            dropped.swap(it->second.waiting);
            deaths_.erase(it);
        } else if (it != deaths_.end() && !it->second.cleared) {
            // Kept, reported: later requests for the handle are answered at once.
            it->second.reported = true;
            callbacks.swap(it->second.waiting);
        }
    }
    if (code == BR_DEAD_BINDER) {
        put(pending(), BC_DEAD_BINDER_DONE, binder_uintptr_t{cookie});
        flush();
    }
    for (auto& onDeath : callbacks) onDeath();
}

void KernelProcess::finishCall(const binder_transaction_data& tr, Call* call) {
    int32_t status = STATUS_OK;
    // A status-only reply carries one status word. It is read only when the driver's buffer holds
    // it; otherwise the reply becomes STATUS_FAILED_TRANSACTION. The buffer is freed either way.
    if (tr.flags & TF_STATUS_CODE) {
        status = STATUS_FAILED_TRANSACTION;
        if (tr.data_size >= sizeof(int32_t) && driver_->holds(tr.data.ptr.buffer, sizeof(int32_t)))
            status = load<int32_t>(reinterpret_cast<const uint8_t*>(tr.data.ptr.buffer));
        put(pending(), BC_FREE_BUFFER, binder_uintptr_t{tr.data.ptr.buffer});
    } else {
        ReceivedParcel ignored;
        // Without a call or reply parcel, the reply is still received into a throwaway so its
        // buffer is freed and any handles in it are resolved.
        if (!receive(tr, call && call->reply ? call->reply : &ignored)) status = STATUS_BAD_VALUE;
    }
    if (!call) return;
    call->status = status;
    call->done = true;
}

void KernelProcess::serve(const binder_transaction_data& tr) {
    ReceivedParcel data;
    bool readable = receive(tr, &data);
    std::shared_ptr<LocalNode> node = findNode(tr.target.ptr);
    KernelParcel reply;
    const Caller caller{tr.sender_pid, tr.sender_euid};
    // The previous caller is restored after the handler, so a nested serve leaves the outer one
    // intact.
    const Caller* outer = std::exchange(t_caller, &caller);
    int32_t status = !readable ? STATUS_BAD_VALUE
                     : node    ? node->handle(tr.code, data, &reply)
                               : STATUS_DEAD_OBJECT;
    t_caller = outer;
    // One-way calls get no reply. Their buffer was already queued for freeing by receive.
    if (tr.flags & TF_ONE_WAY) return;
    registerNodes(reply);
    binder_transaction_data answer{};
    if (status == STATUS_OK) {
        answer = describe(reply);
    } else {
        answer.flags = TF_STATUS_CODE;
        answer.data_size = sizeof(status);
        // A failed or unreadable call is answered with the status alone, from this local. run
        // below keeps it and `reply` alive until the command has been written.
        answer.data.ptr.buffer = reinterpret_cast<uintptr_t>(&status);
    }
    put(pending(), BC_REPLY, answer);
    // The reply is queued by the driver once it answers BR_TRANSACTION_COMPLETE; a caller that
    // died meanwhile shows as a failed reply, which only the caller would care about.
    Call sent;
    sent.oneway = true;
    // Waits only for BR_TRANSACTION_COMPLETE, serving any transactions that arrive first.
    run(&sent);
}

bool KernelProcess::receive(const binder_transaction_data& tr, ReceivedParcel* parcel) {
    const uint64_t buffer = tr.data.ptr.buffer;
    const uint64_t count = tr.offsets_size / sizeof(binder_size_t);
    // The data, and any offsets array, must lie inside the receive area, and offsets_size must be
    // a whole number of entries.
    bool ok = driver_->holds(buffer, tr.data_size) &&
              tr.offsets_size % sizeof(binder_size_t) == 0 &&
              (count == 0 || driver_->holds(tr.data.ptr.offsets, tr.offsets_size));
    std::vector<uint8_t> data;
    std::vector<std::pair<size_t, BinderObject>> objects;
    std::vector<uint8_t>& commands = pending();
    std::vector<std::shared_ptr<RemoteRef>> created;
    if (ok) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
        const auto* offsets = reinterpret_cast<const binder_size_t*>(tr.data.ptr.offsets);
        data.assign(bytes, bytes + tr.data_size);
        size_t nextFree = 0;
        for (uint64_t i = 0; ok && i < count; ++i) {
            uint64_t at = offsets[i];
            // Each record must be word-aligned, fit within the data, and start at or after the end
            // of the previous one. With records of R bytes, offsets 4 and 4 + R pass, while 4 and
            // R overlap and fail.
            ok = tr.data_size >= sizeof(flat_binder_object) && at % sizeof(uint32_t) == 0 &&
                 at >= nextFree && at <= tr.data_size - sizeof(flat_binder_object);
            BinderObject object;
            if (ok) ok = resolve(bytes + at, &commands, &object, &created);
            if (ok) objects.emplace_back(at, std::move(object));
            nextFree = at + sizeof(flat_binder_object);
        }
    }
    // The buffer is freed whether or not the parcel was valid; the data was already copied out.
    put(commands, BC_FREE_BUFFER, binder_uintptr_t{buffer});
    // A new handle's reference must reach the driver before anyone here can let it go again.
    if (!created.empty()) flush();
    if (ok) *parcel = ReceivedParcel(std::move(data), std::move(objects));
    return ok;
}

bool KernelProcess::resolve(const uint8_t* record, std::vector<uint8_t>* commands,
                            BinderObject* object,
                            std::vector<std::shared_ptr<RemoteRef>>* created) {
    auto flat = load<flat_binder_object>(record);
    // A local binder must name a live node known here; address 0 is refused. findNode takes the
    // lock, so this branch runs before it is taken.
    if (flat.hdr.type == BINDER_TYPE_BINDER) {
        object->local = findNode(flat.binder);
        return object->local != nullptr && flat.binder != 0;
    }
    if (flat.hdr.type != BINDER_TYPE_HANDLE) return false;
    std::lock_guard<std::mutex> guard(lock_);
    auto& slot = refs_[flat.handle];
    // A handle with a live RemoteRef reuses it. Otherwise a new one is made and its strong
    // reference is queued, so each handle holds one driver reference at most.
    object->remote = slot.lock();
    if (!object->remote) {
        object->remote = std::make_shared<RemoteRef>(shared_from_this(), flat.handle);
        slot = object->remote;
        put(*commands, BC_ACQUIRE, flat.handle);
        created->push_back(object->remote);
    }
    return true;
}

}  // namespace kbinder
