// The helper process's service: echo, a one-way call held open, and a binder kept for the
// caller to look at.
#include "test_service.h"

#include <android/binder_status.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "kernel_process.h"
#include "service_manager_client.h"

namespace kbinder_test {

using kbinder::BinderObject;
using kbinder::KernelParcel;
using kbinder::ReceivedParcel;

// Reads the int32 before the string and answers with the number plus one and the same text; for
// example, 7 and "back" give 8 and "back". A failed read returns STATUS_BAD_VALUE before anything
// is written.
int32_t echo(ReceivedParcel& data, KernelParcel* reply) {
    int32_t number;
    std::string text;
    if (!data.readInt32(&number) || !data.readString16(&text)) return STATUS_BAD_VALUE;
    reply->writeInt32(number + 1);
    reply->writeString16(text);
    return STATUS_OK;
}

namespace {

// Caps each wait in handle, so a kHold that is never released, or a kHeldCount with no held call
// done, gives up after ten seconds rather than keeping a thread.
constexpr auto kPatience = std::chrono::seconds(10);

class TestService {
  public:
    int32_t handle(uint32_t code, ReceivedParcel& data, KernelParcel* reply) {
        // One lock serializes every code; the waits below release it while blocked, which is what
        // lets kRelease run during a kHold.
        std::unique_lock<std::mutex> guard(lock_);
        switch (code) {
            case kEcho:
                return echo(data, reply);
            case kHold:
                // Counts itself done whether it was released or timed out; released_ is never
                // reset, so later holds return at once.
                changed_.wait_for(guard, kPatience, [this] { return released_; });
                ++heldDone_;
                changed_.notify_all();
                return STATUS_OK;
            case kRelease:
                released_ = true;
                changed_.notify_all();
                return STATUS_OK;
            case kHeldCount:
                // On timeout the current count, possibly 0, is written.
                changed_.wait_for(guard, kPatience, [this] { return heldDone_ > 0; });
                reply->writeInt32(heldDone_);
                return STATUS_OK;
            case kKeep:
                return data.readBinder(&kept_) && !kept_.isNull() ? STATUS_OK : STATUS_BAD_VALUE;
            case kGiveBack:
                reply->writeBinder(kept_);
                return STATUS_OK;
            case kIsKept: {
                BinderObject given;
                if (!data.readBinder(&given)) return STATUS_BAD_VALUE;
                // Writes 1 only when both remotes are non-null and the same pointer.
                reply->writeInt32(given.remote != nullptr && given.remote == kept_.remote);
                return STATUS_OK;
            }
            case kCallKept:
                return callKept(guard, reply);
            case kForget:
                kept_ = BinderObject{};
                return STATUS_OK;
            default:
                return STATUS_UNKNOWN_TRANSACTION;
        }
    }

  private:
    int32_t callKept(std::unique_lock<std::mutex>& guard, KernelParcel* reply) {
        // Copied under the lock and then unlocked, so other codes, kForget among them, are not
        // blocked for the whole outgoing call.
        BinderObject target = kept_;
        guard.unlock();
        if (!target.remote) return STATUS_BAD_VALUE;
        KernelParcel request;
        request.writeInt32(7);
        request.writeString16("back");
        ReceivedParcel answer;
        int32_t status =
            target.remote->process().transact(*target.remote, kEcho, request, &answer, false);
        int32_t value = -1;
        answer.readInt32(&value);
        // The outer call returns OK even if the inner one failed; the caller learns the inner
        // result from the first int32.
        reply->writeInt32(status);
        reply->writeInt32(value);
        return STATUS_OK;
    }

    std::mutex lock_;
    std::condition_variable changed_;
    bool released_ = false;
    int32_t heldDone_ = 0;
    BinderObject kept_;
};

}  // namespace

int runTestService(const std::string& device, const std::string& name) {
    std::string error;
    auto process = kbinder::KernelProcess::open(device, 4, &error);
    if (!process) {
        fprintf(stderr, "test service: %s\n", error.c_str());
        return 1;
    }
    // Captured in the handler by shared pointer, so the service lives as long as the node keeps
    // its handler.
    auto service = std::make_shared<TestService>();
    auto node =
        process->makeNode([service](uint32_t code, ReceivedParcel& data, KernelParcel* reply) {
            return service->handle(code, data, reply);
        });
    if (int32_t status = kbinder::addService(*process, name, node); status != STATUS_OK) {
        fprintf(stderr, "test service: cannot add %s: %d\n", name.c_str(), status);
        return 1;
    }
    process->joinThreadPool();
    return 1;
}

}  // namespace kbinder_test
