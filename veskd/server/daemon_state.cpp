/*
 * Holds, under one mutex, what the socket thread and the result callbacks share: clients with
 * their reply backlogs, requests waiting for per-type results, per-client pending counts and the
 * active types. Replies go through deliver or completeType into a connection's backlog.
 * sendBacklogLocked pushes what the socket takes without blocking and turns write watching on
 * while bytes remain; flush resumes once the socket loop reports the socket writable. Requests are
 * keyed by (client id, serial), so a client's entries form one ordered range. The Locked helpers
 * and makeRoomForClient expect m_lock already held.
 */
#include "server/daemon_state.h"

#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "server/request.h"
#include "util/log.h"

DaemonState::ClientId DaemonState::addClient(int socket) {
    std::lock_guard<std::mutex> guard(m_lock);
    // operator[] creates the entry, and the reset clears any stale backlog or flags left under
    // this descriptor number.
    Connection& connection = m_clients[socket];
    connection = Connection{};
    // Ids start at 1 because m_lastClientId starts at 0 and is incremented first, leaving 0 for
    // "none" and the daemon's own requests.
    connection.id = ++m_lastClientId;
    return connection.id;
}

DaemonState::ClientId DaemonState::clientId(int socket) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_clients.find(socket);
    return it == m_clients.end() ? 0 : it->second.id;
}

void DaemonState::removeClient(int socket) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_clients.find(socket);
    if (it == m_clients.end()) return;
    // Nobody waits for the results of a client that has gone.
    const ClientId id = it->second.id;
    // Pairs order by client id first, so the bounds {id, INT_MIN} and {id, INT_MAX} cover every
    // serial of this client, INT_MAX included.
    m_requests.erase(m_requests.lower_bound({id, INT_MIN}), m_requests.upper_bound({id, INT_MAX}));
    m_pendingPerClient.erase(id);
    m_clients.erase(it);
}

void DaemonState::setWriteWatcher(WriteWatcher watcher) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_writeWatcher = std::move(watcher);
}

void DaemonState::sendBacklogLocked(int socket, Connection& connection) {
    std::string& backlog = connection.backlog;
    while (!backlog.empty()) {
        // sendSome never blocks; 0 means the socket is full right now.
        const long sent = sendSome(socket, backlog.data(), backlog.size());
        if (sent <= 0) {
            // A failed connection is dropped by the socket loop when it reads the error.
            if (sent < 0) backlog.clear();
            break;
        }
        backlog.erase(0, static_cast<std::size_t>(sent));
    }
    watchLocked(socket, connection, !backlog.empty());
}

void DaemonState::watchLocked(int socket, Connection& connection, bool watch) {
    if (connection.watching == watch) return;
    connection.watching = watch;
    // The watcher runs with m_lock held, so it must not call back into DaemonState; it is called
    // only when the watching flag changes.
    if (m_writeWatcher) m_writeWatcher(socket, watch);
}

bool DaemonState::deliverLocked(int socket, Connection& connection, const std::string& text) {
    if (connection.overrun) return false;
    // Example: 60000 bytes waiting plus a 6000-byte reply make 66000, past 65536, so the client is
    // cut off.
    if (connection.backlog.size() + text.size() > kMaxBacklogBytes) {
        VLOGE(kTagServer, "client %d takes no replies, %zu bytes waiting: disconnected", socket,
              connection.backlog.size());
        connection.overrun = true;
        connection.backlog.clear();
        watchLocked(socket, connection, false);
        // The socket loop sees the hang-up and drops the client.
        shutdown(socket, SHUT_RDWR);
        return false;
    }
    // A non-empty backlog means the last send stopped at a full socket, so the new bytes wait for
    // flush instead of another send now.
    const bool idle = connection.backlog.empty();
    connection.backlog += text;
    // Whatever waits goes first, so the bytes keep their order.
    if (idle) sendBacklogLocked(socket, connection);
    return true;
}

bool DaemonState::deliver(int socket, const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_clients.find(socket);
    if (it == m_clients.end()) return false;
    return deliverLocked(socket, it->second, text);
}

void DaemonState::flush(int socket) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_clients.find(socket);
    if (it != m_clients.end()) sendBacklogLocked(socket, it->second);
}

std::size_t DaemonState::backlogBytes(int socket) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_clients.find(socket);
    return it == m_clients.end() ? 0 : it->second.backlog.size();
}

bool DaemonState::makeRoomForClient(ClientId client) {
    // operator[] starts a count of 0 for a client with no entry yet.
    std::size_t& pending = m_pendingPerClient[client];
    for (auto it = m_requests.lower_bound({client, INT_MIN});
         it != m_requests.end() && it->first.first == client && pending >= kMaxPendingPerClient;) {
        // completeType erases a request once its last type is sent, so an empty set can only have
        // been entered empty and never gets a result.
        if (it->second.empty()) {
            it = m_requests.erase(it);
            --pending;
        } else {
            ++it;
        }
    }
    return pending < kMaxPendingPerClient;
}

bool DaemonState::enterRequest(int serial, ClientId client, std::set<std::string> types) {
    std::lock_guard<std::mutex> guard(m_lock);
    // A repeated serial keeps the first entry's types and is not counted again.
    if (m_requests.count({client, serial}) != 0) return true;
    // The client's share is checked first, so entries may be freed even when the total limit, (256
    // + 1) * 64 = 16448, then refuses.
    if (!makeRoomForClient(client) || m_requests.size() >= kMaxRequests) {
        VLOGE(kTagServer, "request %d of client %llu refused: %zu of its requests still wait",
              serial, client, m_pendingPerClient[client]);
        return false;
    }
    m_requests.emplace(RequestKey{client, serial}, std::move(types));
    ++m_pendingPerClient[client];
    return true;
}

bool DaemonState::completeType(int socket, ClientId client, int serial, std::string& logType,
                               int status, bool started) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (logType == "logcatsave") logType = "logcat";
    const std::string& keyword = logType;
    // A successful start adds the type; any stop removes it whatever its status. The active set is
    // updated before the client check, so it also follows results for clients that have gone.
    if (status == 0 && started) {
        m_active.insert(keyword);
    } else if (!started) {
        m_active.erase(keyword);
    }
    // A failed start changes nothing: a type refused because it already runs stays active,
    // and one that could not start was not active before.
    auto request = m_requests.find({client, serial});
    auto connection = m_clients.find(socket);
    // The id check drops a result for a client whose descriptor number now belongs to a newer
    // connection.
    if (connection == m_clients.end() || connection->second.id != client ||
        request == m_requests.end()) {
        VLOGD(kTagServer, "callback failed , invalid fd or serial");
        return false;
    }
    const std::string reply = formatReply(serial, keyword, status);
    VLOGD(kTagServer, "callback -------------------%s", reply.c_str());
    // The type is retired even when delivery fails because the client was cut off.
    deliverLocked(socket, connection->second, reply);
    request->second.erase(keyword);
    if (request->second.empty()) {
        m_requests.erase(request);
        // Matches the increment in enterRequest.
        --m_pendingPerClient[client];
        VLOGD(kTagServer, "remove request %d", serial);
    }
    return true;
}

std::vector<std::string> DaemonState::activeTypes() {
    std::lock_guard<std::mutex> guard(m_lock);
    // Built from a std::set, so the names come out in sorted order.
    return {m_active.begin(), m_active.end()};
}

bool DaemonState::hasRequest(ClientId client, int serial) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests.count({client, serial}) != 0;
}

std::size_t DaemonState::requestCount() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests.size();
}

DaemonState& daemonState() {
    // Function-local static: built on first call, with initialization the language makes
    // thread-safe.
    static DaemonState state;
    return state;
}

long sendSome(int socket, const char* data, std::size_t length) {
    for (;;) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; MSG_DONTWAIT makes this call
        // non-blocking whatever the socket's flags.
        const ssize_t sent = send(socket, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) return static_cast<long>(sent);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        VLOGW(kTagServer, "reply to client %d not delivered: %s", socket, strerror(errno));
        return -1;
    }
}
