// The service manager of this host: registration, lookup in this process and through the
// service directory, names it refuses, and declarations read from manifest fragments.
#include <android/binder_manager.h>
#include <android/binder_socket.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "test_classes.h"

namespace {

using namespace binder_test;

// Gives each test its own temporary service directory. The manifest path list starts with a
// directory that does not exist, so a lookup must get past it and still read fragments from the
// temporary one.
class ServiceManager : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir_template[] = "/tmp/binder-manager-XXXXXX";
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        dir_ = dir_template;
        setenv("BINDER_SERVICE_DIR", dir_.c_str(), 1);
        setenv("BINDER_VINTF_MANIFEST_DIRS", ("/nonexistent:" + dir_).c_str(), 1);
    }
    void TearDown() override {
        unsetenv("BINDER_SERVICE_DIR");
        unsetenv("BINDER_VINTF_MANIFEST_DIRS");
        // Registered services last for the process: their sockets stay until it ends.
    }
    std::string dir_;
};

TEST_F(ServiceManager, RegistersFindsAndRefuses) {
    // A registered service lasts as long as the process.
    static counter_object object;
    ndk::SpAIBinder service = new_counter(&object);
    const char name[] = "binder.test.ICounter/registered";
    // Nothing is found under the name before registration.
    EXPECT_EQ(AServiceManager_checkService(name), nullptr);
    ASSERT_EQ(AServiceManager_addService(service.get(), name), EX_NONE);
    // In this process: the local binder itself.
    ndk::SpAIBinder found(AServiceManager_checkService(name));
    EXPECT_EQ(found, service);
    ndk::SpAIBinder waited(AServiceManager_waitForService(name));
    EXPECT_EQ(waited, service);
    // From another process: the socket named after the instance.
    ABinderSocketSession* session =
        ABinderSocketSession_connect((dir_ + "/binder.test.ICounter@registered").c_str(), nullptr);
    // The socket is named after the instance with its '/' turned into '@', inside the directory
    // named by BINDER_SERVICE_DIR.
    ASSERT_NE(session, nullptr);
    {
        ndk::SpAIBinder remote(ABinderSocketSession_getRoot(session));
        // The remote binder is associated with the counter class before its calls are made.
        ASSERT_TRUE(AIBinder_associateClass(remote.get(), counter_class()));
        int32_t result = 0;
        EXPECT_EQ(call_add_one(remote.get(), 1, &result), STATUS_OK);
        EXPECT_EQ(result, 2);
    }
    ABinderSocketSession_delete(session);

    counter_object other;
    ndk::SpAIBinder plain = new_counter(&other, false);
    const struct {
        AIBinder* binder;
        const char* name;
    } refused[] = {
        {service.get(), name},                        // already registered here
        {plain.get(), "binder.test.ICounter/plain"},  // not stable
        {nullptr, "binder.test.ICounter/null"},
        {service.get(), ""},
        {service.get(), nullptr},
        {service.get(), "../escape"},
        {service.get(), "binder test"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name == nullptr ? "(null)" : r.name);
        // Every one of these is refused with EX_ILLEGAL_ARGUMENT: a name already taken, a binder
        // that is not stable, a null binder, and names that are empty, null, path-escaping or
        // contain a space.
        EXPECT_EQ(AServiceManager_addService(r.binder, r.name), EX_ILLEGAL_ARGUMENT);
    }
    // The refused name was never registered, so no lookup finds it.
    EXPECT_EQ(AServiceManager_checkService("../escape"), nullptr);
}

TEST_F(ServiceManager, DeclarationsComeFromManifestFragments) {
    // Only the AIDL entries count. An instance is declared as the hal name, a dot, then either an
    // fqname or an interface name with one of its instances.
    std::ofstream(dir_ + "/fragment.xml") << R"(<manifest version="1.0" type="device">
    <hal format="hidl"><name>vendor.test.hidl</name><fqname>@1.0::IOld/default</fqname></hal>
    <hal format="aidl">
        <name>vendor.test.first</name>
        <fqname>IFirst/default</fqname>
        <fqname>IFirst/backup</fqname>
    </hal>
    <hal format="aidl">
        <name>vendor.test.second</name>
        <interface><name>ISecond</name><instance>one</instance><instance>two</instance></interface>
    </hal>
</manifest>)";
    const struct {
        const char* instance;
        bool declared;
    } cases[] = {
        {"vendor.test.first.IFirst/default", true},
        {"vendor.test.first.IFirst/backup", true},
        {"vendor.test.second.ISecond/two", true},
        {"vendor.test.first.IFirst/other", false},
        {"vendor.test.second.IFirst/default", false},
        {"vendor.test.hidl.@1.0::IOld/default", false},
    };
    // A HIDL entry is never declared, and neither is an interface paired with another hal's name.
    for (const auto& c : cases)
        EXPECT_EQ(AServiceManager_isDeclared(c.instance), c.declared) << c.instance;
    unlink((dir_ + "/fragment.xml").c_str());
    // With the fragment removed, the same instance is no longer declared, so fragments are read on
    // each query rather than kept.
    EXPECT_FALSE(AServiceManager_isDeclared("vendor.test.first.IFirst/default"));
}

}  // namespace
