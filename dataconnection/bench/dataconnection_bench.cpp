// Cost of the library beside its floors from the same run: writing and reading an
// AllocatedBearers of 100 bearers beside the same parcel calls written by hand; a two-way
// call through proxy, parcels and stub in one process beside a direct virtual call; and the
// same call across a socket session beside a bare socket ping-pong of the same bytes. Prints
// ns per bearer or per call and the ratios at the end.
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BnDataConnection.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BpDataConnection.h>
#include <android/binder_socket.h>
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace dc = ::aidl::vendor::zenk::hardware::data::connectionaidl;

// Size of the test allocation; it also scales the items-processed count and is the divisor that
// turns both write+read times into ns per bearer in main.
constexpr int kBearers = 100;

// Builds cid 3, one APN and 100 bearers {i, 14, i % 9}, so bearer 10 is {10, 14, 1}; ids and qci
// vary, so a misread or reordered element makes the round-trip comparison fail.
dc::AllocatedBearers hundred_bearers() {
    // The empty braces start the bearer vector empty; the initializers follow the declared order
    // cid, apn, bearers.
    dc::AllocatedBearers allocation{3, "internet.example", {}};
    for (int i = 0; i < kBearers; ++i) allocation.bearers.push_back({i, 14, i % 9});
    return allocation;
}

// Times the library's writeToParcel followed by readFromParcel of the same allocation through one
// parcel.
void BM_WriteReadAllocatedBearers(benchmark::State& state) {
    const dc::AllocatedBearers allocation = hundred_bearers();
    // The parcel is created once, outside the timed loop, so only the marshalling is measured.
    ndk::ScopedAParcel parcel(AParcel_create());
    // Declared outside the loop so its vector capacity is reused across iterations, as in the
    // hand-written benchmark.
    dc::AllocatedBearers read;
    for (auto _ : state) {
        // Empties the parcel; without it each write would land after the previous body and the
        // parcel would grow every iteration.
        AParcel_reset(parcel.get());
        allocation.writeToParcel(parcel.get());
        // Rewinds to the size prefix just written, so the read starts at the body.
        AParcel_setDataPosition(parcel.get(), 0);
        read.readFromParcel(parcel.get());
        // Keeps the read result observable so the compiler cannot drop the read as unused.
        benchmark::DoNotOptimize(read.bearers.data());
    }
    // Counts bearers rather than iterations, so the reported rate is per bearer.
    state.SetItemsProcessed(state.iterations() * kBearers);
    // Checked once after the loop, outside the timed region, against the last iteration's result.
    if (read != allocation) state.SkipWithError("the allocation did not survive the round trip");
}
BENCHMARK(BM_WriteReadAllocatedBearers);

// The floor of the same work: the parcel calls the library makes for the allocation, written
// out by hand, with the checks a reader of a peer's data cannot drop and nothing more.
void write_body_start(AParcel* parcel, int32_t* start) {
    *start = AParcel_getDataPosition(parcel);
    // Placeholder for the body size; write_body_end overwrites it once the body's end is known.
    AParcel_writeInt32(parcel, 0);
}
// Backpatches the size, which counts from the start of the size field itself: a bearer body is the
// size word plus three int32s, so end - start = 16.
void write_body_end(AParcel* parcel, int32_t start) {
    const int32_t end = AParcel_getDataPosition(parcel);
    // Seek back to the placeholder, overwrite it, then return to the end so the following writes
    // continue after the body.
    AParcel_setDataPosition(parcel, start);
    AParcel_writeInt32(parcel, end - start);
    AParcel_setDataPosition(parcel, end);
}
// Fails if the fields read ran past the declared size, otherwise jumps to start + size: with size
// 20 and three fields read (16 bytes), 4 trailing bytes from a longer body are skipped. Also fails
// if that position cannot be set.
bool read_body_end(const AParcel* parcel, int32_t start, int32_t size) {
    return AParcel_getDataPosition(parcel) - start <= size &&
           AParcel_setDataPosition(parcel, start + size) == STATUS_OK;
}
// Allocator callback for AParcel_readString: the parcel reports the length, which includes the
// terminating NUL, and this resizes the string and hands back its buffer to be filled.
bool allocate_text(void* data, int32_t length, char** buffer) {
    auto* text = static_cast<std::string*>(data);
    text->resize(size_t(length));
    *buffer = text->data();
    return true;
}

// Mirrors the library's layout: an outer size-prefixed body holding cid, APN, bearer count and,
// per bearer, a 1 followed by a size-prefixed body of three int32s.
void hand_write(AParcel* parcel, const dc::AllocatedBearers& allocation) {
    int32_t start = 0, bearer_start = 0;
    write_body_start(parcel, &start);
    AParcel_writeInt32(parcel, allocation.cid);
    AParcel_writeString(parcel, allocation.apn.data(), int32_t(allocation.apn.size()));
    AParcel_writeInt32(parcel, int32_t(allocation.bearers.size()));
    for (const dc::BearerInfo& bearer : allocation.bearers) {
        // Non-null marker written before each element; hand_read consumes it at its own position.
        AParcel_writeInt32(parcel, 1);
        write_body_start(parcel, &bearer_start);
        AParcel_writeInt32(parcel, bearer.bearerId);
        AParcel_writeInt32(parcel, bearer.ratType);
        AParcel_writeInt32(parcel, bearer.qci);
        write_body_end(parcel, bearer_start);
    }
    write_body_end(parcel, start);
}

// Returns false at the first failing read; the allocation may then be partly overwritten.
bool hand_read(const AParcel* parcel, dc::AllocatedBearers* allocation) {
    const int32_t start = AParcel_getDataPosition(parcel);
    int32_t size = 0, count = 0;
    // A negative count is rejected here, before size_t(count) reaches reserve.
    if (AParcel_readInt32(parcel, &size) != STATUS_OK ||
        AParcel_readInt32(parcel, &allocation->cid) != STATUS_OK ||
        AParcel_readString(parcel, &allocation->apn, allocate_text) != STATUS_OK ||
        AParcel_readInt32(parcel, &count) != STATUS_OK || count < 0)
        return false;
    // Drops the NUL that allocate_text's length included.
    allocation->apn.pop_back();
    // Cleared because the same object is read into on every iteration; without it the bearers
    // would accumulate.
    allocation->bearers.clear();
    allocation->bearers.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        dc::BearerInfo bearer;
        int32_t present = 0, bearer_size = 0;
        AParcel_readInt32(parcel, &present);
        // Taken after the marker so the bearer's size is measured from its own size field,
        // matching write_body_start at the writer.
        const int32_t bearer_start = AParcel_getDataPosition(parcel);
        if (AParcel_readInt32(parcel, &bearer_size) != STATUS_OK ||
            AParcel_readInt32(parcel, &bearer.bearerId) != STATUS_OK ||
            AParcel_readInt32(parcel, &bearer.ratType) != STATUS_OK ||
            AParcel_readInt32(parcel, &bearer.qci) != STATUS_OK ||
            !read_body_end(parcel, bearer_start, bearer_size))
            return false;
        allocation->bearers.push_back(bearer);
    }
    // Checks and skips past the outer body exactly as for each bearer.
    return read_body_end(parcel, start, size);
}

// Same loop as the library benchmark with the hand-written calls; main divides the two per bearer.
void BM_HandWrittenParcelCalls(benchmark::State& state) {
    const dc::AllocatedBearers allocation = hundred_bearers();
    ndk::ScopedAParcel parcel(AParcel_create());
    dc::AllocatedBearers read;
    for (auto _ : state) {
        AParcel_reset(parcel.get());
        hand_write(parcel.get(), allocation);
        AParcel_setDataPosition(parcel.get(), 0);
        hand_read(parcel.get(), &read);
        benchmark::DoNotOptimize(read.bearers.data());
    }
    state.SetItemsProcessed(state.iterations() * kBearers);
    if (read != allocation) state.SkipWithError("the allocation did not survive the round trip");
}
BENCHMARK(BM_HandWrittenParcelCalls);

// Minimal service: the allocation calls just answer OK, and getConfig echoes the key so the reply
// carries one short string.
class echo_service : public dc::BnDataConnection {
  public:
    ndk::ScopedAStatus getAllBearerAllocations(const std::shared_ptr<dc::IDataConnectionResponse>&,
                                               dc::StatusCode* result) override {
        *result = dc::StatusCode::OK;
        return ndk::ScopedAStatus::ok();
    }
    ndk::ScopedAStatus getBearerAllocation(int32_t,
                                           const std::shared_ptr<dc::IDataConnectionResponse>&,
                                           dc::StatusCode* result) override {
        *result = dc::StatusCode::OK;
        return ndk::ScopedAStatus::ok();
    }
    ndk::ScopedAStatus getConfig(const std::string& key, const std::string&,
                                 std::string* result) override {
        *result = key;
        return ndk::ScopedAStatus::ok();
    }
    ndk::ScopedAStatus registerForAllBearerAllocationUpdates(
        const std::shared_ptr<dc::IDataConnectionIndication>&, dc::StatusCode* result) override {
        *result = dc::StatusCode::OK;
        return ndk::ScopedAStatus::ok();
    }
};

// Makes the same getConfig call on whatever implementation it is given, so the three call
// benchmarks differ only in the path the call takes; a failure marks the benchmark and the loop
// continues.
void call_config(benchmark::State& state, dc::IDataConnection& service) {
    std::string value;
    for (auto _ : state) {
        if (!service.getConfig("apn.default", "", &value).isOk())
            state.SkipWithError("call failed");
        benchmark::DoNotOptimize(value.data());
    }
}

// The proxy sits on the local service's own binder, so each call marshals a request parcel, goes
// through the stub's dispatch into echo_service and unmarshals the reply, all on this thread.
void BM_InProcessCall(benchmark::State& state) {
    auto service = ndk::SharedRefBase::make<echo_service>();
    auto proxy = ndk::SharedRefBase::make<dc::BpDataConnection>(service->asBinder());
    call_config(state, *proxy);
}
BENCHMARK(BM_InProcessCall);

// The floor: a plain virtual call on the same object, with no parcels.
void BM_DirectCall(benchmark::State& state) {
    auto service = ndk::SharedRefBase::make<echo_service>();
    dc::IDataConnection& direct = *service;
    call_config(state, direct);
}
BENCHMARK(BM_DirectCall);

// One session per end of a socket pair: the serving one exports the service as its root, the
// calling one has no root and obtains a proxy for the peer's.
void BM_SessionCall(benchmark::State& state) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return state.SkipWithError("socketpair");
    auto service = ndk::SharedRefBase::make<echo_service>();
    ABinderSocketSession* serving = ABinderSocketSession_new(fds[0], service->asBinder().get());
    ABinderSocketSession* calling = ABinderSocketSession_new(fds[1], nullptr);
    {
        auto remote =
            dc::IDataConnection::fromBinder(ndk::SpAIBinder(ABinderSocketSession_getRoot(calling)));
        if (remote == nullptr) {
            state.SkipWithError("no remote service");
        } else {
            call_config(state, *remote);
        }
    }
    ABinderSocketSession_delete(calling);
    ABinderSocketSession_delete(serving);
}
// Real time, since the call's work crosses threads and this thread's CPU time alone would miss it.
BENCHMARK(BM_SessionCall)->UseRealTime();

// Sizes of one getConfig("apn.default", "") request and its reply across the session: the
// frame header and transaction fields, the parcel (interface token, two strings; status
// header, one string) and the empty binder list.
constexpr size_t kRequestBytes = 8 + 28 + 168 + 4, kReplyBytes = 8 + 16 + 32 + 4;

// Socket floor for the session call: one request of kRequestBytes out and kReplyBytes back per
// iteration, echoed by a thread.
void BM_SocketPingPong(benchmark::State& state) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return state.SkipWithError("socketpair");
    std::thread echo([fd = fds[1]] {
        std::vector<uint8_t> buffer(kRequestBytes);
        // The loop ends when read returns 0 after the shutdown below, or on an error.
        while (read(fd, buffer.data(), buffer.size()) > 0) {
            if (write(fd, buffer.data(), kReplyBytes) != ssize_t(kReplyBytes)) return;
        }
    });
    // Only the sizes matter: 8 + 28 + 168 + 4 = 208 bytes out and 8 + 16 + 32 + 4 = 60 bytes back.
    std::vector<uint8_t> request(kRequestBytes, 1), reply(kReplyBytes);
    for (auto _ : state) {
        if (write(fds[0], request.data(), request.size()) != ssize_t(request.size()) ||
            read(fds[0], reply.data(), reply.size()) <= 0)
            state.SkipWithError("socket failed");
    }
    // Shutdown makes the echo thread's read return 0 so join does not block; the descriptors are
    // closed only after the thread has stopped using them.
    shutdown(fds[0], SHUT_RDWR);
    echo.join();
    close(fds[0]);
    close(fds[1]);
}
BENCHMARK(BM_SocketPingPong)->UseRealTime();

// Console output that also remembers each benchmark's real and CPU time per iteration.
class ratio_reporter : public benchmark::ConsoleReporter {
  public:
    // Keeps only per-iteration runs, not aggregate rows, keyed by function name, then prints as
    // usual.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            // Adjusted times are per iteration in the run's time unit, nanoseconds unless a
            // benchmark sets another.
            times_[run.run_name.function_name] = {run.GetAdjustedRealTime(),
                                                  run.GetAdjustedCPUTime()};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Single-threaded pairs compare CPU time, which other load on the machine disturbs
    // least; calls that cross threads compare real time.
    void print_ratio(const char* what, const char* measured, const char* baseline, double per,
                     bool real_time) const {
        // A pair missing a member, for example one excluded by a filter, prints nothing.
        auto m = times_.find(measured);
        auto b = times_.find(baseline);
        if (m == times_.end() || b == times_.end()) return;
        // per divides both times but not their ratio: 5000 and 2500 ns over 100 bearers print 50.0
        // / 25.0 = 2.00x.
        const double m_ns = real_time ? m->second.first : m->second.second;
        const double b_ns = real_time ? b->second.first : b->second.second;
        // Avoids dividing by a zero baseline.
        if (b_ns <= 0) return;
        std::printf("%-34s %-5s %9.1f ns / %9.1f ns = %6.2fx\n", what, real_time ? "real" : "cpu",
                    m_ns / per, b_ns / per, m_ns / b_ns);
    }

  private:
    // Function name to (real, CPU) time per iteration.
    std::map<std::string, std::pair<double, double>> times_;
};

}  // namespace

// Initialize consumes the benchmark flags; any argument left over is reported and exits with 1.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Printed after all runs, since each ratio needs both members of its pair.
    std::printf("\nLibrary / baseline:\n");
    reporter.print_ratio("write+read per bearer / by hand", "BM_WriteReadAllocatedBearers",
                         "BM_HandWrittenParcelCalls", kBearers, false);
    reporter.print_ratio("in-process call / direct call", "BM_InProcessCall", "BM_DirectCall", 1,
                         false);
    reporter.print_ratio("session call / socket ping-pong", "BM_SessionCall", "BM_SocketPingPong",
                         1, true);
    benchmark::Shutdown();
    return 0;
}
