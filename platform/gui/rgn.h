#pragma once
// A region of pixels: rectangles, rounded rectangles, ellipses and their
// combinations.
#include <functional>

#include <QRegion>

#include "platform/gui/geometry.h"
#include "platform/gui/gui_defs.h"

class Rgn {
public:
    Rgn() = default;
    bool CreateRectRgn(int left, int top, int right, int bottom);
    bool CreateRectRgnIndirect(const RECT& r) {
        return CreateRectRgn(r.left, r.top, r.right, r.bottom);
    }
    // Corners rounded with an ellipse of ellipseW x ellipseH.
    bool CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseW, int ellipseH);
    bool CreateEllipticRgn(int left, int top, int right, int bottom);
    bool CreatePolygonRgn(const POINT* points, int count);
    // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY of a and b into this one;
    // returns NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int CombineRgn(const Rgn* a, const Rgn* b, int mode);
    int OffsetRgn(int dx, int dy);
    bool PtInRegion(int x, int y) const { return m_region.contains(QPoint(x, y)); }
    RECT GetRgnBox() const;
    void DeleteObject() { m_region = QRegion(); }
    const QRegion& Region() const { return m_region; }
    void SetRegion(const QRegion& region) { m_region = region; }

private:
    QRegion m_region;
};
