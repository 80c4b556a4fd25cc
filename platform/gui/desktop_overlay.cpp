/*
 * Lends out device contexts that draw on one shared, click-through window spanning the desktop.
 * The first borrower blanks the back buffer and shows the window, and the last release hides it.
 * Painting copies the buffer to the screen with black pixels made transparent.
 */
#include "platform/gui/desktop_overlay.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include "platform/gui/client_dc.h"

DesktopOverlay& DesktopOverlay::Get() {
    // Built on first use and never deleted, so the pointer stays valid until exit.
    static DesktopOverlay* overlay = [] {
        auto* o = new DesktopOverlay;
        QRect area(0, 0, 1024, 768);
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            area = s->virtualGeometry();
        }
        o->setAttribute(Qt::WA_TranslucentBackground);
        o->setAttribute(Qt::WA_TransparentForMouseEvents);
        o->SetBackgroundColor(0);
        o->Create(nullptr,
                  {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()},
                  WS_POPUP, 0, WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
        o->setWindowFlag(Qt::WindowTransparentForInput, true);
        o->setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
        return o;
    }();
    return *overlay;
}

Dc* DesktopOverlay::GetDesktopDc() {
    DesktopOverlay& o = Get();
    // Only the step from 0 to 1 clears, so a second borrower keeps what the first drew.
    if (o.m_users++ == 0) {
        o.BackBuffer().fill(0xFF000000u);
        o.ShowWindow(SW_SHOWNA);
    }
    return new ClientDc(&o);
}

void DesktopOverlay::ReleaseDesktopDc(Dc* dc) {
    delete dc;
    DesktopOverlay& o = Get();
    // The test above zero keeps a surplus release from driving the count negative.
    if (o.m_users > 0 && --o.m_users == 0) {
        o.ShowWindow(SW_HIDE);
    }
}

void DesktopOverlay::paintEvent(QPaintEvent* e) {
    // Black is the desktop showing through; anything else was drawn.
    QPainter p(this);
    // Source mode overwrites alpha too; blending would let transparent pixels leave old ones
    // standing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : e->region()) {
        QImage part = BackBuffer().copy(r).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < part.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x) {
                // Alpha is masked off: 0xFF000000 becomes 0, while 0xFFFFFFFF stays opaque.
                if ((line[x] & 0xFFFFFF) == 0) {
                    line[x] = 0;
                }
            }
        }
        p.drawImage(r.topLeft(), part);
    }
}
