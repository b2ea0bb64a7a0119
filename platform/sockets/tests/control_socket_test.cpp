/*
 * Tests the control socket helpers: the variable naming, android_get_control_socket accepting only
 * Unix-domain socket descriptors, and the initlaunch binary at INITLAUNCH_PATH. The launcher test
 * has a shell report the variable initlaunch set and what that descriptor refers to, then launches
 * again over the same path. It works in a fresh temporary directory and removes it at the end.
 */
#include <cutils/socket_launch.h>
#include <cutils/sockets.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

using platform::sockets::controlSocketVariable;
using platform::sockets::createControlSocket;

TEST(ControlSocket, VariableNameFollowsInitConvention) {
    EXPECT_EQ(controlSocketVariable("vesk.socket"), "ANDROID_SOCKET_vesk_socket");
    // '-' and '@' both become '_', while digits and letters are kept.
    EXPECT_EQ(controlSocketVariable("a-b@c9"), "ANDROID_SOCKET_a_b_c9");
}

TEST(ControlSocket, AcceptsOnlyInheritedUnixSockets) {
    unsetenv("ANDROID_SOCKET_probe");
    EXPECT_EQ(android_get_control_socket("probe"), -1);
    EXPECT_EQ(android_get_control_socket(nullptr), -1);

    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    setenv("ANDROID_SOCKET_probe", std::to_string(sv[0]).c_str(), 1);
    // One end of a socketpair is an open AF_UNIX socket, the one case here that succeeds.
    EXPECT_EQ(android_get_control_socket("probe"), sv[0]);

    int fd = open("/dev/null", O_RDONLY);
    int inet = socket(AF_INET, SOCK_STREAM, 0);
    // /dev/null is open but not a socket, the AF_INET socket has the wrong domain, "12x" has
    // trailing text, "-1" is negative, 99999999999 exceeds int, and an empty value counts as
    // missing.
    for (const std::string& bad :
         {std::to_string(fd), std::to_string(inet), std::string("12x"), std::string("-1"),
          std::string("99999999999"), std::string("")}) {
        setenv("ANDROID_SOCKET_probe", bad.c_str(), 1);
        EXPECT_EQ(android_get_control_socket("probe"), -1) << bad;
    }
    close(fd);
    close(inet);
    close(sv[0]);
    close(sv[1]);
    unsetenv("ANDROID_SOCKET_probe");
}

TEST(ControlSocket, LauncherHandsTheBoundSocketToTheService) {
    char tmpl[] = "/tmp/sock.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string path = std::string(tmpl) + "/vesk.socket";
    std::string out = std::string(tmpl) + "/out";
    // The "service" reports the variable and what the descriptor is bound to.
    std::string cmd = std::string(INITLAUNCH_PATH) + " -s vesk.socket=" + path +
                      " -- sh -c 'echo $ANDROID_SOCKET_vesk_socket; "
                      "ls -l /proc/self/fd/$ANDROID_SOCKET_vesk_socket' > " +
                      out;
    ASSERT_EQ(system(cmd.c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0666u);
    FILE* f = fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[512] = {};
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    // Descriptors 0 to 2 are the standard streams, so the lowest descriptor free for the socket is
    // 3.
    EXPECT_GE(atoi(line), 3);
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    // For a socket, /proc/self/fd/N links to "socket:[inode]", so this checks that the inherited
    // descriptor is a socket.
    EXPECT_NE(std::string(line).find("socket:["), std::string::npos) << line;
    fclose(f);

    // A second launch replaces the stale socket file instead of failing to bind.
    ASSERT_EQ(system((std::string(INITLAUNCH_PATH) + " -s vesk.socket=" + path + " true").c_str()),
              0);
    // With no program, initlaunch exits with usage status 2, so system reports a nonzero status.
    EXPECT_NE(system((std::string(INITLAUNCH_PATH) + " 2>/dev/null").c_str()), 0);
    ASSERT_EQ(system((std::string("rm -rf ") + tmpl).c_str()), 0);
}

TEST(ControlSocket, CreateRefusesOverlongPaths) {
    // 200 bytes exceed sun_path. The empty path is refused by the same check.
    EXPECT_EQ(createControlSocket(std::string(200, 'a')), -1);
    EXPECT_EQ(createControlSocket(""), -1);
}

}  // namespace
