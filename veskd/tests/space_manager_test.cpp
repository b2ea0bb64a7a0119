/*
 * Tests how FileWatcher deletes expired logs and frees space under a temporary root. Free space is
 * faked through setAvailableBytesQuery, large files are sparse so they cost no disk, and
 * setModified gives each file an age. freeSpace is checked for when it deletes, for its
 * oldest-first steps of five, for sparing log_config.json, for stopping once space suffices and
 * for not following links. measureTree is checked for how it sizes a tree, and runPass for using
 * the current root and retention.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "tests/temp_tree.h"
#include "util/file_watcher.h"
#include "util/tree_ops.h"
#include "util/vesk_paths.h"

namespace {

constexpr int64_t kMiB = 1024 * 1024;
constexpr std::time_t kDay = 86400;

class SpaceManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = tree_.path();
        ASSERT_EQ(set_vesk_root(root_.c_str()), 0);
        // 6000 MiB free by default, enough that no pass deletes unless a test lowers it.
        setFree(6000 * kMiB);
    }
    void TearDown() override {
        // Clears the fake query and the retention so they cannot carry into later tests.
        FileWatcher::setAvailableBytesQuery(nullptr);
        g_retention_days.store(0);
        set_vesk_root("/storage/emulated/0/Vesk/");
    }

    // The file system reports `bytes` free.
    void setFree(int64_t bytes) {
        free_ = bytes;
        FileWatcher::setAvailableBytesQuery([this](const char* root) {
            // Each query must be for the test's root.
            EXPECT_STREQ(root, root_.c_str());
            return free_;
        });
    }

    // Sparse files of `size` bytes each, the first one the oldest.
    void addAgedFiles(const std::vector<std::string>& names, int64_t size, std::time_t first) {
        for (size_t i = 0; i < names.size(); ++i) {
            ASSERT_TRUE(writeSparseFile(root_ + names[i], size));
            // Each file is 60 seconds newer than the one before, so age order equals list order.
            ASSERT_TRUE(setModified(root_ + names[i], first + static_cast<std::time_t>(i) * 60));
        }
    }

    TempTree tree_;
    std::string root_;
    int64_t free_ = 0;
};

TEST_F(SpaceManagerTest, RetentionCountsWholeDays) {
    const std::time_t now = 1700000000;
    struct Aged {
        const char* name;
        std::time_t age;
        bool kept;
    };
    const Aged files[] = {
        {"AndroidLog/logcats/new.txt", 0, true},
        {"AndroidLog/logcats/three_days.txt", 3 * kDay + kDay - 1, true},
        {"AndroidLog/dmesgs/four_days.txt0", 4 * kDay, false},
        {"OtherLog/deep/a b\nc", 10 * kDay, false},
        {"log_config.json", 30 * kDay, true},
        {"ModemLog/log_config.json", 30 * kDay, true},
        {"future", -5 * kDay, true},
    };
    for (const Aged& f : files) {
        ASSERT_TRUE(writeFile(root_ + f.name, "x"));
        ASSERT_TRUE(setModified(root_ + f.name, now - f.age));
    }
    // A retention of 0 removes nothing, however old the files are.
    EXPECT_EQ(FileWatcher::removeExpired(root_.c_str(), 0, now), 0);
    for (const Aged& f : files) EXPECT_TRUE(exists(root_ + f.name)) << f.name;

    // Age counts in whole days: 3 days plus 86399 seconds is still 3 and is kept, while exactly 4
    // days exceeds 3 and goes. log_config.json is kept at any depth, future files are kept, and
    // folders stay.
    EXPECT_EQ(FileWatcher::removeExpired(root_.c_str(), 3, now), 2);
    for (const Aged& f : files) EXPECT_EQ(exists(root_ + f.name), f.kept) << f.name;
    EXPECT_TRUE(exists(root_ + "OtherLog/deep"));  // folders stay
}

TEST_F(SpaceManagerTest, DeletesOnlyWhenSpaceIsShortAndTheTreeLarge) {
    struct Case {
        int64_t freeBytes;
        int64_t treeBytes;  // in 10 files
        bool deletes;
    };
    // Free space equal to kMinFreeBytes still deletes nothing, and with 1024 MiB free a 400 MiB
    // tree is left alone while a 600 MiB one is trimmed.
    const Case cases[] = {
        {6000 * kMiB, 2000 * kMiB, false},  // plenty of space
        {FileWatcher::kMinFreeBytes, 2000 * kMiB, false},
        {1024 * kMiB, 400 * kMiB, false},  // small tree
        {1024 * kMiB, 600 * kMiB, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (int i = 0; i < 10; ++i)
            names.push_back("NetworkLog/any" + std::to_string(i) + ".pcap");
        // The same ten names are written again at each case's size, replacing the previous case's
        // files.
        addAgedFiles(names, c.treeBytes / 10, 1600000000);
        setFree(c.freeBytes);
        int removed = FileWatcher::freeSpace(root_.c_str());
        EXPECT_EQ(removed > 0, c.deletes) << c.freeBytes << " " << c.treeBytes;
    }
}

TEST_F(SpaceManagerTest, OldestFivePerStepUntilTheTreeFits) {
    // 12 files of 60 MiB: 720 MiB; each step of five takes 300 MiB, so one step is enough.
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        std::string folder = i % 2 ? "AndroidLog/logcats/" : "AndroidLog/dmesgs/";
        // Folders alternate, so the five oldest span both; names with a space and a newline are
        // handled as plain names.
        names.push_back(folder + "f " + std::to_string(i) + (i == 3 ? "\nx" : ""));
    }
    addAgedFiles(names, 60 * kMiB, 1600000000);
    // The settings file is the oldest of all and is still spared.
    ASSERT_TRUE(writeFile(root_ + "log_config.json", "{}"));
    ASSERT_TRUE(setModified(root_ + "log_config.json", 1000000000));
    setFree(1024 * kMiB);

    // Files 0 to 4 are the oldest logs and the only ones removed.
    EXPECT_EQ(FileWatcher::freeSpace(root_.c_str()), 5);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(exists(root_ + names[i]), i >= 5) << i;
    EXPECT_TRUE(exists(root_ + "log_config.json"));
}

TEST_F(SpaceManagerTest, StepsRepeatAndStopWhenFreeSpaceIsReached) {
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) names.push_back("ModemLog/m" + std::to_string(100 + i));
    addAgedFiles(names, 100 * kMiB, 1600000000);
    // Every deleted file frees its size; 5242880000 bytes are reached in the third step.
    FileWatcher::setAvailableBytesQuery([this, &names](const char*) {
        int64_t gone = 0;
        for (const std::string& name : names) gone += exists(root_ + name) ? 0 : 100 * kMiB;
        return 3800 * kMiB + gone;
    });
    // Free space reads 4300 MiB after one step, 4800 after two and 5300 after three, so 15 files
    // go and 15 stay.
    EXPECT_EQ(FileWatcher::freeSpace(root_.c_str()), 15);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(exists(root_ + names[i]), i >= 15) << i;
}

TEST_F(SpaceManagerTest, NothingDeletableEndsThePass) {
    // The only file is the spared settings file, so the pass deletes nothing and still ends,
    // returning 0.
    ASSERT_TRUE(writeSparseFile(root_ + "log_config.json", 900 * kMiB));
    setFree(10 * kMiB);
    EXPECT_EQ(FileWatcher::freeSpace(root_.c_str()), 0);
    EXPECT_TRUE(exists(root_ + "log_config.json"));
}

TEST_F(SpaceManagerTest, MeasureCountsFilesAndFolders) {
    ASSERT_TRUE(writeFile(root_ + "a/b/c", std::string(1000, 'x')));
    ASSERT_TRUE(writeFile(root_ + "a/d", std::string(24, 'x')));
    struct stat st {};
    int64_t folders = 0;
    for (const char* folder : {"", "a", "a/b"}) {
        ASSERT_EQ(stat((root_ + folder).c_str(), &st), 0);
        // Folders count with their own st_size, added to the 1000 + 24 file bytes.
        folders += st.st_size;
    }
    EXPECT_EQ(FileWatcher::measureTree(root_.c_str()), 1024 + folders);
    // A missing root measures as -1.
    EXPECT_EQ(FileWatcher::measureTree((root_ + "missing/").c_str()), -1);
}

TEST_F(SpaceManagerTest, LinkToALargeFolderIsNotMeasuredThrough) {
    // A link inside the root to a folder elsewhere holding 2 GiB: the tree itself is small,
    // so even with space short no log may be deleted.
    TempTree elsewhere;
    ASSERT_TRUE(writeSparseFile(elsewhere.path() + "big", 2048 * kMiB));
    ASSERT_EQ(symlink(elsewhere.path().c_str(), (root_ + "link").c_str()), 0);
    addAgedFiles({"AndroidLog/logcats/logcat.txt", "AndroidLog/dmesgs/dmesg.txt0"}, kMiB,
                 1600000000);
    setFree(1024 * kMiB);

    // The link is not followed, so the measure stays near the 2 MiB of logs.
    EXPECT_LT(FileWatcher::measureTree(root_.c_str()), 10 * kMiB);
    EXPECT_EQ(FileWatcher::freeSpace(root_.c_str()), 0);
    EXPECT_TRUE(exists(root_ + "AndroidLog/logcats/logcat.txt"));
    EXPECT_TRUE(exists(root_ + "AndroidLog/dmesgs/dmesg.txt0"));
    EXPECT_TRUE(exists(elsewhere.path() + "big"));
}

TEST_F(SpaceManagerTest, FolderSwappedForALinkAfterTheListingRedirectsNoDeletion) {
    // 12 files of 100 MiB: the first step takes the five in AndroidLog/dmesgs/, the tree
    // still holds 700 MiB, so the second step goes for ModemLog/ - which is by then a link
    // to a folder holding files of the same names.
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back((i < 5 ? "AndroidLog/dmesgs/d" : "ModemLog/m") + std::to_string(i));
    }
    addAgedFiles(names, 100 * kMiB, 1600000000);
    TempTree elsewhere;
    for (int i = 5; i < 12; ++i) {
        ASSERT_TRUE(writeFile(elsewhere.path() + "m" + std::to_string(i), "precious"));
    }
    int queries = 0;
    FileWatcher::setAvailableBytesQuery([&](const char*) {
        // The second query swaps ModemLog for a link to the outside folder in the middle of the
        // pass.
        if (++queries == 2) {
            EXPECT_TRUE(removeTree(root_ + "ModemLog"));
            EXPECT_EQ(symlink(elsewhere.path().c_str(), (root_ + "ModemLog").c_str()), 0);
        }
        return 1024 * kMiB;
    });

    FileWatcher::freeSpace(root_.c_str());
    // At least two queries show the swap happened during the pass; the outside files must survive.
    EXPECT_GE(queries, 2);
    for (int i = 5; i < 12; ++i) {
        EXPECT_EQ(readFile(elsewhere.path() + "m" + std::to_string(i)), "precious") << i;
    }
}

TEST_F(SpaceManagerTest, PassUsesTheCurrentRootAndRetention) {
    ASSERT_TRUE(writeFile(root_ + "old", "x"));
    ASSERT_TRUE(setModified(root_ + "old", std::time(nullptr) - 5 * kDay));
    // With a retention of 0 the five-day-old file stays; with 2 it goes, showing runPass reads
    // g_retention_days at each call.
    FileWatcher::runPass();
    EXPECT_TRUE(exists(root_ + "old"));
    g_retention_days.store(2);
    FileWatcher::runPass();
    EXPECT_FALSE(exists(root_ + "old"));
}

}  // namespace
