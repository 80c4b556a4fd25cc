// MD deck A's changer played from the MD window's tree, on the system
// tools/run plays: after each disc change, whether the disc was read before
// or is read for the first time, the main bar, the tree's current-disc mark
// and the deck agree on the disc that plays, and a title typed and a track
// moved right after reach that disc.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/orvalis_view.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "platform/core/folders.h"
#include "platform/gui/test_input.h"
#include "sim/frame_log.h"
#include "sim/scenario.h"
#include "tests/windows/program_rig.h"
#include "tests/windows/shown_picture.h"
#include "ui/title_edit.h"
#include "ui/track_list_pane.h"
#include "windows/component_list.h"
#include "windows/disc_panel.h"
#include "windows/source_panel.h"

namespace {

sim::Scenario Home() {
    sim::Scenario s;
    std::string error;
    EXPECT_EQ(sim::LoadScenario(std::string(TESSALY_SIM_SCENARIOS) + "/home.txt", s, &error), 0)
        << error;
    return s;
}

POINT Middle(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The discs named by the program's title writes to deck A from record `from` on.
std::vector<int> TitleWriteDiscs(sim::CSimulator& simulator, std::size_t from) {
    std::vector<int> discs;
    const auto records = simulator.Log().Records();
    for (std::size_t i = from; i < records.size(); ++i) {
        const auto& b = records[i].bytes;
        if (sim::FromProgram({})(records[i]) && b.size() > 7 && b[3] == 0xB0 && b[4] == 0x98) {
            discs.push_back(b[5] * 256 + b[6]);
        }
    }
    return discs;
}

// No MD records of an earlier program in the folder: MD2 is read here first.
sim::Scenario HomeWithoutMdRecords() {
    std::error_code ignored;
    std::filesystem::remove(folders::ProgramFolder() / "Database" / "md1.2db", ignored);
    return Home();
}

struct Program : wintest::Program {
    Program() : wintest::Program(HomeWithoutMdRecords()) {}
};

// Each disc asked for by a double click on its tree row: MD2 read for the
// first time, then MD1, read at start-up.
TEST(MdChangerSim, TheBarTheTreeAndTheDeckAgreeOnTheDiscPlayedFromTheTree) {
    Program p;
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.PressToolbar(COrvalisView::kRowMd);
    ASSERT_NE(view, nullptr);
    CMdDeck* md = p.app.GetDocument()->GetMdDeckA();
    ASSERT_TRUE(p.PumpUntil([&] {
        return view->GetKind() == 1 && md->GetSlotState(1) == CComponent::kSlotRead &&
               md->GetTrackCount(1) == 3;
    }));
    p.Settle();
    ASSERT_EQ(md->GetSlotState(2), CComponent::kSlotUnread);
    CComponentList* tree = view->GetSourcePanel()->GetComponentList();
    ASSERT_NE(tree, nullptr);
    CTrackListPane* tracks = view->GetDisplayPanel()->GetTrackList();
    ASSERT_NE(tracks, nullptr);

    struct Case {
        int disc;
        const char* name;
        int trackCount;
        const char* read;
    };
    const Case cases[] = {{2, "Road Trip", 4, "first read"}, {1, "Morning Mix", 3, "read before"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        const std::string row = "MD" + std::to_string(c.disc);
        const POINT pt = wintest::RowPoint(tree, row);
        ASSERT_GE(pt.x, 0);
        ASSERT_TRUE(gui::test::UserClicks(view, pt.x, pt.y, 2));
        const auto deckDisc = [&] {
            const auto status = p.system.simulator.GetState().mdA.status;
            return status[0] * 256 + status[1];
        };
        ASSERT_TRUE(p.PumpUntil([&] {
            return md->GetCurrentDisc() == c.disc && md->IsDiscChangePending() == 0 &&
                   md->GetPlayState() == CComponent::kStatePlaying &&
                   md->GetSlotState(c.disc) == CComponent::kSlotRead &&
                   md->GetTrackCount(c.disc) == c.trackCount && md->GetBusyState() == 0;
        }));
        p.Settle();

        // The deck, the bar and the tree's mark on the disc that plays.
        EXPECT_EQ(deckDisc(), c.disc);
        EXPECT_EQ(p.bar->InputFieldText(), row);
        EXPECT_EQ(p.bar->DiscFieldText(), c.name);
        EXPECT_TRUE(wintest::BarShownAsDrawn(p.bar));
        EXPECT_TRUE(wintest::TreeRowsShownAsDrawn(view, tree, "MD"));
        EXPECT_EQ(view->GetDisplayPanel()->GetDisc(), c.disc);
        EXPECT_EQ(tracks->GetDisc(), c.disc);
        // No undo of the disc that went is offered on this one.
        EXPECT_EQ(md->HasUndo(), 0);
        p.answers.boxes.clear();

        // A title typed into the first track at once: written to that disc.
        const auto others = [&] {
            std::vector<std::string> titles;
            for (const sim::MdDisc& d : p.system.simulator.GetState().mdA.discs) {
                for (const sim::MdTrack& t : d.tracks) {
                    titles.push_back(d.slot == c.disc ? std::string() : t.titleA);
                }
            }
            return titles;
        };
        const std::vector<std::string> othersBefore = others();
        const std::size_t mark = p.system.simulator.Log().Size();
        const std::string typed = "T" + std::to_string(c.disc);
        RECT title{};
        tracks->GetRowTitleRect(1, &title);
        ASSERT_TRUE(
            gui::test::UserClicks(view, title.left + 10, (title.top + title.bottom) / 2, 1));
        ASSERT_TRUE(p.PumpUntil([&] { return tracks->GetEditor() != nullptr; }));
        CTitleEdit* editor = tracks->GetEditor();
        ASSERT_TRUE(editor->IsEditable());
        editor->SetSel(0, -1);
        for (const char ch : typed) {
            const char text[] = {ch, 0};
            gui::test::Key(editor->Inner(), 0, text);
        }
        gui::test::Key(editor->Inner(), VK_RETURN, "\r");
        const auto trackTitle = [&](int track) {
            const auto discs = p.system.simulator.GetState().mdA.discs;
            for (const sim::MdDisc& d : discs) {
                if (d.slot == c.disc && track <= static_cast<int>(d.tracks.size())) {
                    return d.tracks[static_cast<std::size_t>(track - 1)].titleA;
                }
            }
            return std::string();
        };
        ASSERT_TRUE(p.PumpUntil([&] { return trackTitle(1) == typed; }));
        if (tracks->GetEditor() != nullptr) {
            gui::test::Key(tracks->GetEditor()->Inner(), VK_ESCAPE, "\x1b");
        }
        p.Settle();
        EXPECT_TRUE(p.answers.boxes.empty()) << p.answers.boxes.front().text;
        const std::vector<int> written = TitleWriteDiscs(p.system.simulator, mark);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written, std::vector<int>(written.size(), c.disc));

        // The first track dragged onto the last row: moved on that disc.
        const std::string second = trackTitle(2);
        RECT number{};
        tracks->GetRowIconRect(1, &number);
        const POINT from = Middle(number);
        RECT last{};
        tracks->GetRowTitleRect(c.trackCount, &last);
        const POINT to{last.left + 10, last.bottom - 2};
        ASSERT_TRUE(gui::test::UserDrag(view, from, to));
        ASSERT_TRUE(p.PumpUntil(
            [&] { return trackTitle(c.trackCount) == typed && trackTitle(1) == second; }));
        EXPECT_EQ(deckDisc(), c.disc);
        EXPECT_EQ(md->GetCurrentDisc(), c.disc);
        p.Settle();
        // The other discs are as they were.
        EXPECT_EQ(others(), othersBefore);
    }
}

}  // namespace
