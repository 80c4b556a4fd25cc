// The A-B Erase dialog in the started program against the simulated MD
// deck: a whole run from A to the erase, B taken by a release of the bar,
// the point sent again when a backward step goes unanswered, the reports
// that close it in each step, the deck's time mode kept and restored, and a
// dialog without a deck.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>
#include <QWidget>

#include "mdedit/ab_erase_dlg.h"
#include "platform/gui/key_state.h"
#include "ui/a_point_wnd.h"
#include "ui/ab_position_bar.h"
#include "ui/b_point_wnd.h"
#include "tests/mdedit/md_edit_rig.h"
#include "tests/sim/stamped_serial.h"
#include "tests/support/test_pictures.h"

namespace {

using namespace mdtest;

constexpr std::uint8_t kPaused = 18;

// The deck's address of the first sound group at or after `seconds`.
Bytes PointBytes(std::uint8_t which, std::uint32_t groups) {
    return {0x38,
            which,
            static_cast<std::uint8_t>(groups / 176 >> 8),
            static_cast<std::uint8_t>(groups / 176 & 0xFF),
            static_cast<std::uint8_t>(groups % 176 / 11 * 2),
            static_cast<std::uint8_t>(groups % 176 % 11)};
}

std::uint32_t GroupsOf(std::uint32_t seconds) {
    return static_cast<std::uint32_t>((std::uint64_t{seconds} * 100000 + 1160) / 1161);
}

int Groups(const MdEditPoint& p) {
    int g = 0;
    CMdDeck::AddressToGroups(p.cluster, p.sector, p.group, g);
    return g;
}

void ClickArrow(CPointSettingWnd* w, bool forward) {
    gui::test::Pump();
    const RECT r = forward ? w->GetRightArrowRect() : w->GetLeftArrowRect();
    gui::test::MouseDown(w, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    gui::test::MouseUp(w, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

struct AbProgram : Program {
    AbProgram() : Program(MdScenario(FourTracks(), 2, kPaused, 50), 4) {
        EXPECT_TRUE(PumpUntil([&] { return md->GetCurrentTrack() == 2; }));
        savedMode = md->GetTimeMode();
    }
    int savedMode = 0;
};

// Every child of the dialog shows only inside the dialog's 7-pixel frame.
void ExpectChildrenInsideFrame(const QWidget& dlg) {
    const QRect inside = dlg.rect().adjusted(7, 7, -7, -7);
    for (const QWidget* child : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible()) {
            continue;
        }
        const QRect shown = (child->mask().isEmpty() ? child->rect() : child->mask().boundingRect())
                                .translated(child->pos());
        EXPECT_TRUE(inside.contains(shown))
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    }
}

// What the children leave of their windows shows the dialog's grey: no
// unpainted white along the frame, above the bar, beside and under the point
// windows.
void ExpectNoUnpaintedWhite(const QImage& shot) {
    const int right = shot.width() - 9;
    const int bottom = 222;
    int white = 0;
    auto look = [&](int x, int y) {
        if ((shot.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu) {
            ++white;
        }
    };
    for (int x = 8; x <= right; ++x) {
        look(x, 10);
        look(x, bottom - 3);
    }
    for (int y = 8; y <= bottom; ++y) {
        look(9, y);
        look(right, y);
    }
    EXPECT_EQ(white, 0);
}

TEST(AbEraseDlgSim, ARunFromAToTheEraseTakesTheStretchOut) {
    AbProgram p;
    ASSERT_TRUE(p.started);
    const std::uint32_t a = GroupsOf(50);
    const std::size_t from = p.Mark();
    CABEraseDlg dlg(3, nullptr);
    std::uint32_t b = 0;
    const int result = p.Run(dlg, [&](Dialog& d) {
        auto& ab = static_cast<CABEraseDlg&>(d);
        // Opened: elapsed time, the edit mode, point A where the deck is.
        EXPECT_EQ(p.SentToDeck(from).at(0), (Bytes{0x28, 0}));
        EXPECT_EQ(p.CountSent({0x3E, 2}, from), 1u);
        EXPECT_EQ(p.CountSent({0x37, 0}, from), 1u);
        EXPECT_EQ(ab.GetStep(), CABEraseDlg::kStepSetA);
        EXPECT_EQ(Groups(ab.GetReportedPoint()), static_cast<int>(a));
        EXPECT_EQ(ab.GetTrackLength(), 210);

        gui::test::Pump();
        EXPECT_FALSE(testpictures::Save(d.grab().toImage(), "ab-erase-dialog-step0").isEmpty());
        ExpectChildrenInsideFrame(d);
        // A one step on; the deck reports it back.
        std::size_t mark = p.Mark();
        ClickArrow(ab.GetPointWindow(0), true);
        EXPECT_TRUE(p.WaitSent(PointBytes(0, a + 1), mark));
        EXPECT_TRUE(p.PumpUntil([&] { return Groups(ab.GetCurrentPoint()) == int(a + 1); }));
        EXPECT_EQ(ab.GetLastChange(), CABEraseDlg::kChangeArrow);

        // OK: A is fixed and the deck plays on; the bar and B follow.
        mark = p.Mark();
        Press(d, IDOK);
        EXPECT_EQ(ab.GetStep(), CABEraseDlg::kStepToB);
        EXPECT_EQ(p.CountSent({0x39, 0}, mark), 1u);
        EXPECT_TRUE(p.PumpUntil([&] { return p.md->GetPlayTime() >= 53; }));
        p.PumpFor(300);
        EXPECT_GE(ab.GetPositionBar()->GetBPosition(), ab.GetPositionBar()->GetAPosition());
        EXPECT_FALSE(ab.GetSearchButton(0).IsDisabled());
        const QImage toB = d.grab().toImage();
        EXPECT_FALSE(testpictures::Save(toB, "ab-erase-dialog-step1").isEmpty());
        ExpectNoUnpaintedWhite(toB);

        // OK: B where the deck is.
        mark = p.Mark();
        Press(d, IDOK);
        EXPECT_EQ(ab.GetStep(), CABEraseDlg::kStepSetB);
        EXPECT_EQ(p.CountSent({0x37, 1}, mark), 1u);
        b = static_cast<std::uint32_t>(Groups(ab.GetReportedPoint()));
        EXPECT_GT(b, a);
        EXPECT_TRUE(ab.GetSearchButton(1).IsDisabled());
        EXPECT_FALSE(testpictures::Save(d.grab().toImage(), "ab-erase-dialog-step2").isEmpty());

        // OK: erased from A to B.
        mark = p.Mark();
        Press(d, IDOK);
        EXPECT_EQ(p.CountSent({0x39, 1}, mark), 1u);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(p.WaitSent({0x3E, 0}, from));
    // The deck's time mode is back, and nothing was cancelled.
    EXPECT_EQ(p.CountSent({0x28, static_cast<std::uint8_t>(p.savedMode)}, from), 1u);
    EXPECT_EQ(p.CountSent({0x34}, from), 0u);
    const std::uint32_t erased = b * 1161 / 100000 - (GroupsOf(50) + 1) * 1161 / 100000;
    EXPECT_EQ(p.DeckLengths(), (std::vector<std::uint32_t>{200, 210 - erased, 220, 230}));
    EXPECT_EQ(p.app.GetActiveDialog(), nullptr);
}

TEST(AbEraseDlgSim, ReleasingTheBarWhileTheDeckPlaysTakesB) {
    AbProgram p;
    ASSERT_TRUE(p.started);
    CABEraseDlg dlg(3, nullptr);
    const int result = p.Run(dlg, [&](Dialog& d) {
        auto& ab = static_cast<CABEraseDlg&>(d);
        Press(d, IDOK);
        ASSERT_EQ(ab.GetStep(), CABEraseDlg::kStepToB);
        p.PumpFor(1500);
        const std::size_t mark = p.Mark();
        d.PostMessage(CABEraseDlg::kBarReleased, 200, CABPositionBar::kTrackLength);
        EXPECT_TRUE(p.PumpUntil([&] { return ab.GetStep() == CABEraseDlg::kStepSetB; }));
        EXPECT_EQ(p.CountSent({0x37, 1}, mark), 1u);
        EXPECT_EQ(ab.GetPositionBar()->GetMode(), CABPositionBar::kModeSetB);
        EXPECT_EQ(ab.GetPointWindow(1)->GetMode(), CABEraseDlg::kStepSetB);
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(p.DeckLengths(), (std::vector<std::uint32_t>{200, 210, 220, 230}));
}

TEST(AbEraseDlgSim, ABackwardStepTheDeckLeavesUnansweredIsTakenBackAfterASecond) {
    simtest::StampedLink link;
    AbProgram p;
    ASSERT_TRUE(p.started);
    const std::uint32_t a = GroupsOf(50);
    CABEraseDlg dlg(3, nullptr);
    const int result = p.Run(dlg, [&](Dialog& d) {
        auto& ab = static_cast<CABEraseDlg&>(d);
        // One step on, answered.
        ClickArrow(ab.GetPointWindow(0), true);
        EXPECT_TRUE(p.PumpUntil([&] { return Groups(ab.GetCurrentPoint()) == int(a + 1); }));
        // The timer of that step keeps the first point.
        p.PumpFor(1200);
        // One step back, unanswered.
        p.Sim().Modify([](sim::Scenario& s) { s.mdA.abPointReports = false; });
        const std::size_t mark = p.Mark();
        const Bytes point = ToDeck(PointBytes(0, a));
        const std::size_t sentBefore = link.sent.Times(point).size();
        ClickArrow(ab.GetPointWindow(0), false);
        EXPECT_TRUE(p.WaitSent(PointBytes(0, a), mark));
        EXPECT_TRUE(ab.IsUndoPending());
        // The point before the last report goes out again, a second later.
        EXPECT_TRUE(p.PumpUntil([&] { return p.CountSent({0x38}, mark) == 2; }));
        const auto& records = p.Sim().Log().Records();
        std::size_t points = 0;
        for (std::size_t i = mark; i < records.size(); ++i) {
            const auto& r = records[i];
            if (r.direction == sim::Direction::kFromProgram && r.bytes.size() > 4 &&
                r.bytes[3] == 0xB0 && r.bytes[4] == 0x38) {
                ++points;
                EXPECT_EQ(Bytes(r.bytes.begin() + 4, r.bytes.end()), PointBytes(0, a));
            }
        }
        ASSERT_EQ(points, 2u);
        // The second a second after the first, on the program's clock as it
        // sent them.
        const std::vector<std::uint64_t> times = link.sent.Times(point, sentBefore);
        ASSERT_EQ(times.size(), 2u);
        EXPECT_GE(times[1] - times[0], 950u);
        EXPECT_FALSE(ab.IsUndoPending());
        EXPECT_EQ(Groups(ab.GetCurrentPoint()), static_cast<int>(a));
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST(AbEraseDlgSim, ReportsCloseItInTheirSteps) {
    struct Case {
        const char* name;
        int oks;  // presses of OK first
        std::uint8_t address;
        std::uint8_t report;
        bool closes;
    } const cases[] = {
        {"0x0E setting A", 0, 0xB8, 0x0E, true},
        {"0x0E going to B", 1, 0xB8, 0x0E, true},
        {"0x0E setting B", 2, 0xB8, 0x0E, false},
        {"function setting B", 2, 0xC8, 0x70, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AbProgram p;
        ASSERT_TRUE(p.started);
        CABEraseDlg dlg(3, nullptr);
        std::size_t from = 0;
        bool open = false;
        const int result = p.Run(dlg, [&](Dialog& d) {
            for (int i = 0; i < c.oks; ++i) {
                Press(d, IDOK);
            }
            from = p.Mark();
            const Bytes data = c.report == 0x70 ? Bytes{0x01, 0x00, 0x00, 0x00} : Bytes{0x38};
            p.Sim().SendReport(c.address, c.report, data);
            // Closed, it cancels the edit on the deck.
            if (c.closes) {
                open = !p.WaitSent({0x34}, from);
            } else {
                p.PumpFor(1000);
                open = p.CountSent({0x34}, from) == 0;
            }
            if (open) {
                Press(d, IDCANCEL);
            }
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(open, !c.closes);
        // Closed or cancelled: the edit is cancelled and the time mode back.
        EXPECT_TRUE(p.WaitSent({0x28, static_cast<std::uint8_t>(p.savedMode)}, from));
        EXPECT_EQ(p.CountSent({0x34}, from), 1u);
        EXPECT_EQ(p.DeckLengths(), (std::vector<std::uint32_t>{200, 210, 220, 230}));
    }
}

TEST(AbEraseDlgSim, WithoutADeckNothingReachesAnyDeck) {
    AbProgram p;
    ASSERT_TRUE(p.started);
    const std::size_t from = p.Mark();
    CABEraseDlg dlg(5, nullptr);
    const int result = p.Run(dlg, [&](Dialog& d) {
        auto& ab = static_cast<CABEraseDlg&>(d);
        EXPECT_EQ(ab.GetPositionBar(), nullptr);
        Press(d, IDOK);
        d.PostMessage(CABEraseDlg::kPointStep, static_cast<WPARAM>(-1), 0x10001);
        d.PostMessage(CABEraseDlg::kBarReleased, 10, 292);
        d.SendMessage(WM_TIMER, CABEraseDlg::kPointTimer, 0);
        p.PumpFor(300);
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    p.PumpFor(300);
    EXPECT_TRUE(p.SentToDeck(from).empty());
}

TEST(AbEraseDlgSim, APressOnItsBodyOrAPointWindowsEmptyPartDragsIt) {
    AbProgram p;
    ASSERT_TRUE(p.started);
    CABEraseDlg dlg(3, nullptr);
    const int result = p.Run(dlg, [&](Dialog& d) {
        gui::test::Pump();
        // The dialog's own body, then the B window's empty right part.
        for (const POINT at : {POINT{200, 245}, POINT{346, 154}}) {
            SCOPED_TRACE(at.x);
            RECT before;
            d.GetWindowRect(&before);
            gui::SetKeyDown(VK_LBUTTON, true);
            gui::test::MouseDown(&d, at.x, at.y);
            gui::test::Pump();
            gui::test::MouseMove(&d, at.x + 20, at.y + 15, true);
            gui::SetKeyDown(VK_LBUTTON, false);
            gui::test::MouseUp(&d, at.x + 20, at.y + 15);
            gui::test::Pump();
            RECT after;
            d.GetWindowRect(&after);
            EXPECT_EQ(after.left - before.left, 20);
            EXPECT_EQ(after.top - before.top, 15);
        }
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
