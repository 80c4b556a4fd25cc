/*
 * Cuts a stream of bytes that arrives in arbitrary portions into whole frames and runs of junk, in
 * stream order. Feed appends to m_buffer and Cut takes off all that can be decided; Tick does the
 * same for a partial frame that has waited too long. Junk is held back only while a partial frame
 * is waiting behind it.
 */
#include "sim/frame_cutter.h"

namespace sim {

namespace {
// The smallest request: [04][00][60][address][opcode].
constexpr std::uint8_t kMinLength = 4;
// The length byte does not count itself, so the longest frame is 65 bytes.
constexpr std::uint8_t kMaxLength = 64;
}  // namespace

void CFrameCutter::Feed(const std::uint8_t* data, std::size_t size, std::uint64_t nowMs,
                        std::vector<CutPiece>& out) {
    // An empty read must not renew the waiting time of a partial frame.
    if (size == 0) {
        return;
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
    m_lastByteMs = nowMs;
    Cut(out);
}

void CFrameCutter::Tick(std::uint64_t nowMs, std::vector<CutPiece>& out) {
    if (!m_buffer.empty() && nowMs >= m_lastByteMs + kStaleMs) {
        // Only the first byte is given up, as a real frame may begin inside the rest. After 04 00
        // 60 0A, Cut also drops 00 and 60, but 0A could be a length and gets another 200 ms.
        Junk(1, "incomplete frame");
        Cut(out);
        m_lastByteMs = nowMs;
    }
    if (m_buffer.empty()) {
        FlushJunk(out);
    }
}

std::uint64_t CFrameCutter::NextDeadline() const {
    if (!m_buffer.empty()) {
        return m_lastByteMs + kStaleMs;
    }
    return 0;
}

void CFrameCutter::Reset() {
    m_buffer.clear();
    m_junk.clear();
    m_junkNote.clear();
}

void CFrameCutter::Junk(std::size_t count, const char* why) {
    if (m_junk.empty()) {
        // A run keeps the reason of its first byte.
        m_junkNote = why;
    }
    // count must not exceed what m_buffer holds; the callers pass 1 with a byte present.
    m_junk.insert(m_junk.end(), m_buffer.begin(), m_buffer.begin() + count);
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + count);
}

void CFrameCutter::FlushJunk(std::vector<CutPiece>& out) {
    if (!m_junk.empty()) {
        out.push_back({false, std::move(m_junk), std::move(m_junkNote)});
        m_junk.clear();
        m_junkNote.clear();
    }
}

void CFrameCutter::Cut(std::vector<CutPiece>& out) {
    while (!m_buffer.empty()) {
        std::uint8_t length = m_buffer[0];
        if (length < kMinLength || length > kMaxLength) {
            Junk(1, length == 0 ? "kit control frame on the serial line" : "not a length byte");
            continue;
        }
        if (m_buffer.size() >= 2 && m_buffer[1] != 0x00) {
            Junk(1, "second byte not 00");
            continue;
        }
        if (m_buffer.size() >= 3 && m_buffer[2] != 0x60) {
            Junk(1, "third byte not 60");
            continue;
        }
        // One more for the length byte itself: 04 needs five bytes.
        if (m_buffer.size() < std::size_t(length) + 1) {
            return;  // wait for the rest
        }
        // Junk came before this frame, so it goes out first.
        FlushJunk(out);
        CutPiece piece;
        piece.frame = true;
        piece.bytes.assign(m_buffer.begin(), m_buffer.begin() + length + 1);
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + length + 1);
        out.push_back(std::move(piece));
    }
    // Junk is handed out once no frame is pending behind it, so that a run of
    // junk bytes becomes one record.
    FlushJunk(out);
}

}  // namespace sim
