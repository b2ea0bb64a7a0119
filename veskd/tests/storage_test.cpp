/*
 * Tests the storage tree functions against a throwaway folder. Each test points the process-wide
 * storage root at a fresh TempTree, then checks four things: creating the folder tree, stopping at
 * the first folder that cannot be made, the length limit on the root, and clearing the tree. SetUp
 * must move the root before any test body runs. TearDown puts the shared-storage default back, so
 * later tests never see a root inside a folder that has already been removed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/temp_tree.h"
#include "util/log_config.h"
#include "util/vesk_paths.h"
#include "util/vesk_storage.h"

namespace {

// Each test gets its own temporary tree, since set_vesk_root changes state shared by the whole
// process.
class StorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The root sits one level below the temporary folder, so a test can also create files
        // beside it, such as the link target "outside/keep".
        root_ = tree_.path() + "Vesk/";
        ASSERT_EQ(set_vesk_root(root_.c_str()), 0);
    }
    void TearDown() override { set_vesk_root("/storage/emulated/0/Vesk/"); }

    TempTree tree_;
    std::string root_;
};

// Listed in sorted order because listFolder sorts, so the vectors compare directly.
const std::vector<std::string> kTopLevel = {"AndroidLog", "ModemLog", "NetworkLog", "OtherLog",
                                            "log_config.json"};
const std::vector<std::string> kAndroidLog = {"anrs", "bugreports", "dmesgs", "logcats",
                                              "tomestones"};

TEST_F(StorageTest, CreatesTheTreeAndRecordsTheRoot) {
    EXPECT_EQ(create_vesk_folder(), 0);
    EXPECT_EQ(listFolder(root_), kTopLevel);
    EXPECT_EQ(listFolder(root_ + "AndroidLog"), kAndroidLog);
    char path[64];
    ASSERT_EQ(parse_log_config(path, "log_path"), 0);
    EXPECT_EQ(path, root_);
    // A second run finds everything in place.
    EXPECT_EQ(create_vesk_folder(), 0);
    EXPECT_EQ(create_folder(root_.c_str()), 0);
}

TEST_F(StorageTest, StopsAtTheFirstFolderThatCannotBeCreated) {
    ASSERT_EQ(create_folder(root_.c_str()), 0);
    // A file where the first sub-folder belongs blocks its children; later folders of
    // the list must not be attempted.
    ASSERT_TRUE(writeFile(root_ + "AndroidLog", "not a folder"));
    EXPECT_EQ(create_vesk_folder(), 1);
    EXPECT_FALSE(exists(root_ + "NetworkLog"));
    EXPECT_FALSE(exists(root_ + "log_config.json"));

    // Parents that do not exist are expected to make create_folder fail with 1, not to be created.
    EXPECT_EQ(create_folder((tree_.path() + "missing/parent/").c_str()), 1);
}

TEST_F(StorageTest, RootsThatDoNotFitAreRefused) {
    std::string longest(48, 'r');  // plus "log_config.json" fills 63 bytes
    EXPECT_EQ(set_vesk_root(longest.c_str()), 0);
    EXPECT_EQ(vesk_config_path(), longest + "log_config.json");
    // One byte more than fits is refused, and the previous root stays in place, as the next check
    // shows.
    EXPECT_EQ(set_vesk_root((longest + "r").c_str()), 1);
    EXPECT_EQ(vesk_root(), longest);
}

TEST_F(StorageTest, ClearRemovesEverythingButTheSettingsFile) {
    ASSERT_EQ(create_vesk_folder(), 0);
    // Changing a setting makes the file differ from the initial text, so the comparison after the
    // clear shows the file was left untouched.
    ASSERT_EQ(update_log_config("logcat", "log_type"), 0);
    std::string settings = readFile(root_ + "log_config.json");
    // Awkward names: spaces, a newline, a leading dash, a dot file, a deep path and a name that
    // only starts with the settings file's name.
    const std::string files[] = {
        "AndroidLog/logcats/logcat1.txt",
        "AndroidLog/dmesgs/dmesg1.txt0",
        "OtherLog/wifi/deep/er/file",
        "name with spaces",
        "new\nline",
        "ModemLog/log_config.json.bak",
        ".hidden",
        "-rf",
    };
    for (const std::string& file : files) ASSERT_TRUE(writeFile(root_ + file, "data"));
    // A link out of the tree goes, its target stays.
    ASSERT_TRUE(writeFile(tree_.path() + "outside/keep", "keep"));
    ASSERT_EQ(symlink((tree_.path() + "outside").c_str(), (root_ + "link").c_str()), 0);

    EXPECT_EQ(clear_all_vesk(), 0);

    // After clearing, the folder skeleton is still there, with every folder empty.
    EXPECT_EQ(listFolder(root_), kTopLevel);
    EXPECT_EQ(listFolder(root_ + "AndroidLog"), kAndroidLog);
    for (const std::string& folder : kAndroidLog) {
        EXPECT_TRUE(listFolder(root_ + "AndroidLog/" + folder).empty()) << folder;
    }
    for (const char* folder : {"ModemLog", "NetworkLog", "OtherLog"}) {
        EXPECT_TRUE(listFolder(root_ + folder).empty()) << folder;
    }
    EXPECT_EQ(readFile(root_ + "log_config.json"), settings);
    EXPECT_EQ(readFile(tree_.path() + "outside/keep"), "keep");
}

}  // namespace
