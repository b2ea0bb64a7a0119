#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/conn_handler.h"

// What the socket thread and the result callbacks share: the connected clients with the
// replies not yet taken by their sockets, the requests still waiting for per-type results
// and the types currently collected. One lock guards all of it; it is never held across a
// dispatch.
class DaemonState {
  public:
    // Requests wait here for their per-type results. One client may have this many waiting;
    // past it, its requests that expect no further result make room, else its new request
    // is refused. Every client may fill its share, so no client can lock another out.
    static constexpr std::size_t kMaxPendingPerClient = 64;
    // The shares of every client the socket loop accepts and of the daemon's own requests.
    static constexpr std::size_t kMaxRequests =
        (ControlLoop::kMaxClients + 1) * kMaxPendingPerClient;
    // Replies a client has not taken yet are kept up to this many bytes; a client whose
    // backlog would pass it has stopped reading and is disconnected.
    static constexpr std::size_t kMaxBacklogBytes = 64 * 1024;

    // Descriptors are reused as soon as a client has gone, so each connection also gets a
    // number of its own: a late result for a gone client must not reach its successor.
    using ClientId = unsigned long long;
    ClientId addClient(int socket);
    void removeClient(int socket);
    // The connection now using `socket`, 0 when none.
    ClientId clientId(int socket);

    // Called with true when a client's socket has a backlog to send once it is writable,
    // with false when the backlog is gone. Set before the first client connects.
    using WriteWatcher = std::function<void(int socket, bool watch)>;
    void setWriteWatcher(WriteWatcher watcher);

    // Sends `text` to a connected client, after whatever it has not taken yet. Returns false
    // when the socket is not a connected client or the client was disconnected because its
    // backlog passed the bound.
    bool deliver(int socket, const std::string& text);
    // The client's socket is writable: sends as much of its backlog as it takes.
    void flush(int socket);
    // Bytes waiting for the client, 0 for an unknown socket.
    std::size_t backlogBytes(int socket);

    // Enters the request of `client` (0: the daemon's own) for an action answered per type;
    // when the client already has one with this serial the existing entry stays. Requests
    // of different clients never meet, whatever their serials. False when the client's
    // share is full of pending results: the request is refused.
    bool enterRequest(int serial, ClientId client, std::set<std::string> types);

    // The result of one type: records it in the active set and, when the client and the
    // request are still known, sends the reply and retires the type from the request.
    // `logType` is the message's subject; a kept logcat ("logcatsave") is renamed "logcat"
    // in it. Returns whether a reply was sent.
    bool completeType(int socket, ClientId client, int serial, std::string& logType, int status,
                      bool started);

    std::vector<std::string> activeTypes();
    bool hasRequest(ClientId client, int serial);
    std::size_t requestCount();

  private:
    struct Connection {
        ClientId id = 0;
        std::string backlog;    // reply bytes the socket has not taken yet
        bool watching = false;  // the socket loop waits for the socket to become writable
        bool overrun = false;   // disconnected for not reading; nothing more is queued
    };

    using RequestKey = std::pair<ClientId, int>;
    // Drops the client's requests that expect no further result; true when under its share.
    bool makeRoomForClient(ClientId client);
    bool deliverLocked(int socket, Connection& connection, const std::string& text);
    void sendBacklogLocked(int socket, Connection& connection);
    void watchLocked(int socket, Connection& connection, bool watch);

    std::mutex m_lock;
    std::map<int, Connection> m_clients;
    ClientId m_lastClientId = 0;
    // Per request, the known types whose result has not been sent.
    std::map<RequestKey, std::set<std::string>> m_requests;
    std::map<ClientId, std::size_t> m_pendingPerClient;
    std::set<std::string> m_active;
    WriteWatcher m_writeWatcher;
};

DaemonState& daemonState();

// Sends what the socket takes at once, never raising SIGPIPE and never blocking. Returns
// the bytes sent, 0 when the socket takes nothing now, -1 when the connection failed.
long sendSome(int socket, const char* data, std::size_t length);
