#pragma once
// Bitmaps drawn by the tests into a resource folder of their own, and a
// window whose back buffer the drawables paint on.
#include <memory>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "platform/gui/client_dc.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/wnd.h"
#include "ui/list_pane.h"
#include "ui/skin_part.h"

namespace uitest {

// A resource root in a temporary folder; the program's root comes back when
// it goes.
class SkinRoot {
public:
    SkinRoot() {
        QDir(m_dir.path()).mkpath(QStringLiteral("bitmaps"));
        ResourceStore::Get().SetRoot(m_dir.path());
        CSkinPart::FreeSharedSheet();
    }
    ~SkinRoot() {
        CSkinPart::FreeSharedSheet();
        ResourceStore::Get().SetRoot(QStringLiteral(":/tessaly"));
    }
    void Add(int id, const QImage& image) const {
        image.save(m_dir.path() + QStringLiteral("/bitmaps/%1.png").arg(id));
    }
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Every pixel names its own place: tag in the top bits, then x and y, so a
// copied pixel tells which bitmap and which source pixel it came from.
inline QRgb Coded(int tag, int x, int y) {
    return 0xFF000000u | (static_cast<QRgb>(tag) << 20) | (static_cast<QRgb>(x) << 10) |
           static_cast<QRgb>(y);
}
inline QImage CodedImage(int tag, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.setPixel(x, y, Coded(tag, x, y));
        }
    }
    return image;
}
inline QImage Solid(int w, int h, QRgb c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}
// A monochrome mask: black where paint(x, y) holds.
template <typename F>
QImage Mask(int w, int h, F black) {
    QImage image(w, h, QImage::Format_Mono);
    image.setColorCount(2);
    image.setColor(0, qRgb(0, 0, 0));
    image.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.setPixel(x, y, black(x, y) ? 0 : 1);
        }
    }
    return image;
}

// An offscreen window whose back buffer starts as a checkerboard of two
// colours, so that anything left visible is told from anything drawn.
class Canvas : public Wnd {
public:
    static constexpr QRgb kLight = 0xFFE0E0E0u;
    static constexpr QRgb kDark = 0xFF202020u;

    Canvas(int w = 200, int h = 120) {
        Create(nullptr, {0, 0, w, h}, WS_POPUP | WS_VISIBLE);
        Pattern();
        m_dc = std::make_unique<ClientDc>(this);
    }
    static QRgb PatternAt(int x, int y) { return ((x + y) & 1) ? kDark : kLight; }
    void Pattern() {
        for (int y = 0; y < BackBuffer().height(); ++y) {
            for (int x = 0; x < BackBuffer().width(); ++x) {
                BackBuffer().setPixel(x, y, PatternAt(x, y));
            }
        }
    }
    QRgb At(int x, int y) { return BackBuffer().pixel(x, y) | 0xFF000000u; }
    bool Untouched(int x, int y) { return At(x, y) == PatternAt(x, y); }
    Dc* dc() { return m_dc.get(); }

private:
    std::unique_ptr<ClientDc> m_dc;
};

// A canvas that hands its presses and releases to the list on it, as a
// component window hands them to its display panel's list.
struct ListCanvas : Canvas {
    ListCanvas() : Canvas(480, 400) {}
    void OnLButtonDown(UINT flags, POINT pt) override {
        if (list != nullptr) {
            list->OnLButtonDown(flags, pt.x, pt.y);
        }
    }
    void OnLButtonUp(UINT flags, POINT pt) override {
        if (list != nullptr) {
            list->OnLButtonUp(flags, pt.x, pt.y);
        }
    }
    CListPane* list = nullptr;
};

}  // namespace uitest
