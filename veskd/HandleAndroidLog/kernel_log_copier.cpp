/*
 * Copies a kernel log descriptor into output files, cutting each file only at a line end. copyInto
 * refills a 64 KiB buffer through fill, lets rollPoint find how far the current file may take it,
 * and writes that far. m_lineLength carries a partial line across reads and across files.
 */
#include "HandleAndroidLog/kernel_log_copier.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/fd_io.h"

namespace {

// One kernel log record always fits; larger reads make copying a bulk source cheap.
constexpr size_t kBufferBytes = 64 * 1024;
// How long a wait for data may hide a cleared running flag.
constexpr int kPollMs = 200;

}  // namespace

KernelLogCopier::KernelLogCopier(int source, const std::atomic<bool>& running, uint64_t rollBytes)
    : m_source(source), m_running(running), m_rollBytes(rollBytes), m_buffer(kBufferBytes) {}

KernelLogCopier::Fill KernelLogCopier::fill() {
    struct pollfd waitFor {};
    waitFor.fd = m_source;
    waitFor.events = POLLIN;
    int ready = poll(&waitFor, 1, kPollMs);
    // A timeout or interrupted wait is a Retry, so copyInto, which checks the running flag before
    // each fill, sees it cleared within about kPollMs while no data arrives.
    if (ready == 0 || (ready < 0 && errno == EINTR)) return Fill::Retry;
    ssize_t n = read(m_source, m_buffer.data(), m_buffer.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Fill::Retry;
    // End of file or any other read error leaves the buffer empty and ends the copy as Idle.
    if (n <= 0) return Fill::Nothing;
    m_begin = 0;
    m_end = static_cast<size_t>(n);
    return Fill::Data;
}

size_t KernelLogCopier::rollPoint() {
    uint64_t count = m_written;
    // No line of this chunk can pass the limit: only the line length needs following.
    if (count + (m_end - m_begin) <= m_rollBytes) {
        const char* data = m_buffer.data() + m_begin;
        size_t length = m_end - m_begin;
        const void* lastFeed = memrchr(data, '\n', length);
        size_t tail = lastFeed == nullptr
                          ? m_lineLength + length
                          : length - (static_cast<const char*>(lastFeed) - data) - 1;
        // Counting in whole kMaxLine lines: 1000 carried plus 30 new characters without a line
        // feed make 1030, one line of 1023 and 7 left over.
        m_lineLength = tail % kMaxLine;
        return m_end;
    }
    size_t pos = m_begin;
    while (pos < m_end) {
        size_t room = kMaxLine - m_lineLength;
        size_t span = std::min(room, m_end - pos);
        const void* feed = std::memchr(m_buffer.data() + pos, '\n', span);
        size_t lineEnd;
        bool complete;
        if (feed != nullptr) {
            lineEnd = static_cast<const char*>(feed) - m_buffer.data() + 1;
            complete = true;
        } else {
            lineEnd = pos + span;
            // Without a line feed the piece completes a line only if it fills the 1023-character
            // room; otherwise the chunk ends mid-line and the line continues with the next read.
            complete = span == room;
        }
        count += lineEnd - pos;
        pos = lineEnd;
        if (!complete) {
            m_lineLength += span;
            break;
        }
        m_lineLength = 0;
        if (count > m_rollBytes) return pos;
    }
    return m_end;
}

KernelLogCopier::End KernelLogCopier::copyInto(int out) {
    for (;;) {
        if (m_begin == m_end) {
            if (!m_running.load()) return End::Stopped;
            Fill got = fill();
            if (got == Fill::Retry) continue;
            if (got == Fill::Nothing) return End::Idle;
        }
        size_t stop = rollPoint();
        size_t length = stop - m_begin;
        // On failure m_begin is not advanced, so the unwritten bytes stay buffered.
        if (!write_all(out, m_buffer.data() + m_begin, length)) return End::WriteFailed;
        m_written += length;
        m_begin = stop;
        // A file that passed the limit mid-line stays open; the next chunk then takes rollPoint's
        // slow path and ends the file at the first line end.
        if (m_written > m_rollBytes && m_lineLength == 0) return End::Rolled;
    }
}
