// veskctl: talks to the log-collection daemon over its control socket.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "veskctl/client.h"

namespace {

constexpr char kDefaultSocket[] = "/dev/socket/vesk.socket";

struct Options {
    std::string socketPath = kDefaultSocket;
    // This timeout applies to the greetings and to each request's replies; it is 60 s unless -t is
    // given.
    int timeoutMs = 60000;
    // 0 means a single connection attempt.
    int waitMs = 0;
    bool interactive = false;
    std::string action;
    std::string value;
};

void usage(FILE* out) {
    fprintf(out,
            "usage: veskctl [-s SOCKET] [-t SECONDS] [-w SECONDS] COMMAND [VALUE]\n"
            "       veskctl [-s SOCKET] [-t SECONDS] [-w SECONDS] [-i]\n"
            "  -t  how long to wait for replies (default 60)\n"
            "  -w  how long to wait for a daemon that is still starting (default 0)\n"
            "commands:\n"
            "  catch_log TYPES         start collecting, TYPES like logcat,dmesg\n"
            "  stop_log TYPES          stop collecting\n"
            "  reboot_catch_log TYPES  start and restart after every reboot\n"
            "  clear_log               delete the collected logs\n"
            "  path DIR                store logs under DIR\n"
            "  out_date DAYS           delete logs older than DAYS days (0: never)\n"
            "  status                  show what the daemon reports to a new client\n"
            "types: logcat anr dmesg tombstone bugreport zorim tcpdump wifi bt gnss\n"
            "exit status 0 only when every requested type answered ok\n");
}

// A whole number of seconds from `least` to one day, as milliseconds.
bool parseSeconds(const char* text, long least, int& ms) {
    char* end = nullptr;
    errno = 0;
    const long seconds = strtol(text, &end, 10);
    // Empty input, trailing text and out-of-range numbers are refused; the 86400 cap keeps 86400 ×
    // 1000 = 86400000 ms inside int.
    if (errno != 0 || end == text || *end != '\0' || seconds < least || seconds > 86400) {
        return false;
    }
    ms = static_cast<int>(seconds * 1000);
    return true;
}

bool parseOptions(int argc, char** argv, Options& options) {
    int opt;
    while ((opt = getopt(argc, argv, "s:t:w:ih")) != -1) {
        switch (opt) {
            case 's':
                options.socketPath = optarg;
                break;
            case 't':
                if (!parseSeconds(optarg, 1, options.timeoutMs)) return false;
                break;
            case 'w':
                if (!parseSeconds(optarg, 0, options.waitMs)) return false;
                break;
            case 'i':
                options.interactive = true;
                break;
            default:
                return false;
        }
    }
    // At most one command and one value may follow the options; a third word fails, and main then
    // prints usage and exits 2.
    if (optind < argc) options.action = argv[optind++];
    if (optind < argc) options.value = argv[optind++];
    if (optind < argc) return false;
    // No command means interactive mode, and -i together with a command is refused by the return
    // below.
    if (options.action.empty()) options.interactive = true;
    return !(options.interactive && !options.action.empty());
}

void printGreetings(const std::vector<Reply>& replies) {
    for (const Reply& reply : replies) {
        std::string words = greetingWords(reply);
        // A collecting line such as "dmesg,logcat," loses its last comma and prints as
        // "collecting: dmesg,logcat".
        if (reply.serial == -3 && !words.empty() && words.back() == ',') words.pop_back();
        if (!words.empty()) printf("%s\n", words.c_str());
    }
}

// Reads the connect-time lines, which end with the out-date line.
bool greet(Connection& connection, int timeoutMs, bool print) {
    std::vector<Reply> greetings;
    const bool complete = connection.readUntil(
        [](const std::vector<Reply>& got) {
            // Done once the newest reply is the out-date line, serial -5.
            return !got.empty() && got.back().serial == kLastGreetingSerial;
        },
        timeoutMs, greetings);
    if (print) printGreetings(greetings);
    if (!complete) fprintf(stderr, "veskctl: the daemon did not greet\n");
    return complete;
}

// Opening honours -w; the connection counts only once the daemon has sent its full greeting within
// -t.
bool connectTo(Connection& connection, const Options& options, bool printGreeting) {
    std::string error;
    if (!connection.open(options.socketPath, error, options.waitMs)) {
        fprintf(stderr, "veskctl: %s\n", error.c_str());
        return false;
    }
    return greet(connection, options.timeoutMs, printGreeting);
}

void printReply(const Reply& reply) {
    printf("%s: %s (%d)\n", reply.type.c_str(), resultWords(reply.result).c_str(), reply.result);
}

// Sends one request and prints its results; true when every type answered 0.
bool runRequest(Connection& connection, const Options& options, const std::string& action,
                const std::string& value) {
    ClientRequest request;
    std::string error;
    // A fresh serial per request lets its replies be told apart from greetings and from late
    // answers to earlier requests.
    const int serial = freshSerial();
    if (!buildRequest(serial, action, value, request, error)) {
        fprintf(stderr, "veskctl: %s\n", error.c_str());
        return false;
    }
    if (!connection.send(request.text)) {
        fprintf(stderr, "veskctl: cannot send to the daemon\n");
        return false;
    }
    std::set<std::string> waiting(request.expectTypes.begin(), request.expectTypes.end());
    bool allOk = true;
    std::vector<Reply> replies;
    // seen lets the predicate handle each reply once, although readUntil calls it again after
    // every batch.
    std::size_t seen = 0;
    connection.readUntil(
        [&](const std::vector<Reply>& got) {
            for (; seen < got.size(); ++seen) {
                const Reply& reply = got[seen];
                // Replies with another serial, such as greetings or late results, are ignored
                // here.
                if (reply.serial != serial) continue;
                printReply(reply);
                allOk = allOk && reply.result == 0;
                // A failed restart-time start answers once, under the action's name.
                if (reply.type == action) waiting.clear();
                // Erasing a type that is not expected does nothing, so extra replies are only
                // printed.
                waiting.erase(reply.type);
            }
            return waiting.empty();
        },
        options.timeoutMs, replies);
    // Types still waiting when the timeout passed or the daemon closed are listed here.
    for (const std::string& type : waiting) printf("%s: no answer\n", type.c_str());
    // Any nonzero result or any unanswered type makes the request count as failed.
    return allOk && waiting.empty();
}

bool runStatus(const Options& options) {
    Connection connection;
    const bool ok = connectTo(connection, options, true);
    // The exit line is sent even when the greeting failed; on a closed connection send just
    // returns false.
    connection.send("exit");
    return ok;
}

int runInteractive(const Options& options) {
    Connection connection;
    if (!connectTo(connection, options, true)) return 1;
    // The prompt and the hint appear only on a terminal, so piped commands give plain output.
    const bool tty = isatty(STDIN_FILENO) != 0;
    if (tty) printf("type \"help\" for the commands, Ctrl-D to leave\n");
    std::string line;
    for (;;) {
        if (tty) {
            printf("veskctl> ");
            fflush(stdout);
        }
        if (!std::getline(std::cin, line)) break;
        // Results that arrived after their request gave up waiting.
        for (const Reply& late : connection.drain(0)) printReply(late);
        std::istringstream words(line);
        std::string action, value, extra;
        // Only the first three words are read: a third word marks the line as having too many
        // words, and a missing value stays empty.
        words >> action >> value >> extra;
        if (action.empty()) continue;
        if (action == "quit" || action == "exit") break;
        if (action == "help") {
            usage(stdout);
        } else if (!extra.empty()) {
            fprintf(stderr, "veskctl: too many words\n");
        } else if (action == "status") {
            // status opens its own connection, prints that connection's greeting and leaves this
            // one untouched.
            runStatus(options);
        } else {
            runRequest(connection, options, action, value);
        }
        fflush(stdout);
        // m_closed is set only while reading, so a daemon that hung up is noticed after the next
        // request's read.
        if (connection.closedByPeer()) {
            fprintf(stderr, "veskctl: the daemon closed the connection\n");
            return 1;
        }
    }
    // Reached on end of input or on quit or exit.
    connection.send("exit");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        usage(stderr);
        return 2;
    }
    // Line buffering makes each printed line reach a pipe as soon as it is complete.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (options.interactive) return runInteractive(options);
    // status is handled here because buildRequest knows no such action.
    if (options.action == "status") return runStatus(options) ? 0 : 1;
    Connection connection;
    if (!connectTo(connection, options, true)) return 1;
    // The exit status is 2 for bad options, 1 for a connection or greeting failure or any answer
    // that is not ok, and 0 otherwise.
    const bool ok = runRequest(connection, options, options.action, options.value);
    connection.send("exit");
    return ok ? 0 : 1;
}
