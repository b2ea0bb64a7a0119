// Opening the device and the ioctls the transport needs.
#include "kernel_driver.h"

#include <fcntl.h>
#include <linux/android/binder.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kbinder {

namespace {
// The driver copies each incoming transaction into this area; 1 MiB less two pages leaves the
// guard pages the driver's own allocator expects to be free.
constexpr size_t kAreaSize = (1 << 20) - 2 * 4096;
}  // namespace

std::unique_ptr<KernelDriver> KernelDriver::open(const std::string& path, uint32_t maxThreads,
                                                 std::string* error) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        *error = path + ": " + strerror(errno);
        return nullptr;
    }
    binder_version version{};
    if (ioctl(fd, BINDER_VERSION, &version) != 0 ||
        version.protocol_version != BINDER_CURRENT_PROTOCOL_VERSION) {
        *error = path + ": protocol version " + std::to_string(version.protocol_version) +
                 ", expected " + std::to_string(BINDER_CURRENT_PROTOCOL_VERSION);
        ::close(fd);
        return nullptr;
    }
    if (ioctl(fd, BINDER_SET_MAX_THREADS, &maxThreads) != 0) {
        *error = path + ": cannot set the thread count: " + strerror(errno);
        ::close(fd);
        return nullptr;
    }
    void* area = mmap(nullptr, kAreaSize, PROT_READ, MAP_PRIVATE | MAP_NORESERVE, fd, 0);
    if (area == MAP_FAILED) {
        *error = path + ": cannot map the receive area: " + strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<KernelDriver>(new KernelDriver(fd, area, kAreaSize));
}

KernelDriver::KernelDriver(int fd, void* area, size_t areaSize)
    : fd_(fd), area_(area), areaSize_(areaSize) {}

KernelDriver::~KernelDriver() {
    munmap(area_, areaSize_);
    ::close(fd_);
}

int KernelDriver::writeRead(const void* out, size_t outSize, size_t* written, void* in,
                            size_t inSize, size_t* read) {
    binder_write_read bwr{};
    bwr.write_buffer = reinterpret_cast<uintptr_t>(out);
    bwr.write_size = outSize;
    bwr.read_buffer = reinterpret_cast<uintptr_t>(in);
    bwr.read_size = inSize;
    // The driver records its progress in bwr, so a call cut by a signal resumes where it
    // stopped.
    int rc;
    do {
        rc = ioctl(fd_, BINDER_WRITE_READ, &bwr);
    } while (rc != 0 && errno == EINTR && bwr.read_consumed == 0);
    *written = bwr.write_consumed;
    *read = bwr.read_consumed;
    return rc == 0 || bwr.read_consumed != 0 ? 0 : -errno;
}

int KernelDriver::becomeContextManager() {
    int32_t unused = 0;
    return ioctl(fd_, BINDER_SET_CONTEXT_MGR, &unused) == 0 ? 0 : -errno;
}

bool KernelDriver::holds(uint64_t address, uint64_t size) const {
    uint64_t start = reinterpret_cast<uintptr_t>(area_);
    return address >= start && size <= areaSize_ && address - start <= areaSize_ - size;
}

}  // namespace kbinder
