#pragma once

#include <functional>
#include <string>
#include <vector>

#include "veskctl/reply_stream.h"

// A connection to the daemon's control socket.
class Connection {
  public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects; on failure returns false with a readable reason in `error`. A daemon that
    // is still starting (socket missing, or bound but not yet listening) is retried for up
    // to `waitMs`.
    bool open(const std::string& socketPath, std::string& error, int waitMs = 0);
    bool send(const std::string& text);
    // Reads replies into `got` until `done` says the wanted ones are there, the daemon
    // closes the connection or `timeoutMs` passes. Returns whether `done` was satisfied.
    bool readUntil(const std::function<bool(const std::vector<Reply>&)>& done, int timeoutMs,
                   std::vector<Reply>& got);
    // Takes whatever replies arrive within `quietMs`.
    std::vector<Reply> drain(int quietMs);
    bool closedByPeer() const { return m_closed; }
    void close();

  private:
    int m_fd = -1;
    bool m_closed = false;
    ReplyStream m_stream;
};

// The connect-time lines end with the out-date line.
constexpr int kLastGreetingSerial = -5;

// A request as the client builds it from a command and its value.
struct ClientRequest {
    std::string action;
    std::string value;
    std::string text;                      // what goes over the socket
    std::vector<std::string> expectTypes;  // type texts of the replies that answer it
};

// Builds the request for `action`; false with a message for actions the client does not know.
bool buildRequest(int serial, const std::string& action, const std::string& value,
                  ClientRequest& request, std::string& error);
// A fresh positive serial, so that concurrent clients do not share one.
int freshSerial();
// "ok", "failed", "refused", ... for a result number.
std::string resultWords(int result);
// The connect-time line in words, or an empty text for a line that is none.
std::string greetingWords(const Reply& reply);
