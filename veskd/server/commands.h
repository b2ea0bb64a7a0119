#pragma once

#include <string>

#include "framework/Message.h"
#include "server/conn_handler.h"

// Values that only the socket thread reads and writes.
struct SessionSettings {
    char log_auto[4] = "no";  // "yes": collection restarts by itself after a reboot
    int out_date = 0;         // reported to clients on their -5 line
    std::string catch_time;   // time stamp of the last start
};

SessionSettings& sessionSettings();

// Handles one command from a client, or from the daemon itself with socket -1.
void msg_handler(cmdhandle& cmd);

// Builds and dispatches one log message for every keyword found in `type`; each result
// reaches the client through the response callback.
void dispatch_msg(int serial, std::string& type, DefaultSolicitedMessage::Action action,
                  int socket);

// Sends a new client the connect-time lines that follow the version line.
void indication_current_action(int socket);

// The control-socket loop with this daemon's handlers; never returns.
[[noreturn]] void conn_handler();

// Registers a newly accepted client and greets it.
void client_connected(int socket);
void client_disconnected(int socket);

// The reply for an action answered in one line (type text = the action).
void reply_to(int socket, int serial, const std::string& typeText, int result);
