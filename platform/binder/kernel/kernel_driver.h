// One open binder device of the kernel's driver, with its receive area mapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kbinder {

class KernelDriver {
  public:
    // Opens `path`, checks the protocol version and maps the receive area; nullptr with a
    // reason in *error when any of it fails.
    static std::unique_ptr<KernelDriver> open(const std::string& path, uint32_t maxThreads,
                                              std::string* error);
    ~KernelDriver();
    KernelDriver(const KernelDriver&) = delete;
    KernelDriver& operator=(const KernelDriver&) = delete;

    // One BINDER_WRITE_READ. *written and *read report what the driver consumed and filled.
    // Returns 0 or a negative errno.
    int writeRead(const void* out, size_t outSize, size_t* written, void* in, size_t inSize,
                  size_t* read);
    int becomeContextManager();
    // Whether [address, address + size) lies inside the receive area: buffers the driver
    // hands over must.
    bool holds(uint64_t address, uint64_t size) const;

  private:
    KernelDriver(int fd, void* area, size_t areaSize);
    int fd_;
    void* area_;
    size_t areaSize_;
};

}  // namespace kbinder
