/*
 * Tests initLogLevel, init_android_version and Log::enabled. SetUp directs the property store to a
 * folder in a temporary tree through ZENK_PROPERTY_DIR, and TearDown resets the two globals to 2
 * and 10.
 */
#include "util/log_level.h"

#include <cutils/properties.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "tests/temp_tree.h"
#include "util/log.h"
#include "util/vesk_paths.h"

namespace {

class PropertyTest : public ::testing::Test {
  protected:
    void SetUp() override { setenv("ZENK_PROPERTY_DIR", (store_.path() + "props").c_str(), 1); }
    void TearDown() override {
        unsetenv("ZENK_PROPERTY_DIR");
        gLogLevel.store(2);
        g_android_version.store(10);
    }
    TempTree store_;
};

struct PropertyCase {
    const char* value;  // null: property unset
    int expected;
};

TEST_F(PropertyTest, LogLevelFromOneLetter) {
    // Properties persist from case to case. The letters V to F map to 6 down to 1 and unset gives
    // 6, while longer, lowercase or unknown values give 2, which is also the value stored before
    // each call.
    const PropertyCase cases[] = {
        {nullptr, 6}, {"V", 6}, {"D", 5},     {"I", 4}, {"W", 3},
        {"E", 2},     {"F", 1}, {"DEBUG", 2}, {"d", 2}, {"X", 2},
    };
    for (const PropertyCase& c : cases) {
        if (c.value != nullptr) {
            ASSERT_EQ(property_set("persist.vendor.vesk.log_level", c.value), 0);
        }
        gLogLevel.store(2);
        // gLogLevel is reset to 2 first so that each case shows what initLogLevel itself stores.
        initLogLevel();
        EXPECT_EQ(gLogLevel.load(), c.expected) << (c.value ? c.value : "unset");
    }
}

TEST_F(PropertyTest, LevelThresholdsDecideWhatIsWritten) {
    struct Expectation {
        int level;
        bool debug, warning, error;
    };
    // Debug is written from level 5, Warning from 3 and Error from 2; level 1 writes none of the
    // three.
    const Expectation table[] = {
        {6, true, true, true},  {5, true, true, true},   {4, false, true, true},
        {3, false, true, true}, {2, false, false, true}, {1, false, false, false},
    };
    for (const Expectation& e : table) {
        gLogLevel.store(e.level);
        EXPECT_EQ(Log::enabled(Log::Priority::Debug), e.debug) << e.level;
        EXPECT_EQ(Log::enabled(Log::Priority::Warning), e.warning) << e.level;
        EXPECT_EQ(Log::enabled(Log::Priority::Error), e.error) << e.level;
    }
}

TEST_F(PropertyTest, AndroidReleaseFromTheLeadingNumber) {
    // Only the leading number counts, so "12.1" gives 12; text and a number too large both give
    // 10, the value stored before each call.
    const PropertyCase cases[] = {
        {nullptr, 10}, {"11", 11},       {"10", 10},
        {"12.1", 12},  {"Tiramisu", 10}, {"99999999999999999999", 10},
    };
    for (const PropertyCase& c : cases) {
        if (c.value != nullptr) {
            ASSERT_EQ(property_set("ro.system.build.version.release", c.value), 0);
        }
        g_android_version.store(10);
        init_android_version();
        EXPECT_EQ(g_android_version.load(), c.expected) << (c.value ? c.value : "unset");
        // Read-only keys are written once; start each case from an empty store.
        unlink((store_.path() + "props/ro.system.build.version.release").c_str());
    }
}

}  // namespace
