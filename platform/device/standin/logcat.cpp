// Log buffer tool: "-c" clears (nothing to clear here), "-f FILE [-r KB] [-n N]" writes lines
// into FILE and rotates it, "-d" dumps a few lines, anything else streams lines to stdout.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "standin.h"

namespace device::standin {
namespace {

constexpr long kLineIntervalMs = 5;
constexpr int kDumpLines = 20;
constexpr long kDefaultRotations = 4;
// Caps the rotate size at 2^30 KB, so the byte limit still fits a 64-bit long after multiplying by
// 1024.
constexpr long kMaxRotateKb = 1L << 30;
constexpr long kMaxRotations = 1000;

// Append-only log file that, once it reaches limit_ bytes, is shifted into numbered copies and
// reopened empty; size_ tracks the file's current length.
class RotatingFile {
  public:
    RotatingFile(std::string path, long limitBytes, long rotations)
        : path_(std::move(path)), limit_(limitBytes), rotations_(rotations) {}

    bool open(bool truncate) {
        fd_ = ::open(path_.c_str(),
                     O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND), 0644);
        if (fd_ < 0) return false;
        struct stat st {};
        // Appending continues an existing file, so its current length counts toward the limit.
        size_ = fstat(fd_, &st) == 0 ? st.st_size : 0;
        return true;
    }

    bool write(const std::string& line) {
        if (!writeAll(fd_, line)) return false;
        size_ += static_cast<long>(line.size());
        // A limit of 0 (no "-r") never rotates; the line that crosses the limit is written first,
        // so a file may end slightly over it.
        if (limit_ > 0 && size_ >= limit_) return rotate();
        return true;
    }

  private:
    std::string numbered(long n) const { return path_ + "." + std::to_string(n); }

    // FILE.1 is the newest rotation, FILE.N the oldest; what falls off the end is lost.
    bool rotate() {
        close(fd_);
        // With 3 rotations: FILE.2 becomes FILE.3, FILE.1 becomes FILE.2, then FILE becomes
        // FILE.1; moving the oldest first keeps each rename from overwriting a younger copy.
        for (long n = rotations_ - 1; n >= 1; --n)
            rename(numbered(n).c_str(), numbered(n + 1).c_str());
        if (rotations_ >= 1) rename(path_.c_str(), numbered(1).c_str());
        // With 0 rotations nothing is renamed and the file is simply truncated.
        return open(true);
    }

    std::string path_;
    long limit_;
    long rotations_;
    int fd_ = -1;
    long size_ = 0;
};

int writeToFile(const Args& args, const std::string& path) {
    long limitBytes = 0;
    if (auto kb = optionValue(args, "-r")) {
        auto parsed = parseCount(*kb, kMaxRotateKb);
        if (!parsed) {
            fprintf(stderr, "logcat: invalid rotate size '%s'\n", kb->c_str());
            return 1;
        }
        // E.g. "-r 16" gives a 16384-byte limit.
        limitBytes = *parsed * 1024;
    }
    long rotations = kDefaultRotations;
    if (auto n = optionValue(args, "-n")) {
        auto parsed = parseCount(*n, kMaxRotations);
        if (!parsed) {
            fprintf(stderr, "logcat: invalid rotation count '%s'\n", n->c_str());
            return 1;
        }
        rotations = *parsed;
    }
    RotatingFile file(path, limitBytes, rotations);
    if (!file.open(false)) {
        perror(("logcat: cannot open " + path).c_str());
        return 1;
    }
    // Only a write error ends this loop.
    for (unsigned long long seq = 0;; ++seq) {
        if (!file.write(sampleLogLine("logcat", seq))) {
            perror(("logcat: cannot write " + path).c_str());
            return 1;
        }
        sleepMillis(kLineIntervalMs);
    }
}

}  // namespace

int runLogcat(const Args& args) {
    if (hasFlag(args, "-c")) return 0;
    if (auto path = optionValue(args, "-f")) return writeToFile(args, *path);
    const bool dumpOnly = hasFlag(args, "-d");
    // "-d" stops after kDumpLines lines with no pause; otherwise the loop runs until a write to
    // stdout fails.
    for (unsigned long long seq = 0; !dumpOnly || seq < kDumpLines; ++seq) {
        if (!writeAll(STDOUT_FILENO, sampleLogLine("logcat", seq))) return 1;
        if (!dumpOnly) sleepMillis(kLineIntervalMs);
    }
    return 0;
}

}  // namespace device::standin
