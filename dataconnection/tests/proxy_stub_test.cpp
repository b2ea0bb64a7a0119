// Proxies and stubs in one process: every method through parcels, one-way calls, the version
// and hash caches, unknown codes, default implementations and fromBinder.
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BpDataConnection.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BpDataConnectionIndication.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BpDataConnectionResponse.h>
#include <android/binder_socket.h>
#include <android/binder_stability.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "fake_remote.h"
#include "test_impls.h"

namespace {

using namespace dataconnection_test;
using ndk::SharedRefBase;

// The proxy wraps the local stub's binder directly. Every argument and result is therefore
// marshalled through parcels and dispatched by the stub, even though everything runs in one
// process.
TEST(Proxy, EveryDataConnectionMethodReachesTheStub) {
    auto service = SharedRefBase::make<test_service>();
    auto proxy = SharedRefBase::make<dc::BpDataConnection>(service->asBinder());
    auto response = SharedRefBase::make<recording_response>();
    auto indication = SharedRefBase::make<recording_indication>();
    // BUSY is a starting value no successful call returns here. Seeing it replaced shows the
    // output was read from the reply.
    dc::StatusCode code = dc::StatusCode::BUSY;

    ASSERT_TRUE(proxy->getAllBearerAllocations(response, &code).isOk());
    EXPECT_EQ(code, dc::StatusCode::OK);
    // The callback crossed as a binder and arrived as the very object.
    EXPECT_EQ(service->last_response(), response);
    ASSERT_TRUE(proxy->getBearerAllocation(2, response, &code).isOk());
    ASSERT_TRUE(proxy->getBearerAllocation(99, response, &code).isOk());
    // The three events are, in order, the answers to getAllBearerAllocations,
    // getBearerAllocation(2) and getBearerAllocation(99). The last is refused with
    // INVALID_ARGUMENTS.
    std::vector<response_event> events = response->events.wait_for(3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].method, "onAllBearerAllocationsResponse");
    EXPECT_EQ(events[0].allocations, sample_allocations());
    EXPECT_EQ(events[1].method, "onBearerAllocationResponse");
    EXPECT_EQ(events[1].allocations, std::vector<dc::AllocatedBearers>{sample_allocations()[1]});
    EXPECT_EQ(events[2].error, dc::ErrorReason::INVALID_ARGUMENTS);
    // {{}} is a vector holding one default AllocatedBearers, not an empty vector. A refused lookup
    // still delivers one element.
    EXPECT_EQ(events[2].allocations, std::vector<dc::AllocatedBearers>{{}});

    std::string value;
    // The key is found here, and the configured non-ASCII UTF-8 value comes back instead of the
    // "-" default.
    ASSERT_TRUE(proxy->getConfig("greeting", "-", &value).isOk());
    EXPECT_EQ(value, "gr\xc3\xbc\xc3\x9f gott");
    // An unknown key returns the caller's default, and its multi-byte characters survive both
    // directions of the trip.
    ASSERT_TRUE(proxy->getConfig("missing", "d\xc3\xa9\x66\x61ut", &value).isOk());
    EXPECT_EQ(value, "d\xc3\xa9\x66\x61ut");

    ASSERT_TRUE(proxy->registerForAllBearerAllocationUpdates(indication, &code).isOk());
    EXPECT_EQ(code, dc::StatusCode::OK);
    // Registering makes the service push two updates to the indication. The second update carries
    // three bearers in its first allocation.
    events = indication->events.wait_for(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].allocations, sample_allocations());
    EXPECT_EQ(events[1].allocations[0].bearers.size(), 3u);
    // A null interface reaches the implementation as null.
    ASSERT_TRUE(proxy->registerForAllBearerAllocationUpdates(nullptr, &code).isOk());
    EXPECT_EQ(code, dc::StatusCode::FAILED);

    // An exception from the implementation comes back, and no result is read.
    code = dc::StatusCode::BUSY;
    // With a null response the implementation returns EX_NULL_POINTER. The proxy stops at the
    // exception in the reply header, so `code` keeps BUSY.
    ndk::ScopedAStatus status = proxy->getAllBearerAllocations(nullptr, &code);
    EXPECT_EQ(status.getExceptionCode(), EX_NULL_POINTER);
    EXPECT_EQ(code, dc::StatusCode::BUSY);
}

// Same as above in the callback direction: proxies on the callback stubs' own binders. The
// arguments of each one-way method must arrive intact and in call order.
TEST(Proxy, CallbackMethodsReachTheirStubs) {
    auto response = SharedRefBase::make<recording_response>();
    auto indication = SharedRefBase::make<recording_indication>();
    auto response_proxy = SharedRefBase::make<dc::BpDataConnectionResponse>(response->asBinder());
    auto indication_proxy =
        SharedRefBase::make<dc::BpDataConnectionIndication>(indication->asBinder());
    const std::vector<dc::AllocatedBearers> allocations = sample_allocations();

    EXPECT_TRUE(
        response_proxy->onAllBearerAllocationsResponse(dc::ErrorReason::NOT_AVAILABLE, allocations)
            .isOk());
    EXPECT_TRUE(
        response_proxy->onBearerAllocationResponse(dc::ErrorReason::NONE, allocations[1]).isOk());
    EXPECT_TRUE(indication_proxy->onBearerAllocationUpdate(allocations).isOk());

    std::vector<response_event> events = response->events.wait_for(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].error, dc::ErrorReason::NOT_AVAILABLE);
    EXPECT_EQ(events[0].allocations, allocations);
    EXPECT_EQ(events[1].allocations, std::vector<dc::AllocatedBearers>{allocations[1]});
    events = indication->events.wait_for(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].allocations, allocations);
}

TEST(Proxy, OneWayCallsReadNoReply) {
    // The remote writes no reply at all: one-way calls succeed, a two-way call cannot read
    // its status header.
    fake_remote response_remote = answering(STATUS_OK), indication_remote = answering(STATUS_OK),
                service_remote = answering(STATUS_OK);
    auto response = SharedRefBase::make<dc::BpDataConnectionResponse>(
        fake_binder(response_descriptor, &response_remote));
    auto indication = SharedRefBase::make<dc::BpDataConnectionIndication>(
        fake_binder(indication_descriptor, &indication_remote));
    auto service = SharedRefBase::make<dc::BpDataConnection>(
        fake_binder(data_connection_descriptor, &service_remote));

    EXPECT_TRUE(response->onAllBearerAllocationsResponse(dc::ErrorReason::NONE, {}).isOk());
    EXPECT_TRUE(response->onBearerAllocationResponse(dc::ErrorReason::NONE, {}).isOk());
    EXPECT_TRUE(indication->onBearerAllocationUpdate({}).isOk());
    // The codes are recorded in call order. The two response methods use codes 1 and 2, and the
    // indication's single method uses code 1.
    EXPECT_EQ(response_remote.codes, (std::vector<transaction_code_t>{1, 2}));
    EXPECT_EQ(indication_remote.codes, (std::vector<transaction_code_t>{1}));
    std::string value = "kept";
    // getConfig is two-way, so the proxy tries to read a status header from the empty reply and
    // fails with STATUS_NOT_ENOUGH_DATA. `value` is untouched because results are read only after
    // a good header.
    EXPECT_EQ(service->getConfig("a", "b", &value).getStatus(), STATUS_NOT_ENOUGH_DATA);
    EXPECT_EQ(value, "kept");
}

// Two sessions over a socket pair, one serving `root`: two processes in one.
struct session_pair {
    explicit session_pair(AIBinder* root) {
        int fds[2];
        // fds[0] becomes the serving end, which exports `root`. fds[1] is the calling end, which
        // exports nothing and reaches `root` through root().
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
        serving = ABinderSocketSession_new(fds[0], root);
        calling = ABinderSocketSession_new(fds[1], nullptr);
    }
    ~session_pair() {
        ABinderSocketSession_delete(calling);
        ABinderSocketSession_delete(serving);
    }
    ndk::SpAIBinder root() const { return ndk::SpAIBinder(ABinderSocketSession_getRoot(calling)); }
    ABinderSocketSession* serving = nullptr;
    ABinderSocketSession* calling = nullptr;
};

// Holds every call until released (or, should a caller wrongly wait for it, for a while).
class gate {
  public:
    // Blocks until open() has been called. After 20 seconds it returns anyway, so a test that
    // never opens the gate ends instead of hanging.
    void pass() { opened_.wait_for(std::chrono::seconds(20)); }
    // A promise can be satisfied only once, so a second open() on the same gate throws
    // std::future_error.
    void open() { open_.set_value(); }

  private:
    std::promise<void> open_;
    // This must be declared after `open_`, because its initializer reads `open_` and members are
    // constructed in declaration order. A shared_future lets any number of held calls wait on the
    // one promise.
    std::shared_future<void> opened_ = open_.get_future().share();
};

// Callbacks whose one-way methods wait at a gate before they record the call.
class gated_response : public recording_response {
  public:
    ndk::ScopedAStatus onAllBearerAllocationsResponse(
        dc::ErrorReason error, const std::vector<dc::AllocatedBearers>& allocations) override {
        // The gate is passed before delegating, so the event is recorded only after the gate
        // opens.
        held.pass();
        return recording_response::onAllBearerAllocationsResponse(error, allocations);
    }
    ndk::ScopedAStatus onBearerAllocationResponse(dc::ErrorReason error,
                                                  const dc::AllocatedBearers& allocation) override {
        held.pass();
        return recording_response::onBearerAllocationResponse(error, allocation);
    }
    gate held;
};

class gated_indication : public recording_indication {
  public:
    ndk::ScopedAStatus onBearerAllocationUpdate(
        const std::vector<dc::AllocatedBearers>& allocations) override {
        held.pass();
        return recording_indication::onBearerAllocationUpdate(allocations);
    }
    gate held;
};

// Three one-way calls are sent while every implementation blocks in pass(). The calls must all
// succeed before anything is recorded. Opening the gates then lets the held dispatch threads
// record their events.
TEST(Proxy, OneWayCallsDoNotWaitForTheImplementation) {
    // Across a socket session the one-way flag decides whether the caller waits: every
    // one-way call returns while its implementation is still held.
    auto response = SharedRefBase::make<gated_response>();
    auto indication = SharedRefBase::make<gated_indication>();
    session_pair response_sessions(response->asBinder().get());
    session_pair indication_sessions(indication->asBinder().get());
    auto remote_response = dc::IDataConnectionResponse::fromBinder(response_sessions.root());
    auto remote_indication = dc::IDataConnectionIndication::fromBinder(indication_sessions.root());
    ASSERT_NE(remote_response, nullptr);
    ASSERT_NE(remote_indication, nullptr);
    EXPECT_TRUE(remote_response->isRemote());
    EXPECT_TRUE(remote_response->onAllBearerAllocationsResponse(dc::ErrorReason::NONE, {}).isOk());
    EXPECT_TRUE(remote_response->onBearerAllocationResponse(dc::ErrorReason::NONE, {}).isOk());
    EXPECT_TRUE(remote_indication->onBearerAllocationUpdate({}).isOk());
    // An empty list shows the implementations had not finished when the calls returned.
    EXPECT_TRUE(response->events.wait_for(0).empty());
    EXPECT_TRUE(indication->events.wait_for(0).empty());
    response->held.open();
    indication->held.open();
    EXPECT_EQ(response->events.wait_for(2).size(), 2u);
    EXPECT_EQ(indication->events.wait_for(1).size(), 1u);
}

// Four threads make 50 iterations each through one remote proxy. Each iteration uses a new key as
// its own default, so a correct getConfig echoes it. It also checks the version 1 and the hash,
// and sends one getBearerAllocation. Every thread's response object must end with exactly 50
// events.
TEST(Proxy, ConcurrentCallersShareOneRemoteProxy) {
    auto service = SharedRefBase::make<test_service>();
    session_pair sessions(service->asBinder().get());
    auto remote = dc::IDataConnection::fromBinder(sessions.root());
    ASSERT_NE(remote, nullptr);
    std::vector<std::thread> callers;
    // Atomic because all four threads increment the counter concurrently.
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        // `t` is captured by value because the loop variable changes. Everything else is captured
        // by reference, which is valid because every thread is joined before the test's locals go
        // out of scope.
        callers.emplace_back([&, t] {
            auto response = SharedRefBase::make<recording_response>();
            for (int i = 0; i < 50; ++i) {
                std::string value, hash;
                int32_t version = 0;
                dc::StatusCode code = dc::StatusCode::BUSY;
                const std::string key = "key" + std::to_string(t) + "-" + std::to_string(i);
                if (!remote->getConfig(key, key, &value).isOk() || value != key ||
                    !remote->getInterfaceVersion(&version).isOk() || version != 1 ||
                    !remote->getInterfaceHash(&hash).isOk() || hash != interface_hash ||
                    !remote->getBearerAllocation(1, response, &code).isOk())
                    ++failures;
            }
            if (response->events.wait_for(50).size() != 50) ++failures;
        });
    }
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(failures, 0);
}

// Checks that a proxy of interface I asks the remote once for its version and hash.
template <typename Bp>
void check_identity_cache(const char* descriptor) {
    // The fake remote writes a 0 status header. It then writes version 7 for code 0xffffff and the
    // string "abc" for any other code.
    fake_remote remote{[](transaction_code_t code, AParcel* out) {
                           AParcel_writeInt32(out, 0);  // status header: OK
                           if (code == 0xffffff) return AParcel_writeInt32(out, 7);
                           return AParcel_writeString(out, "abc", 3);
                       },
                       {},
                       {}};
    auto proxy = SharedRefBase::make<Bp>(fake_binder(descriptor, &remote));
    // Two rounds of both calls. The first round fetches from the remote and the second must be
    // answered by the proxy's cache.
    for (int i = 0; i < 2; ++i) {
        int32_t version = 0;
        std::string hash;
        ASSERT_TRUE(proxy->getInterfaceVersion(&version).isOk());
        ASSERT_TRUE(proxy->getInterfaceHash(&hash).isOk());
        EXPECT_EQ(version, 7);
        EXPECT_EQ(hash, "abc");
    }
    // Only two transactions are recorded for four calls: the version code, then the hash code.
    EXPECT_EQ(remote.codes, (std::vector<transaction_code_t>{0xffffff, 0xfffffe}));
}

TEST(Proxy, VersionAndHashAreFetchedOnce) {
    check_identity_cache<dc::BpDataConnection>(data_connection_descriptor);
    check_identity_cache<dc::BpDataConnectionIndication>(indication_descriptor);
    check_identity_cache<dc::BpDataConnectionResponse>(response_descriptor);
}

// A proxy on the stub's binder must get version 1 and the expected hash string. The binder must
// also be marked VINTF-stable.
template <typename Bp>
void check_stub_identity(const ndk::SpAIBinder& binder) {
    auto proxy = SharedRefBase::make<Bp>(binder);
    int32_t version = 0;
    std::string hash;
    ASSERT_TRUE(proxy->getInterfaceVersion(&version).isOk());
    ASSERT_TRUE(proxy->getInterfaceHash(&hash).isOk());
    EXPECT_EQ(version, 1);
    EXPECT_EQ(hash, "6d925058a8c280dd831fb437edb536759d46ce4a");
    EXPECT_TRUE(AIBinder_isVintfStable(binder.get()));
}

// An implementation with its own version and hash: the stub still answers the transactions.
template <typename Base>
class own_identity : public Base {
  public:
    ndk::ScopedAStatus getInterfaceVersion(int32_t* _aidl_return) override {
        *_aidl_return = 7;
        return ndk::ScopedAStatus::ok();
    }
    ndk::ScopedAStatus getInterfaceHash(std::string* _aidl_return) override {
        *_aidl_return = "own";
        return ndk::ScopedAStatus::ok();
    }
};

// The implementation itself reports 7, yet a proxy on its binder still receives 1. This shows the
// stub answers the version transaction without calling the override.
template <typename Bp, typename Impl>
void check_stub_identity_over(const std::shared_ptr<Impl>& impl) {
    int32_t version = 0;
    ASSERT_TRUE(impl->getInterfaceVersion(&version).isOk());
    EXPECT_EQ(version, 7);
    check_stub_identity<Bp>(impl->asBinder());
}

TEST(Stub, AnswersVersionAndHashItself) {
    check_stub_identity<dc::BpDataConnection>(SharedRefBase::make<test_service>()->asBinder());
    check_stub_identity<dc::BpDataConnectionIndication>(
        SharedRefBase::make<recording_indication>()->asBinder());
    check_stub_identity<dc::BpDataConnectionResponse>(
        SharedRefBase::make<recording_response>()->asBinder());
    check_stub_identity_over<dc::BpDataConnection>(
        SharedRefBase::make<own_identity<test_service>>());
    check_stub_identity_over<dc::BpDataConnectionIndication>(
        SharedRefBase::make<own_identity<recording_indication>>());
    check_stub_identity_over<dc::BpDataConnectionResponse>(
        SharedRefBase::make<own_identity<recording_response>>());
}

TEST(Library, CarriesTheDeliverablesName) {
    // The file on the vendor partition and its SONAME are the deliverable's name.
    constexpr char name[] = "vendor.zenk.hardware.data.connectionaidl-V1-ndk.so";
    Dl_info info{};
    // dladdr finds the shared object containing the descriptor symbol. The file name is the part
    // of its path after the last '/'.
    ASSERT_NE(dladdr(dc::IDataConnection::descriptor, &info), 0);
    const std::string path = info.dli_fname;
    EXPECT_EQ(path.substr(path.rfind('/') + 1), name);
    // RTLD_NOLOAD returns a handle only if a library with this SONAME is already loaded. It loads
    // nothing, and the dlclose balances the reference it added.
    void* by_soname = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(by_soname, nullptr);
    if (by_soname != nullptr) dlclose(by_soname);
}

// Sends `code` to `binder` with the argument words after the interface token.
binder_status_t raw_call(AIBinder* binder, transaction_code_t code,
                         const std::vector<int32_t>& words) {
    ndk::ScopedAParcel in, out;
    // prepareTransaction writes the interface token. Words are then appended only while every
    // write succeeds, and the first failing status is returned without transacting.
    binder_status_t status = AIBinder_prepareTransaction(binder, in.getR());
    for (int32_t word : words)
        if (status == STATUS_OK) status = AParcel_writeInt32(in.get(), word);
    // Flags 0 make this a two-way call, so the dispatcher's status comes back even for methods the
    // proxies send one-way.
    return status == STATUS_OK ? AIBinder_transact(binder, code, in.getR(), out.getR(), 0) : status;
}

TEST(Stub, RefusesUnknownCodesAndMalformedArguments) {
    auto service = SharedRefBase::make<test_service>();
    auto response = SharedRefBase::make<recording_response>();
    ndk::SpAIBinder binder = service->asBinder();
    // Code 5 names no method of the service.
    EXPECT_EQ(raw_call(binder.get(), 5, {}), STATUS_UNKNOWN_TRANSACTION);
    // A binder slot naming no binder: refused before the implementation is called.
    EXPECT_EQ(raw_call(binder.get(), 4, {1, 0}), STATUS_BAD_VALUE);
    // last_indication stays null, which shows the implementation was not reached.
    EXPECT_EQ(service->last_indication(), nullptr);
    // A null string argument.
    EXPECT_EQ(raw_call(binder.get(), 3, {-1, -1}), STATUS_UNEXPECTED_NULL);
    // A null array and a missing parcelable for the one-way response methods (sent two-way,
    // so that the dispatcher's status comes back).
    EXPECT_EQ(raw_call(response->asBinder().get(), 1, {0, -1}), STATUS_UNEXPECTED_NULL);
    // After the error reason, a 0 presence word marks the AllocatedBearers argument as missing.
    EXPECT_EQ(raw_call(response->asBinder().get(), 2, {0, 0}), STATUS_UNEXPECTED_NULL);
    // Neither refused call recorded anything, so the dispatcher refused before calling the
    // implementation.
    EXPECT_TRUE(response->events.wait_for(0).empty());
}

class dumping_service : public test_service {
  public:
    // Joins the arguments after "allocations:" with single spaces. A short or failed write counts
    // as STATUS_UNKNOWN_ERROR.
    binder_status_t dump(int fd, const char** args, uint32_t count) override {
        std::string text = "allocations:";
        for (uint32_t i = 0; i < count; ++i) text += std::string(" ") + args[i];
        return write(fd, text.data(), text.size()) == ssize_t(text.size()) ? STATUS_OK
                                                                           : STATUS_UNKNOWN_ERROR;
    }
    binder_status_t handleShellCommand(int, int out, int, const char** argv,
                                       uint32_t argc) override {
        // Only the single argument "reset" succeeds. Anything else, including {"-a", "--verbose"},
        // gives STATUS_BAD_VALUE.
        return argc == 1 && std::string(argv[0]) == "reset" ? STATUS_OK : STATUS_BAD_VALUE;
    }
};

TEST(Stub, DumpAndShellCommandReachTheObject) {
    auto service = SharedRefBase::make<dumping_service>();
    ndk::SpAIBinder binder = service->asBinder();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const char* args[] = {"-a", "--verbose"};
    EXPECT_EQ(AIBinder_dump(binder.get(), fds[1], args, 2), STATUS_OK);
    // The write end is closed, so the pipe holds only the dump's text and the reader sees
    // end-of-file after it.
    close(fds[1]);
    // Reading at most 63 bytes into the zeroed 64-byte buffer leaves a terminating NUL for
    // EXPECT_STREQ.
    char text[64] = {};
    EXPECT_GT(read(fds[0], text, sizeof(text) - 1), 0);
    close(fds[0]);
    EXPECT_STREQ(text, "allocations: -a --verbose");
    const char* reset[] = {"reset"};
    // Descriptors 0, 1 and 2 are passed as the command's input, output and error.
    EXPECT_EQ(AIBinder_runShellCommand(binder.get(), 0, 1, 2, reset, 1), STATUS_OK);
    EXPECT_EQ(AIBinder_runShellCommand(binder.get(), 0, 1, 2, args, 2), STATUS_BAD_VALUE);
}

// Only getConfig is overridden. Every other method keeps the plain default's
// STATUS_UNKNOWN_TRANSACTION.
class fallback_service : public dc::IDataConnectionDefault {
  public:
    ndk::ScopedAStatus getConfig(const std::string& key, const std::string&,
                                 std::string* result) override {
        *result = "fallback for " + key;
        return ndk::ScopedAStatus::ok();
    }
};

class fallback_response : public dc::IDataConnectionResponseDefault {
  public:
    ndk::ScopedAStatus onBearerAllocationResponse(dc::ErrorReason,
                                                  const dc::AllocatedBearers&) override {
        return ndk::ScopedAStatus::fromServiceSpecificError(3);
    }
};

TEST(DefaultImpl, AnswersForAnOlderRemote) {
    // older_callback is a separate copy of `older`, so each fake records only the codes sent to
    // it.
    fake_remote older = answering(STATUS_UNKNOWN_TRANSACTION), older_callback = older;
    auto proxy =
        SharedRefBase::make<dc::BpDataConnection>(fake_binder(data_connection_descriptor, &older));
    auto callback = SharedRefBase::make<dc::BpDataConnectionResponse>(
        fake_binder(response_descriptor, &older_callback));
    std::string value = "kept";
    // Without a default the remote's status comes back as it is.
    EXPECT_EQ(proxy->getConfig("k", "d", &value).getStatus(), STATUS_UNKNOWN_TRANSACTION);

    // The plain default answers STATUS_UNKNOWN_TRANSACTION itself and leaves the output.
    EXPECT_TRUE(
        dc::IDataConnection::setDefaultImpl(SharedRefBase::make<dc::IDataConnectionDefault>()));
    // The remote refuses, and the installed default is asked. The plain default gives the same
    // status and does not touch `value`.
    EXPECT_EQ(proxy->getConfig("k", "d", &value).getStatus(), STATUS_UNKNOWN_TRANSACTION);
    EXPECT_EQ(value, "kept");

    auto fallback = SharedRefBase::make<fallback_service>();
    EXPECT_TRUE(dc::IDataConnection::setDefaultImpl(fallback));
    EXPECT_TRUE(proxy->getConfig("k", "d", &value).isOk());
    EXPECT_EQ(value, "fallback for k");
    // Setting a null default is refused with false, and `fallback` stays installed.
    EXPECT_FALSE(dc::IDataConnection::setDefaultImpl(nullptr));
    EXPECT_EQ(dc::IDataConnection::getDefaultImpl(), fallback);
    // The default's answer to the version is not taken for the remote's.
    int32_t version = -5;
    // The remote's failed answer yields 0, not the default's version and not the initial -5.
    EXPECT_TRUE(proxy->getInterfaceVersion(&version).isOk());
    EXPECT_EQ(version, 0);
    EXPECT_TRUE(proxy->getInterfaceVersion(&version).isOk());
    // Five transactions are recorded: three getConfig calls plus both version calls. A failed
    // version fetch is not cached, so each call goes to the remote again.
    EXPECT_EQ(older.codes.size(), 5u);

    // A one-way call is OK once handed over: the remote's refusal is never heard, so the
    // default is not asked.
    EXPECT_TRUE(
        dc::IDataConnectionResponse::setDefaultImpl(SharedRefBase::make<fallback_response>()));
    EXPECT_TRUE(callback->onBearerAllocationResponse(dc::ErrorReason::NONE, {}).isOk());
    // The call is recorded once with code 2, and it succeeds even though the default would have
    // returned service-specific error 3.
    EXPECT_EQ(older_callback.codes, (std::vector<transaction_code_t>{2}));
}

// Every method of the Default classes returns STATUS_UNKNOWN_TRANSACTION and leaves its outputs
// alone. Version and hash are answered with 0 and an empty string. A Default object has no binder
// and is not remote.
TEST(DefaultImpl, AnswersEveryMethodWithUnknownTransaction) {
    dc::StatusCode code = dc::StatusCode::BUSY;
    std::string text = "kept";
    int32_t version = -1;
    auto service = SharedRefBase::make<dc::IDataConnectionDefault>();
    auto response = SharedRefBase::make<dc::IDataConnectionResponseDefault>();
    auto indication = SharedRefBase::make<dc::IDataConnectionIndicationDefault>();
    const ndk::ScopedAStatus answers[] = {
        service->getAllBearerAllocations(nullptr, &code),
        service->getBearerAllocation(1, nullptr, &code),
        service->getConfig("a", "b", &text),
        service->registerForAllBearerAllocationUpdates(nullptr, &code),
        response->onAllBearerAllocationsResponse(dc::ErrorReason::NONE, {}),
        response->onBearerAllocationResponse(dc::ErrorReason::NONE, {}),
        indication->onBearerAllocationUpdate({}),
    };
    for (const ndk::ScopedAStatus& answer : answers)
        EXPECT_EQ(answer.getStatus(), STATUS_UNKNOWN_TRANSACTION);
    EXPECT_EQ(code, dc::StatusCode::BUSY);
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(response->getInterfaceVersion(&version).isOk());
    EXPECT_TRUE(response->getInterfaceHash(&text).isOk());
    EXPECT_EQ(version, 0);
    EXPECT_EQ(text, "");
    version = -1;
    EXPECT_TRUE(service->getInterfaceVersion(&version).isOk());
    EXPECT_EQ(version, 0);
    text = "kept";
    EXPECT_TRUE(indication->getInterfaceHash(&text).isOk());
    EXPECT_EQ(text, "");
    EXPECT_EQ(service->asBinder().get(), nullptr);
    EXPECT_FALSE(indication->isRemote());
}

TEST(FromBinder, LocalObjectsOtherInterfacesAndParcels) {
    auto service = SharedRefBase::make<test_service>();
    auto response = SharedRefBase::make<recording_response>();
    EXPECT_EQ(dc::IDataConnection::fromBinder(service->asBinder()), service);
    EXPECT_EQ(dc::IDataConnection::fromBinder(response->asBinder()), nullptr);
    EXPECT_EQ(dc::IDataConnection::fromBinder(ndk::SpAIBinder()), nullptr);
    fake_remote other = answering(STATUS_OK);
    // A binder from fake_binder gives no interface, even though it carries the right descriptor.
    EXPECT_EQ(dc::IDataConnection::fromBinder(fake_binder(data_connection_descriptor, &other)),
              nullptr);
    // The stub keeps its binder only while someone holds it.
    ndk::SpAIBinder held = service->asBinder();
    // While `held` keeps it alive, asBinder returns the same binder instead of making a new one.
    EXPECT_EQ(service->asBinder(), held);

    ndk::ScopedAParcel parcel(AParcel_create());
    // Three binder slots are written in order: the response, the response again, and null.
    const std::shared_ptr<dc::IDataConnectionResponse> written[] = {response, response, nullptr};
    for (const std::shared_ptr<dc::IDataConnectionResponse>& instance : written)
        ASSERT_EQ(dc::IDataConnectionResponse::writeToParcel(parcel.get(), instance), STATUS_OK);
    // null_read starts non-null, so the test can see the read of the null slot reset it.
    std::shared_ptr<dc::IDataConnectionResponse> read, null_read = response;
    std::shared_ptr<dc::IDataConnection> wrong = service;
    AParcel_setDataPosition(parcel.get(), 0);
    ASSERT_EQ(dc::IDataConnectionResponse::readFromParcel(parcel.get(), &read), STATUS_OK);
    EXPECT_EQ(read, response);
    // Another interface's binder reads as null.
    ASSERT_EQ(dc::IDataConnection::readFromParcel(parcel.get(), &wrong), STATUS_OK);
    EXPECT_EQ(wrong, nullptr);
    ASSERT_EQ(dc::IDataConnectionResponse::readFromParcel(parcel.get(), &null_read), STATUS_OK);
    EXPECT_EQ(null_read, nullptr);
    // A failed read leaves the output alone.
    EXPECT_EQ(dc::IDataConnectionResponse::readFromParcel(parcel.get(), &read),
              STATUS_NOT_ENOUGH_DATA);
    EXPECT_EQ(read, response);
}

}  // namespace
