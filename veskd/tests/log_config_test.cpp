/*
 * Exercises the JSON settings file functions against a throwaway root. SetUp points set_vesk_root
 * at a temporary tree and caches vesk_config_path, and TearDown points it back at the default.
 * members() parses the file again with cJSON to show the keys in file order. The tests cover
 * recreating the default document, updating and reading single keys, refusing broken JSON and
 * oversized values, concurrent and interrupted writers, and a temporary file name that may already
 * be occupied.
 */
#include "util/log_config.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/temp_tree.h"
#include "util/vesk_paths.h"

namespace {

class LogConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(tree_.path().empty());
        ASSERT_EQ(set_vesk_root(tree_.path().c_str()), 0);
        config_ = vesk_config_path();
    }
    // Restores the default root so later tests never resolve paths inside a deleted temporary
    // tree.
    void TearDown() override { set_vesk_root("/storage/emulated/0/Vesk/"); }

    // Keys of the document in file order with their string values.
    std::vector<std::pair<std::string, std::string>> members() {
        std::vector<std::pair<std::string, std::string>> out;
        cJSON* doc = cJSON_Parse(readFile(config_).c_str());
        // A document that fails to parse yields an empty list, and non-string values show as "?".
        for (cJSON* item = doc != nullptr ? doc->child : nullptr; item; item = item->next) {
            out.emplace_back(item->string, cJSON_IsString(item) ? item->valuestring : "?");
        }
        cJSON_Delete(doc);
        return out;
    }

    TempTree tree_;
    std::string config_;
};

using Members = std::vector<std::pair<std::string, std::string>>;

// The default keys, in the order the recreated document lists them.
const Members kDefaults = {{"version", "1.2"}, {"log_auto", "no"},
                           {"log_type", ""},   {"log_path", "/storage/emulated/0/Vesk/"},
                           {"catch_time", ""}, {"out_date", "0"}};

TEST_F(LogConfigTest, MissingOrEmptyFileIsRecreatedFromTheDefaultDocument) {
    // On the first pass the fresh tree has no file; on the second the file exists but is empty.
    for (bool empty : {false, true}) {
        if (empty) {
            ASSERT_TRUE(writeFile(config_, ""));
        }
        cJSON* doc = prepare_parse_json(config_.c_str());
        ASSERT_NE(doc, nullptr);
        cJSON_Delete(doc);
        EXPECT_EQ(readFile(config_),
                  "{\n    \"version\": \"1.2\",\n    \"log_auto\": \"no\",\n    \"log_type\": "
                  "\"\",\n    \"log_path\": \"/storage/emulated/0/Vesk/\",\n    \"catch_time\": "
                  "\"\",\n    \"out_date\": \"0\"\n}");
        // The written text equals init_buf.
        EXPECT_EQ(readFile(config_), init_buf);
    }
}

TEST_F(LogConfigTest, RewritingAKeyKeepsTheOthersInOrder) {
    EXPECT_EQ(update_log_config("logcat,dmesg", "log_type"), 0);
    EXPECT_EQ(update_log_config("yes", "log_auto"), 0);
    Members expected = kDefaults;
    // Indices 1 and 2 are log_auto and log_type; both updates land without reordering the keys.
    expected[1].second = "yes";
    expected[2].second = "logcat,dmesg";
    EXPECT_EQ(members(), expected);

    char type[64] = "unchanged";
    EXPECT_EQ(parse_log_config(type, "log_type"), 0);
    EXPECT_STREQ(type, "logcat,dmesg");
    // An empty value and a missing key both report 1 and leave the buffer alone.
    strcpy(type, "unchanged");
    EXPECT_EQ(parse_log_config(type, "catch_time"), 1);
    EXPECT_EQ(parse_log_config(type, "no_such_key"), 1);
    EXPECT_STREQ(type, "unchanged");
}

TEST_F(LogConfigTest, StoringTheValueAlreadyThereRewritesNothing) {
    ASSERT_EQ(update_log_config("logcat", "log_type"), 0);
    struct stat before {};
    ASSERT_EQ(stat(config_.c_str(), &before), 0);
    EXPECT_EQ(update_log_config("logcat", "log_type"), 0);
    EXPECT_EQ(update_log_config("no", "log_auto"), 0);
    struct stat after {};
    ASSERT_EQ(stat(config_.c_str(), &after), 0);
    // Equal inode numbers show the second and third calls left the file alone, while a different
    // value replaces the file with a new inode.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was written again";
    EXPECT_EQ(update_log_config("dmesg", "log_type"), 0);
    ASSERT_EQ(stat(config_.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
}

TEST_F(LogConfigTest, MissingKeyReportsOneAndWritesTheDocumentBackUnchanged) {
    ASSERT_EQ(update_log_config("3", "out_date"), 0);
    Members before = members();
    std::string printedBefore = readFile(config_);
    // Besides the return of 1, the printed text stays byte for byte the same.
    EXPECT_EQ(update_log_config("x", "no_such_key"), 1);
    EXPECT_EQ(members(), before);
    EXPECT_EQ(readFile(config_), printedBefore);
}

TEST_F(LogConfigTest, InvalidJsonIsLeftUntouched) {
    const std::string broken = "{ \"log_auto\": \"yes\", ";
    ASSERT_TRUE(writeFile(config_, broken));
    char value[8] = "";
    // Update and read both report 1, and prepare_parse_json returns null instead of recreating the
    // defaults over the broken text.
    EXPECT_EQ(update_log_config("no", "log_auto"), 1);
    EXPECT_EQ(parse_log_config(value, "log_auto"), 1);
    EXPECT_EQ(prepare_parse_json(config_.c_str()), nullptr);
    EXPECT_EQ(readFile(config_), broken);
}

TEST_F(LogConfigTest, ValuesLongerThanTheBufferAreRefusedNotCut) {
    ASSERT_EQ(update_log_config("yesss", "log_auto"), 0);
    char flag[4] = "no";
    // flag holds three characters and a terminator, so the five-letter "yesss" is refused and flag
    // keeps "no", while "yes" fits exactly.
    EXPECT_EQ(parse_log_config(flag, "log_auto"), 1);
    EXPECT_STREQ(flag, "no");
    ASSERT_EQ(update_log_config("yes", "log_auto"), 0);
    EXPECT_EQ(parse_log_config(flag, "log_auto"), 0);
    EXPECT_STREQ(flag, "yes");

    std::string huge(5000, 'a');
    ASSERT_EQ(update_log_config(huge.c_str(), "log_type"), 0);
    char type[92];
    // The 5000-character value is stored intact even though a 92-byte buffer refuses it.
    EXPECT_EQ(parse_log_config(type, "log_type"), 1);
    EXPECT_EQ(members()[2].second, huge);
}

TEST_F(LogConfigTest, ReadFileToBufRefusesWhatItCannotReadWhole) {
    EXPECT_EQ(read_file_to_buf(nullptr), nullptr);
    EXPECT_EQ(read_file_to_buf((tree_.path() + "none").c_str()), nullptr);
    // A null path, a missing file, a folder and a file one byte over kMaxConfigFileBytes all yield
    // null; the sparse file costs no real disk space.
    EXPECT_EQ(read_file_to_buf(tree_.path().c_str()), nullptr);  // a folder
    ASSERT_TRUE(writeSparseFile(tree_.path() + "huge", kMaxConfigFileBytes + 1));
    EXPECT_EQ(read_file_to_buf((tree_.path() + "huge").c_str()), nullptr);
    ASSERT_TRUE(writeFile(tree_.path() + "small", "ab"));
    char* text = read_file_to_buf((tree_.path() + "small").c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "ab");
    free(text);
    // write_buf_to_file reports failure as 0 when the folder does not exist.
    EXPECT_EQ(write_buf_to_file((tree_.path() + "no/such/folder").c_str(), "x"), 0);
}

TEST_F(LogConfigTest, ConcurrentUpdatesOfDifferentKeysAllLand) {
    std::vector<std::thread> writers;
    const char* keys[] = {"log_auto", "log_type", "catch_time", "out_date"};
    for (const char* key : keys) {
        writers.emplace_back([key] {
            for (int i = 0; i < 20; ++i)
                update_log_config((std::string(key) + "-" + std::to_string(i)).c_str(), key);
        });
    }
    // Each key ends with its writer's last value "-19", so no update lost another thread's change.
    for (std::thread& writer : writers) writer.join();
    for (const char* key : keys) {
        char value[32];
        ASSERT_EQ(parse_log_config(value, key), 0);
        EXPECT_EQ(std::string(value), std::string(key) + "-19");
    }
}

// The root lies in shared storage: whatever sits under the temporary name (a planted link,
// the leftover of an unfinished write) is replaced, never written through.
TEST_F(LogConfigTest, TemporaryNameIsNeverWrittenThrough) {
    TempTree elsewhere;
    const std::string victim = elsewhere.path() + "victim";
    ASSERT_TRUE(writeFile(victim, "precious"));
    // A link at the temporary name that points at a file outside the root.
    ASSERT_EQ(symlink(victim.c_str(), (config_ + ".tmp").c_str()), 0);
    EXPECT_EQ(update_log_config("logcat", "log_type"), 0);
    EXPECT_EQ(readFile(victim), "precious");

    ASSERT_TRUE(writeFile(config_ + ".tmp", "leftover"));
    EXPECT_EQ(update_log_config("dmesg", "log_type"), 0);
    char type[16] = "";
    EXPECT_EQ(parse_log_config(type, "log_type"), 0);
    EXPECT_STREQ(type, "dmesg");
    // A regular leftover file at that name is replaced too, and none remains after the update.
    EXPECT_FALSE(exists(config_ + ".tmp"));
}

// A writer killed at an arbitrary point of an update leaves a document that still parses
// with every key.
TEST_F(LogConfigTest, KilledWriterLeavesAParsableFile) {
    ASSERT_EQ(update_log_config("x", "log_type"), 0);
    const std::string big(200000, 'v');
    for (int round = 0; round < 15; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            close(ready[0]);
            for (int i = 0;; ++i) {
                update_log_config((big + std::to_string(i)).c_str(), "log_type");
                // Readiness is signalled only after one full update, so the kill falls while the
                // file already holds a big value; (void)! discards write's result.
                if (i == 0) (void)!write(ready[1], "r", 1);
            }
        }
        close(ready[1]);
        char byte;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        // Delays grow by 0.7 ms per round, from 0 to 9.8 ms, to hit different points of a write.
        usleep(static_cast<useconds_t>(round * 700));
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
        Members now = members();
        ASSERT_EQ(now.size(), kDefaults.size()) << "round " << round;
        // Whichever update completed last, log_type still begins with the 200000-character text.
        EXPECT_EQ(now[2].second.compare(0, big.size(), big), 0);
    }
}

}  // namespace
