#include "HandleAndroidLog/kernel_log_copier.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/temp_tree.h"

namespace {

using End = KernelLogCopier::End;

// Feeds `input` through a pipe in pieces of `chunk` bytes from another thread and copies it
// into numbered files until the source yields nothing. Returns the files' contents.
std::vector<std::string> copyAll(const std::string& input, uint64_t limit, size_t chunk,
                                 const TempTree& tree) {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    std::thread feeder([&] {
        for (size_t fed = 0; fed < input.size(); fed += chunk) {
            size_t piece = std::min(chunk, input.size() - fed);
            EXPECT_EQ(write(fds[1], input.data() + fed, piece), static_cast<ssize_t>(piece));
        }
        close(fds[1]);
    });
    std::atomic<bool> running{true};
    KernelLogCopier copier(fds[0], running, limit);
    std::vector<std::string> files;
    End end = End::Rolled;
    for (int n = 0; end == End::Rolled && n < 1000; ++n) {
        std::string name = tree.path() + "out" + std::to_string(n);
        int out = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        copier.startFile();
        end = copier.copyInto(out);
        close(out);
        files.push_back(readFile(name));
    }
    EXPECT_EQ(end, End::Idle);
    feeder.join();
    close(fds[0]);
    return files;
}

TEST(KernelLogCopierTest, RollsAfterTheLineThatPassesTheLimit) {
    TempTree tree;
    std::string input;
    for (int i = 0; i < 200; ++i) input += "<6>[" + std::to_string(i) + "] kernel line\n";
    for (size_t chunk : {size_t{7}, size_t{4096}}) {
        std::vector<std::string> files = copyAll(input, 100, chunk, tree);
        std::string joined;
        for (size_t i = 0; i < files.size(); ++i) {
            joined += files[i];
            if (i + 1 < files.size()) {
                // Past the limit by at most one line, never cut inside a line.
                EXPECT_GT(files[i].size(), 100u);
                EXPECT_LE(files[i].size(), 100u + 25u);
                EXPECT_EQ(files[i].back(), '\n');
                std::string withoutLast =
                    files[i].substr(0, files[i].rfind('\n', files[i].size() - 2) + 1);
                EXPECT_LE(withoutLast.size(), 100u);
            }
        }
        EXPECT_EQ(joined, input) << chunk;
        EXPECT_GT(files.size(), 10u);
    }
}

TEST(KernelLogCopierTest, LongLinesCountIn1023CharacterPieces) {
    TempTree tree;
    // A 2500-character line is three pieces: 1023, 1023 and 454 plus the line feed. With
    // a limit of 1500 the file ends after the second piece.
    std::string input = std::string(2500, 'k') + "\nnext\n";
    std::vector<std::string> files = copyAll(input, 1500, 300, tree);
    ASSERT_GE(files.size(), 2u);
    EXPECT_EQ(files[0].size(), 2046u);
    EXPECT_EQ(files[1], std::string(454, 'k') + "\nnext\n");
}

TEST(KernelLogCopierTest, StopsWhenTheFlagIsCleared) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    std::atomic<bool> running{false};
    KernelLogCopier copier(fds[0], running, 100);
    TempTree tree;
    int out = open((tree.path() + "x").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_EQ(copier.copyInto(out), End::Stopped);
    running = true;
    ASSERT_EQ(write(fds[1], "a\n", 2), 2);
    close(out);
    // A file that cannot be written ends the copy.
    int readOnly = open((tree.path() + "x").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(copier.copyInto(readOnly), End::WriteFailed);
    close(readOnly);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
