// The Fade in and Fade out dialogs against the simulated deck: the range
// records on the wire from the open to the execute, the Start Point and
// Rate reports, the curve buttons, a change the deck refuses taken back,
// the refused open and the execute that cannot go out, the points of a
// mono track and the refusal on long-play ones; a picture.
#include <gtest/gtest.h>

#include "mdedit/fade_in_dlg.h"
#include "mdedit/fade_out_dlg.h"
#include "platform/gui/test_input.h"
#include "model/disc_database.h"
#include "tests/md_edit_dialogs/md_dialog_rig.h"
#include "tests/support/real_wait.h"
#include "tests/support/test_pictures.h"

namespace {

using mdtest::Bytes;
using mdtest::Rig;

// Track 2 selected on a stopped deck.
sim::Scenario Tracks(std::vector<std::uint32_t> seconds, std::uint8_t mode = 0) {
    sim::Scenario s = mdtest::Disc(std::move(seconds));
    s.mdA.discs[0].tracks[1].mode = mode;
    return s;
}

void SelectSecond(Rig& rig) {
    rig.md()->SetTrackWord(2, CComponent::kTrackSelected, 0);
}

void Press(Dialog& d, UINT id) {
    gui::test::ClickItem(&d, id);
}

// A user's press and release in the middle of a part of the dialog.
void Click(Dialog& d, const RECT& r) {
    EXPECT_TRUE(gui::test::UserClicks(&d, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 1));
}

// A range request of deck A: the op, kind, track, the two points, the curve.
Bytes Range(std::uint8_t op, std::uint8_t kind, std::array<int, 3> a, std::array<int, 3> b,
            std::uint8_t curve) {
    return {op,
            kind,
            2,
            static_cast<std::uint8_t>(a[0] >> 8),
            static_cast<std::uint8_t>(a[0] & 0xFF),
            static_cast<std::uint8_t>(a[1]),
            static_cast<std::uint8_t>(a[2]),
            static_cast<std::uint8_t>(b[0] >> 8),
            static_cast<std::uint8_t>(b[0] & 0xFF),
            static_cast<std::uint8_t>(b[1]),
            static_cast<std::uint8_t>(b[2]),
            curve};
}

// The point of a time on a stereo track: its nearest sound group.
std::array<int, 3> At(int time) {
    std::array<int, 3> p{};
    CMdDeck::TimeToNearestAddress(static_cast<unsigned>(time), 0, p[0], p[1], p[2]);
    return p;
}

constexpr std::array<int, 3> kStart{0, 0, 0};
constexpr std::array<int, 3> kPlaced{0xFFFE, 0, 0};
constexpr std::array<int, 3> kEnd{0xFFFF, 0xFF, 0xFF};

// Requests of an op to deck A (after from), whatever their length.
std::size_t Sent(Rig& rig, std::uint8_t op, std::size_t from = 0) {
    std::size_t n = 0;
    const std::vector<sim::FrameRecord> records = rig.simulator.Log().Records();
    for (std::size_t i = from; i < records.size(); ++i) {
        const sim::FrameRecord& r = records[i];
        n += r.direction == sim::Direction::kFromProgram && r.kind == sim::RecordKind::kFrame &&
             r.bytes.size() > 4 && r.bytes[3] == 0xB0 && r.bytes[4] == op;
    }
    return n;
}

LPARAM Arrow(int later, int start) {
    return MAKELPARAM(static_cast<WORD>(later), static_cast<WORD>(start));
}

TEST(FadeInDlg, OpensOnTheTrackAndExecutesTheUntouchedRange) {
    struct Case {
        std::uint32_t seconds;
        int end;
    } const cases[] = {{200, 50000}, {3, 30000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        Rig rig(Tracks({100, c.seconds, 100}));
        SelectSecond(rig);
        CFadeInDlg dlg(3, nullptr);
        std::size_t opened = 0;
        const int result = rig.Run(dlg, [&](Dialog&) {
            opened = rig.Mark();
            EXPECT_EQ(dlg.GetStart(), 0);
            EXPECT_EQ(dlg.GetEnd(), c.end);
            EXPECT_EQ(dlg.GetLength(), c.end);
            EXPECT_TRUE(dlg.IsDefault());
            EXPECT_EQ(dlg.GetRateCtrl()->GetEndTime(), c.end);
            EXPECT_EQ(dlg.GetRateCtrl()->GetEndHandle(), CFadeRateCtrl::PixelOf(0, c.end));
            Press(dlg, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(rig.Asked(Range(0x90, 1, kStart, kPlaced, 2)), 1u);
        // Out of the edit mode before the execute, with the placed end.
        const long off = realwait::WaitLogged(
            rig.simulator.Log(), sim::FromProgram(mdtest::Req({0x3E, 0})), 20000, opened);
        const long run = realwait::WaitLogged(
            rig.simulator.Log(), sim::FromProgram(mdtest::Req(Range(0x91, 1, kStart, kPlaced, 2))),
            20000, opened);
        ASSERT_GE(off, 0);
        ASSERT_GE(run, 0);
        EXPECT_LT(off, run);
        EXPECT_TRUE(rig.boxes.empty());
    }
}

TEST(FadeOutDlg, OpensFromThePointsTheDeckPlaced) {
    Rig rig(Tracks({100, 200, 100}));
    SelectSecond(rig);
    CFadeOutDlg dlg(3, nullptr);
    const int result = rig.Run(dlg, [&](Dialog&) {
        // The deck answered 5 s before the track's end, in its sound groups.
        const int groups = (200 * 100000 + 1160) / 1161;
        EXPECT_EQ(dlg.GetEnd(), groups * 1161 / 10);
        EXPECT_EQ(dlg.GetStart(), (groups - 431) * 1161 / 10);
        EXPECT_EQ(dlg.GetBase(), dlg.GetEnd());
        EXPECT_EQ(dlg.GetTrackEnd(), dlg.GetEnd());
        EXPECT_TRUE(dlg.IsDefault());
        EXPECT_EQ(dlg.GetRecord().field[2], 0xFFFE);
        EXPECT_EQ(dlg.GetRecord().field[5], 0xFFFF);
        Press(dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(rig.Asked(Range(0x90, 2, kPlaced, kEnd, 2)), 1u);
    EXPECT_TRUE(rig.Saw(Range(0x91, 2, kPlaced, kEnd, 2)));
}

TEST(FadeInDlg, CurveButtonsSendOnlyAChange) {
    Rig rig(Tracks({100, 200, 100}));
    SelectSecond(rig);
    CFadeInDlg dlg(3, nullptr);
    const int result = rig.Run(dlg, [&](Dialog&) {
        const std::size_t mark = rig.Mark();
        Click(dlg, dlg.GetCurveRect(1));
        EXPECT_EQ(dlg.GetCurve(), 1);
        EXPECT_EQ(dlg.GetRateCtrl()->GetCurve(), 1);
        EXPECT_TRUE(rig.Saw(Range(0x90, 1, kStart, kPlaced, 0), mark));
        Click(dlg, dlg.GetCurveRect(0));
        EXPECT_TRUE(rig.Saw(Range(0x90, 1, kStart, kPlaced, 2), mark));
        // The deck's answers to these arrive as reports, which the dialog
        // takes; the dialog stays open.
        ASSERT_TRUE(rig.PumpUntil([&] {
            int answers = 0;
            for (const auto& [w, l] : rig.notes) {
                answers += w == 0xB890;
            }
            return answers >= 2;
        }));
        const std::size_t again = rig.Mark();
        Click(dlg, dlg.GetCurveRect(0));  // Curve1 while it is checked
        msg::PumpFor(500);
        EXPECT_EQ(Sent(rig, 0x90, again), 0u);
        Press(dlg, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(rig.Saw({0x34}));
    EXPECT_EQ(rig.DeckLengths(), (std::vector<std::uint32_t>{100, 200, 100}));
}

TEST(FadeInDlg, RateReportsAndARefusedChangeTakenBack) {
    Rig rig(Tracks({100, 200, 100}));
    SelectSecond(rig);
    CFadeInDlg dlg(3, nullptr);
    const int result = rig.Run(dlg, [&](Dialog&) {
        // End later by a tenth: sent with wait, shown.
        dlg.SendMessage(WM_USER + 5, static_cast<WPARAM>(-1), Arrow(1, -1));
        EXPECT_EQ(dlg.GetEnd(), 51000);
        EXPECT_FALSE(dlg.IsDefault());
        EXPECT_EQ(rig.Asked(Range(0x90, 1, kStart, At(51000), 2)), 1u);
        EXPECT_EQ(dlg.GetRateCtrl()->GetEndTime(), 51000);
        // Start earlier at 0 is not allowed: nothing goes out.
        const std::size_t mark = rig.Mark();
        dlg.SendMessage(WM_USER + 5, static_cast<WPARAM>(-1), Arrow(-1, 1));
        EXPECT_EQ(dlg.GetStart(), 0);
        // The deck refuses the next change: the range goes back.
        const int handle = dlg.GetRateCtrl()->GetEndHandle();
        rig.simulator.SetRefusal(0xB0, 0x90, 0x0F);
        dlg.SendMessage(WM_USER + 5, 2, MAKELPARAM(0, 200));
        EXPECT_EQ(dlg.GetEnd(), 51000);
        EXPECT_EQ(dlg.GetLength(), 51000);
        EXPECT_EQ(dlg.GetRecord().field[5], At(51000)[0]);
        EXPECT_EQ(dlg.GetRateCtrl()->GetEndHandle(), handle);
        EXPECT_EQ(dlg.GetRateCtrl()->GetEndTime(), 51000);
        EXPECT_EQ(rig.Asked(Range(0x90, 1, kStart, At(51000), 2), mark), 0u);
        rig.simulator.SetRefusal(0xB0, 0x90, 0);
        // The end handle as near the start as the control lets it: 1 s.
        dlg.SendMessage(WM_USER + 5, 2, MAKELPARAM(0, 16));
        EXPECT_EQ(dlg.GetEnd(), 10000);
        EXPECT_EQ(dlg.GetLength(), 10000);
        EXPECT_EQ(rig.Asked(Range(0x90, 1, kStart, At(10000), 2)), 1u);
        Press(dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(rig.Saw(Range(0x91, 1, kStart, At(10000), 2)));
}

TEST(FadeDlgs, TheStartPointPlacesTheWindowInLongTracksOnly) {
    {
        Rig rig(Tracks({100, 10, 100}));
        SelectSecond(rig);
        CFadeInDlg dlg(3, nullptr);
        rig.Run(dlg, [&](Dialog&) {
            const std::size_t mark = rig.Mark();
            dlg.SendMessage(WM_USER + 4, 100, 245);
            msg::PumpFor(300);
            EXPECT_EQ(Sent(rig, 0x90, mark), 0u);
            EXPECT_EQ(dlg.GetStart(), 0);
            Press(dlg, IDCANCEL);
        });
    }
    {
        Rig rig(Tracks({100, 200, 100}));
        SelectSecond(rig);
        CFadeInDlg dlg(3, nullptr);
        rig.Run(dlg, [&](Dialog&) {
            dlg.SendMessage(WM_USER + 4, 100, 245);
            EXPECT_EQ(dlg.GetStart(), 816000);
            EXPECT_EQ(dlg.GetEnd(), 866000);
            EXPECT_EQ(dlg.GetBase(), 816000);
            EXPECT_EQ(rig.Asked(Range(0x90, 1, At(816000), At(866000), 2)), 1u);
            EXPECT_EQ(dlg.GetRateCtrl()->GetStartHandle(), 0);
            EXPECT_EQ(dlg.GetRateCtrl()->GetEndHandle(), 81);
            Press(dlg, IDCANCEL);
        });
    }
    // Fade out on 20 s with the knob at its left limit: not before the track.
    Rig rig(Tracks({100, 20, 100}));
    SelectSecond(rig);
    CFadeOutDlg dlg(3, nullptr);
    rig.Run(dlg, [&](Dialog&) {
        dlg.SendMessage(WM_USER + 4, 31, 245);
        EXPECT_EQ(dlg.GetEnd(), 25000);
        EXPECT_EQ(dlg.GetStart(), 0);
        EXPECT_EQ(dlg.GetLength(), 25000);
        EXPECT_EQ(rig.Asked(Range(0x90, 2, kStart, At(25000), 2)), 1u);
        Press(dlg, IDCANCEL);
    });
}

TEST(FadeDlgs, ARefusedOpenAndAnExecuteThatCannotGoOut) {
    {
        Rig rig(Tracks({100, 200, 100}, 2));  // track 2 in LP2
        SelectSecond(rig);
        rig.md()->GetDiscDatabase()->SetTrackAttr25(rig.md()->GetDiscDbIndex(0), 2, 2);
        CFadeInDlg dlg(3, nullptr);
        EXPECT_EQ(rig.Run(dlg, [](Dialog&) { FAIL() << "still open"; }), IDCANCEL);
        EXPECT_EQ(rig.boxes, std::vector<std::string>{
                                 "You cannot do an S.F EDIT on a track recorded in LP mode."});
        EXPECT_EQ(Sent(rig, 0x90), 0u);
    }
    Rig rig(Tracks({100, 200, 100}));
    SelectSecond(rig);
    CFadeOutDlg dlg(3, nullptr);
    const int result = rig.Run(dlg, [&](Dialog&) {
        rig.driver.Close();
        Press(dlg, IDOK);
    });
    // Shown, and no progress box follows.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(rig.boxes.size(), 1u);
}

// The last range record of an op (after from) on the line, in or out:
// [kind][track][start: 4 bytes][end: 4 bytes][curve].
Bytes LastRange(Rig& rig, sim::Direction direction, std::uint8_t op, std::size_t from) {
    Bytes last;
    const std::vector<sim::FrameRecord> records = rig.simulator.Log().Records();
    for (std::size_t i = from; i < records.size(); ++i) {
        const sim::FrameRecord& r = records[i];
        if (r.direction == direction && r.kind == sim::RecordKind::kFrame && r.bytes.size() >= 16 &&
            r.bytes[4] == op) {
            last.assign(r.bytes.begin() + 5, r.bytes.begin() + 16);
        }
    }
    return last;
}

Bytes EndOf(const Bytes& record) {
    return record.size() == 11 ? Bytes(record.begin() + 6, record.begin() + 10) : Bytes{};
}

// A fade out whose start handle the user drags earlier: its end stays on
// the end the deck answered, to the sound group, and the deck carries it
// out there; on a mono track the deck counts its own, longer groups.
TEST(FadeOutDlg, AStartDraggedEarlierKeepsTheEndTheDeckAnswered) {
    struct Case {
        int track;
        Bytes end;  // 4:06 in the track's groups: [cluster hi][lo][sector][group]
    } const cases[] = {{1, {0x00, 0x78, 0x0C, 0x03}}, {2, {0x00, 0x3C, 0x06, 0x02}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        Rig rig(mdtest::FourModes());
        rig.md()->SetTrackWord(c.track, CComponent::kTrackSelected, 0);
        CFadeOutDlg dlg(3, nullptr);
        std::size_t dragged = 0;
        const int result = rig.Run(dlg, [&](Dialog&) {
            EXPECT_EQ(EndOf(LastRange(rig, sim::Direction::kToProgram, 0x90, 0)), c.end);
            // The track's end, where the deck put it: not twice as far.
            EXPECT_EQ(dlg.GetTrackEnd() / 10000, 246);
            dragged = rig.Mark();
            CFadeRateCtrl* rate = dlg.GetRateCtrl();
            const RECT knob = rate->GetStartKnobRect();
            const POINT from{(knob.left + knob.right) / 2, (knob.top + knob.bottom) / 2};
            gui::test::Drag(rate, from, {from.x - 41, from.y});
            ASSERT_TRUE(rig.PumpUntil([&] {
                return !LastRange(rig, sim::Direction::kToProgram, 0x90, dragged).empty();
            }));
            EXPECT_EQ(dlg.GetLength(), 75000);
            Press(dlg, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        const Bytes sent = LastRange(rig, sim::Direction::kFromProgram, 0x90, dragged);
        ASSERT_EQ(sent.size(), 11u);
        EXPECT_EQ(sent[1], c.track);
        EXPECT_EQ(EndOf(sent), c.end);
        // The start 7.5 s before that end, in the same groups.
        int endGroups = 0, startGroups = 0;
        CMdDeck::AddressToGroups(c.end[0] << 8 | c.end[1], c.end[2], c.end[3], endGroups);
        CMdDeck::AddressToGroups(sent[2] << 8 | sent[3], sent[4], sent[5], startGroups);
        const int groupUnits = c.track == 1 ? 1161 : 2322;
        EXPECT_NEAR((endGroups - startGroups) * groupUnits / 10, 75000, groupUnits / 10);
        EXPECT_EQ(EndOf(LastRange(rig, sim::Direction::kToProgram, 0x90, dragged)), c.end);
        ASSERT_TRUE(rig.PumpUntil(
            [&] { return !LastRange(rig, sim::Direction::kFromProgram, 0x91, dragged).empty(); }));
        EXPECT_EQ(LastRange(rig, sim::Direction::kFromProgram, 0x91, dragged), sent);
    }
}

// The deck does no S.F Edit on a long-play track: the fade is refused with
// its text and nothing is rehearsed. On the mono track the fade in opens,
// and its end, a tenth later by the arrow, goes to the nearest of the
// track's own groups (5.1 s: 219.6 groups of 23.22 ms).
TEST(FadeDlgs, OnLongPlayTracksTheFadeIsRefusedAndOnAMonoOneItOpens) {
    for (const int track : {2, 3, 4}) {
        SCOPED_TRACE(track);
        Rig rig(mdtest::FourModes());
        rig.md()->SetTrackWord(track, CComponent::kTrackSelected, 0);
        CFadeInDlg dlg(3, nullptr);
        bool opened = false;
        const int result = rig.Run(dlg, [&](Dialog&) {
            opened = true;
            EXPECT_EQ(dlg.GetEnd(), 50000);
            CFadeRateCtrl* rate = dlg.GetRateCtrl();
            const RECT plus = rate->GetArrowRect(CFadeRateCtrl::kEndPlus);
            gui::test::Click(rate, (plus.left + plus.right) / 2, (plus.top + plus.bottom) / 2);
            ASSERT_TRUE(rig.PumpUntil([&] { return Sent(rig, 0x90) == 2; }));
            EXPECT_EQ(dlg.GetEnd(), 51000);
            EXPECT_EQ(EndOf(LastRange(rig, sim::Direction::kFromProgram, 0x90, 0)),
                      (Bytes{0x00, 0x01, 0x08, 0x00}));  // group 220
            Press(dlg, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(opened, track == 2);
        EXPECT_EQ(rig.boxes, track == 2 ? std::vector<std::string>{}
                                        : std::vector<std::string>{"You cannot do an S.F EDIT on "
                                                                   "a track recorded in LP mode."});
        EXPECT_EQ(Sent(rig, 0x90), track == 2 ? 2u : 0u);
        EXPECT_FALSE(rig.simulator.GetState().mdA.discs.at(0).tracks.empty());
    }
}

TEST(FadeInDlg, Picture) {
    Rig rig(Tracks({100, 200, 100}));
    SelectSecond(rig);
    CFadeInDlg dlg(3, nullptr);
    rig.Run(dlg, [&](Dialog&) {
        dlg.SendMessage(WM_USER + 5, static_cast<WPARAM>(-1), Arrow(1, -1));
        Click(dlg, dlg.GetCurveRect(2));
        gui::test::Pump();
        const QImage shot = dlg.grab().toImage();
        EXPECT_FALSE(testpictures::Save(shot, QStringLiteral("md_fade_in_dlg")).isEmpty());
        // The checked curve button and the ramp's blue in the strip.
        EXPECT_EQ(dlg.GetCurve(), 2);
        EXPECT_EQ(shot.pixel(35 + 200, 150) & 0xFFFFFFu, 0x656EAFu);
        Press(dlg, IDCANCEL);
    });
}

TEST(FadeOutDlg, Picture) {
    Rig rig(Tracks({100, 200, 100}));
    SelectSecond(rig);
    CFadeOutDlg dlg(3, nullptr);
    rig.Run(dlg, [&](Dialog&) {
        dlg.SendMessage(WM_USER + 4, 160, 245);
        gui::test::Pump();
        EXPECT_FALSE(testpictures::Save(dlg.grab().toImage(), "md_fade_out_dlg").isEmpty());
        Press(dlg, IDCANCEL);
    });
}

}  // namespace
