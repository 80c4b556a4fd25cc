// Where the program's popups open with the main bar docked at the top and
// at the bottom of the work area: the File Media add button's open dialog,
// the timer play dialog's source list and the Disc Property genre menu,
// each opened by a press at its button, open clear of the bar, the long
// lists cut to the room beside it. Each is pictured over the bar.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QMenu>
#include <QTimer>

#include "app/disc_info_dlg.h"
#include "app/main_frame.h"
#include "model/audio_file_deck.h"
#include "model/disc_database.h"
#include "model/orvalis_doc.h"
#include "platform/core/folders.h"
#include "platform/core/profile.h"
#include "platform/gui/dialog.h"
#include "platform/gui/file_dialog.h"
#include "platform/gui/key_state.h"
#include "platform/gui/menu.h"
#include "platform/gui/shell.h"
#include "platform/gui/test_input.h"
#include "tests/support/test_pictures.h"
#include "tests/windows/program_rig.h"
#include "timer/timer_program_dlg.h"
#include "timer/timer_play_view.h"
#include "timer/timer_win.h"
#include "ui/item_pane.h"
#include "ui/menu_drop_down_edit.h"
#include "windows/disc_panel.h"
#include "windows/source_panel.h"
#include "windows/transport_panel.h"

namespace {

RECT RectOf(const QRect& g) {
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

bool Overlaps(const RECT& a, const RECT& b) {
    RECT both{};
    return IntersectRect(&both, a, b);
}

// The program with its bar docked at the top or the bottom of the work area.
struct BarProgram : wintest::Program {
    BarProgram(sim::Scenario s, bool atTop)
        : wintest::Program(
              std::move(s),
              [atTop] {
                  const RECT work = gui::GetWorkArea();
                  const int y = atTop ? work.top : work.bottom - CMainFrame::kBarHeightWithToolBar;
                  profile::WriteProfileString("MainBar", "Position", "0," + std::to_string(y));
              }),
          where(atTop ? "top" : "bottom") {}
    RECT Bar() const {
        RECT r{};
        app.GetMainFrame()->GetWindowRect(&r);
        return r;
    }
    // The part of the work area beside the bar.
    RECT Room() const {
        const RECT work = gui::GetWorkArea();
        const RECT bar = Bar();
        return bar.top - work.top > work.bottom - bar.bottom
                   ? RECT{work.left, work.top, work.right, bar.top}
                   : RECT{work.left, bar.bottom, work.right, work.bottom};
    }
    // The popup where it opened, clear of the bar and inside the room
    // beside it, pictured over the windows under it.
    void ExpectClear(const RECT& r, std::initializer_list<QWidget*> under, QWidget* popup,
                     const std::string& name) {
        SCOPED_TRACE(name);
        const RECT room = Room();
        EXPECT_FALSE(Overlaps(r, Bar()))
            << r.left << "," << r.top << " " << r.right << "," << r.bottom;
        EXPECT_GE(r.top, room.top);
        EXPECT_LE(r.bottom, room.bottom);
        const RECT work = gui::GetWorkArea();
        QImage image(work.Width(), work.Height(), QImage::Format_RGB32);
        image.fill(qRgb(0x30, 0x50, 0x70));
        QPainter painter(&image);
        std::vector<QWidget*> windows{app.GetMainFrame()};
        windows.insert(windows.end(), under);
        windows.push_back(popup);
        for (QWidget* w : windows) {
            if (w != nullptr && w->isVisible()) {
                painter.drawPixmap(w->frameGeometry().topLeft() - QPoint(work.left, work.top),
                                   w->grab());
            }
        }
        painter.end();
        EXPECT_FALSE(
            testpictures::Save(image, QString::fromStdString(name + "-bar-" + where)).isEmpty());
    }
    // A user's press and release at a place of a window.
    void Click(Wnd* wnd, int x, int y) {
        gui::test::Click(wnd, x, y);
        Settle();
    }
    // The same on a row of a list of the window, at its text.
    void ClickRow(Wnd* wnd, CItemPane& list, int row) {
        RECT r{};
        list.GetRowRect(row, &r);
        ASSERT_LT(r.top, r.bottom) << row;
        Click(wnd, r.left + 30, (r.top + r.bottom) / 2);
    }
    // The same at a button, whose press holds until the release comes from
    // the event loop, as the window system sends it.
    void PressAt(Wnd* wnd, int x, int y) {
        ASSERT_TRUE(gui::test::UserClicks(wnd, x, y, 1));
        Settle();
    }
    // At a button of the Sub Window's panel, once it can be pressed.
    void Press(CDiscWin* view, int code) {
        CTransportPanel* panel = view->GetTransportPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(PumpUntil([&] {
            return panel->IsButtonShown(code) && !panel->GetButton(code).IsDisabled() &&
                   !panel->GetButton(code).IsHidden();
        })) << code;
        const RECT r = panel->GetButton(code).GetRect();
        PressAt(view, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    std::string where;
};

// Watches for the popup (a menu or a dropped list) shown while it lives:
// `shown` runs on it once it is up and has kept one place and size for a
// number of event-loop turns (Qt and the window system may still move it
// after it shows), then it is closed as Escape would.
class PopupWatch {
public:
    explicit PopupWatch(std::function<void(QWidget&)> shown) : m_shown(std::move(shown)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* popup = QApplication::activePopupWidget();
            if (m_seen || popup == nullptr || !popup->isVisible()) {
                m_steadyTurns = 0;
                return;
            }
            const QRect now = popup->frameGeometry();
            if (popup != m_watched || now != m_last) {
                m_watched = popup;
                m_last = now;
                m_steadyTurns = 0;
                return;
            }
            if (++m_steadyTurns < kSteadyTurns) {
                return;
            }
            m_seen = true;
            rect = RectOf(now);
            m_shown(*popup);
            popup->close();
        });
        m_timer.start(5);
    }
    bool Seen() const { return m_seen; }
    RECT rect{};

private:
    static constexpr int kSteadyTurns = 20;
    std::function<void(QWidget&)> m_shown;
    QTimer m_timer;
    QPointer<QWidget> m_watched;
    QRect m_last;
    int m_steadyTurns = 0;
    bool m_seen = false;
};

// A press and release at the middle of a skinned field's drop button.
void PressDropButton(CSkinEdit& field) {
    const RECT b = field.GetDropButtonRect();
    const POINT on{(b.left + b.right) / 2 + 4, (b.top + b.bottom) / 2};
    QTimer::singleShot(0, &field, [&field, on] {
        gui::test::MouseMove(&field, on.x, on.y, true);
        gui::test::MouseUp(&field, on.x, on.y);
    });
    gui::test::MouseDown(&field, on.x, on.y);
    gui::test::Pump();
}

template <typename T>
T* ChildOf(QWidget& parent) {
    for (QWidget* w : parent.findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<T*>(w)) {
            return found;
        }
    }
    return nullptr;
}

sim::Scenario System() {
    std::error_code ec;
    std::filesystem::remove_all(folders::ProgramFolder() / "Database", ec);
    sim::Scenario s = apptest::ModelScenario("QX-A230", sim::Transport::kSerial);
    sim::Disc cd;
    cd.slot = 1;
    cd.title = "Harbour Lights";
    cd.seconds = {185, 240, 200};
    s.cdDiscs.push_back(cd);
    s.timer.reports = false;
    s.timer.clockSet = true;
    s.timer.programs[0] = {1, 1, 255, 7, 30, 255, 8, 30, 2, 0, 255, 255};
    s.timer.programmedMask = 0x01;
    return s;
}

// The File Media add button of an album: Qt's own open dialog opens over
// the Sub Window, clear of the bar.
TEST(PopupPlaceSim, TheFileMediaAddButtonsOpenDialogOpensClearOfTheBar) {
    for (const bool atTop : {true, false}) {
        BarProgram p(System(), atTop);
        SCOPED_TRACE(p.where);
        ASSERT_TRUE(p.started);
        CDiscWin* view = p.PressToolbar(COrvalisView::kRowFileMedia);
        ASSERT_NE(view, nullptr);
        auto* files = dynamic_cast<CAudioFileDeck*>(view->GetComponent());
        ASSERT_NE(files, nullptr);
        CItemPane* tree = view->GetSourcePanel()->GetFileMediaTree();
        ASSERT_NE(tree, nullptr);
        // A new album at the root, then its row pressed.
        p.ClickRow(view, *tree, 1);
        p.Press(view, 36);
        int albumRow = 0;
        for (int row = 1; row <= tree->CountVisibleItems(); ++row) {
            const ListItem* item = tree->GetItem(tree->FindItemByRow(row));
            if (item != nullptr && item->record >= 0 && tree->GetItemDbState(item->record) == 2 &&
                files->GetTrackCount(item->record) == 0) {
                albumRow = row;
            }
        }
        ASSERT_GT(albumRow, 0);
        p.ClickRow(view, *tree, albumRow);

        std::vector<RECT> shown;
        gui::SetFileDialogScript(nullptr);
        gui::SetFileDialogHook([&](QWidget& d) {
            shown.push_back(RectOf(d.frameGeometry()));
            p.ExpectClear(shown.back(), {view->window()}, &d, "file-media-open");
            static_cast<QFileDialog&>(d).reject();
        });
        p.Press(view, 34);
        gui::SetFileDialogHook(nullptr);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(files->GetTrackCount(tree->GetCurrentRecord()), 0);
    }
}

// The timer play dialog's source field: its list of sources opens clear of
// the bar, no taller than the room beside it.
TEST(PopupPlaceSim, TheTimerPlayDialogsSourceListOpensClearOfTheBar) {
    for (const bool atTop : {true, false}) {
        BarProgram p(System(), atTop);
        SCOPED_TRACE(p.where);
        ASSERT_TRUE(p.started);
        gui::SetKeyDown(VK_LBUTTON, false);
        CSkinPart* timerButton = nullptr;
        for (int slot = 0; slot < p.bar->GetToolbarButtonCount(); ++slot) {
            if (p.bar->GetToolbarButton(slot)->GetTag() ==
                static_cast<DWORD>(COrvalisView::kRowTimer)) {
                timerButton = p.bar->GetToolbarButton(slot);
            }
        }
        ASSERT_NE(timerButton, nullptr);
        const RECT b = timerButton->GetRect();
        POINT at{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
        POINT screen = at;
        p.bar->ClientToScreen(&screen);
        gui::SetCursorPos(screen.x, screen.y);
        p.PressAt(p.bar, at.x, at.y);
        CTimerWin* const& timer = p.app.m_pTimerWindow;
        ASSERT_TRUE(p.PumpUntil([&] { return timer != nullptr && timer->IsWindowVisible(); }));
        p.Settle();

        bool listed = false;
        int items = 0;
        Dialog::SetModalHook([&](Dialog& d) {
            if (d.GetTemplateId() == CTimerPlayDlg::kTemplateId) {
                auto* source = ChildOf<CMenuDropDownEdit>(d);
                EXPECT_NE(source, nullptr);
                if (source != nullptr) {
                    items = source->GetPopup().GetMenuItemCount();
                    gui::test::Pump();
                    PopupWatch watch([&](QWidget& list) {
                        p.ExpectClear(RectOf(list.frameGeometry()), {timer, &d}, &list,
                                      "timer-source-list");
                    });
                    PressDropButton(*source);
                    p.PumpUntil([&] { return watch.Seen(); });
                    listed = watch.Seen();
                }
            }
            d.EndDialog(IDCANCEL);
        });
        gui::test::DoubleClick(timer->GetPlayView(), 120, 8);
        EXPECT_TRUE(p.PumpUntil([&] { return listed; }));
        Dialog::SetModalHook(nullptr);
        EXPECT_GT(items, 0);
    }
}

// A disc stored with one titled track, shown in the Disc Library from the
// bar and pressed in its media list; the Sub Window's view.
CDiscWin* ShowStoredDisc(BarProgram& p) {
    CDiscDatabase* db = p.app.GetDocument()->GetDiscDatabase(COrvalisDoc::kDbCd);
    DiscInfo info;
    CopyText(info.titleA, "Stored A");
    const int stored = db->AddDisc(info);
    EXPECT_GE(stored, 0);
    EXPECT_GE(db->InsertBlankTrack(stored, 0), 0);
    EXPECT_EQ(db->SetTrackTitle(stored, 1, 0, "Lone Track"), 0);
    CDiscWin* view = p.PressToolbar(COrvalisView::kRowCd);
    if (view == nullptr) {
        return nullptr;
    }
    view = p.PressToolbar(COrvalisView::kRowLibrary);
    if (view == nullptr) {
        return nullptr;
    }
    p.Settle();
    CItemPane* media = view->GetSourcePanel()->GetShownList();
    int row = 0;
    for (int r = 1; media != nullptr && r <= media->CountVisibleItems(); ++r) {
        const ListItem* item = media->GetItem(media->FindItemByRow(r));
        if (item != nullptr && item->record == stored) {
            row = r;
        }
    }
    EXPECT_GT(row, 0);
    if (row == 0) {
        return nullptr;
    }
    p.ClickRow(view, *media, row);
    return view;
}

// Disc Property on a stored disc: the genre field's menu opens clear of the
// bar, no taller than the room beside it.
TEST(PopupPlaceSim, TheDiscPropertyGenreMenuOpensClearOfTheBar) {
    for (const bool atTop : {true, false}) {
        BarProgram p(System(), atTop);
        SCOPED_TRACE(p.where);
        ASSERT_TRUE(p.started);
        CDiscWin* view = ShowStoredDisc(p);
        ASSERT_NE(view, nullptr);

        bool listed = false;
        int genres = 0;
        Dialog::SetModalHook([&](Dialog& d) {
            if (auto* dlg = dynamic_cast<CDiscInfoDlg*>(&d)) {
                CGenreCombo& genre = dlg->GetGenreField();
                gui::test::Pump();
                PopupWatch watch([&](QWidget& menu) {
                    genres = genre.GetMenu().GetMenuItemCount();
                    p.ExpectClear(RectOf(menu.frameGeometry()), {view->window(), &d}, &menu,
                                  "disc-property-genres");
                });
                PressDropButton(genre);
                p.PumpUntil([&] { return watch.Seen(); });
                listed = watch.Seen();
            }
            d.EndDialog(IDCANCEL);
        });
        p.Press(view, 37);
        Dialog::SetModalHook(nullptr);
        EXPECT_TRUE(listed);
        EXPECT_GT(genres, 0);
    }
}

// The text popup of a stored disc's track list, opened by a right click on
// the list, and the "Save As" dialog of its CSV item, chosen by a click on
// the item: both open clear of the bar.
TEST(PopupPlaceSim, TheTextPopupAndItsCsvSaveAsOpenClearOfTheBar) {
    for (const bool atTop : {true, false}) {
        BarProgram p(System(), atTop);
        SCOPED_TRACE(p.where);
        ASSERT_TRUE(p.started);
        CDiscWin* view = ShowStoredDisc(p);
        ASSERT_NE(view, nullptr);
        std::vector<RECT> saves;
        gui::SetFileDialogScript(nullptr);
        gui::SetFileDialogHook([&](QWidget& d) {
            saves.push_back(RectOf(d.frameGeometry()));
            p.ExpectClear(saves.back(), {view->window()}, &d, "csv-save-as");
            static_cast<QFileDialog&>(d).reject();
        });
        bool chosen = false;
        PopupWatch watch([&](QWidget& popup) {
            p.ExpectClear(RectOf(popup.frameGeometry()), {view->window()}, &popup, "text-popup");
            auto* menu = qobject_cast<QMenu*>(&popup);
            ASSERT_NE(menu, nullptr);
            for (QAction* a : menu->actions()) {
                if (a->data().toUInt() == CDiscWin::kCmdSaveCsv && a->isEnabled()) {
                    const QRect r = menu->actionGeometry(a);
                    gui::test::Click(menu, r.center().x(), r.center().y());
                    chosen = true;
                    return;
                }
            }
        });
        const RECT list = view->GetDisplayPanel()->GetListRect();
        gui::test::Click(view, (list.left + list.right) / 2, list.top + 8, true);
        ASSERT_TRUE(p.PumpUntil([&] { return watch.Seen(); }));
        EXPECT_TRUE(chosen);
        EXPECT_TRUE(p.PumpUntil([&] { return saves.size() == 1; }));
        gui::SetFileDialogHook(nullptr);
    }
}

}  // namespace
