/*
 * Parses daemon replies out of a byte buffer. feed appends the received bytes and caps the
 * buffer's size. take repeatedly finds the next "serial:", then the ";type:" and ";result:" after
 * it and the digits that follow. It emits each well-formed reply and discards whatever it has
 * consumed.
 */
#include "veskctl/reply_stream.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

constexpr char kSerialKey[] = "serial:";
constexpr char kTypeKey[] = ";type:";
constexpr char kResultKey[] = ";result:";

bool toInt(const std::string& text, int& out) {
    // Empty text would pass the end check with value 0, so it is refused first.
    if (text.empty() || text == "-") return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

// Length of the optional '-' and the digits at `pos`.
std::size_t numberLength(const std::string& text, std::size_t pos) {
    std::size_t i = pos;
    if (i < text.size() && text[i] == '-') ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - pos;
}

}  // namespace

void ReplyStream::feed(const char* data, std::size_t size) {
    m_buffer.append(data, size);
    // Only the newest kMaxPending bytes are kept; older ones are dropped.
    if (m_buffer.size() > kMaxPending) m_buffer.erase(0, m_buffer.size() - kMaxPending);
}

std::vector<Reply> ReplyStream::take(bool atRest) {
    std::vector<Reply> replies;
    for (;;) {
        // Anything before a reply's start is noise.
        const std::size_t start = m_buffer.find(kSerialKey);
        if (start == std::string::npos) {
            // Keep a tail that may be the beginning of "serial:".
            const std::size_t keep = sizeof(kSerialKey) - 2;
            // keep is 6 because sizeof counts the NUL: the longest proper prefix of "serial:" that
            // a later chunk could complete.
            if (m_buffer.size() > keep) m_buffer.erase(0, m_buffer.size() - keep);
            if (atRest) m_buffer.clear();
            break;
        }
        m_buffer.erase(0, start);
        const std::size_t typeKey = m_buffer.find(kTypeKey);
        if (typeKey == std::string::npos) break;
        // Subtracting 1 from sizeof skips the key without its NUL.
        const std::size_t typeStart = typeKey + sizeof(kTypeKey) - 1;
        const std::size_t resultKey = m_buffer.find(kResultKey, typeStart);
        if (resultKey == std::string::npos) break;
        const std::size_t resultStart = resultKey + sizeof(kResultKey) - 1;
        const std::size_t resultEnd = resultStart + numberLength(m_buffer, resultStart);
        // Example: after "result:1" the 1 ends the data, so without atRest the reply waits; a
        // following "0" makes the result 10.
        if (resultEnd == m_buffer.size() && !atRest) break;

        // The type is everything between ";type:" and the first ";result:" after it, so it may
        // itself contain ';'.
        Reply reply;
        reply.type = m_buffer.substr(typeStart, resultKey - typeStart);
        // The serial is the text between "serial:" and ";type:"; an empty or non-numeric serial or
        // result makes the reply malformed.
        const bool wellFormed =
            toInt(m_buffer.substr(sizeof(kSerialKey) - 1, typeKey - (sizeof(kSerialKey) - 1)),
                  reply.serial) &&
            toInt(m_buffer.substr(resultStart, resultEnd - resultStart), reply.result);
        if (wellFormed) replies.push_back(reply);
        // A malformed reply is skipped past its "serial:" so that parsing resynchronises.
        m_buffer.erase(0, wellFormed ? resultEnd : 1);
    }
    return replies;
}
