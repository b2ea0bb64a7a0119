// The chip family property picks the transport path or the ioctl path at fetch time.
#include <android/log.h>

#include "fm_test_support.h"

namespace fmtest {
namespace {

// Expected path for one chip family value; a null soc makes load clear the property instead of
// setting it, so no value is left over from an earlier test.
struct PathCase {
    const char* soc;  // null: property unset
    bool transport;
};

class FmEntryTest : public FmHalTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(FmEntryTest, ChipFamilySelectsPath) {
    const auto& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(load(c.soc));
    // With the property unset, the HAL logs "lisset" as the family it goes on with.
    const std::string shown = c.soc ? c.soc : "lisset";
    EXPECT_EQ(1u,
              logs.count(ANDROID_LOG_INFO,
                         "HIDL_FETCH_IFmHci: persist.vendor.marl.bluetooth.soc prop: " + shown));

    host.initialize();
    // The transport path registers with bt_transport and sends the radio device nothing, while the
    // ioctl path opens the device on its worker and reports a successful initialisation.
    if (c.transport) {
        EXPECT_TRUE(bt_transport::registered(1));
        EXPECT_EQ(1u, logs.count(ANDROID_LOG_INFO, "initialize"));
        EXPECT_TRUE(fm_radio::requests().empty());
    } else {
        ASSERT_TRUE(fm_radio::waitForRequests(fm_radio::Op::Open, 1, kWait));
        EXPECT_FALSE(bt_transport::registered(1));
        const auto status = host.client()->waitForInit(kWait);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(fm_service::Status::SUCCESS, *status);
    }
}

// "vandrel" and "vandrel_b2" take the transport path while "vandre" and "kestrel" do not, so a
// shortened family name is not matched.
INSTANTIATE_TEST_SUITE_P(Families, FmEntryTest,
                         ::testing::Values(PathCase{nullptr, false}, PathCase{"vandrel", true},
                                           PathCase{"vandrel_b2", true}, PathCase{"vandre", false},
                                           PathCase{"kestrel", false}),
                         [](const ::testing::TestParamInfo<PathCase>& param) {
                             // Test names are the family itself, or "unset" for the null case.
                             return std::string(param.param.soc ? param.param.soc : "unset");
                         });

}  // namespace
}  // namespace fmtest
