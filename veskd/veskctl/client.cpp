/*
 * Implements the client side of the daemon's control protocol. buildRequest turns a command and
 * its value into the request line and the reply types expected back. Connection sends that line
 * over a Unix stream socket and collects replies through its ReplyStream. The word helpers render
 * result numbers and connect-time lines. readUntil is the one reading path and drain repeats it;
 * callers pass predicates that inspect the growing reply list, and close releases the owned
 * descriptor and resets it to -1.
 */
#include "veskctl/client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

namespace {

// The keywords in the order the daemon looks for them; it starts each one that occurs
// anywhere in the type value.
constexpr std::array<const char*, 10> kDispatchOrder = {
    "logcat", "dmesg", "tombstone", "gnss", "bt", "wifi", "zorim", "tcpdump", "anr", "bugreport",
};

// Actions answered by one line whose type text is the action itself.
constexpr std::array<const char*, 3> kSingleReplyActions = {"clear_log", "path", "out_date"};

// How long a reply ending at the end of the data must stay alone before it counts as whole.
constexpr int kQuietMs = 30;

// The result follows kDispatchOrder, not the value: "bugreport,anr" gives anr then bugreport, and
// "xlogcatx" matches logcat because only substrings are searched.
std::vector<std::string> dispatchedTypes(const std::string& value) {
    std::vector<std::string> types;
    for (const char* keyword : kDispatchOrder) {
        if (value.find(keyword) != std::string::npos) types.emplace_back(keyword);
    }
    return types;
}

}  // namespace

Connection::~Connection() { close(); }

void Connection::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool Connection::open(const std::string& socketPath, std::string& error, int waitMs) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path and its terminating NUL must both fit in sun_path, hence the >= test; an empty path
    // is refused too.
    if (socketPath.empty() || socketPath.size() >= sizeof(addr.sun_path)) {
        error = "socket path too long: " + socketPath;
        return false;
    }
    memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0 && connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
            return true;
        }
        // errno is saved before close(), because the ::close inside it may change errno.
        const int reason = errno;
        close();
        // ECONNREFUSED means the socket is bound but not listening, and ENOENT means there is no
        // socket yet; both are retried every 50 ms until the deadline, while any other error fails
        // at once. With waitMs 0 the deadline has already passed, so only one attempt is made.
        const bool starting = reason == ECONNREFUSED || reason == ENOENT;
        if (!starting || std::chrono::steady_clock::now() >= deadline) {
            error = "cannot connect to " + socketPath + ": " + strerror(reason);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool Connection::send(const std::string& text) {
    return m_fd >= 0 && ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) ==
                            static_cast<ssize_t>(text.size());
}

bool Connection::readUntil(const std::function<bool(const std::vector<Reply>&)>& done,
                           int timeoutMs, std::vector<Reply>& got) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // done is checked before the closed test, so replies gathered before the peer closed can still
    // satisfy it.
    while (!done(got)) {
        if (m_fd < 0 || m_closed) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        // While bytes are pending, poll waits at most kQuietMs, so a reply whose result digits end
        // the data is completed after 30 ms of silence instead of waiting out the whole timeout.
        const int wait = m_stream.empty() ? static_cast<int>(left)
                                          : static_cast<int>(std::min<long long>(left, kQuietMs));
        pollfd pfd{m_fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, wait);
        if (ready < 0 && errno != EINTR) return false;
        // A poll timeout marks the stream at rest, and so does the end of the stream (recv
        // returning 0 or an error), so a trailing reply is released before the next round sees
        // m_closed; an EINTR wakeup does neither.
        bool atRest = ready == 0;
        if (ready > 0) {
            char buffer[4096];
            const ssize_t n = recv(m_fd, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                m_closed = true;
                atRest = true;
            } else {
                m_stream.feed(buffer, static_cast<std::size_t>(n));
            }
        }
        for (Reply& reply : m_stream.take(atRest)) got.push_back(std::move(reply));
    }
    return true;
}

std::vector<Reply> Connection::drain(int quietMs) {
    std::vector<Reply> got;
    for (;;) {
        const std::size_t before = got.size();
        readUntil([before](const std::vector<Reply>& r) { return r.size() > before; }, quietMs,
                  got);
        // Each round gives readUntil a fresh quietMs window and ends as soon as got holds one more
        // reply; the first round that adds none stops the loop.
        if (got.size() == before) break;
    }
    return got;
}

bool buildRequest(int serial, const std::string& action, const std::string& value,
                  ClientRequest& request, std::string& error) {
    request = ClientRequest{};
    request.action = action;
    request.value = value;
    // These three actions expect one reply per dispatched keyword, so a value naming no known type
    // is refused.
    if (action == "catch_log" || action == "stop_log" || action == "reboot_catch_log") {
        request.expectTypes = dispatchedTypes(value);
        if (request.expectTypes.empty()) {
            error = "no log type in \"" + value +
                    "\" (logcat, anr, dmesg, tombstone, bugreport, zorim, tcpdump, wifi, bt, gnss)";
            return false;
        }
    } else {
        bool known = false;
        for (const char* single : kSingleReplyActions) known = known || action == single;
        if (!known) {
            error = "unknown command: " + action;
            return false;
        }
        request.expectTypes.push_back(action);
    }
    // Fields in the request text are separated by ';', so a value such as "/a;action:clear_log"
    // would add a field and is refused.
    if (value.find(';') != std::string::npos) {
        error = "a value cannot contain ';'";
        return false;
    }
    request.text = "serial:" + std::to_string(serial) + ";action:" + action + ";type:" + value;
    // For example, action path with a 120-character value gives 26 + 120 = 146 characters and is
    // refused.
    if (request.text.size() > 127) {
        error = "request longer than 127 characters";
        return false;
    }
    return true;
}

int freshSerial() {
    std::random_device device;
    // Masking to 30 bits and adding 1 keeps the serial between 1 and 1073741824, positive and
    // clear of the negative connect-time serials.
    return static_cast<int>(device() & 0x3fffffffu) + 1;
}

std::string resultWords(int result) {
    switch (result) {
        case 0:
            return "ok";
        case 1:
            return "failed";
        case 2:
            return "refused";
        case 3:
            return "no handler";
        case 5:
            return "not allowed";
        default:
            return "error " + std::to_string(result);
    }
}

// Connect-time lines carry negative serials. -2 ignores its type text, and any other serial,
// including a request's, yields an empty text.
std::string greetingWords(const Reply& reply) {
    switch (reply.serial) {
        case -1:
            return "daemon: " + reply.type;
        case -2:
            return "restart after reboot: on";
        case -3:
            return "collecting: " + reply.type;
        case -6:
            return "collecting since: " + reply.type;
        case -4:
            return "storage root: " + reply.type;
        case -5:
            return "out_date: " + reply.type + " days";
        default:
            return {};
    }
}
