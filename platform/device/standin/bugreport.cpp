// Bug report tools. The text tool prints its report; the zip tool with "-s" streams a zip
// holding that report to stdout, and without it stores the zip under /data/device/bugreports/
// and prints "OK:<path>" when done.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "standin.h"

namespace device::standin {
namespace {

// Created on demand by runBugreportz; each zip written there is named after the id of the process
// that wrote it.
constexpr const char* kZipFolder = "/data/device/bugreports";
constexpr const char* kReleaseFile = "/data/property/ro.system.build.version.release";
constexpr int kSampleSections = 8;

// Returns at most the first 128 bytes, taken from a single read; an unopenable, unreadable or
// empty file gives an empty string, which bugReportText reports as "unset".
std::string readSmallFile(const char* path) {
    char buf[128];
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    ssize_t n = read(fd, buf, sizeof(buf));
    close(fd);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

// Standard reflected CRC-32, as zip entries require; the lambda builds the 256-entry table once,
// on the first call.
uint32_t crc32(const std::string& data) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xffffffffu;
    // Each byte indexes the table together with the low byte of the running value, which is then
    // shifted down eight bits; the final inversion undoes the all-ones start.
    for (unsigned char byte : data) crc = table[(crc ^ byte) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

}  // namespace

std::string bugReportText() {
    std::string release = readSmallFile(kReleaseFile);
    std::string text = "Bug report of the emulated device\n";
    text += "release: " + (release.empty() ? std::string("unset") : release) + "\n";
    text += "generated: " + std::to_string(static_cast<long long>(time(nullptr))) + "\n";
    // Eight sections of four sample lines each, so 32 log lines in all, numbered 0 to 3 within
    // every section.
    for (int section = 0; section < kSampleSections; ++section) {
        text += "---- section " + std::to_string(section) + " ----\n";
        for (int line = 0; line < 4; ++line) text += sampleLogLine("bugreport", line);
    }
    return text;
}

// Builds the archive in one buffer: the local header and data, then one central directory entry,
// then the end record that points back at that directory.
std::string zipOneFile(const std::string& name, const std::string& content) {
    // The entry is stored uncompressed (method 0), so the compressed and uncompressed sizes
    // written below are the same value.
    const uint32_t crc = crc32(content);
    const auto size = static_cast<uint32_t>(content.size());
    const auto nameLength = static_cast<uint16_t>(name.size());
    const uint16_t version = 20, dosTime = 0, dosDate = (1 << 5) | 1;  // 1980-01-01

    std::string zip;
    appendLittleEndian(zip, uint32_t{0x04034b50});
    for (uint16_t v : {version, uint16_t{0}, uint16_t{0}, dosTime, dosDate})
        appendLittleEndian(zip, v);
    for (uint32_t v : {crc, size, size}) appendLittleEndian(zip, v);
    appendLittleEndian(zip, nameLength);
    appendLittleEndian(zip, uint16_t{0});
    zip += name + content;

    // The directory starts right after the data; e.g. a 10-byte name and 100 bytes of content put
    // it at 30 + 10 + 100 = 140.
    const auto directoryOffset = static_cast<uint32_t>(zip.size());
    appendLittleEndian(zip, uint32_t{0x02014b50});
    for (uint16_t v : {version, version, uint16_t{0}, uint16_t{0}, dosTime, dosDate})
        appendLittleEndian(zip, v);
    for (uint32_t v : {crc, size, size}) appendLittleEndian(zip, v);
    for (uint16_t v : {nameLength, uint16_t{0}, uint16_t{0}, uint16_t{0}, uint16_t{0}})
        appendLittleEndian(zip, v);
    appendLittleEndian(zip, uint32_t{0});  // external attributes
    // Zero because the single local header opens the archive.
    appendLittleEndian(zip, uint32_t{0});  // offset of the local header
    zip += name;
    const auto directorySize = static_cast<uint32_t>(zip.size()) - directoryOffset;

    appendLittleEndian(zip, uint32_t{0x06054b50});
    // Disk numbers 0 and 0, then one entry on this disk and one in total.
    for (uint16_t v : {uint16_t{0}, uint16_t{0}, uint16_t{1}, uint16_t{1}})
        appendLittleEndian(zip, v);
    appendLittleEndian(zip, directorySize);
    appendLittleEndian(zip, directoryOffset);
    appendLittleEndian(zip, uint16_t{0});
    return zip;
}

int runBugreport(const Args&) { return writeAll(STDOUT_FILENO, bugReportText()) ? 0 : 1; }

int runBugreportz(const Args& args) {
    const std::string zip = zipOneFile("bugreport.txt", bugReportText());
    if (hasFlag(args, "-s")) return writeAll(STDOUT_FILENO, zip) ? 0 : 1;
    // The result is ignored: an existing folder is fine, and any other failure shows up when open
    // fails below.
    mkdir(kZipFolder, 0755);
    const std::string path =
        std::string(kZipFolder) + "/bugreport_" + std::to_string(getpid()) + ".zip";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && writeAll(fd, zip);
    if (fd >= 0) close(fd);
    if (!ok) {
        printf("FAIL:cannot write %s\n", path.c_str());
        return 1;
    }
    printf("OK:%s\n", path.c_str());
    return 0;
}

}  // namespace device::standin
