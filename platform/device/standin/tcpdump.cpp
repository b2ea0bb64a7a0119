// Packet capture tool: "-w FILE" gets a capture file header and no packets; the tool then
// waits to be killed, as a capture on a quiet interface would.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "standin.h"

namespace device::standin {
namespace {

constexpr uint32_t kCaptureMagic = 0xa1b2c3d4;
constexpr uint16_t kVersionMajor = 2;
constexpr uint16_t kVersionMinor = 4;
constexpr uint32_t kSnapLength = 262144;
constexpr uint32_t kLinkTypeCooked = 113;  // the link type of a capture on every interface

std::string captureHeader() {
    std::string header;
    appendLittleEndian(header, kCaptureMagic);
    appendLittleEndian(header, kVersionMajor);
    appendLittleEndian(header, kVersionMinor);
    appendLittleEndian(header, uint32_t{0});  // time zone offset
    appendLittleEndian(header, uint32_t{0});  // time stamp accuracy
    appendLittleEndian(header, kSnapLength);
    appendLittleEndian(header, kLinkTypeCooked);
    return header;
}

}  // namespace

int runTcpdump(const Args& args) {
    if (auto path = optionValue(args, "-w")) {
        int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            perror(("tcpdump: " + *path).c_str());
            return 1;
        }
        bool ok = writeAll(fd, captureHeader());
        close(fd);
        if (!ok) {
            perror(("tcpdump: " + *path).c_str());
            return 1;
        }
    }
    idleUntilKilled();
}

}  // namespace device::standin
