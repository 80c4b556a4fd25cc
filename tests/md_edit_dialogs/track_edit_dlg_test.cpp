// The Move, Divide and Combine dialogs against the simulated deck: the
// numbers they start from, what they send, the deck's disc afterwards, the
// closes and refusals, the divide point's steps, reports and re-send, on
// tracks of every record mode.
#include <gtest/gtest.h>

#include <QRegion>
#include <QWidget>

#include <QPointer>

#include "mdedit/combine_dlg.h"
#include "mdedit/divide_dlg.h"
#include "mdedit/move_dlg.h"
#include "platform/gui/test_input.h"
#include "tests/support/test_pictures.h"
#include "tests/md_edit_dialogs/md_dialog_rig.h"
#include "tests/support/real_wait.h"
#include "ui/divide_point_wnd.h"
#include "ui/time_slider.h"

namespace {

using mdtest::Rig;

// Five different lengths let a test tell from the seconds alone which track went where: 100 is
// track 1 at the start and 140 is track 5.
const std::vector<std::uint32_t> kFive{100, 110, 120, 130, 140};

void Press(Dialog& d, UINT id) {
    gui::test::ClickItem(&d, id);
}

// Sets the marks before a dialog is made, because the combine dialog already has its pair after
// construction, before it is run.
void Select(Rig& rig, std::initializer_list<int> tracks) {
    for (const int t : tracks) {
        rig.md()->SetTrackWord(t, CComponent::kTrackSelected, 0);
    }
}

// ---- Move ----------------------------------------------------------------------

// Every child of the dialog shows only inside the dialog's 7-pixel frame.
void ExpectChildrenInsideFrame(const QWidget& dlg) {
    // Child rectangles are compared in the dialog's own coordinates, so the frame is the dialog's
    // rectangle drawn in by 7 pixels on each side.
    const QRect inside = dlg.rect().adjusted(7, 7, -7, -7);
    // Direct children only: pos() of a deeper widget is relative to its own parent and could not
    // be compared with the dialog's frame.
    for (const QWidget* child : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible()) {
            continue;
        }
        // A masked widget shows only where its mask is, so the mask's bounds count instead of the
        // full rectangle. Both are in the child's coordinates and have to be shifted by its
        // position.
        const QRect shown = (child->mask().isEmpty() ? child->rect() : child->mask().boundingRect())
                                .translated(child->pos());
        EXPECT_TRUE(inside.contains(shown))
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    }
}

TEST(MoveDlg, NumbersTypedAndTheMove) {
    Rig rig(mdtest::Disc(kFive, 5, 17));
    {
        CMoveDlg dlg(3, nullptr);
        // The deck stands on track 5, which becomes the source; the destination starts at 1.
        EXPECT_EQ(dlg.GetSource(), 5);
        EXPECT_EQ(dlg.GetDestination(), 1);
        EXPECT_EQ(dlg.GetTrackCountOfDisc(), 5);
        // Its own number does nothing; 9 is no track of the disc.
        const int result = rig.Run(dlg, [&](Dialog&) {
            EXPECT_EQ(dlg.GetSpin().GetText(), "1");
            // The source's own number leaves the dialog open without a message, as does the
            // fraction below. If either press had closed it, the later presses could not bring up
            // the one message expected after the run.
            dlg.GetSpin().SetText("5");
            Press(dlg, IDOK);
            EXPECT_TRUE(rig.boxes.empty());
            dlg.GetSpin().SetText("2.5");
            Press(dlg, IDOK);
            EXPECT_TRUE(rig.boxes.empty());
            dlg.GetSpin().SetText("9");
            Press(dlg, IDOK);
        });
        // IDOK comes back although nothing was moved, so the result code alone does not tell a
        // move from a refused number. The count of move requests below does, and IsMoved does for
        // the second dialog.
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(rig.boxes, std::vector<std::string>{"Illegal track number."});
        EXPECT_EQ(rig.Asked({0x33, 0x02}), 0u);
    }
    rig.boxes.clear();
    // Taken between the two dialogs, so that no edit-mode frame logged during the first one can
    // satisfy the search at the end.
    const std::size_t mark = rig.Mark();
    CMoveDlg dlg(3, nullptr);
    const int result = rig.Run(dlg, [&](Dialog&) {
        dlg.GetSpin().SetText("2");
        Press(dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(dlg.IsMoved());
    // The request carries the source and then the destination: 5, 2.
    EXPECT_EQ(rig.Asked({0x33, 0x02, 5, 2}), 1u);
    // Track 5 with its 140 s is taken out and put in second place; 110, 120 and 130 each move down
    // by one.
    EXPECT_EQ(rig.DeckLengths(), (std::vector<std::uint32_t>{100, 140, 110, 120, 130}));
    EXPECT_EQ(rig.md()->HasUndo(), 2);
    // In and out of the deck's edit mode.
    const long on = realwait::WaitLogged(rig.simulator.Log(),
                                         sim::FromProgram(mdtest::Req({0x3E, 0x02})), 20000, mark);
    ASSERT_GE(on, 0);
    // The search for the frame that ends the edit mode starts one past the frame that began it, so
    // the order of the two is checked as well.
    EXPECT_TRUE(rig.Saw({0x3E, 0x00}, static_cast<std::size_t>(on) + 1));
}

TEST(MoveDlg, UnusablePresetsAndTheDeckClose) {
    // One track: source and destination are both 1.
    {
        Rig rig(mdtest::Disc({100}));
        CMoveDlg dlg(3, nullptr);
        // With one track there is nothing to move, and the dialog ends itself before the callback
        // runs. Reaching the callback is therefore the failure.
        EXPECT_EQ(rig.Run(dlg, [](Dialog&) { FAIL() << "still open"; }), IDCANCEL);
        EXPECT_EQ(rig.activeDialog, nullptr);
    }
    // The deck's current track changes before the move.
    Rig rig(mdtest::Disc(kFive, 2, 17));
    CMoveDlg dlg(3, nullptr);
    // Nothing is pressed here. Track 2 is 110 s long and playing, so at 109 s the deck runs on
    // into track 3 about a second later, and the dialog has to cancel itself.
    const int result = rig.Run(dlg, [&](Dialog&) {
        rig.simulator.Modify([](sim::Scenario& s) { s.mdA.positionS = 109; });
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(rig.Asked({0x33, 0x02}), 0u);
}

TEST(MoveDlg, WithoutADeckItTouchesNothing) {
    Rig rig(mdtest::Disc(kFive, 2));
    const std::size_t mark = rig.Mark();
    // The other tests pass 3 to reach the deck. With 7 the dialog has no deck and still has to
    // open and close.
    CMoveDlg dlg(7, nullptr);
    const int result = rig.Run(dlg, [&](Dialog&) {
        Press(dlg, IDOK);  // does nothing
        Press(dlg, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // Leaves time for a late frame to reach the log before the frames are counted.
    msg::PumpFor(100);
    // The empty prefix matches every frame the program sent, so this rules out reads as well as
    // edits.
    EXPECT_EQ(rig.simulator.Log().Count(sim::FromProgram({}), mark), 0u);
}

// ---- Combine -------------------------------------------------------------------

TEST(CombineDlg, TheSelectedPairItsSwapAndTheCombine) {
    Rig rig(mdtest::Disc(kFive));
    Select(rig, {3, 5});
    CCombineDlg dlg(3, nullptr);
    EXPECT_EQ(dlg.GetFirst(), 3);
    EXPECT_EQ(dlg.GetSecond(), 5);
    EXPECT_EQ(dlg.GetResult(), 3);
    const int result = rig.Run(dlg, [&](Dialog&) {
        // The pair is rehearsed with 0x32 as soon as the dialog is open, before anything is
        // pressed.
        EXPECT_EQ(rig.Asked({0x32, 0x03, 3, 5}), 1u);
        gui::test::ClickItem(&dlg, CCombineDlg::kSwapId);
        EXPECT_EQ(dlg.GetFirst(), 5);
        EXPECT_EQ(dlg.GetSecond(), 3);
        // The joined track stays at the first track's place, less one if the second track lay
        // before it. With 5 and 3, taking out track 3 moves track 5 down to 4; with 3 and 5 the
        // result was 3.
        EXPECT_EQ(dlg.GetResult(), 4);
        // A swap is a new rehearsal in the new order, since the deck joins the second track to the
        // end of the first.
        EXPECT_EQ(rig.Asked({0x32, 0x03, 5, 3}), 1u);
        Press(dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(rig.Asked({0x33, 0x03, 5, 3}), 1u);
    // Track 3 with 120 s is joined to track 5 with 140 s, which gives 260 s in fourth place.
    EXPECT_EQ(rig.DeckLengths(), (std::vector<std::uint32_t>{100, 110, 130, 260}));
    EXPECT_TRUE(rig.boxes.empty());
}

TEST(CombineDlg, DefaultsRefusalsAndCancel) {
    // The second track is the one after the first. After the last track it wraps round to 1, and
    // joining 5 and 1 leaves the result at 4 because track 1 goes from in front of it. Without a
    // current track the pair is 1 and 2.
    struct Case {
        const char* name;
        int current;
        int first;
        int second;
        int result;
    } const cases[] = {
        {"no current track", 0, 1, 2, 1},
        {"the last track", 5, 5, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(mdtest::Disc(kFive, c.current, 18));
        CCombineDlg dlg(3, nullptr);
        EXPECT_EQ(dlg.GetFirst(), c.first);
        EXPECT_EQ(dlg.GetSecond(), c.second);
        EXPECT_EQ(dlg.GetResult(), c.result);
        EXPECT_EQ(rig.Run(dlg, [&](Dialog&) { Press(dlg, IDCANCEL); }), IDCANCEL);
        // Cancel ends the rehearsal with 0x34, and the deck's tracks stay as they were.
        EXPECT_TRUE(rig.Saw({0x34}));
        EXPECT_EQ(rig.DeckLengths(), kFive);
    }
    // Tracks the deck will not combine: the rehearsal's refusal ends it.
    Rig rig(mdtest::Disc(kFive));
    // The refusal is set for 0x32, the rehearsal sent on opening, so the dialog ends before the
    // callback can run.
    rig.simulator.SetRefusal(0xB0, 0x32, 0x0F);
    CCombineDlg dlg(3, nullptr);
    EXPECT_EQ(rig.Run(dlg, [](Dialog&) { FAIL() << "still open"; }), IDCANCEL);
    ASSERT_EQ(rig.boxes.size(), 1u);
    EXPECT_EQ(rig.DeckLengths(), kFive);
    // Without a deck nothing is read or sent. What the last dialog sent on
    // its way out is in the log first.
    ASSERT_TRUE(rig.Saw({0x3E, 0x00}));
    msg::PumpFor(200);
    const std::size_t mark = rig.Mark();
    CCombineDlg none(0, nullptr);
    EXPECT_EQ(none.GetTrackCountOfDisc(), 0);
    EXPECT_EQ(rig.Run(none, [&](Dialog&) { Press(none, IDCANCEL); }), IDCANCEL);
    EXPECT_EQ(rig.simulator.Log().Count(sim::FromProgram({}), mark), 0u);
}

// ---- Divide --------------------------------------------------------------------

TEST(DivideDlg, ArrowStepsByRecordModeAndOntoWholeSeconds) {
    // A step counts from the reported group, not from g: with g at 100 and the report at 90, LP4
    // goes to 94. A step that would jump over a whole second is cut to land on it: from 85 four
    // groups would reach 89, but 86 groups of 11.61 ms are already 998 ms.
    struct Case {
        int g;
        int reported;
        bool forward;
        int mode;
        int want;
    } const cases[] = {
        {100, 100, true, 3, 104},                            // LP4: four groups
        {100, 100, false, 3, 96}, {85, 85, true, 3, 86},     // onto a whole second: one group
        {87, 87, false, 3, 86},   {100, 100, true, 1, 102},  // mono and LP2: two
        {100, 100, true, 2, 102}, {100, 100, true, 0, 101},  // stereo: one
        {100, 90, true, 3, 94},                              // from the point the deck reported
        {2, 1, false, 3, 0},                                 // never below 0
        {1, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDivideDlg::StepTarget(c.g, c.reported, c.forward, c.mode), c.want)
            << c.g << " " << c.forward << " " << c.mode;
    }
}

// The divide point's (cluster, sector, group) of a sound-group index.
mdtest::Bytes PointBytes(int groups) {
    // A cluster has 176 groups, 11 to each pair of sectors, so only even sectors come out. Group
    // 2584 is cluster 14 with 120 left over, which is sector 20 and group 10. The cluster goes
    // high byte first.
    const int cluster = groups / 176;
    return {static_cast<std::uint8_t>(cluster >> 8), static_cast<std::uint8_t>(cluster & 0xFF),
            static_cast<std::uint8_t>(groups % 176 / 11 * 2),
            static_cast<std::uint8_t>(groups % 176 % 11)};
}

// The way back from a point to a group index, through the deck's own arithmetic, so that points
// can be compared as single numbers.
int GroupsOf(const CDivideDlg::Point& p) {
    int g = 0;
    CMdDeck::AddressToGroups(p.cluster, p.sector, p.group, g);
    return g;
}

TEST(DivideDlg, SliderAndArrowsMoveThePointTheDeckReportsAndOkDivides) {
    Rig rig(mdtest::Disc(kFive, 2, 18, 30));
    CDivideDlg dlg(3, nullptr);
    const int result = rig.Run(dlg, [&](Dialog&) {
        // The rehearsal's point: 30 s into track 2.
        const int start = (30 * 100000 + 1160) / 1161;
        // The start is rounded up to a group: 3001160 / 1161 gives 2584, and 2584 groups of 11.61
        // ms last just over 30 s.
        EXPECT_EQ(GroupsOf(dlg.GetReportedPoint()), start);
        EXPECT_EQ(dlg.GetTrackLength(), 110);
        // The slider spans the track in 259 steps: 30 * 259 / 110 is 70.
        EXPECT_EQ(dlg.GetSlider()->GetKnobPosition(), 30 * 259 / 110);
        // The slider let go at 55 s: the point goes there, the deck says so.
        const std::size_t at = rig.notes.size();
        // The position sent is 129 of 259, as 55 * 259 / 110 is cut down. That is 54.8 s of the
        // 110 s track, so the point comes to lie in second 54 and not 55.
        dlg.SendMessage(WM_USER + 4, 55 * 259 / 110, 259);
        ASSERT_TRUE(rig.PumpUntil([&] { return rig.notes.size() > at; }));
        msg::PumpFor(50);
        EXPECT_EQ(dlg.GetPosition() / 10000, 54);
        const int g = dlg.GetGroupPosition();
        // A forward arrow step: one group on a stereo track, reported back.
        dlg.SendMessage(WM_USER + 5, static_cast<WPARAM>(-1), CPointSettingWnd::kStepOn);
        EXPECT_TRUE(rig.Saw({0x46, PointBytes(g + 1)[0], PointBytes(g + 1)[1], PointBytes(g + 1)[2],
                             PointBytes(g + 1)[3]}));
        // OK is pressed only after the deck has reported the stepped point, so that the divide
        // uses the new point.
        ASSERT_TRUE(rig.PumpUntil([&] { return dlg.GetGroupPosition() == g + 1; }));
        Press(dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    const std::vector<std::uint32_t> lengths = rig.DeckLengths();
    ASSERT_EQ(lengths.size(), 6u);
    // The two parts, 54 s and 56 s, add up to the 110 s of track 2.
    EXPECT_EQ(lengths[1], 54u);
    EXPECT_EQ(lengths[2], 56u);
    // Elapsed time while it was open, the deck's own mode again after.
    EXPECT_EQ(rig.simulator.GetState().mdA.timeMode, 1);
    EXPECT_TRUE(rig.Saw({0x3E, 0x00}));
}

TEST(DivideDlg, ABackwardStepTheDeckDoesNotAnswerIsSentBack) {
    for (const bool reports : {true, false}) {
        SCOPED_TRACE(reports ? "reported" : "silent");
        // The scenario is changed before the rig takes it, so the deck is silent about its divide
        // point from the start.
        sim::Scenario s = mdtest::Disc(kFive, 2, 18, 30);
        s.mdA.reportsDividePoint = reports;
        Rig rig(s);
        CDivideDlg dlg(3, nullptr);
        const int result = rig.Run(dlg, [&](Dialog&) {
            const int g = dlg.GetGroupPosition();
            const mdtest::Bytes back = PointBytes(g - 1);
            const mdtest::Bytes here = PointBytes(g);
            const std::size_t mark = rig.Mark();
            dlg.SendMessage(WM_USER + 5, static_cast<WPARAM>(-1), CPointSettingWnd::kStepBack);
            EXPECT_TRUE(rig.Saw({0x46, back[0], back[1], back[2], back[3]}, mark));
            // Past the second of timer 16.
            msg::PumpFor(1500);
            // After a step that was reported the old point is not sent again. After a step without
            // a report the dialog sends the old point once the timer has run out, and line up with
            // it again below.
            EXPECT_EQ(rig.Saw({0x46, here[0], here[1], here[2], here[3]}, mark), !reports);
            EXPECT_EQ(GroupsOf(dlg.GetCurrentPoint()), reports ? g - 1 : g);
            Press(dlg, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(rig.Saw({0x34}));
        EXPECT_EQ(rig.DeckLengths(), kFive);
    }
}

// On a mono or long-play track the divide point counts the deck's sound
// groups at the stereo rate, as on a stereo one: the slider let go at 55 s
// and one arrow step (of the mode's width) divide the track at 55 s.
TEST(DivideDlg, OnMonoAndLongPlayTracksThePointLiesWhereTheSliderAndArrowsPutIt) {
    // Track n of the four has record mode n - 1, and the width is what one arrow step covers in
    // that mode: one group in stereo, two in mono and LP2, four in LP4.
    struct Case {
        int track, width;
    } const cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        Rig rig(mdtest::FourModes(c.track, 18, 30));
        CDivideDlg dlg(3, nullptr);
        const int result = rig.Run(dlg, [&](Dialog&) {
            EXPECT_EQ(dlg.GetRecordMode(), c.track - 1);
            EXPECT_EQ(GroupsOf(dlg.GetReportedPoint()), (30 * 100000 + 1160) / 1161);
            // The knob from 30 s to 55 s of the 246 s track.
            CTimeSlider* slider = dlg.GetSlider();
            // The drag starts at the middle of the knob and moves by the difference between the
            // wanted and the present knob position, so the place where the knob is gripped does
            // not matter.
            const RECT knob = slider->GetKnobRect();
            const POINT from{(knob.left + knob.right) / 2, (knob.top + knob.bottom) / 2};
            const int to = (55 * 259 + 245) / 246;
            // The target is rounded up to step 58, which is 55.09 s of 246 s. Step 57 would be
            // 54.1 s and fall into the second before.
            gui::test::Drag(slider, from, {from.x + to - slider->GetKnobPosition(), from.y});
            const int atSlider = 55 * 100000 / 1161;
            // The point lands on the start of the second and not on the knob's exact time: 5500000
            // / 1161 is group 4737.
            ASSERT_TRUE(rig.PumpUntil([&] { return dlg.GetGroupPosition() == atSlider; }));
            CDividePointWnd* point = dlg.GetPointWindow();
            const RECT arrow = point->GetRightArrowRect();
            gui::test::Click(point, (arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2);
            const mdtest::Bytes step = PointBytes(atSlider + c.width);
            EXPECT_TRUE(rig.PumpUntil([&] {
                return rig.Asked({0x46, step[0], step[1], step[2], step[3]}) == 1;
            }));
            // The deck's report of the step has to arrive before the position is read and OK is
            // pressed.
            ASSERT_TRUE(
                rig.PumpUntil([&] { return dlg.GetGroupPosition() == atSlider + c.width; }));
            // Group 4737 ends its count at 54.997 s, a little short of 55 s; one more group is
            // 55.008 s, so a step of any of these widths lies within second 55.
            EXPECT_EQ(dlg.GetPosition() / 10000, 55);
            Press(dlg, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        std::vector<std::uint32_t> lengths{246, 246, 246, 246};
        lengths[static_cast<std::size_t>(c.track - 1)] = 55;
        // The second part, 246 - 55 = 191 s, is inserted directly after the first.
        lengths.insert(lengths.begin() + c.track, 191);
        EXPECT_EQ(rig.DeckLengths(), lengths);
        // The index counts from 0, so this is the new track behind the divided one. It has to keep
        // the record mode of the track it was cut from.
        EXPECT_EQ(rig.DeckDisc().tracks.at(static_cast<std::size_t>(c.track)).mode, c.track - 1);
    }
}

TEST(DivideDlg, ARefusedDivideIsShownAndTheDialogEnds) {
    Rig rig(mdtest::Disc(kFive, 2, 18, 30));
    CDivideDlg dlg(3, nullptr);
    const int result = rig.Run(dlg, [&](Dialog&) {
        // Set once the dialog is open, so the rehearsal has gone through and only the divide
        // itself is refused.
        rig.simulator.SetRefusal(0xB0, 0x33, 0x0F);
        Press(dlg, IDOK);
    });
    // A refused divide also ends with IDOK; the message box and the unchanged lengths tell it from
    // a divide that was made.
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(rig.boxes.size(), 1u);
    EXPECT_EQ(rig.DeckLengths(), kFive);
    EXPECT_EQ(rig.simulator.GetState().mdA.timeMode, 1);
}

TEST(DivideDlg, WithoutADeckItTouchesNothing) {
    Rig rig(mdtest::Disc(kFive, 2, 18, 30));
    const std::size_t mark = rig.Mark();
    CDivideDlg dlg(0, nullptr);
    const int result = rig.Run(dlg, [&](Dialog&) {
        Press(dlg, IDOK);  // does nothing
        // The report timer's message is sent by hand, because without a deck its handler must not
        // send anything either.
        dlg.SendMessage(WM_TIMER, CDivideDlg::kTimerReport);
        Press(dlg, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    msg::PumpFor(100);
    EXPECT_EQ(rig.simulator.Log().Count(sim::FromProgram({}), mark), 0u);
}

TEST(TrackEditDlgs, Pictures) {
    Rig rig(mdtest::Disc(kFive, 2, 18, 30));
    const auto shoot = [&](Dialog& dlg, const char* name) {
        rig.Run(dlg, [&, name](Dialog&) {
            gui::test::Pump();
            EXPECT_FALSE(
                testpictures::Save(dlg.grab().toImage(), QString::fromLatin1(name)).isEmpty());
            // Checked while the dialog runs: children of a closed dialog are not visible and would
            // all be skipped.
            ExpectChildrenInsideFrame(dlg);
            Press(dlg, IDCANCEL);
        });
    };
    CMoveDlg move(3, nullptr);
    shoot(move, "md_move_dlg");
    // The marks are set after the move dialog has closed and before the combine dialog is made,
    // which takes its pair from them.
    Select(rig, {3, 5});
    CCombineDlg combine(3, nullptr);
    shoot(combine, "md_combine_dlg");
    CDivideDlg divide(3, nullptr);
    shoot(divide, "md_divide_dlg");
}

}  // namespace
