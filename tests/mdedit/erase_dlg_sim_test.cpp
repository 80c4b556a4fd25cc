// The Erase dialog in the started program against the simulated MD deck:
// the prompt each selection gives (with pictures), each way of erasing with
// the frames it sends and the disc and titles after it, the deck's refusal,
// the reports that close it, Cancel, the guard against a second OK, and the
// drag by its body.
#include <gtest/gtest.h>

#include "mdedit/erase_dlg.h"
#include "model/system_unit.h"
#include "platform/gui/cursor.h"
#include "platform/gui/key_state.h"
#include "platform/gui/resource_store.h"
#include "tests/mdedit/md_edit_rig.h"
#include "tests/support/queued_clicks.h"
#include "tests/support/test_pictures.h"

namespace {

using namespace mdtest;

// State codes handed to MdScenario as the simulated deck's starting state. The selection test
// shows playing and paused leading to the same kind of prompt, and stopped to another.
constexpr std::uint8_t kStopped = 16;
constexpr std::uint8_t kPlaying = 17;
constexpr std::uint8_t kPaused = 18;

// The erase-map request for tracks within the first 128: count, half 0,
// its 16 bytes, and "last".
Bytes MapRequest(std::uint8_t count, std::vector<std::pair<int, std::uint8_t>> bytes) {
    // Opcode, count and half fill the first three places, so map byte n sits at index 3 + n.
    // Resizing to 19 adds the 16 map bytes as zeros, and the closing 1 makes 20 bytes.
    // MapRequest(2, {{0, 0x05}}) is CF 02 00 05, fifteen zeros, 01.
    Bytes op{0xCF, count, 0};
    op.resize(19, 0);
    for (const auto& [at, value] : bytes) {
        op[static_cast<std::size_t>(3 + at)] = value;
    }
    op.push_back(1);
    return op;
}

// Marked tracks take precedence; with none marked the dialog falls back on the current track, and
// then the deck's state picks the wording. Track 2 current gives text 61206 when stopped but 61208
// when playing. With every track marked, or with no current track at all, the question is about
// the whole disc, and in the latter case the list is empty.
TEST(EraseDlgSim, EachSelectionAsksItsQuestion) {
    struct Case {
        const char* name;
        int track;
        std::uint8_t state;
        std::vector<int> selected;
        int kind;
        UINT text;
        std::vector<int> listed;
    } const cases[] = {
        {"selected", 3, kStopped, {2, 4}, CEraseDlg::kPromptSelected, 61206, {2, 4}},
        {"current, stopped", 2, kStopped, {}, CEraseDlg::kPromptSelected, 61206, {2}},
        {"current, playing", 2, kPlaying, {}, CEraseDlg::kPromptPlaying, 61208, {2}},
        {"current, paused", 3, kPaused, {}, CEraseDlg::kPromptPlaying, 61208, {3}},
        {"all", 1, kStopped, {1, 2, 3, 4}, CEraseDlg::kPromptWhole, 61207, {1, 2, 3, 4}},
        {"nothing", 0, kStopped, {}, CEraseDlg::kPromptWhole, 61207, {}},
    };
    // Runs on across the cases, so each picture gets a name of its own, erase-dialog-0 to
    // erase-dialog-5.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program p(MdScenario(FourTracks(), c.track, c.state, 30), 4);
        ASSERT_TRUE(p.started);
        // The dialog falls back on the program's idea of the current track, so the program must
        // have caught up with the deck before the dialog is built.
        ASSERT_TRUE(p.PumpUntil([&] { return p.md->GetCurrentTrack() == c.track; }));
        p.Select({});
        for (int t : c.selected) {
            const int disc = p.md->GetCurrentDisc();
            // The flag is OR-ed into the track's present word, which leaves its other bits as they
            // were.
            p.md->SetTrackWord(
                t, static_cast<WORD>(p.md->GetTrackWord(t, disc) | CComponent::kTrackSelected),
                disc);
        }
        CEraseDlg dlg(3, nullptr, nullptr, 1);
        const int result = p.Run(dlg, [&](Dialog& d) {
            auto& e = static_cast<CEraseDlg&>(d);
            EXPECT_EQ(e.GetPromptKind(), c.kind);
            EXPECT_EQ(e.PromptTextId(), c.text);
            // GetCount bounds the list, so the case with nothing to list compares an empty range.
            EXPECT_EQ(std::vector<int>(e.GetTrackList(), e.GetTrackList() + e.GetCount()),
                      c.listed);
            // Enter answers No.
            EXPECT_EQ(e.GetDefID(), static_cast<UINT>(IDCANCEL));
            gui::test::Pump();
            EXPECT_FALSE(
                testpictures::Save(d.grab().toImage(), "erase-dialog-" + QString::number(n++))
                    .isEmpty());
            Press(d, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(p.DeckTitles().size(), 4u);
    }
}

// Tracks 1 and 3 are bits 0 and 2 of map byte 0, 0x01 | 0x04 = 0x05. Both go in one request under
// the numbers they had before the erase, so no renumbering between two erases has to be allowed
// for.
TEST(EraseDlgSim, SelectedTracksGoInOneMapRequestWithTheirTitles) {
    Program p(MdScenario(FourTracks(), 2, kStopped), 4);
    ASSERT_TRUE(p.started);
    p.Select({1, 3});
    // Taken before the dialog is built, so the frames it sends on opening are counted and those of
    // the program's start are not.
    const std::size_t from = p.Mark();
    // With 1 as the last argument the dialog puts 3E 02 before its work and 3E 00 after it. The
    // test of the playing track passes 0 and expects no 3E frame.
    CEraseDlg dlg(3, nullptr, nullptr, 1);
    const int result = p.Run(dlg, [&](Dialog& d) { Press(d, IDOK); });
    EXPECT_EQ(result, IDOK);
    // OK moves the prompt on to its deleting kind, which can still be read after the dialog has
    // closed.
    EXPECT_EQ(dlg.GetPromptKind(), CEraseDlg::kPromptDeleting);
    // The closing frame is waited for first, because the check of the last frame below depends on
    // its having arrived.
    EXPECT_TRUE(p.WaitSent({0x3E, 0}, from));
    EXPECT_EQ(p.SentToDeck(from).front(), (Bytes{0x3E, 2}));
    EXPECT_EQ(p.CountSent(MapRequest(2, {{0, 0x05}}), from), 1u);
    EXPECT_EQ(p.CountSent({0x33, 0x01}, from), 0u);
    EXPECT_EQ(p.SentToDeck(from).back(), (Bytes{0x3E, 0}));
    EXPECT_EQ(p.DeckTitles(), (std::vector<std::string>{"Coffee", "Rain"}));
    // The program learns of the erase separately from the deck's own change, so its titles are
    // compared only once its track count has come down to 2.
    ASSERT_TRUE(p.PumpUntil([&] { return p.md->GetTrackCount(p.md->GetCurrentDisc()) == 2; }));
    EXPECT_EQ(p.ProgramTitles(), (std::vector<std::string>{"Coffee", "Rain"}));
    EXPECT_EQ(p.md->IsRemoteEditMode(), 0);
}

// A full selection goes as the disc command 33 01 00 and not as a map with the bits of all four
// tracks. The difference shows in the disc's title, which this command clears and a map erase
// keeps.
TEST(EraseDlgSim, EveryTrackSelectedErasesTheWholeDisc) {
    Program p(MdScenario(FourTracks(), 1, kStopped), 4);
    ASSERT_TRUE(p.started);
    p.Select({1, 2, 3, 4});
    const std::size_t from = p.Mark();
    CEraseDlg dlg(3, nullptr, nullptr, 1);
    EXPECT_EQ(p.Run(dlg, [&](Dialog& d) { Press(d, IDOK); }), IDOK);
    EXPECT_EQ(p.CountSent({0x33, 0x01, 0x00}, from), 1u);
    EXPECT_EQ(p.CountSent({0xCF}, from), 0u);
    EXPECT_TRUE(p.DeckTitles().empty());
    EXPECT_TRUE(p.Sim().GetState().mdA.discs.at(0).titleA.empty());
    EXPECT_TRUE(p.PumpUntil([&] { return p.md->GetTrackCount(p.md->GetCurrentDisc()) == 0; }));
}

// Here the list covers the whole disc, yet it came from the current track and not from a
// selection. The question stays 61206 and the request is a map with bit 0 set, 0x01.
TEST(EraseDlgSim, TheCurrentTrackOfAOneTrackDiscErasesThatTrackNotTheDisc) {
    Program p(MdScenario({{300, "Only"}}, 1, kStopped), 1);
    ASSERT_TRUE(p.started);
    p.Select({});
    const std::size_t from = p.Mark();
    CEraseDlg dlg(3, nullptr, nullptr, 1);
    EXPECT_EQ(p.Run(dlg,
                    [&](Dialog& d) {
                        EXPECT_EQ(static_cast<CEraseDlg&>(d).PromptTextId(), 61206u);
                        Press(d, IDOK);
                    }),
              IDOK);
    EXPECT_EQ(p.CountSent(MapRequest(1, {{0, 0x01}}), from), 1u);
    EXPECT_EQ(p.CountSent({0x33, 0x01, 0x00}, from), 0u);
    EXPECT_TRUE(p.DeckTitles().empty());
    // The disc keeps its title: only the track was asked about.
    EXPECT_EQ(p.Sim().GetState().mdA.discs.at(0).titleA, "Morning Mix");
}

// Track 3 is bit 2 of map byte 0, so the expected value is 1 << 2 = 0x04, and only "Bus" goes.
TEST(EraseDlgSim, ThePlayingTrackIsErasedAlone) {
    Program p(MdScenario(FourTracks(), 3, kPlaying, 20), 4);
    ASSERT_TRUE(p.started);
    ASSERT_TRUE(p.PumpUntil([&] { return p.md->GetCurrentTrack() == 3; }));
    p.Select({});
    const std::size_t from = p.Mark();
    CEraseDlg dlg(3, nullptr, nullptr, 0);
    EXPECT_EQ(p.Run(dlg, [&](Dialog& d) { Press(d, IDOK); }), IDOK);
    EXPECT_EQ(p.CountSent(MapRequest(1, {{0, 0x04}}), from), 1u);
    EXPECT_EQ(p.DeckTitles(), (std::vector<std::string>{"Sunrise", "Coffee", "Rain"}));
    // The Recording Window's dialog leaves the deck's edit mode alone.
    EXPECT_EQ(p.CountSent({0x3E}, from), 0u);
}

TEST(EraseDlgSim, ARefusalIsShownAndNothingIsErased) {
    Program p(MdScenario(FourTracks(), 1, kStopped), 4);
    ASSERT_TRUE(p.started);
    p.Select({2});
    // From here the simulated deck turns down the CF request, the one a single selected track
    // leads to.
    p.Sim().SetRefusal(0xB0, 0xCF, 0x0F);
    CEraseDlg dlg(3, nullptr, nullptr, 1);
    // IDOK tells that the question was answered, not that the deck erased anything: the refusal
    // reaches the user through the message box alone.
    EXPECT_EQ(p.Run(dlg, [&](Dialog& d) { Press(d, IDOK); }), IDOK);
    ASSERT_EQ(p.answers.boxes.size(), 1u);
    EXPECT_FALSE(p.answers.boxes[0].text.empty());
    // The icon values share bits: the exclamation is 0x30, the error icon 0x10 and the question
    // 0x20. Comparing the masked value with the whole constant keeps those two from passing, which
    // a test for non-zero would not.
    EXPECT_EQ(p.answers.boxes[0].type & MB_ICONEXCLAMATION, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(p.DeckTitles().size(), 4u);
    EXPECT_EQ(p.md->GetTrackCount(p.md->GetCurrentDisc()), 4);
    EXPECT_EQ(p.md->IsRemoteEditMode(), 0);
}

TEST(EraseDlgSim, CancelErasesNothing) {
    Program p(MdScenario(FourTracks(), 1, kStopped), 4);
    ASSERT_TRUE(p.started);
    p.Select({2});
    const std::size_t from = p.Mark();
    CEraseDlg dlg(3, nullptr, nullptr, 1);
    EXPECT_EQ(p.Run(dlg, [&](Dialog& d) { Press(d, IDCANCEL); }), IDCANCEL);
    EXPECT_TRUE(p.WaitSent({0x3E, 0}, from));
    // The complete list of frames is compared, so an erase command of either kind would fail here.
    // That is why the closing 3E 00 is waited for first.
    EXPECT_EQ(p.SentToDeck(from), (std::vector<Bytes>{{0x3E, 2}, {0x3E, 0}}));
    EXPECT_EQ(p.app.GetActiveDialog(), nullptr);
}

TEST(EraseDlgSim, ASecondOkWhileTheFirstWaitsIsIgnored) {
    Program p(MdScenario(FourTracks(), 1, kStopped), 4);
    ASSERT_TRUE(p.started);
    p.Select({2});
    // Late enough that the second click comes while the first OK waits.
    p.Sim().SetLate(0xB0, 5000);
    const std::size_t from = p.Mark();
    CEraseDlg dlg(3, nullptr, nullptr, 1);
    EXPECT_EQ(p.Run(dlg,
                    [&](Dialog& d) {
                        // Two clicks on OK, both before the deck answers, far
                        // enough apart not to make a double click.
                        Wnd* ok = d.GetDlgItem(IDOK);
                        // A failed ASSERT returns from this lambda only; the test itself goes on
                        // after Run.
                        ASSERT_NE(ok, nullptr);
                        // The clicks are aimed at the dialog, so the middle of the button is
                        // converted to the dialog's coordinates.
                        const QPoint at = ok->mapTo(&d, QPoint(ok->width() / 2, ok->height() / 2));
                        EXPECT_TRUE(queuedclicks::UserClicksQueued(&d, at.x(), at.y(), 2, 600));
                    }),
              IDOK);
    p.Sim().SetLate(0xB0, 0);
    // A repeated request for bit 1 would take "Bus", which becomes track 2 once "Coffee" is gone.
    // The count and the titles below both guard against that.
    EXPECT_EQ(p.CountSent({0xCF}, from), 1u);
    EXPECT_EQ(p.DeckTitles(), (std::vector<std::string>{"Sunrise", "Bus", "Rain"}));
}

// Each report arrives while the question is open and OK is never pressed. Expecting kStuck means
// the dialog should stay open: the hook then ends it with that value, so that Run can return.
TEST(EraseDlgSim, ReportsCloseTheQuestion) {
    struct Case {
        const char* name;
        std::uint8_t state;
        std::uint8_t report;
        Bytes data;
        int result;
    } const cases[] = {
        // The deck stopped: only a question about the playing track goes.
        {"stopped, playing track", kPlaying, 0x01, {}, IDCANCEL},
        {"stopped, selected track", kStopped, 0x01, {}, kStuck},
        {"track changed", kStopped, 0x50, {0x00, 0x01, 0x02}, IDCANCEL},
        {"function changed", kStopped, 0x70, {}, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program p(MdScenario(FourTracks(), 1, c.state, 10), 4);
        ASSERT_TRUE(p.started);
        p.Select({});
        const std::size_t from = p.Mark();
        CEraseDlg dlg(3, nullptr, nullptr, 1);
        const int result = p.Run(dlg, [&](Dialog& d) {
            // The function report comes from another sender, 0xC8 instead of 0xB8, and with data
            // of its own, so the data in its table row is not used.
            if (c.report == 0x70) {
                // The system unit's function report (0xC870): another input.
                p.Sim().SendReport(0xC8, 0x70, {0x01, 0x00, 0x00, 0x00});
            } else {
                p.Sim().SendReport(0xB8, c.report, c.data);
            }
            // Gives the report time to reach the program and close the dialog before the hook
            // decides anything.
            p.PumpFor(600);
            if (c.result == kStuck) {
                d.EndDialog(kStuck);
            }
        });
        EXPECT_EQ(result, c.result);
        // Both kinds of closing return IDCANCEL, so this flag is what tells a function change from
        // a track change or a stop.
        EXPECT_EQ(dlg.IsClosedByFunctionChange(), c.report == 0x70);
        EXPECT_EQ(p.CountSent({0xCF}, from) + p.CountSent({0x33}, from), 0u);
        EXPECT_EQ(p.app.GetActiveDialog(), nullptr);
    }
}

TEST(EraseDlgSim, AClickOnItsBodyDragsIt) {
    Program p(MdScenario(FourTracks(), 1, kStopped), 4);
    ASSERT_TRUE(p.started);
    CEraseDlg dlg(3, nullptr, nullptr, 0);
    EXPECT_EQ(p.Run(dlg,
                    [&](Dialog& d) {
                        // Window rectangles are in screen coordinates, so their difference is the
                        // distance moved. The pointer goes from (150, 8) to (170, 23), which must
                        // shift the dialog by 20 and 15.
                        RECT before;
                        d.GetWindowRect(&before);
                        gui::test::MouseDown(&d, 150, 8);
                        gui::test::Pump();
                        gui::test::MouseMove(&d, 170, 23, true);
                        gui::test::MouseUp(&d, 170, 23);
                        gui::test::Pump();
                        RECT after;
                        d.GetWindowRect(&after);
                        EXPECT_EQ(after.left - before.left, 20);
                        EXPECT_EQ(after.top - before.top, 15);
                        Press(d, IDCANCEL);
                    }),
              IDCANCEL);
}

}  // namespace
