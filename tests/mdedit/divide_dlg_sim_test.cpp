// The Divide dialog opened from the MD window as a user opens it, after the
// disc was divided at the deck itself: once its OK is pressed the disc's
// record holds one track record per track of the disc, numbered 1 to n in
// its chain, with the deck's lengths and titles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mdedit/divide_dlg.h"
#include "model/disc_database.h"
#include "platform/core/folders.h"
#include "platform/gui/cursor.h"
#include "tests/mddeck/stored_tracks.h"
#include "tests/mdedit/md_edit_rig.h"
#include "windows/disc_panel.h"
#include "windows/transport_panel.h"
#include "ui/track_list_pane.h"

namespace {

using mdtest::Stored;

using namespace mdtest;
using apptest::Text;
namespace fs = std::filesystem;
using Kind = sim::MdEdit::Kind;

constexpr std::uint8_t kPaused = 18;
constexpr int kPlayButton = 2;
constexpr int kPauseButton = 3;
constexpr int kDivideButton = 11;

// What the deck holds, as its record should.
std::vector<Stored> DeckTracks(Program& p) {
    std::vector<Stored> out;
    const sim::Scenario state = p.Sim().GetState();
    const auto& tracks = state.mdA.discs.at(0).tracks;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        out.push_back(
            {static_cast<int>(t + 1), static_cast<int>(tracks[t].seconds), tracks[t].titleA});
    }
    return out;
}

// A divide at the deck's own keys, waited on until the program has the
// disc's new contents.
void DivideAtTheDeck(Program& p, int track, std::uint32_t atS) {
    const std::size_t before = p.DeckTitles().size();
    ASSERT_TRUE(p.Sim().MdEditOnDeck(0xB0, sim::MdEdit{Kind::kDivide, track, 0, atS, {}}));
    ASSERT_TRUE(p.PumpUntil([&] { return p.md->GetToc(1).last == static_cast<BYTE>(before + 1); }))
        << "the program never took the deck's divide";
    p.Settle();
}

// A user's press and release at the middle of a button of the window's
// panel.
void PressButton(Program& p, CDiscWin* view, int code) {
    const RECT r = view->GetTransportPanel()->GetButton(code).GetRect();
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    POINT screen = at;
    view->ClientToScreen(&screen);
    gui::SetCursorPos(screen.x, screen.y);
    ASSERT_TRUE(gui::test::UserClicks(view, at.x, at.y, 1)) << code;
    p.Settle();
}

bool Offered(CDiscWin* view, int code) {
    CTransportPanel* panel = view->GetTransportPanel();
    return panel != nullptr && panel->IsButtonShown(code) && !panel->GetButton(code).IsDisabled() &&
           !panel->GetButton(code).IsHidden();
}

// A deck that edited its disc stops: the user plays the disc and pauses it
// a few seconds into its first track, as the window shows it.
void PlayAndPauseInTrackOne(Program& p, CDiscWin* view) {
    ASSERT_TRUE(p.PumpUntil([&] { return Offered(view, kPlayButton); }))
        << "PLAY was never offered";
    PressButton(p, view, kPlayButton);
    ASSERT_TRUE(p.PumpUntil([&] {
        return p.md->GetPlayState() == CComponent::kStatePlaying && p.md->GetCurrentTrack() == 1 &&
               p.Sim().GetState().mdA.positionS >= 3;
    })) << "the deck never played three seconds of its first track";
    ASSERT_TRUE(p.PumpUntil([&] { return Offered(view, kPauseButton); }))
        << "PAUSE was never offered";
    PressButton(p, view, kPauseButton);
    ASSERT_TRUE(p.PumpUntil([&] { return p.md->GetPlayState() == CComponent::kStatePaused; }))
        << "the deck never paused";
}

TEST(DivideDlgSim, AfterDividesAtTheDeckTheDialogsDivideLeavesTheRecordOneTrackPerTrack) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::uint32_t>> before;  // track, seconds in
        std::vector<std::pair<int, std::uint32_t>> whileOpen;
        std::size_t tracks;  // on the disc at the end
    } const cases[] = {
        {"a divide at the deck, then the dialog's", {{1, 63}}, {}, 4},
        {"two divides at the deck while the dialog rehearses", {}, {{1, 63}, {1, 31}}, 5},
        {"a divide at the deck before and one while it rehearses", {{2, 50}}, {{1, 120}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A disc of the same contents in an earlier case's file would be
        // that record: each case starts with no records.
        std::error_code ec;
        fs::remove_all(folders::ProgramFolder() / "Database", ec);
        Program p(MdScenario({{245, "One"}, {200, "Two"}}, 1, kPaused, 10), 2);
        ASSERT_TRUE(p.started);
        CDiscWin* view = p.PressToolbar(COrvalisView::kRowMd);
        ASSERT_NE(view, nullptr);
        CDiscDatabase* db = p.app.GetDocument()->GetDiscDatabase(COrvalisDoc::kDbMdA);
        ASSERT_NE(db, nullptr);
        const int record = p.md->GetDiscDbIndex(0);
        ASSERT_GE(record, 0);
        for (const auto& [track, at] : c.before) {
            DivideAtTheDeck(p, track, at);
        }
        if (!c.before.empty()) {
            PlayAndPauseInTrackOne(p, view);
        }
        ASSERT_TRUE(p.PumpUntil([&] { return Offered(view, kDivideButton); }))
            << "DIVIDE was never offered";

        std::vector<UINT> opened;
        bool pressed = false;
        Dialog::SetModalHook([&](Dialog& d) {
            opened.push_back(d.GetTemplateId());
            if (d.GetTemplateId() != CDivideDlg::IDD) {
                d.EndDialog(IDCANCEL);
                return;
            }
            p.Settle();
            for (const auto& [track, at] : c.whileOpen) {
                DivideAtTheDeck(p, track, at);
            }
            Press(d, IDOK);
            pressed = true;
        });
        // The press returns once the dialog it opened has closed.
        PressButton(p, view, kDivideButton);
        Dialog::SetModalHook(nullptr);
        EXPECT_TRUE(pressed) << "the dialog's OK was never pressed";
        EXPECT_EQ(opened, std::vector<UINT>{CDivideDlg::IDD});

        int count = -1;
        EXPECT_TRUE(p.PumpUntil([&] {
            return DeckTracks(p).size() == c.tracks &&
                   mdtest::ReadStoredTracks(*db, record, &count) == DeckTracks(p) &&
                   count == static_cast<int>(c.tracks);
        })) << "the deck's tracks never all came to the record";
        EXPECT_EQ(DeckTracks(p).size(), c.tracks);
        EXPECT_EQ(mdtest::ReadStoredTracks(*db, record, &count), DeckTracks(p));
        EXPECT_EQ(count, static_cast<int>(c.tracks));
        EXPECT_EQ(p.md->GetDiscDbIndex(0), record);
        EXPECT_EQ(p.md->GetTrackCount(p.md->GetCurrentDisc()), static_cast<int>(c.tracks));
        // Each edit at the deck is told as the deck announces it; nothing
        // else is.
        EXPECT_EQ(p.answers.boxes.size(), c.before.size() + c.whileOpen.size());
        for (const gui::MessageBoxCall& box : p.answers.boxes) {
            EXPECT_EQ(box.text, Text(63206));
        }
    }
}

}  // namespace
