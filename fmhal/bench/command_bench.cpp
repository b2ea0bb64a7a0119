// Command -> answering event latency through the command worker for a control write (signal
// threshold, 0x4C08, on the radio stand-in), beside a bare mutex + condition variable round
// trip to a waiting thread that answers through a callback. Both run in every iteration;
// the counters give each latency and their ratio.
#include <android/log.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "FmIoctlHci/FmIoctlHal.h"

namespace {

using Clock = std::chrono::steady_clock;
using vendor::zenk::hardware::fm::V1_0::IFmHciCallbacks;
using vendor::zenk::hardware::fm::V1_0::Status;
using vendor::zenk::hardware::fm::V1_0::implementation::FmIoctlHal;

// Counts answers; the sender waits for the next one.
class Answers {
  public:
    void signal() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            ++count_;
        }
        changed_.notify_one();
    }
    void waitFor(uint64_t target) {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [&] { return count_ >= target; });
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    uint64_t count_ = 0;
};

class Client : public IFmHciCallbacks {
  public:
    explicit Client(Answers& answers) : answers_(answers) {}
    android::hardware::Return<void> initializationComplete(Status) override {
        answers_.signal();
        return android::hardware::Return<void>();
    }
    android::hardware::Return<void> hciEventReceived(
        const android::hardware::hidl_vec<uint8_t>&) override {
        answers_.signal();
        return android::hardware::Return<void>();
    }

  private:
    Answers& answers_;
};

// A worker that waits for one message at a time and answers through a callback.
class BareWorker {
  public:
    explicit BareWorker(std::function<void()> answer)
        : answer_(std::move(answer)), thread_([this] { run(); }) {}
    ~BareWorker() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stop_ = true;
        }
        cond_.notify_one();
        thread_.join();
    }
    void post(const std::vector<uint8_t>& message) {
        std::lock_guard<std::mutex> guard(lock_);
        pending_ = message;
        has_ = true;
        cond_.notify_one();
    }

  private:
    void run() {
        std::unique_lock<std::mutex> guard(lock_);
        while (!stop_) {
            cond_.wait(guard, [&] { return has_ || stop_; });
            if (has_) {
                has_ = false;
                benchmark::DoNotOptimize(pending_.data());
                answer_();
            }
        }
    }

    std::function<void()> answer_;
    std::mutex lock_;
    std::condition_variable cond_;
    std::vector<uint8_t> pending_;
    bool has_ = false;
    bool stop_ = false;
    std::thread thread_;
};

void BM_ControlWriteBesideBareRoundTrip(benchmark::State& state) {
    // Debug lines would time the log, not the hand-off.
    __android_log_set_minimum_priority(ANDROID_LOG_INFO);
    Answers hal_answers;
    android::sp<FmIoctlHal> hal = new FmIoctlHal("kestrel");
    android::sp<Client> client = new Client(hal_answers);
    hal->initialize(client);
    hal_answers.waitFor(1);
    uint64_t hal_count = 1;

    Answers bare_answers;
    BareWorker bare([&] { bare_answers.signal(); });
    uint64_t bare_count = 0;

    const android::hardware::hidl_vec<uint8_t> command = {0x08, 0x4C, 0x01, 0x05};
    const std::vector<uint8_t> message = {0x08, 0x4C, 0x01, 0x05};
    double hal_seconds = 0, bare_seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        hal->sendHciCommand(command);
        hal_answers.waitFor(++hal_count);
        auto middle = Clock::now();
        bare.post(message);
        bare_answers.waitFor(++bare_count);
        auto end = Clock::now();
        hal_seconds += std::chrono::duration<double>(middle - start).count();
        bare_seconds += std::chrono::duration<double>(end - middle).count();
    }
    hal->close();
    const double n = static_cast<double>(state.iterations());
    state.counters["hal_us"] = hal_seconds / n * 1e6;
    state.counters["bare_us"] = bare_seconds / n * 1e6;
    state.counters["hal_per_bare"] = bare_seconds > 0 ? hal_seconds / bare_seconds : 0;
}
BENCHMARK(BM_ControlWriteBesideBareRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
