#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// Copies the kernel log into a file line by line. A line ends at a line feed or after 1023
// characters; the file ends after the line that takes its byte count past the roll limit,
// so a file exceeds the limit by at most one line.
class KernelLogCopier {
  public:
    static constexpr size_t kMaxLine = 1023;

    enum class End {
        Rolled,       // the file reached the roll limit
        Idle,         // a read yielded nothing
        WriteFailed,  // the file could not be written
        Stopped,      // the running flag was cleared
    };

    KernelLogCopier(int source, const std::atomic<bool>& running, uint64_t rollBytes);

    // Copies into `out` until one of the End reasons. Data read but not yet written stays
    // for the next file. Bytes written go to written().
    End copyInto(int out);

    // Bytes written into the current file (reset by startFile()).
    uint64_t written() const { return m_written; }
    void startFile() { m_written = 0; }

  private:
    enum class Fill { Data, Nothing, Retry };
    Fill fill();
    // Offset where the line that passes the roll limit ends, or m_end when none does.
    size_t rollPoint();

    int m_source;
    const std::atomic<bool>& m_running;
    uint64_t m_rollBytes;
    uint64_t m_written = 0;
    size_t m_lineLength = 0;  // characters of the current line already passed on
    std::vector<char> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
};
