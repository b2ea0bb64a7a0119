// The NDK layer over the kernel's binder driver, against a copy of this program serving in a
// process of its own: binders keep their identity both ways, and a parcel whose driver form
// does not add up is refused by the receiver.
#include <android/binder_ibinder.h>
#include <android/binder_manager.h>
#include <android/binder_process.h>
#include <android/binder_stability.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "kernel_process.h"
#include "service_manager_client.h"

extern char** environ;

namespace {

constexpr char instance[] = "test.echo.IEcho/default";
constexpr transaction_code_t echo_binder = FIRST_CALL_TRANSACTION;
constexpr transaction_code_t give_self = FIRST_CALL_TRANSACTION + 1;

binder_status_t on_transact(AIBinder* self, transaction_code_t code, const AParcel* in,
                            AParcel* out) {
    if (code == give_self) return AParcel_writeStrongBinder(out, self);
    if (code != echo_binder) return STATUS_UNKNOWN_TRANSACTION;
    AIBinder* binder = nullptr;
    binder_status_t status = AParcel_readStrongBinder(in, &binder);
    if (status == STATUS_OK) status = AParcel_writeStrongBinder(out, binder);
    AIBinder_decStrong(binder);
    return status;
}

AIBinder_Class* echo_class() {
    static AIBinder_Class* clazz = AIBinder_Class_define(
        "test.echo.IEcho", [](void*) -> void* { return nullptr; }, [](void*) {}, on_transact);
    return clazz;
}

// Calls `code` on `target` with `argument` (may be null) and reads the binder it answers.
binder_status_t call(AIBinder* target, transaction_code_t code, AIBinder* argument,
                     AIBinder** answer) {
    AParcel* in = nullptr;
    AParcel* out = nullptr;
    binder_status_t status = AIBinder_prepareTransaction(target, &in);
    if (status == STATUS_OK && argument != nullptr)
        status = AParcel_writeStrongBinder(in, argument);
    if (status == STATUS_OK) status = AIBinder_transact(target, code, &in, &out, 0);
    if (status == STATUS_OK) status = AParcel_readStrongBinder(out, answer);
    AParcel_delete(in);
    AParcel_delete(out);
    return status;
}

class OverTheDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        char self[] = "/proc/self/exe";
        char serve[] = "--serve";
        char* args[] = {self, serve, nullptr};
        ASSERT_EQ(posix_spawn(&pid_, self, nullptr, nullptr, args, environ), 0);
        service_ = AServiceManager_waitForService(instance);
        ASSERT_NE(service_, nullptr);
        ASSERT_TRUE(AIBinder_associateClass(service_, echo_class()));
    }
    void TearDown() override {
        if (service_ != nullptr) AIBinder_decStrong(service_);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid_ = 0;
    AIBinder* service_ = nullptr;
};

TEST_F(OverTheDriver, BinderKeepsItsIdentityBothWays) {
    ASSERT_TRUE(AIBinder_isRemote(service_));
    AIBinder* local = AIBinder_new(echo_class(), nullptr);
    AIBinder* back = nullptr;
    ASSERT_EQ(call(service_, echo_binder, local, &back), STATUS_OK);
    EXPECT_EQ(back, local);  // our own object, not a proxy of it
    AIBinder_decStrong(back);
    AIBinder* again = nullptr;
    ASSERT_EQ(call(service_, give_self, nullptr, &again), STATUS_OK);
    EXPECT_EQ(again, service_);  // the same remote binder for the same handle
    AIBinder_decStrong(again);
    AIBinder_decStrong(local);
}

TEST_F(OverTheDriver, ALiveServiceKeepsItsName) {
    AIBinder* rival = AIBinder_new(echo_class(), nullptr);
    AIBinder_markVintfStability(rival);
    EXPECT_EQ(AServiceManager_addService(rival, instance), EX_ILLEGAL_STATE);
    AIBinder* found = AServiceManager_checkService(instance);
    EXPECT_EQ(found, service_);
    AIBinder_decStrong(found);
    AIBinder_decStrong(rival);
}

TEST_F(OverTheDriver, ParcelsWhoseDriverFormDoesNotAddUpAreRefused) {
    std::string error;
    auto raw = kbinder::KernelProcess::open("/dev/vndbinder", 1, &error);
    ASSERT_NE(raw, nullptr) << error;
    kbinder::BinderObject service = kbinder::checkService(*raw, instance);
    ASSERT_NE(service.remote, nullptr);
    // The parcel's own bytes, then the binder records, then the length of the own bytes.
    struct body {
        const char* what;
        std::vector<int32_t> words;
    };
    const body refused[] = {
        {"no length word", {}},
        {"length past the data", {0, 0, 12}},
        {"negative length", {0, -4}},
        {"words after the own bytes that are no binder record", {7, 7, 4}},
    };
    for (const body& each : refused) {
        kbinder::KernelParcel parcel;
        for (int32_t word : each.words) parcel.writeInt32(word);
        kbinder::ReceivedParcel reply;
        EXPECT_EQ(raw->transact(*service.remote, echo_binder, parcel, &reply, false),
                  STATUS_BAD_VALUE)
            << each.what;
    }
    // A well-formed empty request reaches the handler, which finds no interface token.
    kbinder::KernelParcel empty;
    empty.writeInt32(0);
    kbinder::ReceivedParcel reply;
    EXPECT_EQ(raw->transact(*service.remote, echo_binder, empty, &reply, false), STATUS_BAD_TYPE);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--serve") == 0) {
        AIBinder* service = AIBinder_new(echo_class(), nullptr);
        AIBinder_markVintfStability(service);
        if (AServiceManager_addService(service, instance) != EX_NONE) return 1;
        ABinderProcess_joinThreadPool();
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
