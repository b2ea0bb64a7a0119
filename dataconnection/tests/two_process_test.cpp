// A client here and the test data-connection service in a process of its own, found through
// the service manager: requests answered later through the client's callbacks, indications
// after registration, configuration values, the caller's identity, and the service's death,
// also as the device-style client hears it.
#include <aidl/vendor/zenk/hardware/data/connectionaidl/IDataConnection.h>
#include <android/binder_manager.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "service_process.h"
#include "test_impls.h"

// Passed to posix_spawn so the client gets this process's environment, including the variable
// SetUp sets.
extern char** environ;

namespace {

using namespace dataconnection_test;
using ndk::SharedRefBase;

// The full name under which the service registers and under which start waits for it.
constexpr char instance[] = "vendor.zenk.hardware.data.connectionaidl.IDataConnection/default";

class TwoProcesses : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the service starts, so the service process and the client spawned later both
        // inherit it.
        setenv("BINDER_VINTF_MANIFEST_DIRS", VINTF_MANIFEST_DIR, 1);
        ndk::SpAIBinder binder = service_process_.start(TEST_SERVICE_PATH, instance);
        ASSERT_NE(binder.get(), nullptr) << "the service did not start";
        service_ = dc::IDataConnection::fromBinder(binder);
        ASSERT_NE(service_, nullptr);
    }

    // Releases the proxy before the fixture, and with it service_process_, is destroyed.
    void TearDown() override { service_.reset(); }

    void stop_service(int signal_number) { service_process_.stop(signal_number); }

    service_process service_process_;
    std::shared_ptr<dc::IDataConnection> service_;
};

TEST_F(TwoProcesses, AllocationsArriveLaterThroughTheResponse) {
    EXPECT_TRUE(service_->isRemote());
    auto response = SharedRefBase::make<recording_response>();
    // BUSY is not a reply these calls give, so a call that leaves code untouched shows up.
    dc::StatusCode code = dc::StatusCode::BUSY;
    ASSERT_TRUE(service_->getAllBearerAllocations(response, &code).isOk());
    EXPECT_EQ(code, dc::StatusCode::OK);
    ASSERT_TRUE(service_->getBearerAllocation(1, response, &code).isOk());
    // Both requests are queued on the service's single worker, which answers them in order; cid 1
    // matches the first sample allocation.
    std::vector<response_event> events = response->events.wait_for(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].method, "onAllBearerAllocationsResponse");
    EXPECT_EQ(events[0].allocations, sample_allocations());
    EXPECT_EQ(events[1].method, "onBearerAllocationResponse");
    EXPECT_EQ(events[1].allocations, std::vector<dc::AllocatedBearers>{sample_allocations()[0]});
}

TEST_F(TwoProcesses, RegistrationIsFollowedByIndications) {
    auto indication = SharedRefBase::make<recording_indication>();
    dc::StatusCode code = dc::StatusCode::BUSY;
    ASSERT_TRUE(service_->registerForAllBearerAllocationUpdates(indication, &code).isOk());
    EXPECT_EQ(code, dc::StatusCode::OK);
    std::vector<response_event> events = indication->events.wait_for(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].allocations, sample_allocations());
    ASSERT_EQ(events[1].allocations.size(), 2u);
    EXPECT_EQ(events[1].allocations[0].bearers.back(), (dc::BearerInfo{8, 14, 2}));
}

TEST_F(TwoProcesses, ConfigValuesVersionAndHash) {
    std::string value;
    ASSERT_TRUE(service_->getConfig("greeting", "-", &value).isOk());
    EXPECT_EQ(value, "gr\xc3\xbc\xc3\x9f gott");
    ASSERT_TRUE(service_->getConfig("unknown", "\xf0\x9f\x93\xb6", &value).isOk());
    EXPECT_EQ(value, "\xf0\x9f\x93\xb6");
    int32_t version = 0;
    ASSERT_TRUE(service_->getInterfaceVersion(&version).isOk());
    EXPECT_EQ(version, 1);
    ASSERT_TRUE(service_->getInterfaceHash(&value).isOk());
    EXPECT_EQ(value, "6d925058a8c280dd831fb437edb536759d46ce4a");
    // The service sees this process as its caller.
    ASSERT_TRUE(service_->getConfig("caller.pid", "-", &value).isOk());
    EXPECT_EQ(value, std::to_string(getpid()));
}

// After SIGKILL the proxy object still exists; only the liveness of its binder changes.
TEST_F(TwoProcesses, AKilledServiceGivesDeadObject) {
    std::string value;
    ASSERT_TRUE(service_->getConfig("greeting", "-", &value).isOk());
    stop_service(SIGKILL);
    auto response = SharedRefBase::make<recording_response>();
    dc::StatusCode code = dc::StatusCode::BUSY;
    // The session notices the hang-up on its own; calls then fail at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls in 5 ms steps for at most ten seconds; past the deadline the calls below are still
    // checked.
    while (AIBinder_isAlive(service_->asBinder().get()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(service_->getConfig("greeting", "-", &value).getStatus(), STATUS_DEAD_OBJECT);
    EXPECT_EQ(service_->getAllBearerAllocations(response, &code).getStatus(), STATUS_DEAD_OBJECT);
    // A failed call leaves its out-parameter as it was.
    EXPECT_EQ(code, dc::StatusCode::BUSY);
}

// Runs the device-style client with its output on a pipe.
struct client_process {
    pid_t pid = 0;
    FILE* output = nullptr;

    client_process() {
        int fds[2];
        // If the pipe fails, pid stays 0 and output null, so line() gives empty text and the
        // test's pid check fails.
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, standard output becomes the pipe's write end and the read end is closed.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        char* args[] = {const_cast<char*>(DEMO_CLIENT_PATH), const_cast<char*>("greeting"),
                        nullptr};
        if (posix_spawn(&pid, DEMO_CLIENT_PATH, &actions, nullptr, args, environ) != 0) pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        // The parent keeps only the read end; with the write end still open here, fgets would
        // never see the end of the stream after the client exits.
        close(fds[1]);
        output = fdopen(fds[0], "r");
    }
    ~client_process() {
        if (output != nullptr) fclose(output);
        if (pid > 0) {
            // Kills a client still running; exit_status sets pid to 0, so a client already waited
            // for is not killed or waited for again.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // The next line of output, empty at its end.
    std::string line() {
        char text[512];
        // fgets keeps the newline and reads at most 511 bytes; end of stream, a read error or no
        // stream all give empty text.
        return output != nullptr && fgets(text, sizeof(text), output) != nullptr ? text : "";
    }
    int exit_status() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = 0;
        // A client ended by a signal gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(TwoProcesses, TheDeviceStyleClientHearsTheServiceGo) {
    client_process client;
    ASSERT_GT(client.pid, 0);
    std::vector<std::string> lines;
    // Collects lines until the client says it is waiting; an empty line means its output ended
    // first.
    for (std::string line; (line = client.line()) != "waiting for the service to go\n";) {
        ASSERT_FALSE(line.empty()) << "the client ended early";
        lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "version 1, hash 6d925058a8c280dd831fb437edb536759d46ce4a\n");
    EXPECT_EQ(lines[1], "getConfig(greeting) = gr\xc3\xbc\xc3\x9f gott\n");
    // Killing the service must wake the waiting client, which reports it and exits with 0.
    stop_service(SIGKILL);
    EXPECT_EQ(client.line(), "the service has gone\n");
    EXPECT_EQ(client.exit_status(), 0);
}

}  // namespace
