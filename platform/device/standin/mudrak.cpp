// Modem diagnostic logging tool: "-f MASK -o DIR" creates DIR and writes log files into it
// until killed. A missing mask file or output folder argument is an error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "standin.h"

namespace device::standin {
namespace {

constexpr long kLineIntervalMs = 20;

bool makeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (mkdir(path.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

int runMudrak(const Args& args) {
    auto mask = optionValue(args, "-f");
    auto folder = optionValue(args, "-o");
    if (!mask || !folder) {
        fprintf(stderr, "usage: mudrak -f MASK_FILE -o OUTPUT_FOLDER\n");
        return 1;
    }
    if (access(mask->c_str(), R_OK) != 0) {
        perror(("mudrak: mask file " + *mask).c_str());
        return 1;
    }
    if (!makeFolders(*folder)) {
        perror(("mudrak: output folder " + *folder).c_str());
        return 1;
    }
    const std::string path = *folder + "/mudrak_" + std::to_string(getpid()) + ".log";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        perror(("mudrak: " + path).c_str());
        return 1;
    }
    for (unsigned long long seq = 0;; ++seq) {
        if (!writeAll(fd, sampleLogLine("mudrak", seq))) {
            perror(("mudrak: " + path).c_str());
            return 1;
        }
        sleepMillis(kLineIntervalMs);
    }
}

}  // namespace device::standin
