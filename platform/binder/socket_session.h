// One binder session over a connected stream socket (see android/binder_socket.h).
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "binder_internal.h"
#include "socket_frames.h"

namespace binder_detail {

class socket_session : public remote_endpoint, public std::enable_shared_from_this<socket_session> {
  public:
    // Takes over `fd`.
    explicit socket_session(int fd) : fd_(fd) {}
    ~socket_session() override;

    // Greets the peer, offering `root` (may be null), and starts reading.
    binder_status_t start(AIBinder* root);
    // The peer's root binder (new strong reference) once it has greeted, or null.
    AIBinder* peer_root();
    // Ends the session and joins its threads.
    void stop();
    bool ended() const;

    binder_status_t transact(AIBinder* binder, transaction_code_t code, const AParcel& in,
                             AParcel** out, binder_flags_t flags) override;
    bool alive() const override { return !ended(); }
    void released(AIBinder* binder) override;

    // The most request bytes that waited to be served at any one time.
    size_t queued_bytes_peak() const;
    // Whether the reader waits for room in the queue before it reads on.
    bool reader_waits_for_room() const;

  private:
    struct exported {
        AIBinder* binder;  // one strong reference, held while the peer holds any
        uint64_t refs;
    };
    struct incoming_call {
        uint64_t transaction;
        uint32_t code, flags;
        AIBinder* target;  // one strong reference
        std::unique_ptr<AParcel> request;
    };
    struct pending_reply {
        std::condition_variable arrived;  // with the session's mutex
        bool done = false;
        binder_status_t status = STATUS_OK;
        std::unique_ptr<AParcel> reply;
    };
    // A binder of a received parcel, before it is resolved.
    struct wire_object {
        uint32_t kind;
        uint64_t id;
        bool stable;
        std::string descriptor;
    };

    // A session thread: reads the socket while no other thread does, serves the two-way call
    // it read itself, and otherwise serves two-way calls that had to wait in the queue.
    void looper();
    // Waits for a two-way call to serve, read off the socket or queued; false once the
    // session ended and no call waits.
    bool next_call(incoming_call* call);
    // Reads one frame and acts on it; a two-way call is left in `call` when that is not null.
    // False when the session must end.
    bool read_frame(incoming_call* call);
    // A caller reads until its own reply has come, so that the reply wakes it directly.
    bool read_until_replied(const pending_reply& pending);
    // Asks for one wake-up of one waiting looper when the socket has something to read.
    void watch_socket(bool readable);
    // Wakes a waiting looper for a queued call, or every looper for the end.
    void signal_work();
    // Lets the next looper or waiting caller read the socket.
    void release_socket();
    // After a borrower failed to read: leaves the end of the session to a waiting looper
    // (true), or false when none waits.
    bool hand_over_the_end();
    bool handle_frame(uint32_t type, const uint8_t* payload, size_t size, incoming_call* call);
    bool handle_hello(frame_reader& in);
    bool handle_transact(frame_reader& in, incoming_call* served_here);
    // With the session's mutex held: starts a looper when none waits for the socket.
    void keep_a_looper_waiting_locked();
    bool handle_reply(frame_reader& in);
    bool handle_release(frame_reader& in);
    void serve_oneway_calls();
    // With the session's mutex held: takes the first call off `queue`.
    incoming_call take_queued_locked(std::deque<incoming_call>& queue);
    void serve(incoming_call& call);
    void start_looper_locked();
    void queue_call(incoming_call call);
    // Marks the session ended, fails waiting calls and drops what the peer held.
    void end();
    bool send(frame_writer& frame);

    // Parcel data and binders to and from frames; binders are exported and imported here.
    binder_status_t encode_parcel(const AParcel& parcel, frame_writer& out);
    bool decode_parcel(frame_reader& in, std::unique_ptr<AParcel>* parcel);
    uint64_t export_locked(AIBinder* binder);
    AIBinder* import_locked(const wire_object& object);

    const int fd_;
    std::mutex send_mutex_;
    mutable std::mutex mutex_;
    // Each waiter has its own condition, so that a call wakes only the thread it concerns:
    // `changed_` the greeting, room in the queue and the end, `oneway_work_` the one-way
    // server, and each pending reply its caller. The loopers wait on `epoll_fd_`.
    std::condition_variable changed_, oneway_work_;
    bool dead_ = false;
    bool greeted_ = false;
    wire_object peer_root_{};
    bool peer_has_root_ = false;

    AIBinder* root_ = nullptr;  // one strong reference until the session ends
    std::map<uint64_t, exported> exports_;
    std::map<const AIBinder*, uint64_t> export_ids_;
    uint64_t next_export_ = 1;
    std::map<uint64_t, AIBinder*> imports_;  // remote binders, not owned
    std::map<uint64_t, std::shared_ptr<pending_reply>> pending_;
    uint64_t next_transaction_ = 1;

    std::deque<incoming_call> oneway_calls_, twoway_calls_;
    size_t queued_bytes_ = 0, queued_bytes_peak_ = 0;
    bool reader_waits_ = false;
    // The two-way servers and the one that reads.
    const size_t max_loopers_ = max_twoway_servers() + 1;
    calling_identity peer_{};
    // A looper reads a frame, or a caller waiting for a reply has borrowed the socket to read
    // its reply itself. Only that thread touches `read_buffer_`.
    bool socket_taken_ = false;
    // A borrower could not read on: the next looper to take the socket ends the session.
    bool broken_ = false;
    size_t callers_waiting_ = 0;
    // The loopers wait here for the socket (one-shot: one wakes per frame) and for `work_fd_`,
    // a counter of queued two-way calls that stays raised once the session ended.
    int epoll_fd_ = -1, work_fd_ = -1;
    std::vector<uint8_t> read_buffer_;
    size_t loopers_ = 0, idle_loopers_ = 0;
    bool oneway_server_ = false;
    std::vector<std::thread> servers_;
};

}  // namespace binder_detail

struct ABinderSocketSession {
    std::shared_ptr<binder_detail::socket_session> session;
};
