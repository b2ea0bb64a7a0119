#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One reply of the daemon: "serial:<serial>;type:<type>;result:<result>".
struct Reply {
    int serial = 0;
    std::string type;
    int result = 0;

    bool operator==(const Reply& other) const {
        return serial == other.serial && type == other.type && result == other.result;
    }
};

// Splits the bytes of a stream connection into replies. Replies carry no terminator: one
// ends where the next "serial:" begins, so a reply whose result digits reach the end of
// the data so far is only complete once more data, the end of the stream or a quiet
// moment shows that no further digit follows.
class ReplyStream {
  public:
    void feed(const char* data, std::size_t size);
    // Takes the replies that are complete; with `atRest`, one ending at the end of the
    // data counts as complete too.
    std::vector<Reply> take(bool atRest);
    bool empty() const { return m_buffer.empty(); }

    // Bytes kept before the stream gives up on finding a reply in them.
    static constexpr std::size_t kMaxPending = 64 * 1024;

  private:
    std::string m_buffer;
};
