// initlaunch [-s NAME[=PATH]]... [--] PROGRAM [ARG...]
// Does init's part for a service: creates each control socket (default: vesk.socket at
// /dev/socket/vesk.socket), hands it over in ANDROID_SOCKET_<NAME> and execs the program.
#include <cutils/socket_launch.h>
#include <cutils/sockets.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Parses repeated -s NAME[=PATH] options into socket requests and creates each socket with
// createControlSocket. It publishes each descriptor in the variable for that name, then execs the
// program, which inherits both the descriptors and the environment. Option parsing stops at "--"
// or at the first argument that is not -s, and that argument becomes the program. Failures exit
// before exec: 2 for bad usage, 1 when a socket cannot be created, and 127 when exec fails.
struct SocketRequest {
    std::string name;
    std::string path;
};

int usage() {
    fprintf(stderr, "usage: initlaunch [-s NAME[=PATH]]... [--] PROGRAM [ARG...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<SocketRequest> requests;
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        // Any argument other than -s ends the options, so a program whose name is "-s" needs "--"
        // in front of it.
        if (arg != "-s") break;
        if (++i >= argc) return usage();
        std::string wanted = argv[i];
        size_t eq = wanted.find('=');
        std::string name = wanted.substr(0, eq);
        // A name containing '/' is refused. Without '=', the socket goes under /dev/socket: "-s
        // foo" binds /dev/socket/foo.
        if (name.empty() || name.find('/') != std::string::npos) return usage();
        std::string path = eq == std::string::npos ? std::string(ANDROID_SOCKET_DIR "/") + name
                                                   : wanted.substr(eq + 1);
        requests.push_back({name, path});
    }
    if (i >= argc) return usage();
    // Used only when no -s was given at all.
    if (requests.empty()) requests.push_back({"vesk.socket", ANDROID_SOCKET_DIR "/vesk.socket"});

    for (const auto& wanted : requests) {
        int fd = platform::sockets::createControlSocket(wanted.path);
        if (fd < 0) {
            fprintf(stderr, "initlaunch: cannot create socket %s at %s: %s\n", wanted.name.c_str(),
                    wanted.path.c_str(), strerror(errno));
            return 1;
        }
        // Overwrites any inherited variable of the same name with the new descriptor number.
        setenv(platform::sockets::controlSocketVariable(wanted.name).c_str(),
               std::to_string(fd).c_str(), 1);
    }
    // execvp returns only on failure, so the lines after it run only then.
    execvp(argv[i], argv + i);
    fprintf(stderr, "initlaunch: cannot start %s: %s\n", argv[i], strerror(errno));
    return 127;
}
