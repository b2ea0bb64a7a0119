// The socket session. A small pool of loopers waits for the socket to become readable; one
// wakes per frame, reads it and serves the two-way call it holds, while the others wait for
// the next frame, so that a served call may still call back into the peer. A caller waiting
// for a reply borrows the socket while no looper reads and reads its reply itself: neither a
// call nor its reply passes from one thread to another on the way. Two-way calls a borrower
// reads wait in a queue for a looper. One server thread runs one-way calls in the order they
// came.
#include "socket_session.h"

#include <android/binder_stability.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>

namespace binder_detail {

namespace {

enum : uint32_t {
    // A binder of the sender's (exported by it) or of the receiver's (exported to it).
    sender_binder = 0,
    receiver_binder = 1,
};

// Calls received and not yet being served, and the bytes of their requests: a peer that
// sends faster than its calls are served waits once either is reached.
constexpr size_t max_queued_calls = 1024;
constexpr size_t max_queued_bytes = 16u << 20;
constexpr uint64_t root_id = 0;
enum : uint32_t { socket_event = 0, work_event = 1 };
// How long a caller waits for the peer's greeting.
constexpr auto greeting_timeout = std::chrono::seconds(30);

void release_all(const std::vector<AIBinder*>& binders) {
    for (AIBinder* binder : binders) AIBinder_decStrong(binder);
}

}  // namespace

socket_session::~socket_session() {
    if (epoll_fd_ >= 0) ::close(epoll_fd_);
    if (work_fd_ >= 0) ::close(work_fd_);
    ::close(fd_);
}

binder_status_t socket_session::start(AIBinder* root) {
    if (root != nullptr && !AIBinder_isVintfStable(root)) return STATUS_BAD_TYPE;
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return STATUS_BAD_VALUE;
    peer_ = {credentials.uid, credentials.pid};
    // One-shot: each frame wakes one looper, and the socket is watched again only after that
    // looper has read its frame or a borrowing caller has given the socket back.
    epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
    work_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE);
    epoll_event watched{}, work{};
    watched.events = EPOLLIN | EPOLLONESHOT;
    watched.data.u32 = socket_event;
    work.events = EPOLLIN;
    work.data.u32 = work_event;
    if (epoll_fd_ < 0 || work_fd_ < 0 ||
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd_, &watched) != 0 ||
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, work_fd_, &work) != 0)
        return STATUS_NO_MEMORY;
    frame_writer hello(frame_type::hello);
    hello.u32(root != nullptr);
    hello.u32(root != nullptr);
    hello.text(root == nullptr ? std::string() : AIBinder_getClass(root)->descriptor);
    hello.finish();
    if (!send(hello)) return STATUS_DEAD_OBJECT;
    // Nothing reads the peer's calls before the first looper starts.
    if (root != nullptr) {
        AIBinder_incStrong(root);
        root_ = root;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    start_looper_locked();
    return STATUS_OK;
}

AIBinder* socket_session::peer_root() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, greeting_timeout, [this] { return greeted_ || dead_; });
    if (dead_ || !peer_has_root_) return nullptr;
    return import_locked(peer_root_);
}

void socket_session::stop() {
    ::shutdown(fd_, SHUT_RDWR);
    std::vector<std::thread> threads;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The looper that reads hears the end of the stream and ends the session, after which
        // no thread starts any more.
        if (loopers_ != 0) changed_.wait(lock, [this] { return dead_; });
        threads.swap(servers_);
    }
    end();
    for (std::thread& thread : threads) thread.join();
}

void socket_session::start_looper_locked() {
    ++loopers_;
    servers_.emplace_back([this] { looper(); });
}

size_t socket_session::queued_bytes_peak() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queued_bytes_peak_;
}

bool socket_session::reader_waits_for_room() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reader_waits_;
}

bool socket_session::ended() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dead_;
}

bool socket_session::send(frame_writer& frame) {
    std::lock_guard<std::mutex> lock(send_mutex_);
    return write_full(fd_, frame.buffer().data(), frame.buffer().size());
}

void socket_session::end() {
    std::vector<AIBinder*> dropped, orphaned;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (dead_) return;
        dead_ = true;
        // The peer's binders that someone here still holds hear of its death.
        for (auto& entry : imports_)
            if (promote(entry.second)) orphaned.push_back(entry.second);
        for (auto& entry : exports_) dropped.push_back(entry.second.binder);
        exports_.clear();
        export_ids_.clear();
        if (root_ != nullptr) dropped.push_back(root_);
        root_ = nullptr;
        for (auto& entry : pending_) {
            entry.second->done = true;
            entry.second->status = STATUS_DEAD_OBJECT;
            entry.second->arrived.notify_all();
        }
    }
    changed_.notify_all();
    oneway_work_.notify_all();
    ::shutdown(fd_, SHUT_RDWR);
    // Every looper wakes and leaves.
    signal_work();
    release_all(dropped);
    for (AIBinder* binder : orphaned) binder_died(binder);
    release_all(orphaned);
}

void socket_session::looper() {
    for (;;) {
        incoming_call call{};
        if (!next_call(&call)) return;
        serve(call);
    }
}

bool socket_session::next_call(incoming_call* call) {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Calls that arrived before the peer went are still served.
            if (!twoway_calls_.empty()) {
                *call = take_queued_locked(twoway_calls_);
                return true;
            }
            if (dead_) return false;
            ++idle_loopers_;
        }
        epoll_event event{};
        bool broken = false;
        const int ready = ::epoll_wait(epoll_fd_, &event, 1, -1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --idle_loopers_;
            if (ready != 1 || dead_) continue;
            if (event.data.u32 == work_event) {
                uint64_t count = 0;
                // Another looper may have taken the count, or served the call already.
                (void)!::read(work_fd_, &count, sizeof(count));
                continue;
            }
            // A borrower watches the socket again when it gives it back.
            if (socket_taken_) continue;
            socket_taken_ = true;
            broken = broken_;
            keep_a_looper_waiting_locked();
        }
        const bool read = !broken && read_frame(call);
        release_socket();
        if (!read) {
            end();
            continue;
        }
        if (call->request != nullptr) return true;
    }
}

void socket_session::keep_a_looper_waiting_locked() {
    if (idle_loopers_ == 0 && loopers_ < max_loopers_ && !dead_) start_looper_locked();
}

bool socket_session::hand_over_the_end() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (idle_loopers_ == 0) return false;
        broken_ = true;
    }
    // A waiting looper reads the end of the stream and tells the death recipients, so that
    // they never run inside a caller's call.
    ::shutdown(fd_, SHUT_RDWR);
    return true;
}

void socket_session::release_socket() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        socket_taken_ = false;
        // Callers that found the socket taken may read their replies themselves now.
        if (callers_waiting_ != 0)
            for (auto& entry : pending_)
                if (!entry.second->done) entry.second->arrived.notify_one();
    }
    watch_socket(true);
}

void socket_session::signal_work() {
    const uint64_t one = 1;
    (void)!::write(work_fd_, &one, sizeof(one));
}

bool socket_session::read_frame(incoming_call* call) {
    // Whatever a peer sends must not end this process: a frame that cannot be taken in ends
    // the session instead.
    try {
        uint8_t header[frame_header_size];
        if (!read_full(fd_, header, sizeof(header))) return false;
        frame_reader fields(header, sizeof(header));
        uint32_t size = 0, type = 0;
        fields.u32(&size);
        fields.u32(&type);
        if (size > max_frame_payload) return false;
        read_buffer_.resize(size);
        if (!read_full(fd_, read_buffer_.data(), size)) return false;
        return handle_frame(type, read_buffer_.data(), size, call);
    } catch (const std::exception&) {
        return false;
    }
}

bool socket_session::read_until_replied(const pending_reply& pending) {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pending.done) return true;
        }
        if (!read_frame(nullptr)) return false;
    }
}

void socket_session::watch_socket(bool readable) {
    epoll_event watched{};
    watched.events = readable ? EPOLLIN | EPOLLONESHOT : EPOLLONESHOT;
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd_, &watched);
}

bool socket_session::handle_frame(uint32_t type, const uint8_t* payload, size_t size,
                                  incoming_call* call) {
    frame_reader in(payload, size);
    switch (frame_type(type)) {
        case frame_type::hello:
            return handle_hello(in);
        case frame_type::transact:
            return handle_transact(in, call);
        case frame_type::reply:
            return handle_reply(in);
        case frame_type::release:
            return handle_release(in);
    }
    return false;
}

bool socket_session::handle_hello(frame_reader& in) {
    uint32_t has_root = 0, stable = 0;
    wire_object root{sender_binder, root_id, false, {}};
    if (!in.u32(&has_root) || !in.u32(&stable) ||
        !in.text(&root.descriptor, max_descriptor_length) || !in.at_end())
        return false;
    root.stable = stable != 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (greeted_) return false;
        greeted_ = true;
        peer_has_root_ = has_root != 0;
        peer_root_ = root;
    }
    changed_.notify_all();
    return true;
}

bool socket_session::handle_transact(frame_reader& in, incoming_call* served_here) {
    incoming_call call{};
    uint64_t target_id = 0;
    if (!in.u64(&call.transaction) || !in.u64(&target_id) || !in.u32(&call.code) ||
        !in.u32(&call.flags) || !decode_parcel(in, &call.request))
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (target_id == root_id) {
            call.target = root_;
        } else {
            auto it = exports_.find(target_id);
            call.target = it == exports_.end() ? nullptr : it->second.binder;
        }
        if (call.target == nullptr) return false;
        AIBinder_incStrong(call.target);
        if (served_here != nullptr && !(call.flags & FLAG_ONEWAY)) {
            *served_here = std::move(call);
            return true;
        }
    }
    queue_call(std::move(call));
    return true;
}

void socket_session::queue_call(incoming_call call) {
    const size_t bytes = call.request->data.size();
    std::unique_lock<std::mutex> lock(mutex_);
    // A peer that sends faster than its calls are served waits here, reading nothing more.
    // A single request larger than the byte limit (a frame holds one) waits for an empty
    // queue.
    changed_.wait(lock, [&] {
        reader_waits_ =
            !dead_ && (oneway_calls_.size() + twoway_calls_.size() >= max_queued_calls ||
                       (queued_bytes_ != 0 && queued_bytes_ + bytes > max_queued_bytes));
        return !reader_waits_;
    });
    queued_bytes_ += bytes;
    queued_bytes_peak_ = std::max(queued_bytes_peak_, queued_bytes_);
    if (call.flags & FLAG_ONEWAY) {
        oneway_calls_.push_back(std::move(call));
        if (!oneway_server_) {
            oneway_server_ = true;
            servers_.emplace_back([this] { serve_oneway_calls(); });
        }
        oneway_work_.notify_one();
    } else {
        // Read by a borrowing caller: a waiting looper or the first to finish serves it.
        twoway_calls_.push_back(std::move(call));
        keep_a_looper_waiting_locked();
        signal_work();
    }
}

void socket_session::serve_oneway_calls() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        oneway_work_.wait(lock, [&] { return !oneway_calls_.empty() || dead_; });
        // Calls that arrived before the peer went are still served.
        if (oneway_calls_.empty()) return;
        incoming_call call = take_queued_locked(oneway_calls_);
        lock.unlock();
        serve(call);
        lock.lock();
    }
}

socket_session::incoming_call socket_session::take_queued_locked(std::deque<incoming_call>& queue) {
    incoming_call call = std::move(queue.front());
    queue.pop_front();
    queued_bytes_ -= call.request->data.size();
    if (reader_waits_) changed_.notify_all();
    return call;
}

void socket_session::serve(incoming_call& call) {
    AParcel reply;
    binder_status_t status = STATUS_OK;
    {
        scoped_calling_identity caller(peer_);
        status = transact_guarded(call.target, call.code, *call.request, reply);
    }
    AIBinder_decStrong(call.target);
    call.request.reset();
    if (call.flags & FLAG_ONEWAY) return;

    frame_writer frame(frame_type::reply);
    frame.u64(call.transaction);
    const size_t status_at = frame.size();
    frame.u32(0);
    if (status == STATUS_OK) status = encode_parcel(reply, frame);
    if (status == STATUS_OK && !frame.finish()) status = STATUS_FAILED_TRANSACTION;
    if (status != STATUS_OK) {
        frame.truncate(status_at + 4);
        frame.finish();
    }
    frame.patch_u32(status_at, uint32_t(status));
    send(frame);
}

bool socket_session::handle_reply(frame_reader& in) {
    uint64_t transaction = 0;
    uint32_t status = 0;
    std::unique_ptr<AParcel> reply;
    if (!in.u64(&transaction) || !in.u32(&status)) return false;
    if (binder_status_t(status) == STATUS_OK && !decode_parcel(in, &reply)) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = pending_.find(transaction);
        if (it == pending_.end() || it->second->done) return false;
        it->second->done = true;
        it->second->status = binder_status_t(status);
        it->second->reply = std::move(reply);
        it->second->arrived.notify_one();
    }
    return true;
}

bool socket_session::handle_release(frame_reader& in) {
    uint64_t id = 0;
    uint32_t refs = 0;
    if (!in.u64(&id) || !in.u32(&refs) || !in.at_end()) return false;
    if (id == root_id) return true;
    AIBinder* dropped = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = exports_.find(id);
        if (it == exports_.end() || refs > it->second.refs) return false;
        it->second.refs -= refs;
        if (it->second.refs == 0) {
            dropped = it->second.binder;
            export_ids_.erase(dropped);
            exports_.erase(it);
        }
    }
    if (dropped != nullptr) AIBinder_decStrong(dropped);
    return true;
}

binder_status_t socket_session::transact(AIBinder* binder, transaction_code_t code,
                                         const AParcel& in, AParcel** out, binder_flags_t flags) {
    const bool oneway = (flags & FLAG_ONEWAY) != 0;
    auto pending = std::make_shared<pending_reply>();
    uint64_t transaction = 0;
    bool borrowing = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (dead_) return STATUS_DEAD_OBJECT;
        if (!oneway) {
            transaction = next_transaction_++;
            pending_[transaction] = pending;
            // Taken before the call goes out, so that the reply cannot wake a looper.
            borrowing = !socket_taken_;
            socket_taken_ = true;
        }
    }
    if (borrowing) watch_socket(false);
    auto forget = [&] {
        if (borrowing) release_socket();
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.erase(transaction);
    };
    frame_writer frame(frame_type::transact);
    frame.u64(transaction);
    frame.u64(binder->remote_id);
    frame.u32(code);
    frame.u32(flags);
    binder_status_t status = encode_parcel(in, frame);
    if (status == STATUS_OK && !frame.finish()) status = STATUS_FAILED_TRANSACTION;
    if (status == STATUS_OK && !send(frame)) status = STATUS_DEAD_OBJECT;
    if (status != STATUS_OK || oneway) {
        if (!oneway) forget();
        return status;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    bool ending_handed_over = false;
    while (!pending->done) {
        if (borrowing) {
            lock.unlock();
            const bool read = read_until_replied(*pending);
            if (!read) ending_handed_over = hand_over_the_end();
            release_socket();
            if (!read && !ending_handed_over) end();
            lock.lock();
            borrowing = false;
        } else if (!socket_taken_ && !dead_ && !ending_handed_over) {
            socket_taken_ = borrowing = true;
            lock.unlock();
            watch_socket(false);
            lock.lock();
        } else {
            ++callers_waiting_;
            pending->arrived.wait(lock);
            --callers_waiting_;
        }
    }
    pending_.erase(transaction);
    lock.unlock();
    // The session may have ended before the borrower read anything.
    if (borrowing) release_socket();
    if (pending->status == STATUS_OK) *out = pending->reply.release();
    return pending->status;
}

void socket_session::released(AIBinder* binder) {
    uint32_t refs = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = imports_.find(binder->remote_id);
        if (it != imports_.end() && it->second == binder) imports_.erase(it);
        refs = binder->remote_refs;
        if (dead_ || refs == 0 || binder->remote_id == root_id) return;
    }
    frame_writer frame(frame_type::release);
    frame.u64(binder->remote_id);
    frame.u32(refs);
    frame.finish();
    send(frame);
}

binder_status_t socket_session::encode_parcel(const AParcel& parcel, frame_writer& out) {
    std::vector<wire_object> objects;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Nothing is exported once the session has ended and let go of its exports.
        if (dead_) return STATUS_DEAD_OBJECT;
        // Checked in full first, so that a refused parcel exports nothing: a binder the peer
        // never hears of would be held for it until the session ends.
        size_t payload = out.size() - frame_header_size + 8 + parcel.data.size();
        for (AIBinder* binder : parcel.objects) {
            if (binder->remote != nullptr && binder->remote.get() != this)
                return STATUS_INVALID_OPERATION;
            if (binder->remote == nullptr && !AIBinder_isVintfStable(binder))
                return STATUS_BAD_TYPE;
            payload += 20;
            if (binder->remote == nullptr) payload += binder->clazz.load()->descriptor.size();
        }
        if (payload > max_frame_payload) return STATUS_FAILED_TRANSACTION;
        for (AIBinder* binder : parcel.objects) {
            if (binder->remote != nullptr) {
                objects.push_back({receiver_binder, binder->remote_id, true, {}});
            } else {
                objects.push_back(
                    {sender_binder, export_locked(binder), true, binder->clazz.load()->descriptor});
            }
        }
    }
    out.u32(uint32_t(parcel.data.size()));
    out.bytes(parcel.data.data(), parcel.data.size());
    out.u32(uint32_t(objects.size()));
    for (const wire_object& object : objects) {
        out.u32(object.kind);
        out.u64(object.id);
        out.u32(object.stable);
        out.text(object.descriptor);
    }
    return STATUS_OK;
}

bool socket_session::decode_parcel(frame_reader& in, std::unique_ptr<AParcel>* parcel) {
    uint32_t size = 0, count = 0;
    const uint8_t* data = nullptr;
    if (!in.u32(&size) || !in.bytes(size, &data) || !in.u32(&count)) return false;
    // Every binder takes eight bytes of the data.
    if (count > size / 8) return false;
    std::vector<wire_object> objects(count);
    for (wire_object& object : objects) {
        uint32_t stable = 0;
        if (!in.u32(&object.kind) || !in.u64(&object.id) || !in.u32(&stable) ||
            !in.text(&object.descriptor, max_descriptor_length) || object.kind > receiver_binder)
            return false;
        object.stable = stable != 0;
    }
    if (!in.at_end()) return false;

    auto result = std::make_unique<AParcel>();
    result->data.assign(data, data + size);
    bool resolved = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const wire_object& object : objects) {
            AIBinder* binder = nullptr;
            if (object.kind == sender_binder) {
                binder = import_locked(object);
            } else if (object.id == root_id) {
                binder = root_;
            } else if (auto it = exports_.find(object.id); it != exports_.end()) {
                binder = it->second.binder;
            }
            if (binder == nullptr) {
                resolved = false;
                break;
            }
            if (object.kind == receiver_binder) AIBinder_incStrong(binder);
            result->objects.push_back(binder);
        }
    }
    // The references are dropped outside the lock, since that may release remote binders.
    if (resolved) *parcel = std::move(result);
    return resolved;
}

uint64_t socket_session::export_locked(AIBinder* binder) {
    if (binder == root_) return root_id;
    auto it = export_ids_.find(binder);
    uint64_t id = 0;
    if (it != export_ids_.end()) {
        id = it->second;
    } else {
        id = next_export_++;
        AIBinder_incStrong(binder);
        exports_[id] = {binder, 0};
        export_ids_[binder] = id;
    }
    ++exports_[id].refs;
    return id;
}

AIBinder* socket_session::import_locked(const wire_object& object) {
    auto it = imports_.find(object.id);
    if (it != imports_.end() && promote(it->second)) {
        ++it->second->remote_refs;
        return it->second;
    }
    AIBinder* binder =
        new_remote_binder(shared_from_this(), object.id, object.descriptor, object.stable);
    binder->remote_refs = 1;
    imports_[object.id] = binder;
    return binder;
}

}  // namespace binder_detail
