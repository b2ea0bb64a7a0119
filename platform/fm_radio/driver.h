#pragma once

// The modelled radio driver behind the system-call boundary.
#include <stddef.h>
#include <sys/types.h>

namespace fm_radio {
namespace driver {

// Number of radio descriptors open now; 0 lets every call pass straight to the system.
int openCount();
bool isRadioPath(const char* path);
bool owns(int fd);

// Each returns what the system call would, setting errno on failure.
int open(int placeholder_fd);
int ioctl(int fd, unsigned long request, void* arg);
ssize_t read(int fd, void* buf, size_t count);
void close(int fd);

}  // namespace driver
}  // namespace fm_radio
