// A client here and the test data-connection service in a process of its own, joined by a
// socket session: requests answered later through the client's callbacks, indications after
// registration, configuration values, and the service's death.
#include <aidl/vendor/zenk/hardware/data/connectionaidl/IDataConnection.h>
#include <android/binder_socket.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "test_impls.h"

extern char** environ;

namespace {

using namespace dataconnection_test;
using ndk::SharedRefBase;

class TwoProcesses : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir_template[] = "/tmp/dataconnection-XXXXXX";
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        dir_ = dir_template;
        path_ = dir_ + "/service";
        char* args[] = {const_cast<char*>(TEST_SERVICE_PATH), const_cast<char*>(path_.c_str()),
                        nullptr};
        ASSERT_EQ(posix_spawn(&pid_, TEST_SERVICE_PATH, nullptr, nullptr, args, environ), 0);
        // The service is ready once its socket accepts a session.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((session_ = ABinderSocketSession_connect(path_.c_str(), nullptr)) == nullptr) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the service did not start";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        service_ = dc::IDataConnection::fromBinder(
            ndk::SpAIBinder(ABinderSocketSession_getRoot(session_)));
        ASSERT_NE(service_, nullptr);
    }

    void TearDown() override {
        service_.reset();
        ABinderSocketSession_delete(session_);
        if (pid_ > 0) stop_service(SIGTERM);
        // A killed service leaves its socket behind.
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }

    void stop_service(int signal_number) {
        kill(pid_, signal_number);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
    }

    pid_t pid_ = 0;
    std::string dir_, path_;
    ABinderSocketSession* session_ = nullptr;
    std::shared_ptr<dc::IDataConnection> service_;
};

TEST_F(TwoProcesses, AllocationsArriveLaterThroughTheResponse) {
    EXPECT_TRUE(service_->isRemote());
    auto response = SharedRefBase::make<recording_response>();
    dc::StatusCode code = dc::StatusCode::BUSY;
    ASSERT_TRUE(service_->getAllBearerAllocations(response, &code).isOk());
    EXPECT_EQ(code, dc::StatusCode::OK);
    ASSERT_TRUE(service_->getBearerAllocation(1, response, &code).isOk());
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
}

TEST_F(TwoProcesses, AKilledServiceGivesDeadObject) {
    std::string value;
    ASSERT_TRUE(service_->getConfig("greeting", "-", &value).isOk());
    stop_service(SIGKILL);
    auto response = SharedRefBase::make<recording_response>();
    dc::StatusCode code = dc::StatusCode::BUSY;
    // The session notices the hang-up on its own; calls then fail at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (AIBinder_isAlive(service_->asBinder().get()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(service_->getConfig("greeting", "-", &value).getStatus(), STATUS_DEAD_OBJECT);
    EXPECT_EQ(service_->getAllBearerAllocations(response, &code).getStatus(), STATUS_DEAD_OBJECT);
    EXPECT_EQ(code, dc::StatusCode::BUSY);
}

}  // namespace
