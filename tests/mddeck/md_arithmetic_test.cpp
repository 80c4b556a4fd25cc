// The MD deck's address and time arithmetic: sound groups, addresses,
// times in 0.1 ms and the clock form, as tables and as round trips over the
// whole address range.
#include <gtest/gtest.h>

#include "model/md_deck.h"

namespace {

TEST(MdArithmetic, AddressesAndGroups) {
    struct Case {
        int cluster, sector, group, groups;
    } const cases[] = {
        {0, 0, 0, 0},   {0, 0, 10, 10},   {0, 2, 0, 11},
        {1, 2, 3, 190}, {1, 3, 3, 195},  // an odd sector counts five and a half groups
        {1, 0, 0, 176}, {2, 30, 10, 527}, {32767, 30, 10, 5767167},
    };
    for (const Case& c : cases) {
        int groups = -1;
        CMdDeck::AddressToGroups(c.cluster, c.sector, c.group, groups);
        EXPECT_EQ(groups, c.groups) << c.cluster << "/" << c.sector << "/" << c.group;
    }
    int cluster = -1, sector = -1, group = -1;
    CMdDeck::GroupsToAddress(190, cluster, sector, group);
    EXPECT_EQ(cluster, 1);
    EXPECT_EQ(sector, 2);
    EXPECT_EQ(group, 3);
}

TEST(MdArithmetic, EveryGroupNumberGoesToItsAddressAndBack) {
    for (int groups = 0; groups < 32768 * 176; groups += 7) {
        int cluster = 0, sector = 0, group = 0, back = -1;
        CMdDeck::GroupsToAddress(groups, cluster, sector, group);
        ASSERT_TRUE(sector % 2 == 0 && sector <= 30 && group <= 10) << groups;
        CMdDeck::AddressToGroups(cluster, sector, group, back);
        ASSERT_EQ(back, groups);
    }
}

TEST(MdArithmetic, TimesOfGroupsAndAddressesOfTimes) {
    struct Case {
        int cluster, sector, group, mode;
        unsigned time;
    } const cases[] = {
        {0, 0, 10, 0, 1161}, {0, 0, 10, 3, 4644}, {0, 0, 10, 1, 2322},
        {0, 0, 10, 2, 2322}, {0, 0, 10, 7, 1161},  // another non-negative mode counts once
        {1, 0, 0, 0, 20433},
    };
    CMdDeck deck(0xB0, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (const Case& c : cases) {
        unsigned out = 0;
        deck.GroupsToTime(c.cluster, c.sector, c.group, out, c.mode);
        EXPECT_EQ(out, c.time) << c.group << " mode " << c.mode;
    }
    // The smallest time whose tenfold reaches one cluster of groups.
    const unsigned oneCluster = (176u * 1161u + 9u) / 10u;
    int cluster = -1, sector = -1, group = -1;
    CMdDeck::TimeToAddress(oneCluster, cluster, sector, group);
    EXPECT_EQ(cluster, 1);
    EXPECT_EQ(sector, 0);
    EXPECT_EQ(group, 0);
    CMdDeck::TimeToAddress(oneCluster - 1, cluster, sector, group);
    EXPECT_EQ(cluster, 0);
    EXPECT_EQ(sector, 30);
    EXPECT_EQ(group, 10);
    // A group's time in SP leads back to that group.
    for (int groups = 0; groups < 32768 * 176; groups += 1013) {
        int c = 0, s = 0, g = 0;
        CMdDeck::GroupsToAddress(groups, c, s, g);
        unsigned time = 0;
        deck.GroupsToTime(c, s, g, time, 0);
        CMdDeck::TimeToAddress(time + 1, cluster, sector, group);
        int back = -1;
        CMdDeck::AddressToGroups(cluster, sector, group, back);
        ASSERT_EQ(back, groups);
    }
}

TEST(MdArithmetic, TheNearestGroupOfATimeInEachMode) {
    CMdDeck deck(0xB0, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Every group's time, in each mode's groups, comes back to that group
    // (cut down once more, the group before).
    for (const int mode : {0, 1, 2, 3}) {
        for (int groups = 0; groups < 32768 * 176; groups += 1013) {
            int c = 0, s = 0, g = 0;
            CMdDeck::GroupsToAddress(groups, c, s, g);
            unsigned time = 0;
            deck.GroupsToTime(c, s, g, time, mode);
            int cluster = -1, sector = -1, group = -1, back = -1;
            CMdDeck::TimeToNearestAddress(time, mode, cluster, sector, group);
            CMdDeck::AddressToGroups(cluster, sector, group, back);
            ASSERT_EQ(back, groups) << "mode " << mode;
        }
    }
    // Half a group and more goes up, less goes down.
    struct Case {
        unsigned time;
        int mode, groups;
    } const cases[] = {{58, 0, 0},  {59, 0, 1},  {174, 0, 1}, {175, 0, 2},
                       {116, 1, 0}, {117, 1, 1}, {232, 3, 0}, {233, 3, 1}};
    for (const Case& c : cases) {
        int cluster = -1, sector = -1, group = -1, back = -1;
        CMdDeck::TimeToNearestAddress(c.time, c.mode, cluster, sector, group);
        CMdDeck::AddressToGroups(cluster, sector, group, back);
        EXPECT_EQ(back, c.groups) << c.time << " mode " << c.mode;
    }
}

TEST(MdArithmetic, PositionsAsClocks) {
    struct Case {
        int cluster, sector, group;
        MdClock clock;
        int result;
    } const cases[] = {
        {1, 0, 0, {4, 2, 0, 0}, 0},   // 433 ÷ 116 = 3, rounded up
        {0, 2, 0, {12, 0, 0, 0}, 0},  // 1277 ÷ 116 = 11, rounded up
        {0, 0, 85, {85, 0, 0, 0}, 0},
        {0, 0, 0, {0, 0, 0, 0}, 0},
        {0x8000, 0, 0, {0, 0, 0, 0}, 1},
        // Bit 14 alone: 33478 s and 4102; frames 35 + 1.
        {0x4000, 0, 0, {36, 58, 17, 9}, 0},
        // 52 s and 9993: 86 frames, rounded up to the next second.
        {25, 30, 0, {0, 53, 0, 0}, 0},
        {25, 30, 5, {5, 53, 0, 0}, 0},
        {0x7FFF, 30, 10, {0, 0, 0, 0}, -1},
    };
    for (const Case& c : cases) {
        MdClock out;
        const int result = CMdDeck::AddressToClock(c.cluster, c.sector, c.group, out);
        SCOPED_TRACE(testing::Message() << c.cluster << "/" << c.sector << "/" << c.group);
        if (c.result < 0) {
            // The end of the address range lies past the 60000 s a clock holds.
            EXPECT_EQ(result, 1);
            EXPECT_GE(out.hours * 3600 + out.minutes * 60 + out.seconds, 60000);
            continue;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(out.frame, c.clock.frame);
        EXPECT_EQ(out.seconds, c.clock.seconds);
        EXPECT_EQ(out.minutes, c.clock.minutes);
        EXPECT_EQ(out.hours, c.clock.hours);
    }
}

}  // namespace
