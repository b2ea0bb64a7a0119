/*
 * Turns control-socket commands into log actions and answers clients. A command is parsed, looked
 * up in the action table, and actions that answer per type first enter their request in the daemon
 * state, so each log type's result can be matched to it later. Start and stop actions send one
 * message per keyword found in the type list, and each message's answer goes back through
 * response_callback to daemonState().completeType. A new client gets a version line and then the
 * current state, and conn_handler connects these handlers to the control-socket loop.
 */
#include "server/commands.h"

#include <cutils/properties.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "modules/LogMessages.h"
#include "server/daemon_state.h"
#include "server/request.h"
#include "server/root_path.h"
#include "util/log.h"
#include "util/log_config.h"
#include "util/vesk_paths.h"
#include "util/vesk_storage.h"
#include "util/vesk_time.h"

namespace {

using Action = DefaultSolicitedMessage::Action;
using MessageFactory = std::shared_ptr<DefaultSolicitedMessage> (*)();

// Each instantiation is a plain function, so the constexpr keyword table can hold a factory
// pointer per message class.
template <typename M>
std::shared_ptr<DefaultSolicitedMessage> makeMessage() {
    return std::make_shared<M>(1);
}

// A keyword is searched for as a substring of the request's type list; make builds the message
// sent when it is found.
struct Keyword {
    const char* text;
    MessageFactory make;
};

// Keywords in the order they are looked for in a type list.
constexpr std::array<Keyword, 10> kDispatchOrder = {{
    {"logcat", makeMessage<AndroidLogMessage>},
    {"dmesg", makeMessage<DmesgMessage>},
    {"tombstone", makeMessage<TombstoneMessage>},
    {"gnss", makeMessage<GNSSMessage>},
    {"bt", makeMessage<BTMessage>},
    {"wifi", makeMessage<WifiMessage>},
    {"zorim", makeMessage<ZorimMessage>},
    {"tcpdump", makeMessage<TCPDumpMessage>},
    {"anr", makeMessage<ANRMessage>},
    {"bugreport", makeMessage<BugreportMessage>},
}};

constexpr char kPathProperty[] = "persist.vendor.vesk.path";

// snprintf cuts the value to the buffer's size and still ends it with a NUL.
void setLogAuto(const char* value) {
    SessionSettings& settings = sessionSettings();
    snprintf(settings.log_auto, sizeof(settings.log_auto), "%s", value);
}

// Records the type list and turns automatic collection off in both the config file and the session
// before starting. The type is copied because dispatch_msg takes a non-const reference.
void catchLog(const ParsedRequest& request, int socket) {
    update_log_config(request.type.c_str(), "log_type");
    update_log_config("no", "log_auto");
    setLogAuto("no");
    std::string type = request.type;
    dispatch_msg(request.serial, type, DefaultSolicitedMessage::START, socket);
}

// Only the config file's log_auto is set to "no" here; the session's log_auto keeps its value.
void stopLog(const ParsedRequest& request, int socket) {
    update_log_config("no", "log_auto");
    std::string type = request.type;
    dispatch_msg(request.serial, type, DefaultSolicitedMessage::STOP, socket);
}

void clearLog(const ParsedRequest& request, int socket) {
    VLOGD(kTagServer, "[%s]clear log", "msg_handler");
    // A root that could not be opened safely was not cleared: that is no success.
    reply_to(socket, request.serial, "clear_log", clear_all_vesk());
}

// The new root decides where the daemon writes and what a clear deletes.
int changeRoot(const std::string& value) {
    // Steps run in order: check the path, create it if it is missing, set it as the root, save the
    // property, create the daemon's folders. Any refusal before the last step answers 1.
    std::string root;
    // Checked whole before anything is created: a refused root leaves no folder behind.
    if (!checkRootPath(value, root) || !vesk_root_fits(root.c_str())) {
        VLOGE(kTagServer, "refused storage root %s", value.c_str());
        return 1;
    }
    // An existing path skips creation; a missing one that cannot be created is refused.
    if (access(root.c_str(), F_OK) != 0 && create_folder(root.c_str()) != 0) {
        VLOGE(kTagServer, "failed to access %s", root.c_str());
        return 1;
    }
    if (set_vesk_root(root.c_str()) != 0) {
        VLOGE(kTagServer, "refused storage root %s", root.c_str());
        return 1;
    }
    // The property is written only after set_vesk_root has accepted the root, so a later start-up
    // reads only an accepted root.
    property_set(kPathProperty, root.c_str());
    const int result = create_vesk_folder();
    if (result != 0) VLOGE(kTagServer, "fail to access %s", root.c_str());
    return result;
}

void path(const ParsedRequest& request, int socket) {
    VLOGD(kTagServer, "[%s]:save in u storage has parased", "msg_handler");
    reply_to(socket, request.serial, "path", changeRoot(request.type));
}

// The two config results are OR-ed together, so a failure of either answers once with a non-zero
// result and dispatches nothing.
void rebootCatchLog(const ParsedRequest& request, int socket) {
    // The type list goes in before the flag that makes a restart use it.
    int result = update_log_config(request.type.c_str(), "log_type");
    result |= update_log_config("yes", "log_auto");
    if (result != 0) {
        VLOGE(kTagServer, "update log config file failed");
        reply_to(socket, request.serial, "reboot_catch_log", result);
        return;
    }
    setLogAuto("yes");
    std::string type = request.type;
    dispatch_msg(request.serial, type, DefaultSolicitedMessage::START, socket);
}

// For "7", seven days go into the config file, the session and g_retention_days. A negative count
// is answered 1 and nothing is stored. The reply carries the config write's result even though the
// in-memory values are already updated.
void outDate(const ParsedRequest& request, int socket) {
    int days = 0;
    // The retention period drives deletions: only a whole number of days is taken.
    if (!parseDecimalInt(request.type, days) || days < 0) {
        VLOGE(kTagServer, "out_date %s is not a number of days", request.type.c_str());
        reply_to(socket, request.serial, "out_date", 1);
        return;
    }
    const int result = update_log_config(request.type.c_str(), "out_date");
    sessionSettings().out_date = days;
    g_retention_days.store(days);
    reply_to(socket, request.serial, "out_date", result);
}

struct ActionEntry {
    const char* name;
    void (*run)(const ParsedRequest&, int socket);
    // Answered by one line per type from the response callback: the request waits in the
    // request table. The others are answered at once, or not at all.
    bool perTypeReplies;
};

constexpr std::array<ActionEntry, 6> kActions = {{
    {"catch_log", catchLog, true},
    {"stop_log", stopLog, true},
    {"clear_log", clearLog, false},
    {"path", path, false},
    {"reboot_catch_log", rebootCatchLog, true},
    {"out_date", outDate, false},
}};

// Linear search of six entries. An unknown name gives null, and msg_handler then drops the command
// without replying.
const ActionEntry* findAction(const std::string& name) {
    for (const ActionEntry& entry : kActions) {
        if (name == entry.name) return &entry;
    }
    return nullptr;
}

// Reports one type's answer to the pending request. The last argument tells completeType whether
// the message was a start.
void response_callback(int serial, int socket, DaemonState::ClientId client, Action action,
                       std::shared_ptr<Message> msg, Message::Callback::Status status) {
    daemonState().completeType(socket, client, serial, msg->m_log_type, static_cast<int>(status),
                               action == DefaultSolicitedMessage::START);
}

// Unsolicited state lines always carry result 0.
void sendLine(int socket, int serial, const std::string& typeText) {
    const std::string line = formatReply(serial, typeText, 0);
    VLOGD(kTagServer, "indication %s", line.c_str());
    daemonState().deliver(socket, line);
}

}  // namespace

// Created on first use and shared by every command for the life of the process.
SessionSettings& sessionSettings() {
    static SessionSettings settings;
    return settings;
}

void reply_to(int socket, int serial, const std::string& typeText, int result) {
    // The daemon's own start-up command has nobody to answer.
    if (socket < 0) return;
    daemonState().deliver(socket, formatReply(serial, typeText, result));
}

// strnlen keeps the text within the buffer even when the buffer has no NUL. Empty or badly formed
// commands get no reply.
void msg_handler(cmdhandle& cmd) {
    const std::size_t length = strnlen(cmd.text, sizeof(cmd.text));
    VLOGD(kTagServer, "[%s]: create msg_handle success! msg info=%.*s,msg_sizeof=%d,socket_fd=%d ",
          "msg_handler", static_cast<int>(length), cmd.text, static_cast<int>(length), cmd.socket);
    if (length == 0) return;
    const ParsedRequest request = parseAction(std::string(cmd.text, length));
    if (!request.valid) {
        VLOGE(kTagServer, "command error format");
        return;
    }
    const ActionEntry* action = findAction(request.action);
    if (action == nullptr) return;
    // The type list is split on ',' into a set, so a repeated type is waited for only once.
    if (action->perTypeReplies) {
        std::set<std::string> types;
        logTypeSplit(request.type, ',', types);
        if (!daemonState().enterRequest(request.serial, daemonState().clientId(cmd.socket),
                                        std::move(types))) {
            // Nothing is started or stopped for a request whose results could not be sent.
            reply_to(cmd.socket, request.serial, request.action, 1);
            return;
        }
    }
    action->run(request, cmd.socket);
}

// Each keyword that appears anywhere in type gets its own message, sent in kDispatchOrder order.
// For example, "wifi,dmesg" sends a dmesg message and then a wifi message.
void dispatch_msg(int serial, std::string& type, DefaultSolicitedMessage::Action action,
                  int socket) {
    VLOGD(kTagServer, "msg = %s [%s]  action %d", type.c_str(), "dispatch_msg",
          static_cast<int>(action));
    // Every start stamps a new catch time, both in the session and in the config file.
    if (action == DefaultSolicitedMessage::START) {
        SessionSettings& settings = sessionSettings();
        settings.catch_time = vesk_gettime();
        update_log_config(settings.catch_time.c_str(), "catch_time");
    }
    const DaemonState::ClientId client = daemonState().clientId(socket);
    // A single callback is built and then cloned for each message, so every message reports with
    // the same serial, socket, client and action.
    const GenericCallback<std::string> callback(
        [serial, socket, client, action](std::shared_ptr<Message> msg,
                                         Message::Callback::Status status,
                                         std::shared_ptr<std::string>) {
            response_callback(serial, socket, client, action, std::move(msg), status);
        });
    // serial -1 together with socket -1 marks the daemon's own start-up command. Only then is
    // logcat sent with the type "logcatsave".
    const bool startedByDaemon = serial == -1 && socket == -1;
    for (const Keyword& keyword : kDispatchOrder) {
        if (type.find(keyword.text) == std::string::npos) continue;
        std::shared_ptr<DefaultSolicitedMessage> msg = keyword.make();
        const bool kept = startedByDaemon && strcmp(keyword.text, "logcat") == 0;
        msg->m_log_type = kept ? "logcatsave" : keyword.text;
        msg->m_action = action;
        msg->m_callback.reset(callback.clone());
        msg->dispatch();
    }
}

// Negative serials tag the kinds of state: -2 log_auto, -3 active types, -6 catch time, -4 root,
// -5 retention days. Active types {"dmesg","wifi"} are sent as "dmesg,wifi,", with a trailing
// comma.
void indication_current_action(int socket) {
    const SessionSettings& settings = sessionSettings();
    if (strstr(settings.log_auto, "yes") != nullptr) sendLine(socket, -2, "log_auto");
    const std::vector<std::string> active = daemonState().activeTypes();
    if (!active.empty()) {
        std::string list;
        for (const std::string& keyword : active) list += keyword + ",";
        sendLine(socket, -3, list);
        sendLine(socket, -6, settings.catch_time);
    }
    sendLine(socket, -4, vesk_root());
    sendLine(socket, -5, std::to_string(settings.out_date));
}

// The client is registered before anything is delivered to it, so the version and state lines have
// somewhere to go.
void client_connected(int socket) {
    daemonState().addClient(socket);
    daemonState().deliver(socket, formatReply(-1, "version 1.2", 0));
    indication_current_action(socket);
}

void client_disconnected(int socket) { daemonState().removeClient(socket); }

// Output waiting in the daemon state is flushed when its socket becomes writable. The setup
// callback gives the daemon state a way to ask the loop to start or stop watching a socket for
// writability.
void conn_handler() {
    ControlLoop::Handlers handlers;
    handlers.onConnect = client_connected;
    handlers.onDisconnect = client_disconnected;
    handlers.onCommand = msg_handler;
    handlers.onWritable = [](int socket) { daemonState().flush(socket); };
    serve_control_socket(std::move(handlers), [](ControlLoop& loop) {
        daemonState().setWriteWatcher(
            [&loop](int socket, bool watch) { loop.watchWritable(socket, watch); });
    });
}
