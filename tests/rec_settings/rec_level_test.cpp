// The recording level dialog's arithmetic without a link: its two level-step
// tables, the range each model, name and input gets, the knob against the
// level both ways, the steps of "+" and "-" (also from a level between two
// steps), the level text; the settings dialogs without their deck.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/gui/test_input.h"
#include "mdedit/md_play_mode_dlg.h"
#include "mdedit/play_range_dlg.h"
#include "mdedit/rec_level_dlg.h"
#include "mdedit/rec_options_dlg.h"
#include "ui/ui_app.h"

namespace {

using Range = CRecLevelDlg::Range;

// Index 0 holds the no-signal value and index 301 holds 0. Up to 128 an entry above zero stands at
// 301 plus its value, so 120 is at 421. From 130 on it stands one lower, so 180 is at 480 and not
// at 481.
TEST(RecLevelTables, LongAndShortTablesHaveTheirSteps) {
    const auto& l = CRecLevelDlg::LongTable();
    EXPECT_TRUE(std::is_sorted(l.begin(), l.end()));
    // Together with the sort check this makes the table strictly ascending, so a level found in it
    // has exactly one index.
    EXPECT_EQ(std::adjacent_find(l.begin(), l.end()), l.end());
    EXPECT_EQ(l[0], -32768);
    // The count starts at the second entry because the no-signal value is negative too. 300
    // negative levels in 1 to 300 put zero at 301, the index the long ranges name as their zero.
    EXPECT_EQ(std::count_if(l.begin() + 1, l.end(), [](short v) { return v < 0; }), 300);
    const short longRows[][2] = {{1, -602},  {2, -542}, {3, -507}, {4, -482},  {5, -462},
                                 {6, -446},  {7, -433}, {8, -421}, {298, -3},  {299, -2},
                                 {300, -1},  {301, 0},  {302, 1},  {421, 120}, {429, 128},
                                 {430, 130}, {480, 180}};
    for (const auto& [at, v] : longRows) {
        EXPECT_EQ(l[static_cast<std::size_t>(at)], v) << at;
    }
    // The gap at 129 is part of the table. Filling it would move 130 to 180 up by one index and
    // break the entry counts of the ranges.
    EXPECT_EQ(std::count(l.begin(), l.end(), 129), 0);

    const auto& s = CRecLevelDlg::ShortTable();
    EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
    EXPECT_EQ(std::adjacent_find(s.begin(), s.end()), s.end());
    // Near zero the short table goes in steps of 5 tenths: 24 steps above index 135 give 120 at
    // index 159. At the bottom the steps widen, from -705 to -670 for instance.
    const short shortRows[][2] = {{0, -32768}, {1, -705}, {2, -670},  {3, -645},
                                  {4, -625},   {5, -610}, {126, -45}, {130, -25},
                                  {134, -5},   {135, 0},  {136, 5},   {159, 120}};
    for (const auto& [at, v] : shortRows) {
        EXPECT_EQ(s[static_cast<std::size_t>(at)], v) << at;
    }
}

// The first eleven rows and the thirteenth choose by model and input alone. For unlisted units the
// name can outrank the capability: QX-A100 reports 120 and still gets 180. QX-B1 follows its
// capability, and with -1 gets the fine range up to 120.
TEST(RecLevelRange, ByModelNameAndInput) {
    struct Case {
        int model;
        bool unlisted;
        const char* name;
        int input;
        int capability;
        // The entries of the table that the range uses, counted from index 0. The fine range
        // shares the long table but stops after 422 entries, at index 421, which holds 120.
        int count;
        int zero;
        // The top level in tenths of a dB. It need not be the last entry: the row with capability
        // 150 keeps all 481 entries and limits the maximum to 150.
        int maximum;
    } const cases[] = {
        {0, false, "", 0, -1, 481, 301, 180},         {2, false, "", 8, -1, 481, 301, 180},
        {5, false, "", 0, -1, 481, 301, 180},         {9, false, "", 0, -1, 481, 301, 180},
        {11, false, "", 0, -1, 481, 301, 180},        {3, false, "", 0, -1, 422, 301, 120},
        {10, false, "", 9, -1, 422, 301, 120},        {4, false, "", 8, -1, 160, 135, 120},
        {6, false, "", 9, -1, 160, 135, 120},         {7, false, "", 0, -1, 481, 301, 180},
        {8, false, "", 2, -1, 481, 301, 180},         {12, false, "", 0, -1, 422, 301, 120},
        {-1, false, "", 0, -1, 422, 301, 120},        {-1, true, "QX-A110", 0, -1, 481, 301, 180},
        {-1, true, "QX-A100", 9, 120, 481, 301, 180}, {-1, true, "QX-B1", 0, -1, 422, 301, 120},
        {-1, true, "QX-B1", 8, 120, 160, 135, 120},   {-1, true, "QX-B1", 1, 150, 481, 301, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " " + c.name + " " + std::to_string(c.input));
        const Range r =
            CRecLevelDlg::ChooseRange(c.model, c.unlisted, c.name, c.input, c.capability);
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(r.zero, c.zero);
        EXPECT_EQ(r.maximum, c.maximum);
        // The pointers are compared, not the contents, so a range has to point into the shared
        // table itself. A count of 160 is the mark of the short table.
        EXPECT_EQ(r.table, c.count == 160 ? CRecLevelDlg::ShortTable().data()
                                          : CRecLevelDlg::LongTable().data());
    }
}

// The offset counts pixels down from the top of the travel: 0 is the maximum, 54 is 0 dB and 107
// is no signal. These three points must convert both ways without loss, whichever range is used.
TEST(RecLevelKnob, TopIsTheMaximumMiddleZeroBottomNoSignal) {
    for (const Range& r :
         {CRecLevelDlg::Long18(), CRecLevelDlg::Fine12(), CRecLevelDlg::Coarse12()}) {
        SCOPED_TRACE(r.count);
        EXPECT_EQ(CRecLevelDlg::KnobOffsetToLevel(r, 0), r.maximum);
        EXPECT_EQ(CRecLevelDlg::LevelToKnobOffset(r, r.maximum), 0);
        EXPECT_EQ(CRecLevelDlg::KnobOffsetToLevel(r, 54), 0);
        EXPECT_EQ(CRecLevelDlg::LevelToKnobOffset(r, 0), 54);
        EXPECT_EQ(CRecLevelDlg::KnobOffsetToLevel(r, 107), CRecLevelDlg::kNoSignal);
        EXPECT_EQ(CRecLevelDlg::LevelToKnobOffset(r, CRecLevelDlg::kNoSignal), 107);
        // The deck's lowest report stands at the bottom too.
        EXPECT_EQ(CRecLevelDlg::LevelToKnobOffset(r, -765), 107);
        // Down the travel the level only falls.
        for (int d = 1; d <= 107; ++d) {
            // Equal neighbours have to pass: the coarse range has 24 levels above zero for the 54
            // offsets from 0 to 53, so several pixels share one level.
            EXPECT_LE(CRecLevelDlg::KnobOffsetToLevel(r, d),
                      CRecLevelDlg::KnobOffsetToLevel(r, d - 1))
                << d;
        }
    }
    const Range r = CRecLevelDlg::Long18();
    // One pixel below 0 dB: entry trunc(300 x 52 / 53) = 294; above it
    // entry 301 + trunc(179 x (53 - d) / 53).
    EXPECT_EQ(CRecLevelDlg::KnobOffsetToLevel(r, 55), CRecLevelDlg::LongTable()[294]);
    // The upper half starts at 301 + trunc(179 x 0 / 53) = 301, so 53 reads as 0 dB just as 54
    // does. One pixel higher, trunc(179 / 53) = 3 leads to entry 304, which holds 3.
    EXPECT_EQ(CRecLevelDlg::KnobOffsetToLevel(r, 53), 0);
    EXPECT_EQ(CRecLevelDlg::KnobOffsetToLevel(r, 52), 3);
}

// A level reported by the deck need not be in the table. "+" then goes to the next entry above and
// "-" to the next below, so -600 gives -542 or -602. A level above the range's maximum comes down
// to it even on "+": 125 becomes 120.
TEST(RecLevelStep, NeighbouringStepsAlsoFromBetweenSteps) {
    const Range l = CRecLevelDlg::Long18();
    const Range f = CRecLevelDlg::Fine12();
    const Range s = CRecLevelDlg::Coarse12();
    struct Case {
        const char* name;
        Range range;
        int level;
        bool up;
        int want;
    } const cases[] = {
        {"up from a step", l, 0, true, 1},
        {"down from a step", l, 130, false, 128},
        {"up over the missing 129", l, 128, true, 130},
        {"up at the maximum", l, 180, true, 180},
        {"up above the fine maximum", f, 125, true, 120},
        {"down at no signal", l, -32768, false, -32768},
        {"up from no signal", l, -32768, true, -602},
        {"up from the deck's lowest", l, -765, true, -602},
        {"down from the deck's lowest", l, -765, false, -32768},
        {"up between steps", l, -600, true, -542},
        {"down between steps", l, -600, false, -602},
        {"coarse up between steps", s, -702, true, -670},
        {"coarse down between steps", s, -702, false, -705},
        {"coarse down from 0", s, 0, false, -5},
        {"coarse up from 0", s, 0, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CRecLevelDlg::StepLevel(c.range, c.level, c.up), c.want);
    }
}

TEST(RecLevelText, TenthsOfADbAndMinusInfinity) {
    EXPECT_EQ(CRecLevelDlg::LevelText(0), "0.0dB");
    EXPECT_EQ(CRecLevelDlg::LevelText(125), "12.5dB");
    // Integer division turns -5 / 10 into 0 and loses the sign, so the minus has to be written on
    // its own for levels between -9 and -1.
    EXPECT_EQ(CRecLevelDlg::LevelText(-5), "-0.5dB");
    EXPECT_EQ(CRecLevelDlg::LevelText(-765), "-76.5dB");
    // The literal is split before "dB" because a hex escape takes in every hex digit that follows,
    // and both d and B are hex digits.
    EXPECT_EQ(CRecLevelDlg::LevelText(-32768),
              "-\x81\x87"
              "dB");
}

TEST(RecSettingsWithoutDeck, TheDialogsOpenAndEndSendingNothing) {
    // The dialogs must find no application object here, or they could reach a deck through it and
    // the test would prove nothing.
    ASSERT_EQ(GetUiApp(), nullptr);
    for (const int answer : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(answer);
        Dialog::SetModalHook([answer](Dialog& d) {
            const UINT id = d.GetTemplateId();
            // One hook serves four dialogs. For these two it clicks both OK ids without asking
            // which dialog is open, and leaves before the clicks meant for the level and options
            // dialogs.
            if (id == CMdPlayModeDlg::IDD || id == CPlayRangeDlg::IDD) {
                gui::test::ClickItem(&d, CMdPlayModeDlg::kApplyId);
                gui::test::ClickItem(&d, CPlayRangeDlg::kApplyId);
                return;
            }
            // "+" is pressed before the dialog ends, so that a level step without a deck is run
            // through as well.
            gui::test::ClickItem(&d, CRecLevelDlg::kPlusId);
            gui::test::ClickItem(&d, answer);
        });
        CRecLevelDlg level(nullptr);
        EXPECT_EQ(level.DoModal(), answer);
        EXPECT_EQ(level.GetMdDeck(), nullptr);
        CRecOptionsDlg options(nullptr);
        EXPECT_EQ(options.DoModal(), answer);
        // Their OK control ends them at once.
        CMdPlayModeDlg md(nullptr, 1, 0);
        EXPECT_EQ(md.DoModal(), IDOK);
        CPlayRangeDlg cd(nullptr, 0);
        EXPECT_EQ(cd.DoModal(), IDOK);
    }
    // The hook is global, so it has to be taken out or it would answer the dialogs of later tests.
    Dialog::SetModalHook(nullptr);
}

}  // namespace
