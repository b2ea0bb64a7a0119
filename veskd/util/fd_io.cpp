/*
 * Loops write(2) until every byte is out, retrying EINTR and advancing past partial writes; a zero
 * or failed write returns false.
 */
#include "util/fd_io.h"

#include <unistd.h>

#include <cerrno>

bool write_all(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}
