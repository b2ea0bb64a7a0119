/*
 * Reads and updates the JSON settings file under the storage root. Values are fetched and changed
 * by key, and the file is created from init_buf when it is missing or empty. Writes go to a ".tmp"
 * file beside the target, which is flushed and then renamed over it; the folder is then flushed
 * too, so a reader sees either the old or the new text. update_log_config and parse_log_config
 * hold one mutex around the whole read, parse and write, so calls in this process do not
 * interleave. Both return 0 on success, while write_buf_to_file returns 1 on success.
 */
#include "util/log_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "util/fd_io.h"
#include "util/log.h"
#include "util/vesk_paths.h"

// The initial settings text. update_log_config only replaces keys already present, so in a fresh
// file these are the keys it can change.
const char init_buf[] =
    "{\n"
    "    \"version\": \"1.2\",\n"
    "    \"log_auto\": \"no\",\n"
    "    \"log_type\": \"\",\n"
    "    \"log_path\": \"/storage/emulated/0/Vesk/\",\n"
    "    \"catch_time\": \"\",\n"
    "    \"out_date\": \"0\"\n"
    "}";

namespace {

// One read-change-write cycle of the settings file at a time.
std::mutex& configLock() {
    // A function-local static, so the mutex is built on first use whatever the order of static
    // initialization.
    static std::mutex lock;
    return lock;
}

struct JsonDeleter {
    void operator()(cJSON* doc) const { cJSON_Delete(doc); }
};
using JsonDoc = std::unique_ptr<cJSON, JsonDeleter>;

// Flushes the folder that holds `path` so that a rename in it survives a power cut.
void syncParentFolder(const std::string& path) {
    size_t slash = path.rfind('/');
    // Keeps the trailing slash: "/a/b/c.json" opens "/a/b/", and a bare file name uses the current
    // folder.
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

int openFresh(const char* path) {
    // O_EXCL with O_NOFOLLOW fails on any existing entry, a symbolic link included, instead of
    // opening it.
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool missingOrEmpty(const char* path) {
    struct stat st {};
    // A stat failure other than ENOENT, such as a permission error, does not count as missing, so
    // the file is not replaced then.
    if (stat(path, &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode) && st.st_size == 0;
}

}  // namespace

char* read_file_to_buf(const char* path) {
    if (path == nullptr) return nullptr;
    struct stat st {};
    // Rejects non-regular files, empty files and files over kMaxConfigFileBytes before allocating.
    // An empty file returns null so that prepare_parse_json can rewrite it.
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<size_t>(st.st_size) > kMaxConfigFileBytes) {
        return nullptr;
    }
    size_t size = static_cast<size_t>(st.st_size);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;  // vanished since the size was taken
    // One extra zeroed byte holds the terminator.
    char* buf = static_cast<char*>(std::calloc(size + 1, 1));
    size_t got = 0;
    while (buf != nullptr && got < size) {
        ssize_t n = read(fd, buf + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    // A short read, from a file that shrank since stat, is a failure rather than a cut-off result.
    if (buf == nullptr || got < size) {
        std::free(buf);
        return nullptr;
    }
    buf[size] = '\0';
    return buf;
}

int write_buf_to_file(const char* path, const char* text) {
    if (path == nullptr || text == nullptr) return 0;
    std::string temp = std::string(path) + ".tmp";
    // The root lies in shared storage: whatever already has the temporary name (a link
    // planted there, or the leftover of a write that never finished) is removed, never
    // written through, and the file is created afresh.
    int fd = openFresh(temp.c_str());
    if (fd < 0 && errno == EEXIST && unlink(temp.c_str()) == 0) fd = openFresh(temp.c_str());
    if (fd < 0) return 0;
    bool ok = write_all(fd, text, std::strlen(text)) && fsync(fd) == 0;
    // close is checked as well, since it can report a failed write. It runs even after a failed
    // write, so the descriptor is always released.
    ok = close(fd) == 0 && ok;
    // On any failure the temporary is removed and the target keeps its old content.
    if (!ok || rename(temp.c_str(), path) != 0) {
        unlink(temp.c_str());
        return 0;
    }
    syncParentFolder(path);
    return 1;
}

cJSON* prepare_parse_json(const char* path) {
    if (path == nullptr) {
        VLOGE(kTagCjson, "input para is NULL");
        return nullptr;
    }
    char* text = read_file_to_buf(path);
    // Only a missing or empty file is replaced by the defaults; an unreadable or oversized one is
    // left alone and reported.
    if (text == nullptr && missingOrEmpty(path)) {
        write_buf_to_file(path, init_buf);
        text = read_file_to_buf(path);
    }
    if (text == nullptr) {
        VLOGE(kTagCjson, "read file to buf failed");
        return nullptr;
    }
    cJSON* doc = cJSON_Parse(text);
    std::free(text);
    return doc;
}

int update_log_config(const char* value, const char* key) {
    if (value == nullptr || key == nullptr) return 1;
    std::lock_guard<std::mutex> guard(configLock());
    std::string path = vesk_config_path();
    VLOGD(kTagCjson, "update_log_config config_type %s %s from %s", key, value, path.c_str());
    JsonDoc doc(prepare_parse_json(path.c_str()));
    if (!doc) {
        VLOGE(kTagCjson, "CJson parse %s failed", path.c_str());
        return 1;
    }
    // A value already stored needs no rewrite (and no flushes): most stops and repeated
    // starts store what is there.
    const cJSON* current = cJSON_GetObjectItem(doc.get(), key);
    if (cJSON_IsString(current) && current->valuestring != nullptr &&
        std::strcmp(current->valuestring, value) == 0) {
        return 0;
    }
    // Replacing a member that is not there would leak the new value; check first.
    int replaced = 0;
    if (current != nullptr) {
        replaced = cJSON_ReplaceItemInObject(doc.get(), key, cJSON_CreateString(value)) ? 1 : 0;
    }
    char* printed = cJSON_Print(doc.get());
    int written = printed != nullptr ? write_buf_to_file(path.c_str(), printed) : 0;
    cJSON_free(printed);
    // Success needs both the replacement and the write, so a key absent from the file yields 1.
    if (replaced && written == 1) return 0;
    VLOGE(kTagCjson, "ret = %d num = %d", replaced, written);
    return 1;
}

int parse_log_config(char* buffer, std::size_t size, const char* key) {
    if (buffer == nullptr || size == 0 || key == nullptr) return 1;
    VLOGD(kTagCjson, "parse_log_config config_type %s", key);
    std::lock_guard<std::mutex> guard(configLock());
    std::string path = vesk_config_path();
    JsonDoc doc(prepare_parse_json(path.c_str()));
    if (!doc) return 1;
    const cJSON* item = cJSON_GetObjectItem(doc.get(), key);
    // A missing value, a non-string value and an empty string all count as not set.
    if (!cJSON_IsString(item) || item->valuestring == nullptr || item->valuestring[0] == '\0') {
        return 1;
    }
    size_t length = std::strlen(item->valuestring);
    // The value plus its terminator must fit: a size of 64 takes values of up to 63 characters.
    if (length >= size) {
        VLOGE(kTagCjson, "value of %s too long", key);
        return 1;
    }
    std::memcpy(buffer, item->valuestring, length + 1);
    return 0;
}
