// A skinned window built from the layer's pieces alone: a shaped frameless
// popup with a grey body and a masked skin piece drawn on erase, a bitmap
// button, accelerators, file drops, and dragging by the body and the grip.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "platform/gui/bitmap_button.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/dc.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/test_input.h"
#include "platform/gui/wnd.h"

namespace {

constexpr COLORREF kBody = 0xCCCCCC;

class SkinnedSample : public Wnd {
public:
    std::vector<UINT> commands;
    std::vector<std::string> dropped;
    BitmapButton ok;

protected:
    int OnCreate() override {
        m_shape.CreateRoundRectRgn(0, 0, width() + 1, height() + 1, 16, 16);
        SetWindowRgn(&m_shape, false);
        ok.Create(this, {10, 10, 20, 20}, WS_CHILD | WS_VISIBLE, IDOK);
        ok.LoadBitmaps(300, 300);
        ok.SizeToContent();
        DragAcceptFiles(true);
        return 0;
    }
    bool OnEraseBkgnd(Dc* dc) override {
        RECT r = GetClientRect();
        dc->FillSolidRect(r, kBody);
        // The picture 300 through its mask 301, composed off screen first.
        Bitmap image, mask;
        image.LoadBitmap(300);
        mask.LoadBitmap(301);
        Dc imageDc, maskDc, work;
        imageDc.CreateCompatibleDC(dc);
        maskDc.CreateCompatibleDC(dc);
        work.CreateCompatibleDC(dc);
        imageDc.SelectObject(&image);
        maskDc.SelectObject(&mask);
        Bitmap buffer;
        buffer.CreateCompatibleBitmap(dc, 8, 2);
        work.SelectObject(&buffer);
        work.BitBlt(0, 0, 4, 2, dc, 40, 10, SRCCOPY);
        work.BitBlt(4, 0, 4, 2, &maskDc, 0, 0, NOTSRCCOPY);
        work.BitBlt(0, 0, 4, 2, &imageDc, 0, 0, SRCINVERT);
        work.BitBlt(0, 0, 4, 2, &work, 4, 0, SRCAND);
        work.BitBlt(0, 0, 4, 2, dc, 40, 10, SRCINVERT);
        dc->BitBlt(40, 10, 4, 2, &work, 0, 0, SRCCOPY);
        return true;
    }
    void OnLButtonDown(UINT, POINT pt) override {
        const bool grip = pt.x >= width() - 8 && pt.y >= height() - 8;
        ClientToScreen(&pt);
        PostMessage(WM_NCLBUTTONDOWN, grip ? HTBOTTOMRIGHT : HTCAPTION, MAKELPARAM(pt.x, pt.y));
    }
    bool OnCommand(WPARAM wParam, LPARAM) override {
        commands.push_back(LOWORD(wParam));
        return true;
    }
    void OnDropFiles(HDROP drop) override {
        for (UINT i = 0; i < DragQueryFileCount(drop); ++i) {
            dropped.push_back(DragQueryFile(drop, i));
        }
    }

private:
    Rgn m_shape;
};

COLORREF Pixel(Wnd& w, int x, int y) {
    const QRgb p = w.BackBuffer().pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

TEST(SkinnedWindow, DrawsItsSkinAndAnswersLikeTheSystemsWindows) {
    SkinnedSample w;
    ASSERT_TRUE(
        w.Create(nullptr, {100, 100, 260, 180}, WS_POPUP | WS_VISIBLE, 0, WS_EX_TOOLWINDOW));
    gui::test::Pump();

    EXPECT_EQ(Pixel(w, 80, 40), kBody);
    EXPECT_EQ(Pixel(w, 40, 10), RGB(255, 0, 0));  // the picture where the mask is black
    EXPECT_EQ(Pixel(w, 43, 11), RGB(0, 255, 255));
    EXPECT_FALSE(w.mask().contains(QPoint(0, 0)));  // rounded corner
    EXPECT_TRUE(w.mask().contains(QPoint(80, 40)));

    // The bitmap button is its bitmap's size, shows it, and clicks report.
    EXPECT_EQ(w.ok.GetClientRect(), (RECT{0, 0, 4, 2}));
    EXPECT_EQ(Pixel(w.ok, 1, 0), RGB(0, 255, 0));
    gui::test::Click(&w, 11, 10);
    EXPECT_EQ(w.commands, (std::vector<UINT>{IDOK}));

    // An accelerator key becomes its command.
    std::vector<Accel> keys = *ResourceStore::Get().LoadAccelerators(705);
    w.SetAccelerators(&keys);
    gui::test::Key(&w, VK_F1);
    gui::test::Key(&w, 'A', "\x01", Qt::ControlModifier);
    gui::test::Key(&w, 'A', "a");
    EXPECT_EQ(w.commands, (std::vector<UINT>{IDOK, 57670, 57671}));

    // Files dropped from the desktop.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/music/a.mp3")),
                  QUrl::fromLocalFile(QStringLiteral("/music/b.wav"))});
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Straight to the window: Qt's own routing of drops wants a drag under way.
    static_cast<QObject&>(w).event(&drop);
    EXPECT_EQ(w.dropped, (std::vector<std::string>{"/music/a.mp3", "/music/b.wav"}));

    // Dragged by its body, then sized by its grip.
    gui::test::MouseDown(&w, 60, 40);
    gui::test::Pump();
    gui::test::MouseMove(&w, 70, 45, true);
    gui::test::MouseUp(&w, 70, 45);
    RECT r;
    w.GetWindowRect(&r);
    EXPECT_EQ(r, (RECT{110, 105, 270, 185}));
    gui::test::MouseDown(&w, 156, 76);
    gui::test::Pump();
    gui::test::MouseMove(&w, 176, 86, true);
    gui::test::MouseUp(&w, 176, 86);
    w.GetWindowRect(&r);
    EXPECT_EQ(r, (RECT{110, 105, 290, 195}));
    EXPECT_EQ(w.BackBuffer().size(), QSize(180, 90));
}

}  // namespace
