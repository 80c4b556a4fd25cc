// The play-mode dialogs in the started program against the simulated
// system: the choices read at the opening, the pairs, Enter ending without
// sending and the OK control sending, MD deck A's play side (its play-mode
// byte) and recording side (record-option bits 3 and 2 alone), the CD
// changer's play range, and their pictures.
#include <gtest/gtest.h>

#include "mdedit/md_play_mode_dlg.h"
#include "mdedit/play_range_dlg.h"
#include "model/cd_player.h"
#include "tests/mdedit/md_edit_rig.h"
#include "tests/support/test_pictures.h"

namespace {

using namespace mdtest;

// MD deck A a five-disc changer playing all discs; the CD changer with
// `cdSlots` slots, all discs too.
sim::Scenario PlayScenario(int cdSlots = 5) {
    sim::Scenario s = MdScenario(FourTracks());
    s.mdA.info[1] = 5;
    s.mdA.status[7] = 0x20;
    s.mdA.status[8] = 0x08;
    s.cd.slotCount = cdSlots;
    s.cd.playMode = 0x20;
    return s;
}

void ClickChoice(Dialog& d, int index) {
    const RECT cell = CPlayChoiceDlg::GetCellRect(d.GetClientRect(), index);
    gui::test::Click(&d, cell.left + 7, cell.top + 7);
    gui::test::Pump();
}

std::vector<int> Chosen(CPlayChoiceDlg& d) {
    std::vector<int> out;
    for (int i = 0; i < d.GetChoiceCount(); ++i) {
        out.push_back(d.IsChosen(i));
    }
    return out;
}

// OK and Cancel stand clearly apart, not edge to edge.
void ExpectButtonsApart(Dialog& d, UINT okId) {
    const QRect ok = d.GetDlgItem(okId)->geometry();
    const QRect cancel = d.GetDlgItem(IDCANCEL)->geometry();
    EXPECT_GE(cancel.left() - ok.right() - 1, 5) << ok.right() << " " << cancel.left();
}

TEST(MdPlayModeDlgSim, EnterSendsNothingAndTheOkControlSendsThePlayMode) {
    Program p(PlayScenario(), 4);
    ASSERT_TRUE(p.started);
    ASSERT_EQ(p.md->GetPlayModeBit5(), 1);
    ASSERT_EQ(p.md->GetPlayModeBit6(), 0);
    std::size_t fromEnter = 0;
    std::size_t fromOk = 0;
    for (const bool enter : {true, false}) {
        SCOPED_TRACE(enter);
        const std::size_t from = p.Mark();
        (enter ? fromEnter : fromOk) = from;
        CMdPlayModeDlg dlg(nullptr, 1, 0);
        const int result = p.Run(dlg, [&](Dialog& d) {
            auto& m = static_cast<CMdPlayModeDlg&>(d);
            gui::test::Pump();
            EXPECT_TRUE(d.GetDlgItem(CMdPlayModeDlg::kPlayTitleId)->IsWindowVisible());
            EXPECT_FALSE(d.GetDlgItem(CMdPlayModeDlg::kRecordTitleId)->IsWindowVisible());
            EXPECT_EQ(Chosen(m), (std::vector<int>{1, 0, 0, 1}));
            if (!enter) {
                const QImage shot = d.grab().toImage();
                EXPECT_FALSE(testpictures::Save(shot, "md-play-mode-dialog").isEmpty());
                ExpectButtonsApart(d, CMdPlayModeDlg::kApplyId);
                // A chosen radio differs from an unchosen one only by its dot:
                // the ring's top and bottom rows are the same, with no line of
                // another state's picture under it.
                const RECT chosen = CPlayChoiceDlg::GetCellRect(d.GetClientRect(), 0);
                const RECT other = CPlayChoiceDlg::GetCellRect(d.GetClientRect(), 1);
                for (const int y : {0, 1, 12, 13}) {
                    for (int x = 0; x < 14; ++x) {
                        EXPECT_EQ(shot.pixel(chosen.left + x, chosen.top + y),
                                  shot.pixel(other.left + x, other.top + y))
                            << x << "," << y;
                    }
                }
            }
            // The chosen cell again changes nothing; its partner swaps.
            ClickChoice(d, 0);
            EXPECT_EQ(Chosen(m), (std::vector<int>{1, 0, 0, 1}));
            ClickChoice(d, 1);
            ClickChoice(d, 2);
            EXPECT_EQ(Chosen(m), (std::vector<int>{0, 1, 1, 0}));
            if (enter) {
                gui::test::Key(&d, VK_RETURN);
            } else {
                Press(d, CMdPlayModeDlg::kApplyId);
            }
        });
        EXPECT_EQ(result, IDOK);
        if (enter) {
            EXPECT_EQ(p.Sim().GetState().mdA.status[7], 0x20);
        }
    }
    // Both bits come back in the deck's reports, one report for each send.
    EXPECT_TRUE(
        p.PumpUntil([&] { return p.md->GetPlayModeBit5() == 0 && p.md->GetPlayModeBit6() == 1; }));
    EXPECT_EQ(p.Sim().GetState().mdA.status[7] & 0x60, 0x40);
    // Whatever Enter had sent would have reached the deck before the OK
    // control's sends: every play mode since Enter is the OK control's.
    EXPECT_EQ(p.CountSent({0xA1}, fromOk), 2u);
    EXPECT_EQ(p.CountSent({0xA1}, fromEnter), p.CountSent({0xA1}, fromOk));
    // The recording side's bits stay.
    EXPECT_EQ(p.Sim().GetState().mdA.status[8], 0x08);
}

TEST(MdPlayModeDlgSim, TheRecordingSideChangesRecordOptionBitsThreeAndTwoAlone) {
    Program p(PlayScenario(), 4);
    ASSERT_TRUE(p.started);
    const std::size_t from = p.Mark();
    CMdPlayModeDlg dlg(nullptr, 1, 0x200);
    const int result = p.Run(dlg, [&](Dialog& d) {
        auto& m = static_cast<CMdPlayModeDlg&>(d);
        gui::test::Pump();
        EXPECT_TRUE(m.IsRecordingSide());
        EXPECT_FALSE(d.GetDlgItem(CMdPlayModeDlg::kPlayTitleId)->IsWindowVisible());
        EXPECT_TRUE(d.GetDlgItem(CMdPlayModeDlg::kRecordTitleId)->IsWindowVisible());
        EXPECT_EQ(Chosen(m), (std::vector<int>{1, 0, 0, 1}));
        EXPECT_FALSE(testpictures::Save(d.grab().toImage(), "md-rec-disc-mode-dialog").isEmpty());
        ExpectButtonsApart(d, CMdPlayModeDlg::kApplyId);
        ClickChoice(d, 1);
        ClickChoice(d, 2);
        Press(d, CMdPlayModeDlg::kApplyId);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(p.Sim().GetState().mdA.status[8], 0x04);
    EXPECT_EQ(p.Sim().GetState().mdA.status[7], 0x20);
    EXPECT_EQ(p.CountSent({0xA1}, from), 0u);
    EXPECT_EQ(p.md->GetRecordOptions(), 0x04);
}

TEST(PlayRangeDlgSim, TheOkControlSendsTheChangersRange) {
    for (const int slotCount : {5, 1}) {
        SCOPED_TRACE(slotCount);
        Program p(PlayScenario(slotCount), 4);
        ASSERT_TRUE(p.started);
        CCdPlayer* cd = p.app.GetDocument()->GetCdPlayer();
        ASSERT_NE(cd, nullptr);
        ASSERT_EQ(cd->GetPlayModeBit5(), 1);
        CPlayRangeDlg dlg(nullptr, 0);
        const int result = p.Run(dlg, [&](Dialog& d) {
            auto& c = static_cast<CPlayRangeDlg&>(d);
            gui::test::Pump();
            EXPECT_EQ(Chosen(c), (std::vector<int>{1, 0}));
            EXPECT_FALSE(testpictures::Save(d.grab().toImage(),
                                            "cd-play-range-dialog-" + QString::number(slotCount))
                             .isEmpty());
            ExpectButtonsApart(d, CPlayRangeDlg::kApplyId);
            // A changer of one slot greys its texts; the cells still work.
            ClickChoice(d, 1);
            EXPECT_EQ(Chosen(c), (std::vector<int>{0, 1}));
            Press(d, CPlayRangeDlg::kApplyId);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(p.PumpUntil([&] { return cd->GetPlayModeBit5() == 0; }));
        EXPECT_EQ(p.Sim().GetState().cd.playMode & 0x20, 0);
    }
}

}  // namespace
