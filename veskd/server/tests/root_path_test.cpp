#include "server/root_path.h"

#include <gtest/gtest.h>

namespace {

struct RootCase {
    std::string path;
    bool accepted;
    std::string root;
};

class CheckRootPathTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(CheckRootPathTest, AcceptsOnlySafeRoots) {
    const RootCase& c = GetParam();
    std::string root = "unchanged";
    EXPECT_EQ(checkRootPath(c.path, root), c.accepted) << c.path;
    EXPECT_EQ(root, c.accepted ? c.root : "unchanged");
}

// 62 characters plus the appended '/' fill the 64-byte buffer exactly.
const std::string kLongest = "/" + std::string(61, 'a');

INSTANTIATE_TEST_SUITE_P(
    Paths, CheckRootPathTest,
    ::testing::Values(RootCase{"/sdcard/logs/", true, "/sdcard/logs/"},
                      RootCase{"/sdcard/logs", true, "/sdcard/logs/"},
                      RootCase{"/a/./b", true, "/a/./b/"}, RootCase{"/a..b/", true, "/a..b/"},
                      RootCase{kLongest, true, kLongest + "/"}, RootCase{kLongest + "b", false, ""},
                      RootCase{kLongest + "/", true, kLongest + "/"},
                      RootCase{"/" + std::string(63, 'a'), false, ""}, RootCase{"", false, ""},
                      RootCase{"sdcard/logs/", false, ""}, RootCase{"./logs/", false, ""},
                      RootCase{"/", false, ""}, RootCase{"//", false, ""},
                      RootCase{"/./", false, ""}, RootCase{"/../etc/", false, ""},
                      RootCase{"/sdcard/../etc", false, ""}, RootCase{"/sdcard/..", false, ""},
                      RootCase{"/sdcard/logs\n", false, ""},
                      RootCase{"/sdcard/\x7flogs/", false, ""}));

}  // namespace
