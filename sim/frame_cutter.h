#pragma once
// Cuts the program's byte stream (serial line) into request frames
// [L][00][60][address][opcode][args], as a careful kit would: a byte that
// cannot start a frame is junk, and a frame that stays incomplete for longer
// than kStaleMs gives up its first byte and the rest is looked at again.
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct CutPiece {
    bool frame = false;  // else junk
    std::vector<std::uint8_t> bytes;
    std::string note;
};

class CFrameCutter {
public:
    static constexpr std::uint64_t kStaleMs = 200;

    void Feed(const std::uint8_t* data, std::size_t size, std::uint64_t nowMs,
              std::vector<CutPiece>& out);
    // Gives up a stale partial frame and hands out junk held back.
    void Tick(std::uint64_t nowMs, std::vector<CutPiece>& out);
    bool HasPartial() const { return !m_buffer.empty(); }
    // When Tick next has something to do, 0 when nothing is held.
    std::uint64_t NextDeadline() const;
    void Reset();

private:
    void Cut(std::vector<CutPiece>& out);
    void Junk(std::size_t count, const char* why);
    void FlushJunk(std::vector<CutPiece>& out);

    std::vector<std::uint8_t> m_buffer;
    std::vector<std::uint8_t> m_junk;
    std::string m_junkNote;
    std::uint64_t m_lastByteMs = 0;
};

}  // namespace sim
