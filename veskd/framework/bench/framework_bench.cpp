// Cost of the framework's hand-offs beside bare equivalents: dispatch -> handler on the
// module's looper -> callback, against one mutex + one condition variable + one deque; and
// thread-pool submit -> run, against one new thread per task. Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "framework/Dispatcher.h"
#include "framework/Looper.h"
#include "framework/Message.h"
#include "framework/Module.h"
#include "framework/ThreadPool.h"

namespace {

// Messages in flight per throughput iteration; the final ratio header also prints this number.
constexpr int kBatch = 256;

// Completion signal shared by both sides of every comparison, so that only the hand-off
// differs.
class Completion {
  public:
    // Counts under the lock and notifies after releasing it, so the woken waiter does not find the
    // mutex still held.
    void signal() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            ++done_;
        }
        changed_.notify_one();
    }
    // done_ only grows, so each benchmark waits for a running total and never needs to reset it
    // between iterations.
    void waitFor(uint64_t target) {
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait(lock, [&] { return done_ >= target; });
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    uint64_t done_ = 0;
};

class BenchMessage : public DefaultSolicitedMessage {
  public:
    BenchMessage() : DefaultSolicitedMessage(registered_message_id<BenchMessage>("BenchMessage")) {
        m_msg_name = "BenchMessage";
    }
    std::string dump() override { return m_msg_name; }
};

class BenchModule : public Module {
  public:
    // The handler answers SUCCESS at once, so the measured cost is the routing, the looper
    // hand-off and the callback alone. init() runs only after the looper and the handler are in
    // place.
    BenchModule() {
        m_name = "BenchModule";
        m_looper = std::make_unique<ModuleLooper>();
        m_msg_handler[registered_message_id<BenchMessage>("BenchMessage")] =
            [](std::shared_ptr<Message> msg) {
                auto bench = std::static_pointer_cast<BenchMessage>(msg);
                bench->sendResponse(msg, Message::Callback::SUCCESS, nullptr);
            };
        init();
    }
    ~BenchModule() override { destroyLooper(); }
};

// The payload of both sides: a message carrying its own heap callback, as clients build it.
std::shared_ptr<BenchMessage> makeMessage(Completion& completion) {
    auto msg = std::make_shared<BenchMessage>();
    // The callback holds completion by reference, so the Completion must outlive every message in
    // flight. Each benchmark waits for all of its messages before its Completion leaves scope.
    msg->m_callback = std::make_unique<GenericCallback<std::string>>(
        [&completion](std::shared_ptr<Message>, Message::Callback::Status,
                      std::shared_ptr<std::string>) { completion.signal(); });
    return msg;
}

void dispatchOne(Completion& completion) { makeMessage(completion)->dispatch(); }

// The bare hand-off of the same message: one mutex, one condition variable, one deque, one
// consumer thread that answers through the message's callback.
class BareLoop {
  public:
    // thread_ is declared last, so the consumer starts only after lock_, wake_, queue_ and stop_
    // exist.
    BareLoop() : thread_([this] { run(); }) {}
    ~BareLoop() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Setting stop_ under the lock means the consumer cannot miss it between its predicate
            // check and its wait.
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void push(std::shared_ptr<Message> msg) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            queue_.push_back(std::move(msg));
        }
        wake_.notify_one();
    }

  private:
    void run() {
        std::unique_lock<std::mutex> lock(lock_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            // The queue can be empty here only when stop_ is set. Messages already queued are
            // still answered before the thread exits.
            if (queue_.empty()) return;
            auto msg = std::move(queue_.front());
            queue_.pop_front();
            // The callback runs unlocked, so push() is not blocked while a message is answered.
            lock.unlock();
            msg->m_callback->handleAsyncResponse(msg, Message::Callback::SUCCESS, nullptr);
            // The message is released before relocking, so freeing it stays outside the critical
            // section.
            msg.reset();
            lock.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Message>> queue_;
    bool stop_ = false;
    std::thread thread_;
};

void pushOne(BareLoop& loop, Completion& completion) { loop.push(makeMessage(completion)); }

// One module for the whole process, built on first use. Its looper thread then runs only once a
// dispatch benchmark needs it and serves all later ones.
BenchModule& benchModule() {
    static BenchModule module;
    return module;
}

void BM_DispatchLatency(benchmark::State& state) {
    // Built before the timed loop, so the module's construction is not measured.
    benchModule();
    Completion completion;
    uint64_t sent = 0;
    for (auto _ : state) {
        dispatchOne(completion);
        // Each iteration waits for its own answer, so the time covers one full round trip.
        completion.waitFor(++sent);
    }
}
BENCHMARK(BM_DispatchLatency)->UseRealTime();

void BM_BareHandoffLatency(benchmark::State& state) {
    BareLoop loop;
    Completion completion;
    uint64_t sent = 0;
    for (auto _ : state) {
        pushOne(loop, completion);
        completion.waitFor(++sent);
    }
}
BENCHMARK(BM_BareHandoffLatency)->UseRealTime();

void BM_DispatchThroughput(benchmark::State& state) {
    benchModule();
    Completion completion;
    uint64_t sent = 0;
    for (auto _ : state) {
        // 256 messages in flight per iteration measure how fast the queue drains, not single round
        // trips.
        for (int i = 0; i < kBatch; ++i) dispatchOne(completion);
        sent += kBatch;
        completion.waitFor(sent);
    }
    state.SetItemsProcessed(static_cast<int64_t>(sent));
}
BENCHMARK(BM_DispatchThroughput)->UseRealTime();

void BM_BareHandoffThroughput(benchmark::State& state) {
    BareLoop loop;
    Completion completion;
    uint64_t sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) pushOne(loop, completion);
        sent += kBatch;
        completion.waitFor(sent);
    }
    state.SetItemsProcessed(static_cast<int64_t>(sent));
}
BENCHMARK(BM_BareHandoffThroughput)->UseRealTime();

void BM_PoolSubmitRun(benchmark::State& state) {
    int value = 0;
    for (auto _ : state) {
        // get() waits for the task's result, so each iteration is a full submit-to-result round
        // trip.
        value += g_thread_pool->submit([] { return 1; }).get();
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_PoolSubmitRun)->UseRealTime();

void BM_ThreadPerTask(benchmark::State& state) {
    int value = 0;
    for (auto _ : state) {
        // The bare side pays for creating and joining one thread per task.
        std::thread worker([&value] { value += 1; });
        worker.join();
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_ThreadPerTask)->UseRealTime();

// Console output that also remembers each benchmark's real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The median when repetitions are asked for, else the single run.
        for (const auto& run : runs) {
            // With repetitions, only the median aggregate is kept and mean or stddev rows are
            // skipped. Without repetitions, the single iteration run is kept.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
                // Keyed by function name, so printRatio finds both sides by the names they were
                // registered under.
                timeNs_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio(std::ostream& out, const char* what, const std::string& framework,
                    const std::string& bare) const {
        auto f = timeNs_.find(framework);
        auto b = timeNs_.find(bare);
        // Prints nothing when either side did not run, for example because a filter left it out,
        // or when the bare time is zero and the ratio would divide by it.
        if (f == timeNs_.end() || b == timeNs_.end() || b->second <= 0) return;
        char line[160];
        // Example: 4000 ns against 1000 ns prints 4.00x.
        snprintf(line, sizeof line, "%-34s %9.0f ns / %9.0f ns = %5.2fx\n", what, f->second,
                 b->second, f->second / b->second);
        out << line;
    }

  private:
    std::map<std::string, double> timeNs_;
};

}  // namespace

int main(int argc, char** argv) {
    // Handlers write a "msg id" line per message to standard output: send those to
    // /dev/null and keep the report on the original standard output.
    fflush(stdout);
    // Saves the original standard output before it is redirected; the report is written through
    // this copy.
    const int reportFd = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    // Any failure to set up the redirection ends with exit code 1 before a benchmark runs.
    if (reportFd < 0 || devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0) return 1;
    close(devNull);
    // A 1 MiB (1048576-byte) full buffer keeps the handlers' discarded lines from costing a write
    // call each.
    setvbuf(stdout, nullptr, _IOFBF, 1 << 20);
    // Reopening the saved descriptor through /proc/self/fd sends the report to the original
    // output, not to /dev/null.
    std::ofstream report("/proc/self/fd/" + std::to_string(reportFd));

    benchmark::Initialize(&argc, argv);
    // Unknown flags end the run with exit code 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    reporter.SetOutputStream(&report);
    reporter.SetErrorStream(&report);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    report << "\nFramework / bare (real time per iteration; throughput iterations move " << kBatch
           << " messages):\n";
    // Each ratio divides the framework time by its bare counterpart's.
    reporter.printRatio(report, "dispatch latency", "BM_DispatchLatency", "BM_BareHandoffLatency");
    reporter.printRatio(report, "dispatch throughput (per batch)", "BM_DispatchThroughput",
                        "BM_BareHandoffThroughput");
    reporter.printRatio(report, "pool submit -> run", "BM_PoolSubmitRun", "BM_ThreadPerTask");
    benchmark::Shutdown();
    return 0;
}
