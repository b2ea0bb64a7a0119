/*
 * Turns a tool call's argv into one TAB-separated log line and back, and appends such lines to the
 * call log. formatCall escapes each field through appendEscaped, parseCall undoes that, and
 * parseCalls cuts a whole log text into complete lines for parseCall. A round trip returns the
 * same argv, except that an empty argv reads back as one empty field.
 */
#include "call_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace device::records {
namespace {

void appendEscaped(std::string& out, const std::string& field) {
    for (char c : field) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
}

char unescaped(char c) {
    switch (c) {
        case 't':
            return '\t';
        case 'n':
            return '\n';
        default:
            // An unknown escape keeps its character, so "\\q" reads back as "q".
            return c;  // "\\" and anything a hand-edited log may hold
    }
}

}  // namespace

std::string formatCall(const std::vector<std::string>& argv) {
    std::string line;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i > 0) line += '\t';
        appendEscaped(line, argv[i]);
    }
    line += '\n';
    return line;
}

std::vector<std::string> parseCall(const std::string& line) {
    // Starts with one field, so an empty line gives {""} and "a\t" gives {"a", ""}.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            fields.back() += unescaped(line[++i]);
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<std::vector<std::string>> parseCalls(const std::string& text) {
    std::vector<std::vector<std::string>> calls;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) break;  // a line still being written is not a call yet
        calls.push_back(parseCall(text.substr(start, end - start)));
        start = end + 1;
    }
    return calls;
}

bool appendCall(const std::string& logPath, const std::vector<std::string>& argv) {
    const std::string line = formatCall(argv);
    int fd = open(logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ssize_t written;
    // O_APPEND places each write at the end of the file; only EINTR is retried, and a short write
    // makes the result false.
    do {
        written = write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    close(fd);
    return written == static_cast<ssize_t>(line.size());
}

}  // namespace device::records
