/*
 * Tests a bounded queue of short byte records through its public calls. A case fills a fresh
 * queue, pops by key byte or by age, and then looks at what remains, so both the entry taken and
 * the order of the others are checked. The helpers turn the raw buffer calls into vectors, where
 * an empty vector means that nothing was taken.
 */
#include "link/packet_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

void PushAll(CPacketQueue& q, const std::vector<Bytes>& entries) {
    for (const Bytes& e : entries) {
        q.Push(e.data(), static_cast<int>(e.size()));
    }
}

Bytes PopOne(CPacketQueue& q, BYTE key1, BYTE key2) {
    // Pop is given no buffer size, so the buffer has the full entry size.
    BYTE buffer[CPacketQueue::kEntrySize] = {};
    const int n = q.Pop(buffer, key1, key2);
    return Bytes(buffer, buffer + n);
}

std::vector<Bytes> Drain(CPacketQueue& q) {
    std::vector<Bytes> out;
    // 0xFF as a key takes the oldest entry whatever its first byte. Push refuses empty entries, so
    // an empty result can only mean the end of the queue.
    for (Bytes e = PopOne(q, 0xFF, 0x00); !e.empty(); e = PopOne(q, 0xFF, 0x00)) {
        out.push_back(e);
    }
    return out;
}

struct PopCase {
    const char* name;
    std::vector<Bytes> entries;
    BYTE key1, key2;
    Bytes taken;
    std::vector<Bytes> left;
};

TEST(PacketQueue, PopByKeyOrOldest) {
    const std::vector<PopCase> cases = {
        {"keyed pop closes the gap",
         {{0xB8, 1}, {0x98, 2}, {0x98, 3}},
         0x98,
         0x00,
         {0x98, 2},
         {{0xB8, 1}, {0x98, 3}}},
        {"second key matches",
         {{0xB8, 1}, {0xC8, 2}, {0x98, 3}},
         0x98,
         0xC8,
         {0xC8, 2},
         {{0xB8, 1}, {0x98, 3}}},
        {"no entry carries the keys",
         {{0xB8, 1}, {0xC8, 2}},
         0x98,
         0x00,
         {},
         {{0xB8, 1}, {0xC8, 2}}},
        {"0xFF as first key takes the oldest",
         {{0xB8, 1}, {0x98, 2}},
         0xFF,
         0x00,
         {0xB8, 1},
         {{0x98, 2}}},
        {"0xFF as second key takes the oldest",
         {{0xB8, 1}, {0x98, 2}},
         0x98,
         0xFF,
         {0xB8, 1},
         {{0x98, 2}}},
        {"keyed pop of the newest", {{0x01}, {0x02}, {0x03}}, 0x03, 0x00, {0x03}, {{0x01}, {0x02}}},
        {"empty queue", {}, 0xFF, 0xFF, {}, {}},
    };
    for (const PopCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPacketQueue q;
        PushAll(q, c.entries);
        // The pop has to run before the drain, which empties the queue.
        EXPECT_EQ(PopOne(q, c.key1, c.key2), c.taken);
        EXPECT_EQ(Drain(q), c.left);
    }
}

TEST(PacketQueue, FullRingDropsTheOldest) {
    CPacketQueue q;
    for (int i = 0; i < 255; ++i) {
        const BYTE e[] = {static_cast<BYTE>(i), 0xAA};
        q.Push(e, 2);
    }
    EXPECT_EQ(q.Count(), 255);
    // 0xFE repeats the number of the newest entry, 254, and 0xBB tells the two apart. Afterwards
    // entries 1 to 254 and this one make up the 255.
    const BYTE last[] = {0xFE, 0xBB};
    q.Push(last, 2);
    EXPECT_EQ(q.Count(), 255);
    const std::vector<Bytes> left = Drain(q);
    ASSERT_EQ(left.size(), 255u);
    EXPECT_EQ(left.front(), (Bytes{0x01, 0xAA}));  // entry 0 is gone
    EXPECT_EQ(left.back(), (Bytes{0xFE, 0xBB}));
    EXPECT_TRUE(q.IsEmpty());
}

TEST(PacketQueue, IndexesWrapAndKeyedPopAcrossTheWrap) {
    CPacketQueue q;
    // Move the indexes near the end of the ring, then fill across the wrap.
    for (int i = 0; i < 250; ++i) {
        const BYTE e[] = {0x10};
        q.Push(e, 1);
        // Popping right after the push keeps the count at zero while the indexes advance by 250.
        PopOne(q, 0xFF, 0x00);
    }
    std::vector<Bytes> expected;
    for (int i = 0; i < 20; ++i) {
        // Odd i gives 0x98, even i gives 0xB8; the second byte records the push order.
        Bytes e = {static_cast<BYTE>(i % 2 ? 0x98 : 0xB8), static_cast<BYTE>(i)};
        q.Push(e.data(), 2);
        expected.push_back(e);
    }
    // The 0x98 entry at index 9 lies beyond the wrap; older ones move past it.
    EXPECT_EQ(PopOne(q, 0x98, 0x00), (Bytes{0x98, 1}));
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(PopOne(q, 0xB8, 0x00), (Bytes{0xB8, 0}));
    expected.erase(expected.begin());
    EXPECT_EQ(Drain(q), expected);
}

TEST(PacketQueue, LongestEntryComesBackWholeAndBadLengthsAreRefused) {
    CPacketQueue q;
    Bytes longest(65);
    for (int i = 0; i < 65; ++i) {
        // Values 1 to 65 all differ, so a cut or shifted copy would show.
        longest[static_cast<size_t>(i)] = static_cast<BYTE>(i + 1);
    }
    q.Push(longest.data(), 65);
    Bytes tooLong(66, 0x11);
    q.Push(tooLong.data(), 66);
    q.Push(longest.data(), 0);
    EXPECT_EQ(Drain(q), std::vector<Bytes>{longest});
}

TEST(PacketQueue, ClearEmpties) {
    CPacketQueue q;
    PushAll(q, {{1}, {2}});
    EXPECT_FALSE(q.IsEmpty());
    q.Clear();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(PopOne(q, 0xFF, 0xFF), Bytes{});
}

}  // namespace
