/*
 * Checks that the frame cutter finds the same frames in a byte stream however the stream is
 * divided between calls. A helper feeds a stream to a cutter piece by piece, and the cutter pushes
 * finished frames into a packet queue, which the helper then empties into a list. One test runs a
 * table of good and damaged streams through it; the other drives the cutter directly to see when a
 * frame reaches the queue.
 */
#include "link/frame_cutter.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/packet_queue.h"

namespace {

using Bytes = std::vector<BYTE>;

// Each call has its own cutter and queue, so bytes left from an unfinished frame can't leak into
// the next case. piece must be above 0, or the loop never advances.
std::vector<Bytes> Cut(const Bytes& stream, size_t piece) {
    CFrameCutter cutter;
    CPacketQueue q;
    for (size_t at = 0; at < stream.size(); at += piece) {
        const size_t n = std::min(piece, stream.size() - at);
        cutter.Feed(stream.data() + at, static_cast<int>(n), q);
    }
    std::vector<Bytes> out;
    BYTE buffer[CPacketQueue::kEntrySize];
    for (int n = q.Pop(buffer, 0xFF, 0); n > 0; n = q.Pop(buffer, 0xFF, 0)) {
        out.emplace_back(buffer, buffer + n);
    }
    return out;
}

struct CutCase {
    const char* name;
    Bytes stream;
    std::vector<Bytes> frames;
};

TEST(FrameCutter, StreamsGiveTheirFramesInAnyPieces) {
    // The length byte counts what follows it: 0x40 is 64, made up of 0x60 and 63 data bytes, so
    // the frame has 65 bytes.
    Bytes longest = {0x40, 0x60};
    for (int i = 0; i < 63; ++i) {
        longest.push_back(static_cast<BYTE>(i));
    }
    const std::vector<CutCase> cases = {
        {"one frame", {0x05, 0x00, 0x60, 0x98, 0x01, 0x00}, {{0x05, 0x00, 0x60, 0x98, 0x01, 0x00}}},
        {"second byte 0x60 is also a frame",
         {0x04, 0x60, 0x60, 0xC8, 0xF0},
         {{0x04, 0x60, 0x60, 0xC8, 0xF0}}},
        {"length above 0x40 costs one byte",
         {0x41, 0x04, 0x00, 0x60, 0x98, 0xF0},
         {{0x04, 0x00, 0x60, 0x98, 0xF0}}},
        {"length 0 costs one byte",
         {0x00, 0x04, 0x00, 0x60, 0xB8, 0xF0},
         {{0x04, 0x00, 0x60, 0xB8, 0xF0}}},
        {"bad second byte costs both bytes",
         {0x04, 0x12, 0x04, 0x00, 0x60, 0x98, 0xF0},
         // 0x12 goes with the 0x04 before it; the next 0x04 starts a frame.
         {{0x04, 0x00, 0x60, 0x98, 0xF0}}},
        {"a frame with L = 1 is dropped, the next one kept",
         {0x01, 0x00, 0x03, 0x00, 0x60, 0x98},
         {{0x03, 0x00, 0x60, 0x98}}},
        {"two frames back to back",
         {0x04, 0x00, 0x60, 0x98, 0xF0, 0x04, 0x00, 0x60, 0xC8, 0xF0},
         {{0x04, 0x00, 0x60, 0x98, 0xF0}, {0x04, 0x00, 0x60, 0xC8, 0xF0}}},
        {"the longest frame", longest, {longest}},
        {"a frame cut short waits for the rest", {0x05, 0x00, 0x60, 0x98}, {}},
        {"garbage only", {0xFF, 0x80, 0x41, 0x00, 0x00, 0x05, 0x13}, {}},
        {"garbage then a frame",
         {0x99, 0xFE, 0x02, 0x77, 0x03, 0x00, 0x60, 0xC8},
         {{0x03, 0x00, 0x60, 0xC8}}},
    };
    for (const CutCase& c : cases) {
        // Pieces of 1 put a break between every two bytes; pieces of 64 split only the longest
        // frame, as 64 + 1.
        for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{64}}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(Cut(c.stream, piece), c.frames);
        }
    }
}

TEST(FrameCutter, FrameInThreePiecesIsPushedOnceWhenComplete) {
    CFrameCutter cutter;
    CPacketQueue q;
    // 0x09 announces nine more bytes, ten in all, fed below as 2 + 5 + 3.
    const Bytes frame = {0x09, 0x00, 0x60, 0x98, 0x51, 0x01, 0x02, 0x03, 0x04, 0x05};
    cutter.Feed(frame.data(), 2, q);
    EXPECT_TRUE(q.IsEmpty());
    cutter.Feed(frame.data() + 2, 5, q);
    EXPECT_TRUE(q.IsEmpty());
    cutter.Feed(frame.data() + 7, 3, q);
    EXPECT_EQ(q.Count(), 1);
    // Nothing of the pushed frame stays behind to be taken for the start of the next.
    EXPECT_EQ(cutter.Collected(), 0);
}

}  // namespace
