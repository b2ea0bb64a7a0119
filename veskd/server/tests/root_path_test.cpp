/*
 * Checks how a storage root is chosen. checkRootPath accepts an absolute path, adds a trailing
 * slash, and writes root only when it accepts. isReservedRoot flags system and shared folders
 * themselves, in any spelling. openStorageRoot opens a root only when its real path exists and is
 * not reserved. The link cases build symlinks to /etc and /tmp inside a temporary directory and
 * remove them afterwards.
 */
#include "server/root_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "util/root_folder.h"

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
    // root starts as "unchanged", so a refusal that still wrote into it would fail the second
    // check.
    EXPECT_EQ(checkRootPath(c.path, root), c.accepted) << c.path;
    EXPECT_EQ(root, c.accepted ? c.root : "unchanged");
}

// 62 characters plus the appended '/' fill the 64-byte buffer exactly.
const std::string kLongest = "/" + std::string(61, 'a');

// kLongest has 62 characters and is stored as 63 with the slash, so kLongest plus "b" is refused.
// kLongest plus "/" already ends in a slash and passes. A ".." component is refused, but "a..b" is
// not. A newline or a DEL byte refuses the path.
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

TEST(ReservedRootTest, SystemAndSharedFoldersThemselvesAreRefused) {
    // Doubled slashes, "." parts and a missing trailing slash do not get a reserved folder past
    // the check.
    for (const char* path : {"/",
                             "/data/",
                             "/data/vendor/",
                             "/data/media/",
                             "/data/media/0/",
                             "/data/media",
                             "//data/./media/0",
                             "/storage/",
                             "/storage/emulated/",
                             "/storage/emulated/0/",
                             "/sdcard/",
                             "/system/",
                             "/vendor/",
                             "/mnt/",
                             "/proc/",
                             "/sys/",
                             "/dev/",
                             "/etc/",
                             "/tmp/",
                             "/data",
                             "//storage//emulated/./0",
                             "/sdcard/.",
                             "/tmp"}) {
        std::string root = "unchanged";
        EXPECT_TRUE(isReservedRoot(path)) << path;
        EXPECT_FALSE(checkRootPath(path, root)) << path;
        EXPECT_EQ(root, "unchanged");
    }
    // A dedicated folder below them stays allowed.
    for (const char* path : {"/storage/emulated/0/Vesk/", "/data/vendor/logs/", "/sdcard/logs",
                             "/tmp/vesk/", "/data/keep/"}) {
        // A default-constructed root is enough here, since only acceptance is checked.
        std::string root;
        EXPECT_FALSE(isReservedRoot(path)) << path;
        EXPECT_TRUE(checkRootPath(path, root)) << path;
    }
}

TEST(ReservedRootTest, LinkToAReservedFolderIsRefused) {
    char dir[] = "/tmp/vesk-root-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/etc-link";
    // The link lies inside an allowed temporary folder, so its refusal shows the check goes by
    // where the link leads.
    ASSERT_EQ(symlink("/etc", link.c_str()), 0);
    std::string root;
    EXPECT_FALSE(checkRootPath(link + "/", root));
    EXPECT_TRUE(checkRootPath(std::string(dir) + "/", root));
    unlink(link.c_str());
    rmdir(dir);
}

TEST(ReservedRootTest, StorageRootIsOpenedOnlyWhenItsRealPathIsNotReserved) {
    char dir[] = "/tmp/vesk-root-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string base = dir;
    // keep is a real folder and keep-link points at it. etc-link and tmp-link lead to reserved
    // folders, and missing does not exist.
    ASSERT_EQ(mkdir((base + "/keep").c_str(), 0700), 0);
    ASSERT_EQ(symlink("/etc", (base + "/etc-link").c_str()), 0);
    ASSERT_EQ(symlink("/tmp/", (base + "/tmp-link").c_str()), 0);
    ASSERT_EQ(symlink((base + "/keep").c_str(), (base + "/keep-link").c_str()), 0);
    const struct {
        std::string root;
        bool opened;
    } cases[] = {
        {base + "/keep/", true},      {base + "/keep-link/", true}, {base + "/etc-link/", false},
        {base + "/tmp-link/", false}, {base + "/missing/", false},  {"/etc/", false},
    };
    for (const auto& c : cases) {
        const int fd = openStorageRoot(c.root);
        // A non-negative descriptor means the root was opened; it is closed at once.
        EXPECT_EQ(fd >= 0, c.opened) << c.root;
        if (fd >= 0) close(fd);
    }
    for (const char* name : {"/etc-link", "/tmp-link", "/keep-link", "/keep"}) {
        // remove deletes the links, not their targets, and then keep, which is empty by then.
        remove((base + name).c_str());
    }
    rmdir(dir);
}

}  // namespace
