// Feeds arbitrary file contents to the reader of the daemon's settings file. The reader takes
// the file from the storage root, so each input is written to the settings file of a root in
// this process's own temporary folder.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "util/fd_io.h"
#include "util/log.h"
#include "util/log_config.h"
#include "util/vesk_paths.h"

namespace {

// The settings keys the daemon reads.
constexpr const char* keys[] = {"version",  "log_auto",   "log_type",
                                "log_path", "catch_time", "out_date"};
// Destination sizes: a tight one, the daemon's 64-byte texts and a roomy one.
constexpr size_t buffer_sizes[] = {1, 4, kVeskPathSize, 512};

std::string temp_root;

void remove_temp_root() {
    unlink(vesk_config_path().c_str());
    unlink((vesk_config_path() + ".tmp").c_str());
    rmdir(temp_root.c_str());
}

// A fresh folder per process, so that parallel fuzzing jobs do not share a settings file.
void make_temp_root() {
    char folder[] = "/tmp/veskd-config-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr || set_vesk_root((std::string(folder) + "/").c_str()) != 0) {
        std::perror("settings fuzzer root");
        std::abort();
    }
    temp_root = folder;
    std::atexit(remove_temp_root);
}

void write_settings(const uint8_t* data, size_t size) {
    const std::string path = vesk_config_path();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || !write_all(fd, reinterpret_cast<const char*>(data), size)) std::abort();
    close(fd);
}

void check(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gLogLevel = 0;  // the reader's complaints about bad files would drown the fuzzer's output
    make_temp_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxConfigFileBytes) return 0;
    write_settings(data, size);
    cJSON_Delete(prepare_parse_json(vesk_config_path().c_str()));

    for (const char* key : keys) {
        for (size_t capacity : buffer_sizes) {
            // Exactly `capacity` bytes, so that a write past the destination is caught.
            std::unique_ptr<char[]> buffer(new char[capacity]);
            std::memset(buffer.get(), 'x', capacity);
            if (parse_log_config(buffer.get(), capacity, key) == 0) {
                const size_t length = strnlen(buffer.get(), capacity);
                check(length > 0 && length < capacity);
            } else {
                check(buffer[0] == 'x');  // a refused value leaves the destination untouched
            }
        }
    }
    return 0;
}
