// Feeds arbitrary bytes to everything that reads a client's command or the daemon's replies.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "server/request.h"
#include "server/root_path.h"
#include "veskctl/reply_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The daemon hands on the text up to the first NUL of a read, at most 127 characters.
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string text = raw.substr(0, raw.find('\0')).substr(0, kMaxCommandLength);

    const ParsedRequest request = parseAction(text);
    std::set<std::string> types;
    logTypeSplit(request.type, ',', types);
    for (const std::string& type : types) {
        if (!isKnownType(type)) __builtin_trap();
    }
    std::string root;
    if (checkRootPath(request.type, root)) {
        if (root.size() >= kRootPathCapacity || root.front() != '/' || root.back() != '/' ||
            root.find("/../") != std::string::npos) {
            __builtin_trap();
        }
    }
    if (request.valid) {
        // A valid request's reply reads back as what was sent.
        const std::string reply = formatReply(request.serial, "logcat", 2);
        ReplyStream stream;
        stream.feed(reply.data(), reply.size());
        const auto replies = stream.take(true);
        if (replies.size() != 1 || replies[0].serial != request.serial) __builtin_trap();
    }

    ReplyStream stream;
    stream.feed(raw.data(), raw.size() / 2);
    stream.take(false);
    stream.feed(raw.data() + raw.size() / 2, raw.size() - raw.size() / 2);
    stream.take(true);
    return 0;
}
