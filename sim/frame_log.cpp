/*
 * Keeps the records of the link in order of arrival and lets other threads search them or wait for
 * one. Add stores a record under the mutex, wakes the waiters and passes the formatted line to the
 * sink. Find, Count and WaitFor run the caller's matcher with that mutex held, so a matcher must
 * not call back into the log. Positions are indexes into the list and hold until Clear.
 */
#include "sim/frame_log.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/clock.h"

namespace sim {

namespace {

// Undelivered records, junk and events never match, whatever their bytes. The size test keeps
// std::equal from reading past a short record, and an empty prefix matches any delivered frame of
// that direction.
FrameMatch Prefix(Direction direction, std::vector<std::uint8_t> prefix) {
    return [direction, prefix = std::move(prefix)](const FrameRecord& r) {
        return r.delivered && r.direction == direction &&
               (r.kind == RecordKind::kFrame || r.kind == RecordKind::kKitControl) &&
               r.bytes.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), r.bytes.begin());
    };
}

}  // namespace

FrameMatch FromProgram(std::vector<std::uint8_t> prefix) {
    return Prefix(Direction::kFromProgram, std::move(prefix));
}

FrameMatch ToProgram(std::vector<std::uint8_t> prefix) {
    return Prefix(Direction::kToProgram, std::move(prefix));
}

FrameMatch EventNote(std::string text) {
    return [text = std::move(text)](const FrameRecord& r) {
        return r.kind == RecordKind::kEvent && r.note.find(text) != std::string::npos;
    };
}

void CFrameLog::Add(FrameRecord record) {
    // The sink is copied under the lock and called after it is released, so it may use the log
    // itself. It can run on several threads at once and has to do its own locking.
    std::function<void(const std::string&)> sink;
    std::string line;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_sink) {
            sink = m_sink;
            // Formatted here because the record is moved away just below.
            line = FormatRecord(record);
        }
        m_records.push_back(std::move(record));
    }
    m_added.notify_all();
    if (sink) {
        sink(line);
    }
}

std::vector<FrameRecord> CFrameLog::Records() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

std::size_t CFrameLog::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records.size();
}

void CFrameLog::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records.clear();
}

// To find the next match, pass the returned index plus one as from.
long CFrameLog::Find(const FrameMatch& match, std::size_t from) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = from; i < m_records.size(); ++i) {
        if (match(m_records[i])) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

std::size_t CFrameLog::Count(const FrameMatch& match, std::size_t from) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t n = 0;
    for (std::size_t i = from; i < m_records.size(); ++i) {
        n += match(m_records[i]) ? 1 : 0;
    }
    return n;
}

long CFrameLog::WaitFor(const FrameMatch& match, std::uint32_t timeoutMs, std::size_t from) const {
    const std::uint64_t deadline = clk::Now() + timeoutMs;
    std::unique_lock<std::mutex> lock(m_mutex);
    std::size_t next = from;
    for (;;) {
        // next is kept across waits, so each record is tested once. The search comes before the
        // time check, so a timeout of 0 still finds a record already there.
        for (; next < m_records.size(); ++next) {
            if (match(m_records[next])) {
                return static_cast<long>(next);
            }
        }
        const std::chrono::nanoseconds slice = clk::SliceUntil(deadline);
        if (slice == std::chrono::nanoseconds::zero()) {
            return -1;
        }
        // The wait releases the mutex so that Add can get in. Waking early or for a record that
        // does not match just goes round again.
        m_added.wait_for(lock, slice);
    }
}

std::string CFrameLog::FormatRecord(const FrameRecord& record) {
    char head[48];
    // A junk byte 05 from the program at 20 ms becomes "      20 P>S junk 05 [not a length byte]".
    std::snprintf(head, sizeof head, "%8llu %s", static_cast<unsigned long long>(record.timeMs),
                  record.direction == Direction::kFromProgram ? "P>S" : "S>P");
    std::string line = head;
    switch (record.kind) {
        case RecordKind::kFrame:
            break;
        case RecordKind::kKitControl:
            line += " kit";
            break;
        case RecordKind::kJunk:
            line += " junk";
            break;
        case RecordKind::kEvent:
            line += " event";
            break;
    }
    for (std::uint8_t b : record.bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", b);
        line += hex;
    }
    if (!record.delivered) {
        line += " (not delivered)";
    }
    if (!record.note.empty()) {
        line += " [" + record.note + "]";
    }
    return line;
}

std::string CFrameLog::Format() const {
    std::string out;
    // Records gives a copy, so the formatting does not hold up Add.
    for (const FrameRecord& r : Records()) {
        out += FormatRecord(r);
        out += '\n';
    }
    return out;
}

// Records already stored are not replayed. An Add under way may still call the old sink after this
// returns, so what that sink uses must outlive it.
void CFrameLog::SetSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sink = std::move(sink);
}

}  // namespace sim
