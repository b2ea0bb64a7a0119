// The call record: one line per stack call, appended to the file named by ZENK_BT_RECORD.
// The file is opened on the first call; with ZENK_BT_RECORD_TIMES=1 each line starts with
// the milliseconds since the library was loaded.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "standin.h"

namespace zenkbt {

namespace {

const auto loaded_at = std::chrono::steady_clock::now();

struct RecordFile {
    std::mutex lock;
    int fd = -2;  // -2: not opened yet, -1: no record wanted or not writable
};

RecordFile& record_file() {
    static RecordFile file;
    return file;
}

}  // namespace

void record_line(const std::string& line) {
    RecordFile& file = record_file();
    std::lock_guard<std::mutex> hold(file.lock);
    if (file.fd == -2) {
        const char* path = std::getenv("ZENK_BT_RECORD");
        file.fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666) : -1;
        if (path && file.fd < 0) std::perror("bluetooth stand-in: call record");
    }
    if (file.fd < 0) return;
    std::string text;
    const char* times = std::getenv("ZENK_BT_RECORD_TIMES");
    if (times && std::string(times) == "1") {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - loaded_at)
                      .count();
        text = std::to_string(ms) + " ";
    }
    text += line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(file.fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace zenkbt
