#pragma once

#include <cstddef>
#include <functional>

#include "server/request.h"

// One received command.
struct cmdhandle {
    char text[kMaxCommandLength + 1];  // NUL-terminated
    int socket;                        // -1 for the command the daemon gives itself
};

// The control-socket loop: accepts clients, reads their commands and hands each one on.
// Single-threaded: commands are handled one at a time in the order they arrive.
class ControlLoop {
  public:
    struct Handlers {
        std::function<void(int socket)> onConnect;  // the client is registered for input
        std::function<void(int socket)> onDisconnect;
        std::function<void(cmdhandle& cmd)> onCommand;
        // The client's socket takes data again after watchWritable(socket, true).
        std::function<void(int socket)> onWritable;
    };

    static constexpr int kBacklog = 8;
    static constexpr int kMaxEvents = 64;
    static constexpr std::size_t kReceiveSize = 1024;
    // Connections beyond this are closed at once, so that a flood of connections cannot
    // exhaust the descriptors the collectors need.
    static constexpr std::size_t kMaxClients = 256;

    ControlLoop(int listenSocket, Handlers handlers);
    ~ControlLoop();
    ControlLoop(const ControlLoop&) = delete;
    ControlLoop& operator=(const ControlLoop&) = delete;

    // Listens and creates the event set; false (errno set) when either fails.
    bool open();
    // Waits for events (timeoutMs -1: without time-out) and handles them.
    void runOnce(int timeoutMs);
    // Whether the loop also waits for the client's socket to become writable. Any thread
    // may call it for a registered client.
    void watchWritable(int socket, bool watch);

  private:
    void acceptClient();
    void receiveFrom(int socket);
    void dropClient(int socket);

    int m_listen;
    int m_epoll = -1;
    std::size_t m_clientCount = 0;
    Handlers m_handlers;
};

// The control socket comes from init without close-on-exec, so that it survives into the
// daemon; it gets the flag here, before anything is spawned, so no child ever holds it.
void protect_control_socket();

// Gets the control socket that init created for the daemon and serves it for ever;
// `onOpen` sees the loop once it listens, before the first client.
[[noreturn]] void serve_control_socket(ControlLoop::Handlers handlers,
                                       const std::function<void(ControlLoop&)>& onOpen);
