// The C calls of socket sessions and of the server that runs one session per client.
#include <android/binder_socket.h>
#include <android/binder_stability.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "socket_session.h"

using binder_detail::socket_session;

// Owns a listening socket, an eventfd that tells the acceptor thread to leave, and a strong
// reference to root taken in ABinderSocketServer_new and dropped in ABinderSocketServer_delete;
// sessions has no lock, so only the acceptor thread touches it until delete has joined that
// thread.
struct ABinderSocketServer {
    std::string path;
    int listen_fd = -1;
    int wake_fd = -1;
    AIBinder* root = nullptr;
    std::thread acceptor;
    std::list<ABinderSocketSession*> sessions;  // touched by the acceptor, then by delete
};

namespace {

// Sessions a server runs at once; a client beyond them is hung up on at once.
constexpr size_t max_server_sessions = 64;

// Refuses a null or empty path, and one whose length leaves no room for the terminating zero that
// the memset provides.
bool socket_address(const char* path, sockaddr_un* address) {
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    const size_t length = path == nullptr ? 0 : std::strlen(path);
    if (length == 0 || length >= sizeof(address->sun_path)) return false;
    std::memcpy(address->sun_path, path, length);
    return true;
}

// Removes a socket file left by an earlier server; anything else at the path stays.
bool clear_stale_socket(const char* path) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link stays and the server is refused; a missing
    // path needs no clearing, and any other lstat failure refuses the server.
    if (::lstat(path, &st) != 0) return errno == ENOENT;
    return S_ISSOCK(st.st_mode) && ::unlink(path) == 0;
}

// Ended sessions are only deleted here, before each new client is taken, or when the server is
// deleted, so the limit counts live sessions.
void reap_ended(ABinderSocketServer* server) {
    for (auto it = server->sessions.begin(); it != server->sessions.end();) {
        if (!(*it)->session->ended()) {
            ++it;
            continue;
        }
        ABinderSocketSession_delete(*it);
        it = server->sessions.erase(it);
    }
}

void accept_loop(ABinderSocketServer* server) {
    for (;;) {
        pollfd fds[2] = {{server->listen_fd, POLLIN, 0}, {server->wake_fd, POLLIN, 0}};
        // No timeout, so the thread sleeps until a client or the wake eventfd; any error other
        // than EINTR ends the acceptor for good.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The wake eventfd is checked before accept, so a client still waiting during deletion is
        // not given a session.
        if (fds[1].revents != 0) return;
        const int fd = ::accept4(server->listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        reap_ended(server);
        // With 64 live sessions, the 65th client is closed straight away.
        if (server->sessions.size() >= max_server_sessions) {
            ::close(fd);
            continue;
        }
        ABinderSocketSession* session = ABinderSocketSession_new(fd, server->root);
        // A session that fails to start is stopped, and its fd is closed when the session object
        // goes.
        if (session != nullptr) server->sessions.push_back(session);
    }
}

}  // namespace

extern "C" {

// The session owns fd from here on, even when start fails and null is returned.
ABinderSocketSession* ABinderSocketSession_new(int fd, AIBinder* root) {
    auto session = std::make_shared<socket_session>(fd);
    if (session->start(root) != STATUS_OK) {
        session->stop();
        return nullptr;
    }
    return new ABinderSocketSession{std::move(session)};
}

ABinderSocketSession* ABinderSocketSession_connect(const char* path, AIBinder* root) {
    sockaddr_un address{};
    if (!socket_address(path, &address)) return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return nullptr;
    }
    // A null root means the connecting side serves nothing to the peer.
    return ABinderSocketSession_new(fd, root);
}

AIBinder* ABinderSocketSession_getRoot(ABinderSocketSession* session) {
    // Waits for the peer's greeting and returns null when the peer has no root or the session
    // ended.
    return session->session->peer_root();
}

void ABinderSocketSession_delete(ABinderSocketSession* session) {
    if (session == nullptr) return;
    // Stopping joins the session's threads before the handle is freed.
    session->session->stop();
    delete session;
}

ABinderSocketServer* ABinderSocketServer_new(const char* path, AIBinder* root) {
    sockaddr_un address{};
    if (root == nullptr || !AIBinder_isVintfStable(root) || !socket_address(path, &address) ||
        !clear_stale_socket(path))
        return nullptr;
    auto server = std::make_unique<ABinderSocketServer>();
    server->path = path;
    server->listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    server->wake_fd = ::eventfd(0, EFD_CLOEXEC);
    const bool listening =
        server->listen_fd >= 0 && server->wake_fd >= 0 &&
        ::bind(server->listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::listen(server->listen_fd, 16) == 0;
    if (!listening) {
        if (server->listen_fd >= 0) ::close(server->listen_fd);
        if (server->wake_fd >= 0) ::close(server->wake_fd);
        return nullptr;
    }
    // The reference is taken only after every failure path, so none of them has to drop it.
    AIBinder_incStrong(root);
    server->root = root;
    // Released before the thread starts, because the thread uses the raw pointer and
    // ABinderSocketServer_delete frees it.
    ABinderSocketServer* raw = server.release();
    raw->acceptor = std::thread(accept_loop, raw);
    return raw;
}

void ABinderSocketServer_delete(ABinderSocketServer* server) {
    if (server == nullptr) return;
    const uint64_t one = 1;
    // A count of one makes wake_fd readable, which ends the acceptor's poll.
    if (::write(server->wake_fd, &one, sizeof(one)) != sizeof(one)) {
        // The acceptor still ends with the listening socket shut below.
    }
    ::shutdown(server->listen_fd, SHUT_RDWR);
    // Joined before the sessions list is read, since the acceptor changes it without a lock.
    server->acceptor.join();
    for (ABinderSocketSession* session : server->sessions) ABinderSocketSession_delete(session);
    ::close(server->listen_fd);
    ::close(server->wake_fd);
    ::unlink(server->path.c_str());
    // Dropped only after every session has stopped, since sessions serve calls on root.
    AIBinder_decStrong(server->root);
    delete server;
}

}  // extern "C"
