#include "server/daemon_state.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "server/request.h"
#include "util/log.h"

DaemonState::ClientId DaemonState::addClient(int socket) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_clients[socket] = ++m_lastClientId;
    return m_lastClientId;
}

DaemonState::ClientId DaemonState::clientId(int socket) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_clients.find(socket);
    return it == m_clients.end() ? 0 : it->second;
}

void DaemonState::removeClient(int socket) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_clients.erase(socket);
}

void DaemonState::makeRoomForRequest() {
    for (auto it = m_requests.begin();
         it != m_requests.end() && m_requests.size() >= kMaxRequests;) {
        it = it->second.empty() ? m_requests.erase(it) : std::next(it);
    }
    if (m_requests.size() >= kMaxRequests) m_requests.erase(m_requests.begin());
}

void DaemonState::enterRequest(int serial, std::set<std::string> types) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_requests.count(serial) != 0) return;
    if (m_requests.size() >= kMaxRequests) makeRoomForRequest();
    m_requests.emplace(serial, std::move(types));
}

bool DaemonState::completeType(int socket, ClientId client, int serial, std::string& logType,
                               int status, bool started) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (logType == "logcatsave") logType = "logcat";
    const std::string& keyword = logType;
    if (status == 0 && started) {
        m_active.insert(keyword);
    } else if (!started) {
        m_active.erase(keyword);
    }
    // A failed start changes nothing: a type refused because it already runs stays active,
    // and one that could not start was not active before.
    auto request = m_requests.find(serial);
    auto connection = m_clients.find(socket);
    if (connection == m_clients.end() || connection->second != client ||
        request == m_requests.end()) {
        VLOGD(kTagServer, "callback failed , invalid fd or serial");
        return false;
    }
    const std::string reply = formatReply(serial, keyword, status);
    VLOGD(kTagServer, "callback -------------------%s", reply.c_str());
    sendReply(socket, reply);
    request->second.erase(keyword);
    if (request->second.empty()) {
        m_requests.erase(request);
        VLOGD(kTagServer, "remove request %d", serial);
    }
    return true;
}

std::vector<std::string> DaemonState::activeTypes() {
    std::lock_guard<std::mutex> guard(m_lock);
    return {m_active.begin(), m_active.end()};
}

bool DaemonState::hasRequest(int serial) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests.count(serial) != 0;
}

std::size_t DaemonState::requestCount() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests.size();
}

DaemonState& daemonState() {
    static DaemonState state;
    return state;
}

bool sendReply(int socket, const std::string& text) {
    const ssize_t sent = send(socket, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent == static_cast<ssize_t>(text.size())) return true;
    VLOGW(kTagServer, "reply to client %d not delivered: %s", socket,
          sent < 0 ? strerror(errno) : "short write");
    return false;
}
