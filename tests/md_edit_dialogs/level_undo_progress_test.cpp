// The Level Shift, Undo and S.F Edit progress dialogs against the simulated
// deck: the level steps and bars, the graph from the deck's level reports,
// level 0 as Cancel, the execute, the undo names and the undo, and the
// progress box's ends, its watchdog and the keys it ignores; a picture.
#include <gtest/gtest.h>

#include "mdedit/level_shift_dlg.h"
#include "mdedit/sf_edit_progress_dlg.h"
#include "mdedit/undo_dlg.h"
#include "model/disc_database.h"
#include "platform/gui/key_state.h"
#include "platform/gui/progress_ctrl.h"
#include "platform/gui/test_input.h"
#include "tests/md_edit_dialogs/md_dialog_rig.h"
#include "tests/support/test_pictures.h"

namespace {

using mdtest::Bytes;
using mdtest::Rig;

// The middle track differs in length from its neighbours, so comparing the deck's lengths with
// this list shows whether track 2 is really back after an undo.
const std::vector<std::uint32_t> kThree{100, 200, 100};

void Press(Dialog& d, UINT id) {
    gui::test::ClickItem(&d, id);
}

// Runs before a dialog is built, so that the dialog finds track 2 selected in the document; the
// frames built by Shift carry that same track number.
void SelectSecond(Rig& rig) {
    rig.md()->SetTrackWord(2, CComponent::kTrackSelected, 0);
}

// The level-shift range of track 2 with a level code.
Bytes Shift(std::uint8_t op, int level) {
    // The level goes out as one byte, so a negative level wraps to two's complement: -2 would be
    // sent as 0xFE. The callers pass 0x90 for the rehearsal and 0x91 for the execute.
    return {op, 0, 2, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, static_cast<std::uint8_t>(level)};
}

// Counts from the rig's creation on, as notes is never cleared. The relay records a notification
// before it hands it to the active dialog, so waiting on this count also lets the dialog take its
// reports.
int Count(const Rig& rig, WPARAM code) {
    int n = 0;
    for (const auto& [w, l] : rig.notes) {
        n += w == code;
    }
    return n;
}

// ---- Level Shift -------------------------------------------------------------

TEST(LevelShiftDlg, BarHeightsFollowTheLevelTable) {
    // Heights are multiples of 7 pixels, from 7 up to 112. The pairs sit on the edges of a step:
    // -60 and -50 share 14 while -49 already gives 21, and 1 and 127 both give the full 112.
    struct Case {
        int level;
        int height;
    } const cases[] = {{-128, 7}, {-60, 14}, {-50, 14}, {-49, 21}, {-12, 56},
                       {-1, 98},  {0, 105},  {1, 112},  {127, 112}};
    for (const Case& c : cases) {
        EXPECT_EQ(CLevelShiftDlg::BarHeight(c.level), c.height) << c.level;
    }
}

TEST(LevelShiftDlg, RehearsesEachLevelShowsTheReportsAndExecutes) {
    Rig rig(mdtest::Disc(kThree));
    SelectSecond(rig);
    CLevelShiftDlg dlg(3, nullptr);
    const int result = rig.Run(dlg, [&](Dialog&) {
        // The rehearsal at 0 dB goes out as the dialog opens, before the script has touched
        // anything.
        EXPECT_EQ(rig.Asked(Shift(0x90, 0)), 1u);
        EXPECT_TRUE(rig.Saw({0xC2, 17, 255}));
        EXPECT_EQ(dlg.GetSpin().GetText(), "   0dB");
        // The deck's level reports scroll into the graph.
        ASSERT_TRUE(rig.PumpUntil([&] { return Count(rig, 0xB8C2) >= 3; }));
        msg::PumpFor(50);
        // Window coordinates grow downwards, so a peak line above the bottom edge has a smaller
        // value than bottom.
        EXPECT_LT(dlg.GetPeakLine(), dlg.GetGraphRect().bottom);
        // A step up rehearses +2 dB at once, without waiting.
        dlg.GetSpin().StepUp();
        EXPECT_EQ(dlg.GetSpin().GetText(), " + 2dB");
        EXPECT_EQ(dlg.GetRecord().field[8], 2);
        EXPECT_TRUE(rig.Saw(Shift(0x90, 2)));
        ASSERT_TRUE(rig.PumpUntil([&] { return Count(rig, 0xB890) >= 1; }));
        // The search buttons search while held, the deck's rehearsal open:
        // a user's press held until the deck is asked to search, then let go.
        rig.hold = [] { return (gui::GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; };
        for (const RECT r : {dlg.GetSearchBackRect(), dlg.GetSearchForwardRect()}) {
            // Taken anew for both buttons, so that the frames of the first press cannot satisfy
            // the checks of the second.
            const std::size_t mark = rig.Mark();
            // The back button must send 0x13 and the forward button 0x12; the rectangle's left
            // edge tells which one this pass is holding.
            const sim::FrameMatch asked = sim::FromProgram(
                mdtest::Req({r.left == dlg.GetSearchBackRect().left ? std::uint8_t{0x13}
                                                                    : std::uint8_t{0x12}}));
            ASSERT_TRUE(
                gui::test::UserHolds(&dlg, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                                     [&] { return rig.simulator.Log().Find(asked, mark) >= 0; }));
            const long search = rig.simulator.Log().Find(asked, mark);
            ASSERT_GE(search, 0);
            // Searching starts one entry past the search request, so a 0x1F logged earlier does
            // not count: it has to follow the search that this press began.
            EXPECT_TRUE(rig.Saw({0x1F}, static_cast<std::size_t>(search) + 1));
        }
        // With no function set, PumpMessageWhileLButtonDown answers FALSE, which means the button
        // is no longer held.
        rig.hold = nullptr;
        Press(dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // Saw looks through the log from its start and waits for the simulator's thread, so these
    // three checks prove that the frames were sent, not in which order.
    EXPECT_TRUE(rig.Saw({0xC2, 0, 255}));
    EXPECT_TRUE(rig.Saw(Shift(0x91, 2)));
    EXPECT_TRUE(rig.Saw({0xC2, 0, 0}));
    EXPECT_EQ(rig.md()->HasUndo(), 0);
    EXPECT_EQ(rig.activeDialog, nullptr);
}

TEST(LevelShiftDlg, TheGraphTakesEachReportAsTwoColumns) {
    Rig rig(mdtest::Disc(kThree));
    SelectSecond(rig);
    CLevelShiftDlg dlg(3, nullptr);
    rig.Run(dlg, [&](Dialog&) {
        Bitmap left;
        Bitmap right;
        Bitmap blank;
        // Bitmap 895 fills the left channel's columns, 896 the right channel's and 894 the space
        // above a bar; the pixels below are compared with these sources.
        ASSERT_TRUE(left.LoadBitmap(895));
        ASSERT_TRUE(right.LoadBitmap(896));
        ASSERT_TRUE(blank.LoadBitmap(894));
        // Left -128 dB (one step), right -3 dB (index 11, 84 pixels); the
        // peak from the greater of bytes 3 and 4, though both bars are lower.
        const BYTE report[5] = {0, static_cast<BYTE>(-128), static_cast<BYTE>(-3),
                                static_cast<BYTE>(-1), static_cast<BYTE>(-40)};
        dlg.DrawLevelGraph(report);
        const QImage& g = dlg.GetGraphImage().Image();
        const int w = g.width();
        const int h = g.height();
        // The greater peak byte is -1, which BarHeight turns into 98, so the line lies 98 pixels
        // above the bottom although the taller bar is just 84 high.
        EXPECT_EQ(dlg.GetPeakLine(), dlg.GetGraphRect().bottom - 98);
        // The alpha byte is masked off, so that two images with the same colours but different
        // alpha values still compare equal.
        const auto rgb = [](const QImage& i, int x, int y) { return i.pixel(x, y) & 0xFFFFFFu; };
        // A new report takes the two rightmost columns, left channel at w - 2 and right at w - 1.
        // A bar of 7 pixels covers rows h - 1 to h - 7, so h - 7 is its top row and h - 8 is
        // already blank. The 84-pixel bar is checked in the same way at h - 84 and h - 85.
        EXPECT_EQ(rgb(g, w - 2, h - 1), rgb(left.Image(), 0, h - 1));
        EXPECT_EQ(rgb(g, w - 2, h - 7), rgb(left.Image(), 0, h - 7));
        EXPECT_EQ(rgb(g, w - 2, h - 8), rgb(blank.Image(), 0, h - 8));
        EXPECT_EQ(rgb(g, w - 1, h - 84), rgb(right.Image(), 0, h - 84));
        EXPECT_EQ(rgb(g, w - 1, h - 85), rgb(blank.Image(), 1, h - 85));
        // The next report moves these two columns two to the left.
        const BYTE quiet[5] = {0, static_cast<BYTE>(-128), static_cast<BYTE>(-128), 0x80, 0x80};
        // Kept before the next draw, which moves this pixel from column w - 1 to w - 3 and puts
        // the new report in its place.
        const QRgb was = rgb(g, w - 1, h - 84);
        dlg.DrawLevelGraph(quiet);
        EXPECT_EQ(rgb(dlg.GetGraphImage().Image(), w - 3, h - 84), was);
        // The byte 0x80 is -128, a height of 7, so the peak line drops from 98 to 7 with this one
        // report and is not held at the older peak.
        EXPECT_EQ(dlg.GetPeakLine(), dlg.GetGraphRect().bottom - 7);
        Press(dlg, IDCANCEL);
    });
}

TEST(LevelShiftDlg, LevelZeroIsCancelAndARefusedOpenCloses) {
    {
        Rig rig(mdtest::Disc(kThree));
        SelectSecond(rig);
        CLevelShiftDlg dlg(3, nullptr);
        const int result = rig.Run(dlg, [&](Dialog&) {
            dlg.GetSpin().StepUp();
            dlg.GetSpin().StepDown();  // back to 0 dB
            Press(dlg, IDOK);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(rig.Saw({0x34}));
        EXPECT_TRUE(rig.Saw({0xC2, 0, 0}));
        // Asked counts at once and does not wait, so it comes after the two Saw calls, which give
        // the simulator's log time to catch up.
        EXPECT_EQ(rig.Asked({0x91}), 0u);
    }
    {
        // The deck stands on track 1: it is stopped before track 2's range.
        Rig rig(mdtest::Disc(kThree, 1, 17));
        SelectSecond(rig);
        // Marks track 2 in the disc database with record mode value 3, which leads to the LP
        // refusal below. The next Rig deletes the database folder, so the mark does not reach
        // other tests.
        rig.md()->GetDiscDatabase()->SetTrackAttr25(rig.md()->GetDiscDbIndex(0), 2, 3);
        CLevelShiftDlg dlg(3, nullptr);
        // The script runs once the modal loop is going, so reaching FAIL would mean that the
        // refusal had not closed the dialog while it was opening.
        EXPECT_EQ(rig.Run(dlg, [](Dialog&) { FAIL() << "still open"; }), IDCANCEL);
        EXPECT_TRUE(rig.Saw({0x01}));
        EXPECT_EQ(rig.boxes, std::vector<std::string>{
                                 "You cannot do an S.F EDIT on a track recorded in LP mode."});
        EXPECT_EQ(rig.Asked({0x90}), 0u);
        EXPECT_EQ(rig.Asked({0xC2, 17}), 0u);
    }
    // Without a deck neither OK nor Cancel says anything to a deck.
    Rig rig(mdtest::Disc(kThree));
    // Marked after the rig is built, because connecting to the deck already puts frames in the
    // log.
    const std::size_t mark = rig.Mark();
    CLevelShiftDlg dlg(9, nullptr);
    EXPECT_EQ(rig.Run(dlg,
                      [&](Dialog&) {
                          Press(dlg, IDOK);
                          Press(dlg, IDCANCEL);
                      }),
              IDCANCEL);
    // A frame sent by the dialog would need a moment to reach the log, so the count of zero is
    // taken after this pause.
    msg::PumpFor(100);
    EXPECT_EQ(rig.simulator.Log().Count(sim::FromProgram({}), mark), 0u);
}

TEST(LevelShiftDlg, Picture) {
    Rig rig(mdtest::Disc(kThree));
    SelectSecond(rig);
    CLevelShiftDlg dlg(3, nullptr);
    rig.Run(dlg, [&](Dialog&) {
        dlg.GetSpin().StepUp();
        dlg.GetSpin().StepUp();
        // A report fills two columns, so 40 of them draw 80 columns of graph before the picture is
        // taken.
        ASSERT_TRUE(rig.PumpUntil([&] { return Count(rig, 0xB8C2) >= 40; }));
        gui::test::Pump();
        const QImage shot = dlg.grab().toImage();
        EXPECT_FALSE(testpictures::Save(shot, QStringLiteral("md_level_shift_dlg")).isEmpty());
        Press(dlg, IDCANCEL);
    });
}

// ---- Undo --------------------------------------------------------------------

TEST(UndoDlg, NamesTheLastEdit) {
    struct Case {
        int operation;
        const char* text;
    } const cases[] = {{1, "Erase  undo?"},
                       {2, "Move  undo?"},
                       {4, "Divide  undo?"},
                       {8, "Combine  undo?"},
                       {32, "ALL Erase  undo?"},
                       {64, "A-B Erase  undo?"},
                       {128, "Edit  undo?"},
                       {16, "undo?"},
                       {0, "undo?"}};
    // The name carries its own trailing spaces, and an operation without a name (16 or 0) gives an
    // empty string, which leaves the bare "undo?".
    for (const Case& c : cases) {
        EXPECT_EQ(CUndoDlg::OperationName(c.operation) + "undo?", c.text) << c.operation;
    }
}

TEST(UndoDlg, UndoesOnOkOnlyAndWithoutADeckTouchesNothing) {
    Rig rig(mdtest::Disc(kThree));
    // The erase gives the deck an edit to undo, and the dialogs below depend on it, so a failure
    // here stops the test.
    ASSERT_EQ(rig.md()->EraseTrack(2, 0), 0);
    {
        CUndoDlg dlg(3, nullptr);
        EXPECT_EQ(dlg.GetOperation(), 1);
        EXPECT_EQ(dlg.PromptText(), "Erase  undo?");
        EXPECT_EQ(rig.Run(dlg, [&](Dialog&) { Press(dlg, IDCANCEL); }), IDCANCEL);
        // Cancel must leave the undo in place as well, since the second dialog goes on to use it.
        EXPECT_EQ(rig.Asked({0x35}), 0u);
    }
    {
        CUndoDlg dlg(3, nullptr);
        EXPECT_EQ(rig.Run(dlg,
                          [&](Dialog&) {
                              // Notifications reach it and change nothing.
                              dlg.SendMessage(WM_USER + 3, 0xC870, 0);
                              Press(dlg, IDOK);
                          }),
                  IDOK);
        EXPECT_EQ(rig.Asked({0x35}), 1u);
        // Read from the simulator's own state and not from the document, so it shows that the deck
        // itself has the 200-second track again.
        EXPECT_EQ(rig.DeckLengths(), kThree);
        EXPECT_EQ(rig.md()->HasUndo(), 0);
    }
    // What the last dialog sent on its way out is in the log first.
    ASSERT_TRUE(rig.Saw({0x3E, 0x00}));
    msg::PumpFor(200);
    const std::size_t mark = rig.Mark();
    CUndoDlg none(0, nullptr);
    EXPECT_EQ(none.GetOperation(), 0);
    EXPECT_EQ(rig.Run(none, [&](Dialog&) { Press(none, IDOK); }), IDOK);
    msg::PumpFor(100);
    EXPECT_EQ(rig.simulator.Log().Count(sim::FromProgram({}), mark), 0u);
}

// ---- S.F Edit progress -------------------------------------------------------

// A level shift of +2 dB on track 2 carried out (or, without reports, its
// execute refused by the deck), then the progress box.
struct Progress {
    // These values are copied out because the rig and the box are gone when RunShiftAndProgress
    // returns. The percentage is the last one the box took, read after it closed.
    int result = 0;
    int percent = 0;
    std::vector<std::string> boxes;
};

Progress RunShiftAndProgress(sim::SfEditEnd end, bool reports = true) {
    sim::Scenario s = mdtest::Disc(kThree);
    // Has to be set before the rig is built, as the rig gets a copy of the scenario.
    s.mdA.sfEditEnd = end;
    Rig rig(s);
    SelectSecond(rig);
    CLevelShiftDlg shift(3, nullptr);
    EXPECT_EQ(rig.Run(shift,
                      [&](Dialog&) {
                          shift.GetSpin().StepUp();
                          if (!reports) {
                              // Set while the shift dialog is open and just before OK. That dialog
                              // still ends with IDOK, so the refused execute shows up later, as a
                              // progress box that gets no report.
                              rig.simulator.SetRefusal(0xB0, 0x91, 0x0F);
                          }
                          Press(shift, IDOK);
                      }),
              IDOK);
    Progress out;
    CSFEditProgressDlg box(nullptr);
    out.result = rig.Run(box, [&](Dialog&) {
        // The relay passes notifications to the active dialog, so the box would see none of the
        // deck's reports if it had not registered itself.
        EXPECT_EQ(rig.activeDialog, &box);
        // Enter and Esc do nothing; neither does a byte past 100.
        gui::test::Key(&box, VK_ESCAPE);
        gui::test::Key(&box, VK_RETURN);
        // The percentage travels in bits 16 to 23 of lParam. The low byte of wParam, 0x91, is the
        // execute's code, and the high byte is 0xB8 for deck A and 0xB9 for deck B.
        box.SendMessage(WM_USER + 3, 0xB891, static_cast<LPARAM>(150) << 16);
        EXPECT_TRUE(box.IsWindowVisible());
    });
    out.percent = box.GetPercent();
    out.boxes = rig.boxes;
    EXPECT_EQ(rig.activeDialog, nullptr);
    // When the deck goes silent or refuses the execute, the box gives up by itself and has to send
    // 0x34 to the deck.
    if (end == sim::SfEditEnd::kSilence || !reports) {
        EXPECT_TRUE(rig.Saw({0x34}));
    }
    return out;
}

TEST(SfEditProgressDlg, FollowsTheEditToItsEnd) {
    const Progress p = RunShiftAndProgress(sim::SfEditEnd::kDone);
    // The box returns IDCANCEL after success as well as after a failure, so the percentage and the
    // message boxes are what tell the two apart.
    EXPECT_EQ(p.result, IDCANCEL);
    EXPECT_EQ(p.percent, 100);
    EXPECT_TRUE(p.boxes.empty());
}

TEST(SfEditProgressDlg, AFailureIsShown) {
    const Progress p = RunShiftAndProgress(sim::SfEditEnd::kFailure);
    EXPECT_EQ(p.result, IDCANCEL);
    // The percentage stays at the last progress reported before the failure.
    EXPECT_EQ(p.percent, 20);
    EXPECT_EQ(p.boxes, std::vector<std::string>{"A communication error has occurred."});
}

TEST(SfEditProgressDlg, TheWatchdogEndsABoxTheDeckStopsReportingTo) {
    // Silent after 20 %: ten seconds after that change, not after the open.
    const Progress p = RunShiftAndProgress(sim::SfEditEnd::kSilence);
    EXPECT_EQ(p.result, IDCANCEL);
    EXPECT_EQ(p.percent, 20);
    EXPECT_EQ(p.boxes, std::vector<std::string>{
                           "The editing procedure was not done.\nProcessing will be stopped."});
    // No report at all: the deck refused the execute.
    const Progress none = RunShiftAndProgress(sim::SfEditEnd::kDone, false);
    EXPECT_EQ(none.result, IDCANCEL);
    EXPECT_EQ(none.percent, 0);
    // One message box, even though no report ever arrived: the watchdog already runs from the
    // opening of the box.
    EXPECT_EQ(none.boxes.size(), 1u);
}

TEST(SfEditProgressDlg, AZeroReportLeavesTheWatchdogAsItIs) {
    Rig rig(mdtest::Disc(kThree));
    CSFEditProgressDlg box(nullptr);
    std::uint64_t opened = 0;
    std::uint64_t ended = 0;
    const int result = rig.Run(box, [&](Dialog&) {
        opened = clk::Now();
        box.SendMessage(WM_USER + 3, 0xB891, 0);
        // Deck B's 50 must not move the box, so the percentage is still 0 before deck A's 40
        // arrives.
        box.SendMessage(WM_USER + 3, 0xB991, static_cast<LPARAM>(50) << 16);  // deck B's
        EXPECT_EQ(box.GetPercent(), 0);
        box.SendMessage(WM_USER + 3, 0xB891, static_cast<LPARAM>(40) << 16);
        EXPECT_EQ(box.GetProgressBar()->GetPos(), 40);
        // No edit runs on the deck here, so after the 40 it is the watchdog that raises the
        // message box. The limit of 5000 is in real time, while the rig runs at ten times speed.
        rig.PumpUntil([&] { return !rig.boxes.empty(); }, 5000);
        ended = clk::Now();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(rig.boxes.size(), 1u);
    // A lower bound one second short of the watchdog's ten, measured from before the first report
    // to the moment the message box appears.
    EXPECT_GE(ended - opened, 9000u);
}

TEST(UndoAndProgressDlgs, Pictures) {
    Rig rig(mdtest::Disc(kThree));
    // Gives the undo dialog an operation to name, so the picture shows the full prompt.
    ASSERT_EQ(rig.md()->EraseTrack(2, 0), 0);
    CUndoDlg undo(3, nullptr);
    rig.Run(undo, [&](Dialog&) {
        gui::test::Pump();
        EXPECT_FALSE(testpictures::Save(undo.grab().toImage(), "md_undo_dlg").isEmpty());
        Press(undo, IDCANCEL);
    });
    CSFEditProgressDlg box(nullptr);
    rig.Run(box, [&](Dialog&) {
        box.SendMessage(WM_USER + 3, 0xB891, static_cast<LPARAM>(60) << 16);
        gui::test::Pump();
        EXPECT_FALSE(testpictures::Save(box.grab().toImage(), "md_sf_edit_progress_dlg").isEmpty());
        // Enter and Esc do not close this box, so the script finishes with a report byte of 0xFF
        // where the undo dialog above took a button press.
        box.SendMessage(WM_USER + 3, 0xB891, static_cast<LPARAM>(0xFF) << 16);
    });
}

}  // namespace
