/*
 * Finds the descriptor that init handed a service for a named control socket. It builds the
 * variable name, parses the variable's value as a decimal number, and returns that number only if
 * it is an open Unix-domain socket.
 */
#include <cutils/socket_launch.h>
#include <cutils/sockets.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace platform::sockets {

std::string controlSocketVariable(const std::string& name) {
    std::string var = ANDROID_SOCKET_ENV_PREFIX;
    for (char c : name) {
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        var += alnum ? c : '_';
    }
    return var;
}

}  // namespace platform::sockets

extern "C" int android_get_control_socket(const char* name) {
    if (!name) return -1;
    const char* text = getenv(platform::sockets::controlSocketVariable(name).c_str());
    if (!text || !*text) return -1;
    errno = 0;
    char* end = nullptr;
    // end must reach the terminator, so "12x" fails. errno catches values beyond long, and the
    // range check rejects negative numbers and numbers too large for int.
    long fd = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || fd < 0 || fd > INT_MAX) return -1;

    struct stat st;
    // A number that is not open fails fstat, and a regular file or device fails S_ISSOCK.
    // SO_DOMAIN then rejects sockets of other families, such as AF_INET.
    if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) return -1;
    int domain = 0;
    socklen_t len = sizeof(domain);
    if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_DOMAIN, &domain, &len) != 0 ||
        domain != AF_UNIX) {
        return -1;
    }
    return static_cast<int>(fd);
}
