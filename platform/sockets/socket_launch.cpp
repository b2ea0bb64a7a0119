/*
 * Creates a Unix stream socket bound at a path for initlaunch to pass to a service. It first
 * removes an old socket file at that path and sets the new file's mode to 0666.
 */
#include <cutils/socket_launch.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::sockets {

int createControlSocket(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path needs room for the terminator, so a path of sizeof(sun_path) characters or more is
    // refused, and so is an empty path.
    if (path.empty() || path.size() >= sizeof(addr.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);

    int fd = socket(AF_UNIX, SOCK_STREAM, 0);  // no close-on-exec: the service inherits it
    if (fd < 0) return -1;
    struct stat st;
    // Only an existing socket file is removed. Any other file at the path is left in place and
    // makes bind fail.
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        chmod(path.c_str(), 0666) != 0) {
        // errno is saved across close so that the caller sees the bind or chmod error.
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

}  // namespace platform::sockets
