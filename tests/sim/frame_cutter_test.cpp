/*
 * Feeds sim::CFrameCutter chunks of bytes with made-up millisecond times and checks the pieces it
 * appends to the caller's vector, whole frames and junk alike. In the frames here the first byte
 * counts the bytes after it, so 04 00 60 0A F0 is five bytes long. No test sleeps: time moves only
 * through the values handed to Feed and Tick.
 */
#include <gtest/gtest.h>

#include "sim/frame_cutter.h"
#include "tests/sim/test_client.h"

namespace {

using simtest::Bytes;
using simtest::Hex;

// Each piece ends in a space, the last one too, so the expected strings must end in one.
std::string Describe(const std::vector<sim::CutPiece>& pieces) {
    std::string s;
    for (const auto& p : pieces) {
        s += (p.frame ? "F[" : "J[") + Hex(p.bytes) + "] ";
    }
    return s;
}

TEST(FrameCutter, CutsRequestsFromTheStream) {
    struct Case {
        const char* name;
        std::vector<Bytes> chunks;  // fed one after another, 10 ms apart
        const char* expected;
    } const cases[] = {
        {"one frame", {{0x04, 0x00, 0x60, 0x0A, 0xF0}}, "F[04 00 60 0A F0] "},
        {"two in one read",
         {{0x04, 0x00, 0x60, 0x0A, 0xF0, 0x04, 0x00, 0x60, 0xCF, 0xF0}},
         "F[04 00 60 0A F0] F[04 00 60 CF F0] "},
        {"split in three", {{0x05, 0x00}, {0x60, 0xC0}, {0xF4, 0x00}}, "F[05 00 60 C0 F4 00] "},
        {"length byte alone", {{0x04}, {0x00, 0x60, 0xC0, 0x6A}}, "F[04 00 60 C0 6A] "},
        {"junk before",
         {{0x41, 0xFF, 0x04, 0x00, 0x60, 0xC0, 0x6A}},
         "J[41 FF] F[04 00 60 C0 6A] "},
        {"bad second byte",
         {{0x04, 0x12, 0x04, 0x00, 0x60, 0xC0, 0x6A}},
         "J[04 12] F[04 00 60 C0 6A] "},
        {"bad third byte", {{0x04, 0x00, 0x00, 0xC0, 0x6A}}, "J[04 00 00 C0 6A] "},
        {"kit frame on serial", {{0x00, 0x60, 0x00}}, "J[00 60 00] "},
        {"too short a length", {{0x03, 0x00, 0x60, 0xC0}}, "J[03 00 60 C0] "},
    };
    for (const Case& c : cases) {
        // A cutter for each case, so that bytes held back by one cannot join the next.
        sim::CFrameCutter cutter;
        std::vector<sim::CutPiece> out;
        std::uint64_t t = 1000;
        for (const Bytes& chunk : c.chunks) {
            cutter.Feed(chunk.data(), chunk.size(), t, out);
            t += 10;
        }
        // Comes 10 ms after the last chunk, before the result is compared.
        cutter.Tick(t, out);
        EXPECT_EQ(Describe(out), c.expected) << c.name;
    }
}

TEST(FrameCutter, AStaleFrameGivesUpItsFirstByteAndTheRestIsLookedAtAgain) {
    sim::CFrameCutter cutter;
    std::vector<sim::CutPiece> out;
    // A frame that claims 9 bytes but brings 4, then a whole request.
    Bytes shortFrame{0x09, 0x00, 0x60, 0xC0, 0x6A};
    cutter.Feed(shortFrame.data(), shortFrame.size(), 1000, out);
    cutter.Tick(1000 + sim::CFrameCutter::kStaleMs - 1, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(cutter.HasPartial());
    // The limit itself counts as stale: one millisecond earlier the bytes were still held.
    cutter.Tick(1000 + sim::CFrameCutter::kStaleMs, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].frame);
    // All five bytes come out as one junk piece, not one piece per byte.
    EXPECT_EQ(out[0].bytes, shortFrame);
    EXPECT_EQ(out[0].note, "incomplete frame");
    Bytes good{0x04, 0x00, 0x60, 0xC0, 0x0F};
    cutter.Feed(good.data(), good.size(), 2000, out);
    // Feed appends, so the junk stays at index 0 and the new frame follows it.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[1].frame);
    EXPECT_EQ(out[1].bytes, good);
}

}  // namespace
