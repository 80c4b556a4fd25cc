#pragma once
// Every frame that crossed the simulated link, both ways, with the time it
// crossed (the system's milliseconds, clk::Now). Tests wait for a frame that
// matches and assert on the sequence.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

enum class Direction {
    kFromProgram,  // the program wrote it
    kToProgram,    // the simulator sent it
};

enum class RecordKind {
    kFrame,       // a link frame [L][00|60][address][code][data]
    kKitControl,  // a kit control frame [00][60][...] (USB)
    kJunk,        // bytes that make no frame (dropped by the reader, or sent as a fault)
    kEvent,       // no bytes: the line opened or closed, a client came or went
};

struct FrameRecord {
    std::uint64_t timeMs = 0;
    Direction direction = Direction::kFromProgram;
    RecordKind kind = RecordKind::kFrame;
    std::vector<std::uint8_t> bytes;
    std::string note;       // why bytes were junk, what an event was
    bool delivered = true;  // false: meant for the program, but the line was closed
};

using FrameMatch = std::function<bool(const FrameRecord&)>;

// Frames (or kit control frames) that begin with these bytes.
FrameMatch FromProgram(std::vector<std::uint8_t> prefix);
FrameMatch ToProgram(std::vector<std::uint8_t> prefix);
// An event record whose note contains the text.
FrameMatch EventNote(std::string text);

class CFrameLog {
public:
    void Add(FrameRecord record);
    std::vector<FrameRecord> Records() const;
    std::size_t Size() const;
    void Clear();

    // Index of the first matching record at or after `from`, -1 when none.
    long Find(const FrameMatch& match, std::size_t from = 0) const;
    std::size_t Count(const FrameMatch& match, std::size_t from = 0) const;
    // As Find, waiting up to timeoutMs of the system's time for it to come.
    long WaitFor(const FrameMatch& match, std::uint32_t timeoutMs, std::size_t from = 0) const;

    // One line per record: "    1234 P>S 04 00 60 0A F0" (S>P toward the program,
    // "junk"/"kit"/"event" and the note where they apply).
    static std::string FormatRecord(const FrameRecord& record);
    std::string Format() const;
    // Called with each formatted line as its record is added (the --log file).
    void SetSink(std::function<void(const std::string&)> sink);

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_added;
    std::vector<FrameRecord> m_records;
    std::function<void(const std::string&)> m_sink;
};

}  // namespace sim
