// The main bar against the simulated system: it shows what the units report
// (a CD playing, an input switched on the unit, the volume) and looks right:
// the screenshots of its back buffer for a CD, an MD and a tuner input are
// checked against the part rectangles, and kept with the tests' pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "app/main_frame.h"
#include "app/orvalis_app.h"
#include "app/orvalis_view.h"
#include "app/volume_bar.h"
#include "windows/disc_win.h"
#include "windows/disc_win_base.h"
#include "windows/tuner_panel.h"
#include "link/device_cmd.h"
#include "model/cd_player.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"
#include "platform/core/text.h"
#include "platform/gui/cursor.h"
#include "platform/gui/key_state.h"
#include "platform/gui/menu.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/shell.h"
#include "tests/app/app_test_support.h"
#include "tests/support/menu_choice.h"
#include "tests/support/modal_press.h"
#include "tests/support/real_wait.h"
#include "tests/support/test_pictures.h"
#include "tests/support/typing.h"
#include "platform/gui/test_input.h"
#include "timer/clock_dlg.h"
#include "timer/timer_play_view.h"
#include "timer/timer_program_dlg.h"
#include "timer/timer_records.h"
#include "timer/timer_win.h"
#include "ui/bar_clearance.h"
#include "ui/skin_part.h"

namespace {

using namespace apptest;

constexpr std::uint8_t kSystemReply = 0xC8;
constexpr std::uint8_t kReportFunction = 0x70;
constexpr std::uint8_t kReportVolume = 0xC7;
// The unit's input codes.
constexpr std::uint8_t kCodeCd = 0x02;
constexpr std::uint8_t kCodeMd = 0x04;
constexpr std::uint8_t kCodeTuner = 0x00;

sim::Scenario WithDiscs() {
    sim::Scenario s = ModelScenario("QX-A230", sim::Transport::kSerial);
    sim::Disc cd;
    cd.slot = 1;
    cd.title = "Harbour Lights";
    cd.seconds = {185, 240, 200};
    s.cdDiscs.push_back(cd);
    sim::Disc md;
    md.slot = 1;
    md.title = "Morning Mix";
    md.seconds = {300, 120};
    s.mdDiscs.push_back(md);
    s.system.state[0] = kCodeCd;
    s.system.volume = 23;
    s.tuner.preset = 3;
    return s;
}

struct Program {
    explicit Program(sim::Scenario scenario = WithDiscs(),
                     const std::function<void()>& beforeStart = {})
        : system(std::move(scenario)) {
        ClearProfile();
        profile::WriteProfileInt("MainBar", "Port", system.port);
        if (beforeStart) {
            beforeStart();
        }
        started = app.InitInstance();
        EXPECT_TRUE(started);
        if (started) {
            view = app.GetMainFrame()->GetView();
            EXPECT_TRUE(PumpUntil([this] { return view->IsFirstPaintPending() == 0; }));
        }
    }
    ~Program() {
        if (started && !app.IsMainWindowClosed()) {
            app.OnMainWindowClosed();
        }
        app.ExitInstance();
    }
    // A wait ends when its condition holds; its bound is ms of real time, or
    // of the system's fast clock where that ends later; twenty seconds
    // without a bound of its own.
    bool PumpUntil(const std::function<bool()>& done, int ms = 20000) {
        return realwait::PumpUntil(done, ms);
    }
    void SwitchOnTheUnit(std::uint8_t code, int input) {
        system.simulator.Modify([code](sim::Scenario& s) { s.system.state[0] = code; });
        system.simulator.SendReport(kSystemReply, kReportFunction, {code, 0x00, 0x00, 0x00});
        EXPECT_TRUE(PumpUntil([&] { return app.m_currentInput == input; })) << input;
        Settle();
    }
    // Lets the repaint that follows an input change happen.
    void Settle() { msg::PumpFor(300); }
    QImage Shot(const char* name) {
        const QImage image = view->BackBuffer().copy(view->rect());
        const QString base = QString::fromUtf8(name);
        EXPECT_FALSE(testpictures::Save(image, base).isEmpty()) << name;
        // Halves at three times the size, to look at the pixels.
        const int half = image.width() / 2;
        testpictures::Save(
            image.copy(0, 0, half, image.height()).scaled(half * 3, image.height() * 3),
            base + "-left");
        testpictures::Save(image.copy(half, 0, image.width() - half, image.height())
                               .scaled((image.width() - half) * 3, image.height() * 3),
                           base + "-right");
        return image;
    }

    // The tool bar's button of a row, the tool bar opened first.
    CSkinPart* ToolbarButton(int row) {
        if (app.GetMainFrame()->GetClientRect().Height() != CMainFrame::kBarHeightWithToolBar) {
            const RECT sw = view->GetPart(COrvalisView::kPartToolBarSwitch)->GetRect();
            EXPECT_TRUE(
                gui::test::UserClicks(view, (sw.left + sw.right) / 2, (sw.top + sw.bottom) / 2, 1));
            EXPECT_TRUE(PumpUntil([&] {
                return app.GetMainFrame()->GetClientRect().Height() ==
                       CMainFrame::kBarHeightWithToolBar;
            }));
            Settle();
        }
        for (int slot = 0; slot < view->GetToolbarButtonCount(); ++slot) {
            if (view->GetToolbarButton(slot)->GetTag() == static_cast<DWORD>(row)) {
                return view->GetToolbarButton(slot);
            }
        }
        return nullptr;
    }
    // A user's click on a field of the bar and the item of command id
    // chosen from the menu it opens.
    void ChooseFromField(int part, UINT id) {
        const RECT r = view->GetPartRect(part);
        menutest::ClickAndChoose(view, {r.left + 30, (r.top + r.bottom) / 2}, id);
    }
    // A user's right click on the bar and the item of command id chosen
    // from the bar's own menu.
    void ChooseFromBarMenu(UINT id) {
        const RECT r = view->GetPartRect(COrvalisView::kPartInput);
        menutest::RightClickAndChoose(view, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}, id);
    }
    // A press and release at the part's centre.
    void PressPart(CSkinPart* part) {
        const RECT r = part->GetRect();
        POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        POINT screen = pt;
        view->ClientToScreen(&screen);
        gui::SetCursorPos(screen.x, screen.y);
        EXPECT_TRUE(gui::test::UserClicks(view, pt.x, pt.y, 1));
    }

    SimSystem system;
    Answers answers;
    COrvalisApp app;
    COrvalisView* view = nullptr;
    bool started = false;
};

QRgb Rgb(COLORREF c) {
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// True when the area of the picture shows the bitmap's cell in the row.
bool ShowsCell(const QImage& shot, const RECT& at, int bitmapId, int row) {
    Bitmap bitmap;
    if (!bitmap.LoadBitmap(static_cast<UINT>(bitmapId))) {
        return false;
    }
    const QImage& cells = bitmap.Image();
    const int w = at.right - at.left;
    const int h = at.bottom - at.top;
    // A cell may reach below the window (the tool bar row's 39-pixel cells).
    const int shown = std::min(h, shot.height() - at.top);
    for (int y = 0; y < shown; ++y) {
        for (int x = 0; x < w; ++x) {
            if ((shot.pixel(at.left + x, at.top + y) & 0xFFFFFF) !=
                (cells.pixel(x, row * h + y) & 0xFFFFFF)) {
                return false;
            }
        }
    }
    return true;
}

// Each display field is framed: its dark top line, its fill, its two light
// bottom lines.
void ExpectFields(const QImage& shot, COrvalisView* view) {
    for (int part : {COrvalisView::kPartInput, COrvalisView::kPartDisc, COrvalisView::kPartTrack,
                     COrvalisView::kPartTime}) {
        SCOPED_TRACE(part);
        const RECT r = view->GetPartRect(part);
        const int x = r.left + 12 < r.right - 12 ? r.right - 12 : r.left + 2;
        const int probe =
            part == COrvalisView::kPartDisc || part == COrvalisView::kPartTime ? r.left + 1 : x;
        EXPECT_EQ(shot.pixel(probe, r.top) & 0xFFFFFF, Rgb(0x352A25) & 0xFFFFFF);
        EXPECT_EQ(shot.pixel(probe, r.top + 1) & 0xFFFFFF, Rgb(0x954332) & 0xFFFFFF);
        EXPECT_EQ(shot.pixel(probe, r.bottom - 2) & 0xFFFFFF, Rgb(0xDACAC0) & 0xFFFFFF);
        EXPECT_EQ(shot.pixel(probe, r.bottom - 1) & 0xFFFFFF, Rgb(0xC5AB9B) & 0xFFFFFF);
    }
}

// The field holds text in the text colour somewhere.
bool HasText(const QImage& shot, const RECT& r, COLORREF colour) {
    for (int y = r.top + 2; y < r.bottom - 2; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if ((shot.pixel(x, y) & 0xFFFFFF) == (Rgb(colour) & 0xFFFFFF)) {
                return true;
            }
        }
    }
    return false;
}

TEST(MainBarSim, TheBarShowsACdAnMdAndATunerInput) {
    Program p;
    ASSERT_TRUE(p.started);
    ASSERT_EQ(p.app.m_currentInput, CSystemUnit::kFunctionCd);
    const COLORREF text = p.view->GetTextColor();
    struct Case {
        const char* name;
        std::uint8_t code;
        int input;
        int icon;
    };
    const Case cases[] = {
        {"bar-cd", kCodeCd, CSystemUnit::kFunctionCd, 555},
        {"bar-md", kCodeMd, CSystemUnit::kFunctionMd, 556},
        {"bar-tuner", kCodeTuner, 2, 557},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (p.app.m_currentInput != c.input) {
            p.SwitchOnTheUnit(c.code, c.input);
        }
        p.Settle();
        const QImage shot = p.Shot(c.name);
        ExpectFields(shot, p.view);
        EXPECT_TRUE(HasText(shot, p.view->GetPartRect(COrvalisView::kPartInput), text));
        // The MD deck reads no disc title here; the CD's and the band name show.
        if (c.input != CSystemUnit::kFunctionMd) {
            EXPECT_TRUE(HasText(shot, p.view->GetPartRect(COrvalisView::kPartDisc), text));
        }
        EXPECT_TRUE(HasText(shot, p.view->GetPartRect(COrvalisView::kPartTime), text));
        // The window buttons in their normal row.
        for (auto [part, bitmap] :
             {std::pair{COrvalisView::kPartClose, 542}, std::pair{COrvalisView::kPartHelp, 543},
              std::pair{COrvalisView::kPartMinimize, 574}}) {
            EXPECT_TRUE(ShowsCell(shot, p.view->GetPartRect(part), bitmap, 0)) << part;
        }
        const bool tuner = c.input == 2;
        // The source's buttons, and only those.
        EXPECT_EQ(ShowsCell(shot, p.view->GetPartRect(COrvalisView::kPartStop), 415, 0), !tuner);
        EXPECT_EQ(ShowsCell(shot, p.view->GetPartRect(COrvalisView::kPartNext), 417, 0), !tuner);
        EXPECT_EQ(ShowsCell(shot, p.view->GetPartRect(COrvalisView::kPartBand), 612, 0), tuner);
        EXPECT_EQ(ShowsCell(shot, p.view->GetPartRect(COrvalisView::kPartPresetUp), 419, 0), tuner);
        // The URL button is shown greyed: no disc or station has an address.
        EXPECT_TRUE(ShowsCell(shot, p.view->GetPartRect(COrvalisView::kPartUrl), 613, 3));
        // The input's icon at its place, drawn over the field through its mask.
        Bitmap icon;
        ASSERT_TRUE(icon.LoadBitmap(static_cast<UINT>(c.icon)));
        int iconPixels = 0;
        int matching = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                if ((icon.Image().pixel(x, 16 + y) & 0xFFFFFF) == 0) {  // black in the mask
                    ++iconPixels;
                    matching += (shot.pixel(54 + x, 7 + y) & 0xFFFFFF) ==
                                (icon.Image().pixel(x, y) & 0xFFFFFF);
                }
            }
        }
        EXPECT_GT(iconPixels, 20);
        EXPECT_EQ(matching, iconPixels);
    }
    // The tuner's time field is wider and shows the frequency.
    EXPECT_EQ(p.view->GetPartRect(COrvalisView::kPartTime).Width(), 65);
    EXPECT_NE(p.view->TimeFieldText().find("MHz"), std::string::npos);
    EXPECT_EQ(p.view->DiscFieldText(), "FM");
    EXPECT_EQ(p.view->TrackFieldText().rfind("03 - ", 0), 0u) << p.view->TrackFieldText();
}

TEST(MainBarSim, TheBarFollowsACdPlayingAndTheVolume) {
    Program p;
    ASSERT_TRUE(p.started);
    // The volume read at the first paint.
    ASSERT_NE(p.view->GetVolumeBar(), nullptr);
    EXPECT_EQ(p.view->GetVolumeBar()->GetValue(), 23);
    EXPECT_TRUE(p.view->GetVolumeBar()->IsEnabled());
    // A volume report.
    p.system.simulator.SendReport(kSystemReply, kReportVolume, {41});
    EXPECT_TRUE(p.PumpUntil([&] { return p.view->GetVolumeBar()->GetValue() == 41; }));

    // The CD plays: the Play button switches on, the track and time follow.
    CCdPlayer* cd = p.app.GetDocument()->GetCdPlayer();
    ASSERT_NE(cd, nullptr);
    p.app.m_timeMode = COrvalisView::kTimeElapsed;
    CSkinPart* play = p.view->GetPart(COrvalisView::kPartPlay);
    const RECT at = play->GetRect();
    ASSERT_TRUE(
        gui::test::UserClicks(p.view, (at.left + at.right) / 2, (at.top + at.bottom) / 2, 1));
    EXPECT_TRUE(p.PumpUntil([&] { return play->IsChecked() != FALSE; }));
    EXPECT_TRUE(p.PumpUntil([&] { return p.view->TrackFieldText().rfind("001 - ", 0) == 0; }));
    EXPECT_TRUE(p.PumpUntil([&] { return p.view->TimeFieldText() != "0'00\""; }));
    p.Settle();
    const QImage shot = p.Shot("bar-cd-playing");
    EXPECT_TRUE(ShowsCell(shot, at, 413, 2));
    EXPECT_TRUE(
        HasText(shot, p.view->GetPartRect(COrvalisView::kPartTrack), p.view->GetTextColor()));
    cd->Stop();
    EXPECT_TRUE(p.PumpUntil([&] { return play->IsChecked() == FALSE; }));
}

TEST(MainBarSim, AnInputSwitchedOnTheUnitAndTheToolBar) {
    Program p;
    ASSERT_TRUE(p.started);
    p.SwitchOnTheUnit(kCodeMd, CSystemUnit::kFunctionMd);
    EXPECT_FALSE(p.view->GetPart(COrvalisView::kPartPlay)->IsHidden());
    EXPECT_TRUE(p.view->GetPart(COrvalisView::kPartBand)->IsHidden());
    p.SwitchOnTheUnit(kCodeTuner, 2);
    EXPECT_TRUE(p.view->GetPart(COrvalisView::kPartPlay)->IsHidden());
    EXPECT_FALSE(p.view->GetPart(COrvalisView::kPartBand)->IsHidden());

    // The full system's tool bar: CD, MD, TUNER, OTHERS, TIMER as present,
    // then File Media, Disc Library, Rec window and Options, 55 apart.
    const int w = p.view->GetClientRect().Width();
    const auto& rows = p.view->GetToolbarRows();
    std::vector<int> left;
    int n = 0;
    for (int row = 0; row < 6; ++row) {
        if (rows[static_cast<std::size_t>(row)] >= 0) {
            ++n;
        }
    }
    const int x0 = (w * 642 / 1150 - 55 * n - 190) / 2;
    int slot = 0;
    int x = x0 + 28;
    for (int row = 0; row < 6; ++row) {
        if (rows[static_cast<std::size_t>(row)] < 0) {
            continue;
        }
        CSkinPart* button = p.view->GetToolbarButton(slot++);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(static_cast<int>(button->GetTag()), row);
        EXPECT_EQ(button->GetRect().left, x);
        x += 55;
    }
    const int filesLeft = x - 55 + 80;
    const struct {
        int tag;
        int left;
    } rest[] = {{COrvalisView::kRowFileMedia, filesLeft},
                {COrvalisView::kRowLibrary, filesLeft + 85},
                {COrvalisView::kRowRecWindow, w * 777 / 1150 - 47},
                {COrvalisView::kRowOptions, w * 1022 / 1150 - 37}};
    for (const auto& r : rest) {
        CSkinPart* button = p.view->GetToolbarButton(slot++);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(static_cast<int>(button->GetTag()), r.tag);
        EXPECT_EQ(button->GetRect().left, r.left);
    }
    EXPECT_EQ(p.view->GetToolbarButtonCount(), slot);

    // The tool bar switch opens the second row.
    CSkinPart* sw = p.view->GetPart(COrvalisView::kPartToolBarSwitch);
    const RECT r = sw->GetRect();
    ASSERT_TRUE(gui::test::UserClicks(p.view, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 1));
    EXPECT_EQ(p.app.m_toolBar, 1);
    EXPECT_TRUE(p.PumpUntil([&] {
        return p.app.GetMainFrame()->GetClientRect().Height() == CMainFrame::kBarHeightWithToolBar;
    }));
    p.Settle();
    const QImage shot = p.Shot("bar-toolbar");
    CSkinPart* first = p.view->GetToolbarButton(0);
    EXPECT_TRUE(ShowsCell(shot, first->GetRect(), 544, 0));
    EXPECT_TRUE(ShowsCell(shot, r, 541, 1));
}

// A first start, the tool bar on: the window a tool bar button opens lies
// clear of the bar, below it when the bar is at the top of the work area,
// above it at the bottom; a stored place is used as it is, over the bar or
// not.
TEST(MainBarSim, AWindowWithoutAStoredPlaceOpensClearOfTheBar) {
    const RECT work = gui::GetWorkArea();
    const int barHeight = CMainFrame::kBarHeightWithToolBar;
    // Where the bar lies: at the top, in the lower half over the defaults,
    // at the bottom.
    const int top = work.top;
    const int lowerHalf = (work.top + work.bottom) / 2 - barHeight / 2 + 16;
    const int bottom = work.bottom - barHeight;
    enum Expect { kBelow, kAbove, kClear, kAsStored };
    const struct Case {
        const char* what;
        int barY;
        int row;
        Expect expect;
    } cases[] = {
        {"Sub Window, bar at the top", top, COrvalisView::kRowCd, kBelow},
        {"tuner window, bar at the top", top, COrvalisView::kRowTuner, kBelow},
        {"Recording Window, bar at the top", top, COrvalisView::kRowRecWindow, kBelow},
        {"Sub Window, bar in the lower half", lowerHalf, COrvalisView::kRowCd, kAbove},
        {"Recording Window, bar in the lower half", lowerHalf, COrvalisView::kRowRecWindow, kAbove},
        {"Sub Window, bar at the bottom", bottom, COrvalisView::kRowCd, kClear},
        {"a stored place over the bar", top, COrvalisView::kRowCd, kAsStored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program p(WithDiscs(), [&] {
            profile::WriteProfileInt("MainBar", "ToolBar", 1);
            profile::WriteProfileString("MainBar", "Position", "0," + std::to_string(c.barY));
            if (c.expect == kAsStored) {
                profile::WriteProfileString("SubWindow\\Position", "SingleWindow", "20,40,420,445");
            }
        });
        ASSERT_TRUE(p.started);
        CSkinPart* button = p.ToolbarButton(c.row);
        ASSERT_NE(button, nullptr);
        // Pressed and released at once: the bar's hold ends on the release.
        gui::SetKeyDown(VK_LBUTTON, false);
        p.PressPart(button);
        CDiscWinBase* const& opened =
            c.row == COrvalisView::kRowRecWindow ? p.app.m_pRecWindow : p.app.m_pSubWindow;
        ASSERT_TRUE(p.PumpUntil([&] { return opened != nullptr && opened->IsWindowVisible(); }));
        p.Settle();
        RECT bar{};
        p.app.GetMainFrame()->GetWindowRect(&bar);
        ASSERT_EQ(bar.Height(), barHeight);
        EXPECT_EQ(bar.top, c.barY);
        RECT r{};
        opened->GetWindowRect(&r);
        const bool overBar = r.top < bar.bottom && bar.top < r.bottom;
        switch (c.expect) {
            case kBelow:
                EXPECT_EQ(r.top, bar.bottom);
                break;
            case kAbove:
                EXPECT_EQ(r.bottom, bar.top);
                break;
            case kClear:
                EXPECT_FALSE(overBar);
                break;
            case kAsStored:
                EXPECT_EQ(r, (RECT{20, 40, 420, 445}));
                EXPECT_TRUE(overBar);
                break;
        }
        EXPECT_GE(r.top, work.top);
        EXPECT_LE(r.bottom, work.bottom);
    }
}

RECT ScreenRectOf(const QWidget& w) {
    const QRect g = w.frameGeometry();
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

bool Overlaps(const RECT& a, const RECT& b) {
    RECT both{};
    return IntersectRect(&both, a, b);
}

// The work area as a screen shows it: the windows where they lie, the last
// one on top.
QImage Desktop(std::initializer_list<QWidget*> windows) {
    const RECT work = gui::GetWorkArea();
    QImage image(work.Width(), work.Height(), QImage::Format_RGB32);
    image.fill(qRgb(0x30, 0x50, 0x70));
    QPainter painter(&image);
    for (QWidget* w : windows) {
        if (w != nullptr && w->isVisible()) {
            painter.drawPixmap(w->frameGeometry().topLeft() - QPoint(work.left, work.top),
                               w->grab());
        }
    }
    return image;
}

// With the bar at the top and at the bottom of the work area, the message
// boxes and the dialogs without a place of their own open centred on the
// window that raised them and never over the bar: the help button's box
// and, before the clock is set, the timer button's box and clock dialog
// centred across the bar and clear of it; the Option dialog, centred on the
// pointer at its button, moved clear of the bar; a timer program dialog
// centred on the timer window, and the box that refuses its times centred
// on the dialog. Real boxes are shown and answered at their OK button.
TEST(MainBarSim, BoxesAndDialogsOpenOnWhatRaisedThemClearOfTheBar) {
    const RECT work = gui::GetWorkArea();
    for (const bool barAtTop : {true, false}) {
        SCOPED_TRACE(barAtTop ? "bar at the top" : "bar at the bottom");
        const std::string where = barAtTop ? "top" : "bottom";
        sim::Scenario s = WithDiscs();
        s.timer.reports = false;
        s.timer.clockSet = false;
        // Play program 1 starts and ends at 7:30 AM: its OK is refused.
        s.timer.programs[0] = {1, 1, 255, 7, 30, 255, 7, 30, 2, 0, 255, 255};
        s.timer.programmedMask = 0x01;
        const int barY = barAtTop ? work.top : work.bottom - CMainFrame::kBarHeightWithToolBar;
        Program p(s, [&] {
            profile::WriteProfileInt("MainBar", "ToolBar", 1);
            profile::WriteProfileString("MainBar", "Position", "0," + std::to_string(barY));
        });
        ASSERT_TRUE(p.started);
        CMainFrame* frame = p.app.GetMainFrame();
        struct Opened {
            std::string what;
            RECT rect;
        };
        std::vector<Opened> boxes, dialogs;
        Wnd* under = nullptr;  // the window the dialogs are raised from
        QWidget* dialogShown = nullptr;
        gui::SetMessageBoxScript(nullptr);
        gui::SetMessageBoxHook([&](QWidget& w) {
            auto& box = static_cast<QMessageBox&>(w);
            boxes.push_back({box.text().toStdString(), ScreenRectOf(box)});
            gui::test::Pump();
            testpictures::Save(Desktop({frame, under, dialogShown, &box}),
                               QString::fromStdString("placed-box-" + std::to_string(boxes.size()) +
                                                      "-bar-" + where));
            // A press the box does not take would leave the test in its loop.
            modaltest::PressToClose(box, *box.buttons().front(),
                                    "the box \"" + boxes.back().what + "\"", 20000);
        });
        Dialog::SetModalHook([&](Dialog& d) {
            RECT r{};
            d.GetWindowRect(&r);
            dialogs.push_back({std::to_string(d.GetTemplateId()), r});
            dialogShown = &d;
            // Its controls painted before the picture.
            gui::test::Pump();
            testpictures::Save(
                Desktop({frame, under, &d}),
                QString::fromStdString("placed-dialog-" + std::to_string(d.GetTemplateId()) +
                                       "-bar-" + where));
            if (d.GetTemplateId() == CTimerPlayDlg::kTemplateId) {
                gui::test::ClickItem(&d, CTimerPlayDlg::kMemoryId);
            }
            dialogShown = nullptr;
            if (d.GetSafeHwnd() != nullptr && d.IsWindowVisible()) {
                d.EndDialog(IDCANCEL);
            }
        });
        RECT bar{};
        frame->GetWindowRect(&bar);
        ASSERT_EQ(bar.top, barY);
        const int barCentre = (bar.left + bar.right) / 2;
        auto centredAcrossTheBar = [&](const RECT& r) {
            EXPECT_LE(std::abs((r.left + r.right) / 2 - barCentre), 1);
            EXPECT_FALSE(Overlaps(r, bar));
            EXPECT_GE(r.top, work.top);
            EXPECT_LE(r.bottom, work.bottom);
        };
        gui::SetKeyDown(VK_LBUTTON, false);

        p.PressPart(p.view->GetPart(COrvalisView::kPartHelp));
        ASSERT_TRUE(p.PumpUntil([&] { return boxes.size() == 1; })) << "no box from Help";
        EXPECT_EQ(boxes[0].what, "No help file is installed.");
        centredAcrossTheBar(boxes[0].rect);

        p.PressPart(p.ToolbarButton(COrvalisView::kRowOptions));
        ASSERT_TRUE(p.PumpUntil([&] { return dialogs.size() == 1; })) << "no dialog from Options";
        EXPECT_EQ(dialogs[0].what, "907");
        EXPECT_FALSE(Overlaps(dialogs[0].rect, bar));
        EXPECT_GE(dialogs[0].rect.top, work.top);
        EXPECT_LE(dialogs[0].rect.bottom, work.bottom);

        // The clock not set: a box, then the (weekday) clock dialog, both from
        // the bar.
        CSkinPart* timerButton = p.ToolbarButton(COrvalisView::kRowTimer);
        p.PressPart(timerButton);
        ASSERT_TRUE(p.PumpUntil([&] { return boxes.size() == 2 && dialogs.size() == 2; }))
            << "no box and clock dialog from Timer; boxes " << boxes.size() << ", dialogs "
            << dialogs.size();
        centredAcrossTheBar(boxes[1].rect);
        EXPECT_EQ(dialogs[1].what, std::to_string(CClockDlg::kTemplateId));
        centredAcrossTheBar(dialogs[1].rect);

        // Set at the unit: the timer window opens, and from it a program.
        p.system.simulator.Modify([](sim::Scenario& st) { st.timer.clockSet = true; });
        p.PressPart(timerButton);
        CTimerWin* timer = p.app.m_pTimerWindow;
        ASSERT_NE(timer, nullptr);
        under = timer;
        ASSERT_TRUE(p.PumpUntil([&] { return timer->IsWindowVisible(); }))
            << "the timer window did not show";
        p.Settle();
        RECT timerRect{};
        timer->GetWindowRect(&timerRect);
        EXPECT_FALSE(Overlaps(timerRect, bar));
        gui::test::DoubleClick(timer->GetPlayView(), 120, 8);
        ASSERT_TRUE(p.PumpUntil([&] { return boxes.size() == 3 && dialogs.size() == 3; }))
            << "no program dialog and its box from the timer window; boxes " << boxes.size()
            << ", dialogs " << dialogs.size();
        EXPECT_EQ(dialogs[2].what, std::to_string(CTimerPlayDlg::kTemplateId));
        EXPECT_EQ(boxes[2].what, cp932::ToUtf8(Text(CTimerProgramDlg::kTextSameTimes)));
        auto centredOn = [](const RECT& r, const RECT& on) {
            EXPECT_LE(std::abs((r.left + r.right) - (on.left + on.right)), 2);
            EXPECT_LE(std::abs((r.top + r.bottom) - (on.top + on.bottom)), 2);
        };
        centredOn(dialogs[2].rect, timerRect);
        centredOn(boxes[2].rect, dialogs[2].rect);
        EXPECT_FALSE(Overlaps(boxes[2].rect, bar));
        EXPECT_FALSE(Overlaps(dialogs[2].rect, bar));

        // The preset memory dialog, which has no owner, from the tuner
        // window's Edit button: centred on that window.
        under = nullptr;
        p.PressPart(p.ToolbarButton(COrvalisView::kRowTuner));
        ASSERT_TRUE(p.PumpUntil([&] {
            return p.app.m_pSubWindow != nullptr && p.app.m_pSubWindow->IsWindowVisible();
        })) << "the tuner window did not show";
        p.Settle();
        CDiscWinBase* tunerWindow = p.app.m_pSubWindow;
        CDiscWin* tunerView = tunerWindow->m_pView;
        ASSERT_NE(tunerView, nullptr);
        ASSERT_NE(tunerView->GetTunerPanel(), nullptr);
        under = tunerWindow;
        const RECT edit = tunerView->GetTunerPanel()->GetButtonRect(CTunerPanel::kEdit);
        const POINT at{(edit.left + edit.right) / 2, (edit.top + edit.bottom) / 2};
        POINT screen = at;
        tunerView->ClientToScreen(&screen);
        gui::SetCursorPos(screen.x, screen.y);
        gui::test::MouseDown(tunerView, at.x, at.y);
        gui::test::MouseUp(tunerView, at.x, at.y);
        ASSERT_TRUE(p.PumpUntil([&] { return dialogs.size() == 4; }))
            << "no preset memory dialog from Edit";
        EXPECT_EQ(dialogs[3].what, "113");
        RECT tunerRect{};
        tunerWindow->GetWindowRect(&tunerRect);
        // Centred on it, the few pixels it is taller than the window moved
        // off the bar.
        const RECT& preset = dialogs[3].rect;
        const int top = (tunerRect.top + tunerRect.bottom - preset.Height()) / 2;
        const RECT centred{(tunerRect.left + tunerRect.right - preset.Width()) / 2, top,
                           (tunerRect.left + tunerRect.right - preset.Width()) / 2 + preset.Width(),
                           top + preset.Height()};
        EXPECT_EQ(preset, barclearance::ClearOf(centred, bar, work));
        EXPECT_FALSE(Overlaps(preset, bar));
        gui::SetMessageBoxHook(nullptr);
    }
}

TEST(MainBarSimCommands, InputsPresetsAndBandsRoundTripThroughTheUnits) {
    Program p;
    ASSERT_TRUE(p.started);
    ASSERT_EQ(p.app.m_currentInput, CSystemUnit::kFunctionCd);
    // Choosing the input that is current sends nothing.
    const Bytes select = {0x07, 0x00, 0x60, 0xC0, 0x50};
    const std::size_t before = p.system.CountFromProgram(select);
    p.ChooseFromField(COrvalisView::kPartInput, 32779);
    p.Settle();
    EXPECT_EQ(p.system.CountFromProgram(select), before);
    // MD: the request goes out and the bar follows the unit's 0xC870 report.
    // The choice of CD above was handled before this one: still one request.
    const std::size_t beforeMd = p.system.simulator.Log().Size();
    p.ChooseFromField(COrvalisView::kPartInput, 32781);
    EXPECT_TRUE(p.PumpUntil([&] {
        return p.system.simulator.Log().Find(
                   sim::ToProgram({0x08, 0x00, 0x60, 0xC8, 0x70, kCodeMd}), beforeMd) >= 0;
    })) << "the unit never reported the MD input";
    p.Settle();
    EXPECT_TRUE(p.PumpUntil([&] { return p.app.m_currentInput == CSystemUnit::kFunctionMd; }))
        << "the bar never showed the MD input";
    EXPECT_TRUE(p.PumpUntil([&] {
        return p.system.simulator.GetState().system.state[0] == kCodeMd;
    })) << "the unit never switched to MD";
    EXPECT_EQ(p.system.CountFromProgram(select), before + 1);
    // The tuner, then preset 2 of its band from the track field's menu and
    // the AM band from the disc field's.
    const std::size_t beforeTuner = p.system.simulator.Log().Size();
    p.ChooseFromField(COrvalisView::kPartInput, 32782);
    ASSERT_TRUE(p.PumpUntil([&] {
        return p.system.simulator.Log().Find(
                   sim::ToProgram({0x08, 0x00, 0x60, 0xC8, 0x70, kCodeTuner}), beforeTuner) >= 0;
    })) << "the unit never reported the tuner input";
    p.Settle();
    ASSERT_TRUE(p.PumpUntil([&] { return p.app.m_currentInput == 2; }))
        << "the bar never showed the tuner input";
    CTunerUnit* tuner = p.app.GetDocument()->GetTuner();
    ASSERT_NE(tuner, nullptr);
    // The user waits for the bar to show the tuner's preset, its list read.
    ASSERT_TRUE(p.PumpUntil([&] {
        return p.view->TrackFieldText().rfind("03 - ", 0) == 0 &&
               tuner->GetPresetCount(tuner->GetBand()) >= 2;
    })) << "the bar never showed the tuner's preset";
    p.ChooseFromField(COrvalisView::kPartTrack, 12101);
    EXPECT_TRUE(p.PumpUntil([&] {
        return tuner->GetPresetNumber() == 2 && p.view->TrackFieldText().rfind("02 - ", 0) == 0;
    })) << "preset 2 never showed";
    EXPECT_EQ(p.system.simulator.GetState().tuner.preset, 2);
    EXPECT_EQ(p.view->TrackFieldText().rfind("02 - ", 0), 0u);
    p.ChooseFromField(COrvalisView::kPartDisc, 32775);
    EXPECT_TRUE(p.PumpUntil([&] { return tuner->GetBand() == 1; })) << "the AM band never came";
    EXPECT_TRUE(p.PumpUntil([&] { return p.view->DiscFieldText() == "AM"; }));
    EXPECT_NE(p.view->TimeFieldText().find("kHz"), std::string::npos);
    // The band menu of the disc field and the preset menu of the track field.
    std::vector<std::vector<std::string>> shown;
    gui::SetMenuScript([&](const gui::MenuTrackCall& call) {
        std::vector<std::string> texts;
        for (const Menu::Item& item : call.menu->Items()) {
            texts.push_back(item.text);
        }
        shown.push_back(texts);
        return 0u;
    });
    for (int part : {COrvalisView::kPartDisc, COrvalisView::kPartTrack}) {
        const RECT r = p.view->GetPartRect(part);
        ASSERT_TRUE(gui::test::UserClicks(p.view, r.left + 30, r.top + 10, 1));
    }
    gui::SetMenuScript(nullptr);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], (std::vector<std::string>{"FM", "AM"}));
    ASSERT_EQ(static_cast<int>(shown[1].size()), tuner->GetPresetCount(1));
    EXPECT_EQ(shown[1][0].rfind(" 1 - ", 0), 0u) << shown[1][0];
}

TEST(MainBarSimCommands, TheTimeCommandsSetTheChangersTimeMode) {
    Program p;
    ASSERT_TRUE(p.started);
    ASSERT_EQ(p.app.m_currentInput, CSystemUnit::kFunctionCd);
    CCdPlayer* cd = p.app.GetDocument()->GetCdPlayer();
    ASSERT_NE(cd, nullptr);
    const Bytes setMode = {0x05, 0x00, 0x60, 0x90, 0x28};
    struct Case {
        UINT command;
        int barMode;
        int unitMode;  // the changer's, and the component's once it took it
    };
    const Case cases[] = {
        {32843, COrvalisView::kTimeElapsed, 0},
        {32844, COrvalisView::kTimeTrackRemain, 1},
        {32845, COrvalisView::kTimeDiscRemain, 4},
        {32842, COrvalisView::kTimeTotal, 4},  // Total Time asks the changer nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::size_t sent = p.system.CountFromProgram(setMode);
        p.ChooseFromField(COrvalisView::kPartTime, c.command);
        EXPECT_TRUE(p.PumpUntil([&] {
            return p.app.m_timeMode == c.barMode && cd->GetTimeMode() == c.unitMode;
        })) << "the mode chosen never reached the bar and the changer";
        EXPECT_EQ(p.app.m_timeMode, c.barMode);
        EXPECT_EQ(p.system.simulator.GetState().cd.timeMode, c.unitMode);
        EXPECT_EQ(cd->GetTimeMode(), c.unitMode);
        EXPECT_EQ(p.system.CountFromProgram(setMode), sent + (c.command != 32842 ? 1u : 0u));
    }
    // The changer refuses a mode the system does not have: the component keeps its own.
    EXPECT_EQ(cd->SetTimeMode(2), CDeviceCmd::kErrRefused);
    EXPECT_EQ(cd->GetTimeMode(), 4);
    EXPECT_EQ(p.system.simulator.GetState().cd.timeMode, 4);
}

TEST(MainBarSimCommands, TheInputMenuOffersOtherInASystemUnitsConfiguration) {
    Program p;
    ASSERT_TRUE(p.started);
    CSystemUnit* unit = p.app.GetDocument()->GetSystemUnit();
    ASSERT_EQ(unit->GetConfiguration(), CSystemUnit::kConfigSystem);
    // The menu a user's click on the input field opens, and its submenus.
    std::vector<Menu::Item> items;
    int otherCount = 0;
    int menus = 0;
    gui::SetMenuScript([&](const gui::MenuTrackCall& call) -> UINT {
        ++menus;
        items = call.menu->Items();
        for (const Menu::Item& item : items) {
            if ((item.flags & MF_POPUP) != 0 && item.sub != nullptr) {
                otherCount += item.sub->GetMenuItemCount();
            }
        }
        return 0u;
    });
    const RECT input = p.view->GetPartRect(COrvalisView::kPartInput);
    EXPECT_TRUE(gui::test::UserClicks(p.view, (input.left + input.right) / 2,
                                      (input.top + input.bottom) / 2, 1));
    gui::SetMenuScript(nullptr);
    ASSERT_EQ(menus, 1) << "the input menu never opened";
    const DWORD flags = unit->GetFlags();
    const bool hasOther =
        (flags & (0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x8 | 0x2000 | 0x4000)) != 0;
    int popups = 0;
    for (const Menu::Item& item : items) {
        if (item.flags & MF_POPUP) {
            ++popups;
            EXPECT_EQ(item.text, "OTHER");
        }
    }
    EXPECT_EQ(popups, hasOther ? 1 : 0);
    EXPECT_EQ(otherCount > 0, hasOther);
    // The current input is checked, in the main part of the menu.
    ASSERT_FALSE(items.empty());
    EXPECT_TRUE(items[0].flags & MF_CHECKED);
    EXPECT_EQ(items[0].id, 32779u);
}

TEST(MainBarSim, TheMdButtonEndsARegistrationOnlyWhenConfirmed) {
    sim::Scenario s = WithDiscs();
    sim::MdDisc md;
    md.slot = 1;
    md.tracks = {{120, 0, "Intro", {}}};
    md.recordableS = 1800;
    s.mdA.discs = {md};
    Program p(s);
    ASSERT_TRUE(p.started);
    COrvalisDoc* doc = p.app.GetDocument();
    CCdPlayer* cd = doc->GetCdPlayer();
    CRecRegistration* reg = doc->GetRecRegistration();
    ASSERT_EQ(cd->GetTrackCount(1), 3);
    cd->SetTrackWord(2, cd->GetTrackWord(2, 1) | CComponent::kTrackSelected, 1);
    ASSERT_EQ(reg->Register(cd, FALSE, 1, 1), 0);
    ASSERT_EQ(reg->GetState(), CRecRegistration::kStateRegistered);

    CSkinPart* mdButton = p.ToolbarButton(COrvalisView::kRowMd);
    ASSERT_NE(mdButton, nullptr);
    auto press = [&] { p.PressPart(mdButton); };
    p.answers.box = {IDCANCEL};
    press();
    ASSERT_EQ(p.answers.boxes.size(), 1u);
    EXPECT_EQ(p.answers.boxes[0].text, "Recording will stop if the window is opened.");
    EXPECT_EQ(reg->GetState(), CRecRegistration::kStateRegistered);
    EXPECT_EQ(doc->GetMdDeckA()->GetTrackCount(0), 2);

    p.answers.box = {IDOK};
    press();
    EXPECT_EQ(p.answers.boxes.size(), 2u);
    EXPECT_EQ(reg->GetState(), 0);
    EXPECT_EQ(doc->GetMdDeckA()->GetTrackCount(0), 1);
}

TEST(MainBarSim, TheTimerButtonShowsTheTimerWindowOnceTheClockIsSet) {
    sim::Scenario s = WithDiscs();
    s.timer.reports = false;
    s.timer.clockSet = false;
    s.timer.status = {0x01, 0x00, 3, 0x00, 5, 0x00};  // a calendar clock
    s.timer.clockFormat = 0x01;
    s.timer.year = 2026;
    s.timer.month = 12;
    s.timer.day = 18;
    s.timer.hour = 21;
    s.timer.minute = 7;
    Program p(s);
    ASSERT_TRUE(p.started);
    CSkinPart* timerButton = p.ToolbarButton(COrvalisView::kRowTimer);
    ASSERT_NE(timerButton, nullptr);
    // Not set: the message, then the clock setting, whose Cancel ends it.
    p.PressPart(timerButton);
    ASSERT_NE(p.app.m_pTimerWindow, nullptr);
    CTimerWin* timer = p.app.m_pTimerWindow;
    ASSERT_EQ(p.answers.boxes.size(), 1u);
    EXPECT_EQ(p.answers.boxes[0].text, Text(CTimerWin::kTextClockNotSet));
    EXPECT_EQ(p.answers.boxes[0].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
    EXPECT_EQ(p.answers.dialogs, std::vector<UINT>{CDateClockDlg::kTemplateId});
    EXPECT_FALSE(timer->IsWindowVisible());
    // The clock set at the unit: the window shows it.
    p.system.simulator.Modify([](sim::Scenario& st) { st.timer.clockSet = true; });
    p.PressPart(timerButton);
    EXPECT_EQ(p.answers.boxes.size(), 1u);
    EXPECT_TRUE(timer->IsWindowVisible());
    EXPECT_EQ(p.app.m_pTimerWindow, timer);
    ClockSettings clock;
    timer->GetClockSettings(clock);
    EXPECT_EQ(clock.flags, ClockSettings::kClockSet | ClockSettings::kCalendar | 4);
    EXPECT_EQ(ClockLineText(clock), "2026/12/18  9:07PM NOW");
    p.Settle();
    const QImage shot = timer->BackBuffer().copy(timer->rect());
    EXPECT_FALSE(testpictures::Save(shot, "timer-window").isEmpty());
    EXPECT_EQ(shot.width(), 563);
    EXPECT_EQ(shot.height(), 141 + 20 * 8);
    // The clock line's field and the headers' black text are drawn.
    EXPECT_EQ(shot.pixel(92, 38) | 0xFF000000u, Rgb(0xCDCDCD));
    auto inks = [&](int left, int top, int right, int bottom, QRgb colour) {
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                n += (shot.pixel(x, y) | 0xFF000000u) == colour ? 1 : 0;
            }
        }
        return n;
    };
    EXPECT_GT(inks(16, 71, 300, 84, Rgb(0x000000)), 20);
    EXPECT_GT(inks(16, 118 + 54, 520, 118 + 54 + 13, Rgb(0x000000)), 40);
    EXPECT_GT(inks(91, 27, 218, 40, Rgb(0x997371)), 20);
}

TEST(MainBarSimCommands, TheClockCommandSetsAWeekdayClockAndWaitsForARunningTimer) {
    sim::Scenario s = WithDiscs();
    s.timer.reports = false;
    s.timer.clockFormat = 0x02;
    s.timer.hour = 8;
    s.timer.minute = 15;
    s.timer.weekday = 1;
    Program p(s);
    ASSERT_TRUE(p.started);
    // Cancel: the weekday dialog ran, nothing was sent.
    p.ChooseFromBarMenu(COrvalisView::kCmdSetClock);
    ASSERT_TRUE(p.PumpUntil([&] { return !p.answers.dialogs.empty(); }))
        << "the clock dialog never opened";
    ASSERT_NE(p.app.m_pTimerWindow, nullptr);
    EXPECT_EQ(p.answers.dialogs, std::vector<UINT>{CClockDlg::kTemplateId});
    const Bytes setClock = {0x0C, 0x00, 0x60, 0xC2, 0x63};
    EXPECT_EQ(p.system.CountFromProgram(setClock), 0u);
    // A weekday typed and OK: the unit's clock takes it.
    Dialog::SetModalHook([](Dialog& d) {
        auto& clock = static_cast<CClockDlg&>(d);
        // Typed into the field as a user types it: a click into it, keys.
        QWidget* weekday = clock.GetWeekdayField().GetEdit().Inner();
        gui::test::Click(weekday, 4, weekday->height() / 2);
        typing::TypeOver(weekday, "sat");
        gui::test::Pump();
        gui::test::ClickItem(&d, CClockDlg::kOkId);
    });
    p.ChooseFromBarMenu(COrvalisView::kCmdSetClock);
    EXPECT_TRUE(p.PumpUntil([&] { return p.system.simulator.GetState().timer.weekday == 6; }))
        << "the unit's clock never took the weekday";
    EXPECT_EQ(
        p.system.CountFromProgram({0x0C, 0x00, 0x60, 0xC2, 0x63, 0x07, 0xEA, 1, 1, 8, 15, 0, 6}),
        1u);
    // The unit's report of its new clock reaches the timer window's line.
    CTimerWin* timer = p.app.m_pTimerWindow;
    EXPECT_TRUE(p.PumpUntil([&] {
        ClockSettings clock;
        timer->GetClockSettings(clock);
        return clock.weekday == 6;
    }));
    ClockSettings clock;
    timer->GetClockSettings(clock);
    EXPECT_EQ(ClockLineText(clock), " 8:15");
    // While a timer program runs the command refuses with its message.
    Dialog::SetModalHook([](Dialog& d) {
        ADD_FAILURE() << "dialog " << d.GetTemplateId();
        d.EndDialog(IDCANCEL);
    });
    p.system.simulator.Modify([](sim::Scenario& st) { st.timer.active = 1; });
    p.ChooseFromBarMenu(COrvalisView::kCmdSetClock);
    ASSERT_TRUE(p.PumpUntil([&] { return !p.answers.boxes.empty(); }))
        << "no box refused the clock while the timer runs";
    ASSERT_EQ(p.answers.boxes.size(), 1u);
    EXPECT_EQ(p.answers.boxes[0].text, Text(CTimerWin::kTextTimerActive));
    EXPECT_EQ(p.system.CountFromProgram(setClock), 1u);
}

// A plain X server leaves the activation where it was: with the Sub Window
// active and the bar at the bottom, Help from the bar's menu opens its box
// centred across the bar and clear of it.
TEST(MainBarSim, ABoxOpensOnTheWindowWhoseControlRaisedItWhicheverIsActive) {
    const RECT work = gui::GetWorkArea();
    const int barY = work.bottom - CMainFrame::kBarHeightWithToolBar;
    Program p(WithDiscs(), [&] {
        profile::WriteProfileInt("MainBar", "ToolBar", 1);
        profile::WriteProfileString("MainBar", "Position", "0," + std::to_string(barY));
    });
    ASSERT_TRUE(p.started);
    p.PressPart(p.ToolbarButton(COrvalisView::kRowCd));
    ASSERT_TRUE(p.PumpUntil(
        [&] { return p.app.m_pSubWindow != nullptr && p.app.m_pSubWindow->IsWindowVisible(); }));
    p.Settle();
    CDiscWinBase* sub = p.app.m_pSubWindow;
    RECT bar{};
    p.app.GetMainFrame()->GetWindowRect(&bar);
    std::vector<RECT> boxes;
    gui::SetMessageBoxScript(nullptr);
    gui::SetMessageBoxHook([&](QWidget& w) {
        auto& box = static_cast<QMessageBox&>(w);
        boxes.push_back(ScreenRectOf(box));
        box.buttons().front()->click();
    });
    gui::SetMenuScript([](const gui::MenuTrackCall&) -> UINT { return COrvalisView::kCmdHelp; });
    sub->activateWindow();
    p.Settle();
    ASSERT_EQ(QApplication::activeWindow(), sub);
    const RECT input = p.view->GetPartRect(COrvalisView::kPartInput);
    EXPECT_TRUE(menutest::UserRightClicks(p.view, (input.left + input.right) / 2,
                                          (input.top + input.bottom) / 2));
    ASSERT_TRUE(p.PumpUntil([&] { return boxes.size() == 1; }));
    gui::SetMenuScript(nullptr);
    EXPECT_LE(std::abs((boxes[0].left + boxes[0].right) - (bar.left + bar.right)), 2);
    EXPECT_FALSE(Overlaps(boxes[0], bar));
    EXPECT_GE(boxes[0].top, work.top);
    gui::SetMessageBoxHook(nullptr);
}

// While a modal dialog runs, the bar takes no press: its left button shows
// no box, its right button opens no menu (and so no second dialog over the
// first), and Escape reaches the dialog. The power-off question comes from
// the bar's close button, the clock dialog from the bar's menu.
TEST(MainBarSim, WhileAModalDialogRunsTheBarTakesNoPressAndEscapeReachesTheDialog) {
    struct Case {
        const char* what;
        UINT templateId;
        bool fromMenu;
    } const cases[] = {
        {"power-off question", 115, false},
        {"clock dialog", CClockDlg::kTemplateId, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Scenario s = WithDiscs();
        s.timer.reports = false;
        Program p(s);
        ASSERT_TRUE(p.started);
        p.Settle();
        auto centre = [&](int part) {
            const RECT r = p.view->GetPartRect(part);
            return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        };
        int menus = 0;
        gui::SetMenuScript([&](const gui::MenuTrackCall&) -> UINT {
            return ++menus == 1 && c.fromMenu ? COrvalisView::kCmdSetClock : 0;
        });
        std::vector<UINT> shown;
        bool escaped = false;
        Dialog::SetModalHook([&](Dialog& d) {
            shown.push_back(d.GetTemplateId());
            if (shown.size() > 1) {
                d.EndDialog(IDCANCEL);
                return;
            }
            p.Settle();
            const int menusBefore = menus;
            const std::size_t boxesBefore = p.answers.boxes.size();
            const POINT help = centre(COrvalisView::kPartHelp);
            EXPECT_TRUE(gui::test::UserClicks(p.view, help.x, help.y, 1));
            const POINT input = centre(COrvalisView::kPartInput);
            EXPECT_TRUE(menutest::UserRightClicks(p.view, input.x, input.y));
            EXPECT_TRUE(gui::test::UserClicks(p.view, input.x, input.y, 1));
            p.Settle();
            EXPECT_EQ(menus, menusBefore);
            EXPECT_EQ(p.answers.boxes.size(), boxesBefore);
            EXPECT_FALSE(p.view->IsWindowEnabled());
            // With no window manager a press hands the activation to the
            // window pressed, here the disabled bar: it comes back to the
            // dialog, and the keys with it.
            p.view->window()->activateWindow();
            EXPECT_TRUE(p.PumpUntil([&] { return d.isActiveWindow(); }));
            QWidget* active = QApplication::activeWindow();
            QWidget* focus = QApplication::focusWidget();
            QWidget* keys = focus != nullptr && active != nullptr && active->isAncestorOf(focus)
                                ? focus
                                : active;
            ASSERT_NE(keys, nullptr);
            // The dialog's loop ends at once on Escape; else it is ended later,
            // and the test fails.
            escaped = true;
            QTimer::singleShot(5000, &d, [&] {
                escaped = false;
                d.EndDialog(IDCANCEL);
            });
            gui::test::Key(keys, VK_ESCAPE);
        });
        if (c.fromMenu) {
            const POINT input = centre(COrvalisView::kPartInput);
            EXPECT_TRUE(menutest::UserRightClicks(p.view, input.x, input.y));
        } else {
            const POINT close = centre(COrvalisView::kPartClose);
            EXPECT_TRUE(gui::test::UserClicks(p.view, close.x, close.y, 1));
        }
        ASSERT_TRUE(p.PumpUntil([&] { return !shown.empty(); }));
        p.Settle();
        EXPECT_EQ(shown, std::vector<UINT>{c.templateId});
        EXPECT_TRUE(escaped);
        EXPECT_TRUE(p.view->IsWindowEnabled());
        EXPECT_FALSE(p.app.IsMainWindowClosed());
        gui::SetMenuScript(nullptr);
    }
}

// The window a bar button shows comes to the front even where it is shown
// already, under the Timer Window: its view changes where the user sees it.
TEST(MainBarSim, TheSubWindowShownByTheBarComesInFrontOfTheTimerWindow) {
    sim::Scenario s = WithDiscs();
    s.timer.reports = false;
    Program p(s);
    ASSERT_TRUE(p.started);
    CSkinPart* timerButton = p.ToolbarButton(COrvalisView::kRowTimer);
    ASSERT_NE(timerButton, nullptr);
    p.PressPart(p.ToolbarButton(COrvalisView::kRowCd));
    p.Settle();
    CDiscWinBase* sub = p.app.m_pSubWindow;
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(sub->IsWindowVisible());
    struct Case {
        const char* name;
        int row;
        int input;
    } const cases[] = {
        {"TUNER", COrvalisView::kRowTuner, 2},
        {"CD", COrvalisView::kRowCd, CSystemUnit::kFunctionCd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.PressPart(timerButton);
        p.Settle();
        CTimerWin* timer = p.app.m_pTimerWindow;
        ASSERT_NE(timer, nullptr);
        ASSERT_TRUE(timer->IsWindowVisible());
        ASSERT_TRUE(p.PumpUntil([&] { return QApplication::activeWindow() == timer; }, 5000));
        p.PressPart(p.ToolbarButton(c.row));
        EXPECT_TRUE(p.PumpUntil([&] { return p.app.m_currentInput == c.input; }));
        EXPECT_TRUE(p.PumpUntil([&] { return QApplication::activeWindow() == sub; }, 5000));
        EXPECT_EQ(p.app.m_pSubWindow, sub);
        EXPECT_TRUE(sub->IsWindowVisible());
        EXPECT_TRUE(timer->IsWindowVisible());
    }
}

// A tuner play program of the unit's timer ends as the unit ends it: the
// system switches off, and the program quits as at a switch at the unit.
TEST(MainBarSim, ATunerProgramsEndSwitchesTheSystemOffAndTheProgramQuits) {
    sim::Scenario s = WithDiscs();
    s.timer.reports = false;
    // Hours before the program while the program starts: a report sent
    // before its start-up has turned the notifications on is not its to see.
    s.timer.hour = 18;
    s.timer.minute = 0;
    s.timer.weekday = 4;
    // Program 1: 22:00 to 22:01, FM preset 2, played only.
    s.timer.programs[0] = {1, 1, 7, 22, 0, 7, 22, 1, 0, 0x02, 0xFF, 0x00};
    s.timer.programmedMask = 0x01;
    s.timer.onMask = 0x01;
    Program p(s);
    ASSERT_TRUE(p.started);
    ASSERT_EQ(p.app.m_currentInput, CSystemUnit::kFunctionCd);
    // Up and listening: the unit's clock goes to a minute before the program.
    p.system.simulator.Modify([](sim::Scenario& st) {
        st.timer.hour = 21;
        st.timer.minute = 59;
    });
    // Waits on the system's clock: the unit's minutes pass on it whatever the
    // load (and twenty seconds of real time at the least).
    const int bound = 4 * 60000;
    ASSERT_TRUE(realwait::PumpUntil([&] { return p.system.simulator.GetState().timer.active != 0; },
                                    bound, 20000));
    EXPECT_TRUE(p.PumpUntil([&] { return p.app.m_currentInput == 2; }));
    EXPECT_EQ(p.system.simulator.GetState().tuner.preset, 2);
    EXPECT_EQ(p.app.m_quitRequested, 0);
    EXPECT_TRUE(realwait::PumpUntil([&] { return p.app.m_quitRequested == 1; }, bound, 20000));
    const sim::Scenario after = p.system.simulator.GetState();
    EXPECT_FALSE(after.system.poweredOn);
    EXPECT_EQ(after.timer.active, 0);
}

// The Sub Window's frame is made anew when its view could not be made. A
// press on the bar that comes while a handler of the old frame waits frees
// that frame only once the handler has returned.
TEST(MainBarSim, AFrameMadeAnewUnderAWaitingHandlerOfTheOldOneIsFreedOnceItReturns) {
    Program p;
    ASSERT_TRUE(p.started);
    CSkinPart* cd = p.ToolbarButton(COrvalisView::kRowCd);
    ASSERT_NE(cd, nullptr);
    const RECT r = cd->GetRect();
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    ASSERT_TRUE(gui::test::UserClicks(p.view, x, y, 1));
    ASSERT_TRUE(p.PumpUntil(
        [&] { return p.app.m_pSubWindow != nullptr && p.app.m_pSubWindow->m_pView != nullptr; }));
    p.Settle();
    CDiscWinBase* old = p.app.m_pSubWindow;
    // As a frame whose view could not be made.
    delete std::exchange(old->m_pView, nullptr);
    struct Waiting : Wnd {
        Program* program = nullptr;
        CDiscWinBase* old = nullptr;
        int x = 0;
        int y = 0;
        bool* returned = nullptr;
        bool remade = false;
        LRESULT WindowProc(UINT m, WPARAM wp, LPARAM lp) override {
            if (m != WM_USER + 77) {
                return Wnd::WindowProc(m, wp, lp);
            }
            gui::test::UserClicks(program->view, x, y, 1);
            msg::GetPump().WaitWhilePumping(
                [this] {
                    CDiscWinBase* now = program->app.m_pSubWindow;
                    return now != nullptr && now != old && now->m_pView != nullptr;
                },
                5000);
            // A handler of the old frame goes on with its frame.
            remade = program->app.m_pSubWindow != old &&
                     old->GetFlags() == (CDiscWinBase::kSingleWindow | 4);
            *returned = remade;
            return 0;
        }
    };
    auto* waiting = new Waiting();
    bool returned = false;
    waiting->program = &p;
    waiting->old = old;
    waiting->x = x;
    waiting->y = y;
    waiting->returned = &returned;
    ASSERT_TRUE(waiting->Create(old, RECT{10, 10, 40, 30}, WS_CHILD | WS_VISIBLE, 677));
    const QPointer<Wnd> child(waiting);
    const QPointer<CDiscWinBase> oldFrame(old);
    waiting->PostMessage(WM_USER + 77, 0, 0);
    ASSERT_TRUE(p.PumpUntil([&] { return returned; }));
    // The test's pumping stands in for the program's own loop, which deletes
    // what was deferred inside its events.
    EXPECT_TRUE(p.PumpUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return oldFrame.isNull();
    }));
    CDiscWinBase* now = p.app.m_pSubWindow;
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now->m_pView, nullptr);
    EXPECT_TRUE(now->IsWindowVisible());
    // A child window's object outlives its window, as the program's do.
    delete child.data();
}

}  // namespace
