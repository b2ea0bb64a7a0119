// The NDK's binders over the kernel's binder driver. A parcel crosses as its own bytes, then
// one record per binder it holds (the driver's flat object, the binder's descriptor and its
// stability), then the length of its own bytes; the driver translates the flat objects, so a
// slot of the parcel names its binder by position in that list.
#include "kernel_transport.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "kernel/kernel_objects.h"
#include "kernel/kernel_process.h"
#include "kernel/service_manager_client.h"

namespace binder_detail {
namespace {

constexpr const char* binder_devices[] = {"/dev/vndbinder", "/dev/binder"};
// How long one ask of the context manager waits for a name to appear.
constexpr int wait_step_ms = 1000;

// One strong reference on a local binder for as long as its node lives.
struct held_binder {
    explicit held_binder(AIBinder* b) : binder(b) { AIBinder_incStrong(binder); }
    ~held_binder() { AIBinder_decStrong(binder); }
    AIBinder* binder;
};

// Keeps a remote binder's memory while its death may still be reported.
struct weak_binder {
    explicit weak_binder(AIBinder* b) : binder(b) { acquire_weak(binder); }
    ~weak_binder() { release_weak(binder); }
    AIBinder* binder;
};

class kernel_endpoint : public remote_endpoint,
                        public std::enable_shared_from_this<kernel_endpoint> {
  public:
    explicit kernel_endpoint(std::shared_ptr<kbinder::KernelProcess> process)
        : process_(std::move(process)) {}

    kbinder::KernelProcess& process() { return *process_; }

    binder_status_t transact(AIBinder* binder, transaction_code_t code, const AParcel& in,
                             AParcel** out, binder_flags_t flags) override {
        std::shared_ptr<kbinder::RemoteRef> ref = remote_ref(binder);
        if (ref == nullptr) return STATUS_DEAD_OBJECT;
        kbinder::KernelParcel data;
        binder_status_t status = to_kernel(in, &data);
        if (status != STATUS_OK) return status;
        const bool oneway = (flags & FLAG_ONEWAY) != 0;
        kbinder::ReceivedParcel reply;
        status = process_->transact(*ref, code, data, oneway ? nullptr : &reply, oneway);
        if (status != STATUS_OK || oneway) return status;
        auto parcel = std::make_unique<AParcel>();
        status = from_kernel(reply, parcel.get());
        if (status == STATUS_OK) *out = parcel.release();
        return status;
    }

    // Deaths are told per binder by the driver; the device itself stays.
    bool alive() const override { return true; }

    void released(AIBinder* binder) override {
        std::shared_ptr<kbinder::RemoteRef> dropped;
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = remotes_.find(uint32_t(binder->remote_id));
        if (it != remotes_.end() && it->second.binder == binder) {
            dropped = std::move(it->second.ref);
            remotes_.erase(it);
        }
    }

    binder_status_t to_kernel(const AParcel& in, kbinder::KernelParcel* out) {
        // The own bytes and the length word; binder records grow it further.
        out->reserve(in.data.size() + sizeof(int32_t));
        out->writeBytes(in.data.data(), in.data.size());
        for (AIBinder* binder : in.objects) {
            kbinder::BinderObject object;
            std::string descriptor;
            if (binder->remote == nullptr) {
                object.local = local_node(binder);
                descriptor = binder->clazz.load()->descriptor;
            } else if (binder->remote.get() == this) {
                object.remote = remote_ref(binder);
                descriptor = binder->remote_descriptor;
            }
            // A binder of a socket session cannot be handed on through the driver.
            if (object.isNull()) return STATUS_INVALID_OPERATION;
            out->writeBinder(object);
            if (!out->writeString16(descriptor)) return STATUS_BAD_VALUE;
            out->writeInt32(binder->vintf_stable ? 1 : 0);
        }
        out->writeInt32(int32_t(in.data.size()));
        return STATUS_OK;
    }

    binder_status_t from_kernel(kbinder::ReceivedParcel& in, AParcel* out) {
        int32_t own = 0;
        if (in.size() < sizeof(own) || !in.seek(in.size() - sizeof(own)) || !in.readInt32(&own) ||
            own < 0 || size_t(own) > in.size() - sizeof(own) || !in.seek(size_t(own)))
            return STATUS_BAD_VALUE;
        out->data.assign(in.bytes(), in.bytes() + own);
        while (in.position() < in.size() - sizeof(own)) {
            kbinder::BinderObject object;
            std::string descriptor;
            int32_t stable = 0;
            if (!in.readBinder(&object) || object.isNull() || !in.readString16(&descriptor) ||
                !in.readInt32(&stable) || stable < 0 || stable > 1)
                return STATUS_BAD_VALUE;
            AIBinder* binder = to_ndk(object, std::move(descriptor), stable == 1);
            if (binder == nullptr) return STATUS_BAD_VALUE;
            out->objects.push_back(binder);
        }
        return in.position() == in.size() - sizeof(own) ? STATUS_OK : STATUS_BAD_VALUE;
    }

    // The binder behind a driver object, with a new strong reference.
    AIBinder* to_ndk(const kbinder::BinderObject& object, std::string descriptor, bool stable) {
        if (object.local != nullptr) return local_binder(*object.local);
        const uint32_t handle = object.remote->handle();
        std::unique_lock<std::mutex> lock(mutex_);
        auto it = remotes_.find(handle);
        if (it != remotes_.end() && promote(it->second.binder)) return it->second.binder;
        AIBinder* binder =
            new_remote_binder(shared_from_this(), handle, std::move(descriptor), stable);
        remotes_[handle] = {binder, object.remote};
        lock.unlock();
        auto watched = std::make_shared<weak_binder>(binder);
        process_->linkToDeath(object.remote, [watched] {
            if (!promote(watched->binder)) return;
            binder_died(watched->binder);
            AIBinder_decStrong(watched->binder);
        });
        return binder;
    }

    // The node that stands for a local binder, the same one while the driver knows it.
    std::shared_ptr<kbinder::LocalNode> local_node(AIBinder* binder) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& slot = locals_[binder];
        std::shared_ptr<kbinder::LocalNode> node = slot.lock();
        if (node != nullptr) return node;
        auto held = std::make_shared<held_binder>(binder);
        std::weak_ptr<kernel_endpoint> self = weak_from_this();
        node = process_->makeNode([held, self](uint32_t code, kbinder::ReceivedParcel& data,
                                               kbinder::KernelParcel* reply) -> int32_t {
            auto endpoint = self.lock();
            return endpoint ? endpoint->serve(held->binder, code, data, reply) : STATUS_DEAD_OBJECT;
        });
        slot = node;
        nodes_[node.get()] = binder;
        sweep_locals();
        return node;
    }

  private:
    struct remote_entry {
        AIBinder* binder;
        std::shared_ptr<kbinder::RemoteRef> ref;
    };

    int32_t serve(AIBinder* binder, uint32_t code, kbinder::ReceivedParcel& data,
                  kbinder::KernelParcel* reply) {
        AParcel in;
        binder_status_t status = from_kernel(data, &in);
        if (status != STATUS_OK) return status;
        const kbinder::Caller* caller = kbinder::currentCaller();
        const calling_identity who = caller
                                         ? calling_identity{uid_t(caller->uid), pid_t(caller->pid)}
                                         : calling_identity{::getuid(), ::getpid()};
        scoped_calling_identity identity(who);
        AParcel out;
        status = transact_guarded(binder, code, in, out);
        if (status == STATUS_OK && reply != nullptr) status = to_kernel(out, reply);
        return status;
    }

    // Null for a node this layer did not make.
    AIBinder* local_binder(const kbinder::LocalNode& node) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = nodes_.find(&node);
        if (it == nodes_.end()) return nullptr;
        AIBinder_incStrong(it->second);
        return it->second;
    }

    std::shared_ptr<kbinder::RemoteRef> remote_ref(AIBinder* binder) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = remotes_.find(uint32_t(binder->remote_id));
        return it != remotes_.end() && it->second.binder == binder ? it->second.ref : nullptr;
    }

    // Forgets nodes that are gone, once the tables have doubled since the last time.
    void sweep_locals() {
        if (nodes_.size() < 2 * swept_size_) return;
        for (auto it = nodes_.begin(); it != nodes_.end();) {
            auto local = locals_.find(it->second);
            const bool current = local != locals_.end() && local->second.lock().get() == it->first;
            it = current ? std::next(it) : nodes_.erase(it);
        }
        for (auto it = locals_.begin(); it != locals_.end();)
            it = it->second.expired() ? locals_.erase(it) : std::next(it);
        swept_size_ = std::max<size_t>(16, nodes_.size());
    }

    std::shared_ptr<kbinder::KernelProcess> process_;
    std::mutex mutex_;
    std::map<uint32_t, remote_entry> remotes_;  // by handle
    std::map<AIBinder*, std::weak_ptr<kbinder::LocalNode>> locals_;
    std::map<const kbinder::LocalNode*, AIBinder*> nodes_;
    size_t swept_size_ = 16;
};

std::shared_ptr<kernel_endpoint> open_endpoint() {
    for (const char* device : binder_devices) {
        if (::access(device, R_OK | W_OK) != 0) continue;
        std::string error;
        auto process = kbinder::KernelProcess::open(device, uint32_t(max_twoway_servers()), &error);
        if (process == nullptr) continue;
        // Calls back into this process (a client's callbacks, death notices) need a thread
        // reading the device, whether or not the program asks for a pool.
        process->startThreadPool();
        return std::make_shared<kernel_endpoint>(std::move(process));
    }
    return nullptr;
}

kernel_endpoint* endpoint() {
    // Lives as long as the process, as its binder connection does.
    static auto* the_endpoint = new std::shared_ptr<kernel_endpoint>(open_endpoint());
    return the_endpoint->get();
}

}  // namespace

bool kernel_transport_present() { return endpoint() != nullptr; }

binder_exception_t kernel_add_service(AIBinder* binder, const char* instance) {
    kernel_endpoint* e = endpoint();
    if (binder->remote != nullptr) return EX_ILLEGAL_ARGUMENT;
    // A live process serving the name keeps it, as over the socket sessions; a dead one's
    // registration answers nothing and is replaced.
    if (AIBinder* serving = kernel_check_service(instance, false)) {
        AIBinder_decStrong(serving);
        return EX_ILLEGAL_STATE;
    }
    return kbinder::addService(e->process(), instance, e->local_node(binder)) == STATUS_OK
               ? EX_NONE
               : EX_ILLEGAL_STATE;
}

AIBinder* kernel_check_service(const char* instance, bool wait) {
    kernel_endpoint* e = endpoint();
    kbinder::BinderObject object =
        wait ? kbinder::waitForService(e->process(), instance, wait_step_ms)
             : kbinder::checkService(e->process(), instance);
    if (object.isNull()) return nullptr;
    if (object.local != nullptr) return e->to_ndk(object, {}, true);
    // The name's binder comes without its descriptor: the object tells it.
    kbinder::KernelParcel ask;
    ask.writeInt32(0);  // its own bytes are empty
    kbinder::ReceivedParcel answer;
    std::string descriptor;
    if (e->process().transact(*object.remote, interface_transaction, ask, &answer, false) !=
        STATUS_OK)
        return nullptr;
    AParcel told;
    bool is_null = false;
    if (e->from_kernel(answer, &told) != STATUS_OK ||
        read_utf8(&told, &descriptor, &is_null) != STATUS_OK || is_null)
        return nullptr;
    return e->to_ndk(object, std::move(descriptor), true);
}

void kernel_start_thread_pool() { endpoint()->process().startThreadPool(); }

void kernel_join_thread_pool() { endpoint()->process().joinThreadPool(); }

}  // namespace binder_detail
