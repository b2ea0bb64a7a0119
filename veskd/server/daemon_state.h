#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// What the socket thread and the result callbacks share: the connected clients, the
// requests still waiting for per-type results and the types currently collected. One
// lock guards all three; it is never held across a dispatch.
class DaemonState {
  public:
    // Requests that never get per-type results ("clear_log", "path", requests of clients
    // that left) would otherwise pile up for ever; past this many the oldest finished ones
    // and then arbitrary ones make room.
    static constexpr std::size_t kMaxRequests = 1024;

    // Descriptors are reused as soon as a client has gone, so each connection also gets a
    // number of its own: a late result for a gone client must not reach its successor.
    using ClientId = unsigned long long;
    ClientId addClient(int socket);
    void removeClient(int socket);
    // The connection now using `socket`, 0 when none.
    ClientId clientId(int socket);

    // Enters the request; when the serial is already known the existing entry stays.
    void enterRequest(int serial, std::set<std::string> types);

    // The result of one type: records it in the active set and, when the client and the
    // request are still known, sends the reply and retires the type from the request.
    // `logType` is the message's subject; a kept logcat ("logcatsave") is renamed "logcat"
    // in it. Returns whether a reply was sent.
    bool completeType(int socket, ClientId client, int serial, std::string& logType, int status,
                      bool started);

    std::vector<std::string> activeTypes();
    bool hasRequest(int serial);
    std::size_t requestCount();

  private:
    void makeRoomForRequest();

    std::mutex m_lock;
    std::map<int, ClientId> m_clients;
    ClientId m_lastClientId = 0;
    std::unordered_map<int, std::set<std::string>> m_requests;
    std::set<std::string> m_active;
};

DaemonState& daemonState();

// Writes one reply to a client without ever raising SIGPIPE and without blocking on a
// client that stopped reading. Returns false when the text was not written whole.
bool sendReply(int socket, const std::string& text);
