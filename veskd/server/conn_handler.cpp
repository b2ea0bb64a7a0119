/*
 * Serves the daemon's control socket through one epoll set. serve_control_socket takes the socket
 * init created, opens a ControlLoop on it and calls runOnce for ever. Each pass handles client
 * events before any pending accept and turns each readable event into one cmdhandle for onCommand.
 * The Handlers given at construction are the loop's only link to the rest of the daemon. A client
 * ends on end of file or on a read that is exactly "exit"; connections past kMaxClients are
 * accepted and closed at once.
 */
#include "server/conn_handler.h"

#include <cutils/sockets.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/log.h"

namespace {

constexpr char kControlSocketName[] = "vesk.socket";

}  // namespace

ControlLoop::ControlLoop(int listenSocket, Handlers handlers)
    : m_listen(listenSocket), m_handlers(std::move(handlers)) {}

ControlLoop::~ControlLoop() {
    // m_epoll stays -1 when open never ran or epoll_create1 failed, so only a real set is closed.
    if (m_epoll >= 0) close(m_epoll);
}

bool ControlLoop::open() {
    // The collectors' children must not keep the socket (or any client) open; the daemon
    // sets this first thing (protect_control_socket), a loop over another socket here.
    fcntl(m_listen, F_SETFD, FD_CLOEXEC);
    // On failure errno is left as listen or epoll set it; serve_control_socket prints it before
    // exiting.
    if (listen(m_listen, kBacklog) != 0) return false;
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0) return false;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_listen;
    return epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listen, &event) == 0;
}

void ControlLoop::runOnce(int timeoutMs) {
    epoll_event events[kMaxEvents];
    // When the wait fails, for example because a signal interrupted it, count is -1: nothing is
    // handled and the next pass waits again.
    const int count = epoll_wait(m_epoll, events, kMaxEvents, timeoutMs);
    // Clients first: hang-ups in the same batch free their places before a new one is counted.
    bool pendingAccept = false;
    for (int i = 0; i < count; ++i) {
        const int fd = events[i].data.fd;
        if (fd == m_listen) {
            pendingAccept = true;
            continue;
        }
        // An event can carry EPOLLOUT together with other bits; the backlog is flushed first, then
        // the rest is read.
        if ((events[i].events & EPOLLOUT) != 0 && m_handlers.onWritable) m_handlers.onWritable(fd);
        // Hang-up and error bits also go to receiveFrom, where recv reports 0 or an error.
        if ((events[i].events & ~static_cast<uint32_t>(EPOLLOUT)) != 0) receiveFrom(fd);
    }
    if (pendingAccept) acceptClient();
}

void ControlLoop::watchWritable(int socket, bool watch) {
    epoll_event event{};
    event.events = watch ? EPOLLIN | EPOLLOUT : EPOLLIN;
    event.data.fd = socket;
    // EPOLL_CTL_MOD replaces the whole mask, so EPOLLIN is set again each time or the client would
    // stop being read.
    epoll_ctl(m_epoll, EPOLL_CTL_MOD, socket, &event);
}

void ControlLoop::acceptClient() {
    // SOCK_CLOEXEC keeps the collectors' children from inheriting the client.
    const int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    // The limit is checked after accept, so a refused connection is closed rather than left in the
    // listen queue.
    if (m_clientCount >= kMaxClients) {
        VLOGW(kTagServer, "too many clients, connection %d refused", client);
        close(client);
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = client;
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, client, &event) != 0) {
        close(client);
        return;
    }
    // The count grows only once the client is in the set, matching the decrement in dropClient.
    ++m_clientCount;
    VLOGD(kTagServer, "New Client");
    m_handlers.onConnect(client);
}

void ControlLoop::dropClient(int socket) {
    // The descriptor leaves the set before it is closed, so a reused number is never still
    // registered.
    if (epoll_ctl(m_epoll, EPOLL_CTL_DEL, socket, nullptr) != 0) {
        perror("epoll_ctl - del error");
        // Static destructors would wait for collectors that never end.
        _exit(1);
    }
    m_handlers.onDisconnect(socket);
    close(socket);
    --m_clientCount;
}

void ControlLoop::receiveFrom(int socket) {
    char buffer[kReceiveSize];
    memset(buffer, 0, sizeof(buffer));
    const ssize_t received = recv(socket, buffer, sizeof(buffer), 0);
    // On a read error the client stays registered and nothing is dispatched.
    if (received < 0) {
        VLOGE(kTagServer, "client %d error %s", socket, strerror(errno));
        return;
    }
    if (received == 0) {
        VLOGW(kTagServer, "client disconnected ....");
        dropClient(socket);
        return;
    }
    // The request is the text up to the first NUL of this read; the read may fill the
    // whole buffer without one.
    const std::size_t length = strnlen(buffer, static_cast<std::size_t>(received));
    if (length == 4 && memcmp(buffer, "exit", 4) == 0) {
        dropClient(socket);
        VLOGW(kTagServer, "client exit ....");
        return;
    }
    VLOGD(kTagServer, " recv buf: %.*s", static_cast<int>(length), buffer);
    // With kMaxCommandLength 127, a length of 127 is accepted and 128 refused, so the copy and its
    // NUL fit cmd.text.
    if (length > kMaxCommandLength) {
        VLOGE(kTagServer, "command of %zu characters refused, at most %zu are allowed", length,
              kMaxCommandLength);
        return;
    }
    cmdhandle cmd{};
    memcpy(cmd.text, buffer, length);
    cmd.text[length] = '\0';
    cmd.socket = socket;
    m_handlers.onCommand(cmd);
}

void protect_control_socket() {
    const int listenSocket = android_get_control_socket(kControlSocketName);
    // serve_control_socket later gets the same descriptor again by the same name.
    if (listenSocket >= 0) fcntl(listenSocket, F_SETFD, FD_CLOEXEC);
}

void serve_control_socket(ControlLoop::Handlers handlers,
                          const std::function<void(ControlLoop&)>& onOpen) {
    const int listenSocket = android_get_control_socket(kControlSocketName);
    ControlLoop loop(listenSocket, std::move(handlers));
    // A negative descriptor means init provided no such socket; _exit skips static destructors.
    if (listenSocket < 0 || !loop.open()) {
        VLOGE(kTagServer, "control socket %s unusable: %s", kControlSocketName, strerror(errno));
        fprintf(stderr, "veskd: control socket %s unusable: %s\n", kControlSocketName,
                strerror(errno));
        _exit(1);
    }
    if (onOpen) onOpen(loop);
    // A timeout of -1 makes each pass block until some event arrives.
    for (;;) loop.runOnce(-1);
}
