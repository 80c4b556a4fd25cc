// Popup menus, dropped lists and file dialogs open in the popup area (the
// work area less a bar's band, at the top or at the bottom) and the long
// ones scroll there. The bar here is a plain window the rules keep clear.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QTimer>

#include "platform/gui/combo_box.h"
#include "platform/gui/file_dialog.h"
#include "platform/gui/menu.h"
#include "platform/gui/placement.h"
#include "platform/gui/shell.h"
#include "platform/gui/test_input.h"
#include "platform/gui/wnd.h"
#include "tests/support/test_pictures.h"

namespace {

constexpr int kBarHeight = 80;
constexpr int kItems = 39;

RECT RectOf(const QRect& g) {
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

bool Inside(const RECT& r, const RECT& area) {
    return r.left >= area.left && r.top >= area.top && r.right <= area.right &&
           r.bottom <= area.bottom;
}

bool Overlaps(const RECT& a, const RECT& b) {
    RECT both{};
    return IntersectRect(&both, a, b);
}

// The popup's frame once it has kept one place and size for a number of
// event-loop turns: Qt and the window system may still move it after it
// shows.
RECT SettledFrame(QWidget* popup) {
    constexpr int kSteadyTurns = 20;
    QElapsedTimer waited;
    waited.start();
    QRect last = popup->frameGeometry();
    for (int steady = 0; steady < kSteadyTurns && waited.elapsed() < 10000;) {
        QThread::msleep(2);
        gui::test::Pump();
        const QRect now = popup->frameGeometry();
        steady = now == last ? steady + 1 : 0;
        last = now;
    }
    return RectOf(last);
}

// A bar across the work area at its top or bottom, kept clear by the rules
// the application would set.
struct Bar {
    explicit Bar(bool atTop) {
        const RECT work = gui::GetWorkArea();
        rect = atTop ? RECT{work.left, work.top, work.right, work.top + kBarHeight}
                     : RECT{work.left, work.bottom - kBarHeight, work.right, work.bottom};
        area = atTop ? RECT{work.left, rect.bottom, work.right, work.bottom}
                     : RECT{work.left, work.top, work.right, rect.top};
        EXPECT_TRUE(wnd.Create(nullptr, rect, WS_POPUP | WS_VISIBLE));
        gui::SetPopupAreaRule([this] { return area; });
        gui::SetPlacementRule([this](const RECT& r) {
            if (!Overlaps(r, rect)) {
                return r;
            }
            const int top =
                rect.top == gui::GetWorkArea().top ? rect.bottom : rect.top - r.Height();
            return RECT{r.left, top, r.right, top + r.Height()};
        });
        where = atTop ? "top" : "bottom";
    }
    ~Bar() {
        gui::SetPopupAreaRule(nullptr);
        gui::SetPlacementRule(nullptr);
        wnd.DestroyWindow();
    }
    // The work area as a screen shows it: the bar, then the windows.
    void Picture(std::initializer_list<QWidget*> windows, const std::string& name) {
        const RECT work = gui::GetWorkArea();
        QImage image(work.Width(), work.Height(), QImage::Format_RGB32);
        image.fill(qRgb(0x30, 0x50, 0x70));
        QPainter painter(&image);
        painter.fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()),
                         QColor(0xCC, 0xCC, 0xCC));
        painter.drawText(QRect(rect.left, rect.top, rect.Width(), rect.Height()), Qt::AlignCenter,
                         QStringLiteral("bar"));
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

    Wnd wnd;
    RECT rect{};
    RECT area{};
    std::string where;
};

// A popup of 39 items opened from the work area's top edge (where a field
// under the bar would open it, and where Qt would start a list too long to
// fit) opens in the popup area, cut to it, and its last item is reached by
// scrolling: End shows it and Return chooses it.
TEST(PopupArea, ALongPopupMenuOpensClearOfTheBarAndScrolls) {
    for (const bool atTop : {true, false}) {
        Bar bar(atTop);
        SCOPED_TRACE(bar.where);
        Wnd owner;
        ASSERT_TRUE(owner.Create(nullptr, {100, 100, 400, 300}, WS_POPUP | WS_VISIBLE));
        Menu menu;
        menu.CreatePopupMenu();
        for (int i = 0; i < kItems; ++i) {
            menu.AppendMenu(MF_STRING, 500 + i, "Source " + std::to_string(i + 1));
        }
        RECT shown{};
        bool lastShownAtEnd = false;
        // A menu that the keys below leave open fails the test, not the run.
        QTimer::singleShot(10000, [] {
            if (QWidget* open = QApplication::activePopupWidget()) {
                open->close();
            }
        });
        QTimer::singleShot(0, [&] {
            auto* qm = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(qm, nullptr);
            shown = SettledFrame(qm);
            bar.Picture({&owner, qm}, "popup-menu-long");
            gui::test::Key(qm, VK_END);
            const QRect last = qm->actionGeometry(qm->actions().back());
            lastShownAtEnd = qm->rect().contains(last);
            gui::test::Key(qm, VK_RETURN);
        });
        const RECT work = gui::GetWorkArea();
        const UINT chosen =
            menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, 120, work.top, &owner);
        EXPECT_EQ(chosen, 500u + kItems - 1);
        EXPECT_TRUE(Inside(shown, bar.area))
            << shown.left << "," << shown.top << " " << shown.right << "," << shown.bottom;
        EXPECT_FALSE(Overlaps(shown, bar.rect));
        // It reaches across the area; the offscreen window system keeps a
        // frame's margin (2) from the screen's edge.
        EXPECT_EQ(shown.bottom, bar.area.bottom);
        EXPECT_LE(shown.top, bar.area.top + 2);
        EXPECT_TRUE(lastShownAtEnd);
        owner.DestroyWindow();
    }
}

// The combo box's dropped list of 39 sources opens clear of the bar, no
// taller than the popup area, and scrolls; the field lies next to the bar.
TEST(PopupArea, TheDroppedListOfAComboBoxOpensClearOfTheBarAndScrolls) {
    for (const bool atTop : {true, false}) {
        Bar bar(atTop);
        SCOPED_TRACE(bar.where);
        const int y = atTop ? bar.area.top : bar.area.bottom - 60;
        Wnd parent;
        ASSERT_TRUE(parent.Create(nullptr, {40, y, 340, y + 60}, WS_POPUP | WS_VISIBLE));
        ComboBox combo;
        ASSERT_TRUE(
            combo.Create(&parent, {16, 16, 216, 40}, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST));
        for (int i = 0; i < kItems; ++i) {
            combo.AddString("Source " + std::to_string(i + 1));
        }
        combo.SetCurSel(kItems / 2);
        auto* qc = combo.findChild<QComboBox*>();
        ASSERT_NE(qc, nullptr);
        gui::test::Click(qc, qc->width() - 6, qc->height() / 2);
        QWidget* list = qc->view()->window();
        ASSERT_TRUE(list->isVisible());
        const RECT shown = SettledFrame(list);
        bar.Picture({&parent, list}, "combo-list-long");
        EXPECT_TRUE(Inside(shown, bar.area))
            << shown.left << "," << shown.top << " " << shown.right << "," << shown.bottom;
        EXPECT_FALSE(Overlaps(shown, bar.rect));
        EXPECT_GT(qc->view()->verticalScrollBar()->maximum(), 0);
        qc->hidePopup();
        parent.DestroyWindow();
    }
}

// Qt's own open and save dialogs, raised from a window that lies over the
// bar, open clear of it, inside the popup area.
TEST(PopupArea, FileDialogsOpenClearOfTheBar) {
    for (const bool atTop : {true, false}) {
        Bar bar(atTop);
        SCOPED_TRACE(bar.where);
        Wnd owner;
        const RECT work = gui::GetWorkArea();
        const RECT over = atTop ? RECT{0, work.top, 400, work.top + 200}
                                : RECT{0, work.bottom - 200, 400, work.bottom};
        ASSERT_TRUE(owner.Create(nullptr, over, WS_POPUP | WS_VISIBLE));
        std::vector<RECT> shown;
        gui::SetFileDialogScript(nullptr);
        gui::SetFileDialogHook([&](QWidget& d) {
            shown.push_back(RectOf(d.frameGeometry()));
            bar.Picture({&owner, &d}, "file-dialog-" + std::to_string(shown.size()));
            static_cast<QFileDialog&>(d).reject();
        });
        gui::FileDialogCall call;
        call.title = "Open";
        call.filter = "Music files (*.mp3)|*.mp3||";
        EXPECT_TRUE(gui::GetOpenFileNames(&owner, call).empty());
        call.title = "Save As";
        call.filter = "CSV (*.csv)|*.csv||";
        call.fileName = "list.csv";
        EXPECT_TRUE(gui::GetSaveFileName(&owner, call).empty());
        gui::SetFileDialogHook(nullptr);
        ASSERT_EQ(shown.size(), 2u);
        for (const RECT& r : shown) {
            EXPECT_TRUE(Inside(r, bar.area))
                << r.left << "," << r.top << " " << r.right << "," << r.bottom;
            EXPECT_FALSE(Overlaps(r, bar.rect));
        }
        owner.DestroyWindow();
    }
}

}  // namespace
