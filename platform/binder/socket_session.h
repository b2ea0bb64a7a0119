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

    void read_loop();
    void read_frames();
    bool handle_frame(uint32_t type, const uint8_t* payload, size_t size);
    bool handle_hello(frame_reader& in);
    bool handle_transact(frame_reader& in);
    bool handle_reply(frame_reader& in);
    bool handle_release(frame_reader& in);
    void serve_loop(std::deque<incoming_call>* queue, std::condition_variable* work,
                    bool counts_idle);
    void serve(incoming_call& call);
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
    // `changed_` the greeting and room in the queue, the work conditions the servers of each
    // queue, and each pending reply its caller.
    std::condition_variable changed_, oneway_work_, twoway_work_;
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
    const size_t max_twoway_servers_ = max_twoway_servers();
    calling_identity peer_{};
    size_t idle_servers_ = 0;
    size_t twoway_servers_ = 0;
    bool oneway_server_ = false;
    std::thread reader_;
    std::vector<std::thread> servers_;
};

}  // namespace binder_detail

struct ABinderSocketSession {
    std::shared_ptr<binder_detail::socket_session> session;
};
