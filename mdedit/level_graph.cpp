/*
 * Keeps a bitmap of past levels and adds two pixel columns to it for each report. Create must run
 * before reports count; until then, and after Destroy, AddReport and the paint methods return at
 * once. AddReport changes the stored picture and the peak line, and the owner then calls Paint to
 * show them.
 */
#include "mdedit/level_graph.h"

#include <algorithm>

#include "platform/gui/dc.h"
#include "platform/gui/pen.h"
#include "platform/gui/rgn.h"

namespace {

// The ids stand in the order of the enum below, which indexes m_bitmaps.
constexpr UINT kGraphIds[8] = {893, 894, 895, 896, 897, 898, 899, 900};
enum { kBackground, kBlank, kLeft, kRight, kTop, kBottom, kLeftEdge, kRightEdge };
constexpr int kDefaultWidth = 187;
constexpr int kDefaultHeight = 112;
constexpr int kEdge = 6;
constexpr COLORREF kPeakColour = 0x9D81DE;

void Blit(Dc* dc, Bitmap& bitmap, int x, int y, int w, int h, int sx, int sy) {
    if (bitmap.IsNull()) {
        return;
    }
    Dc memory;
    memory.CreateCompatibleDC(dc);
    Bitmap* old = memory.SelectObject(&bitmap);
    dc->BitBlt(x, y, w, h, &memory, sx, sy, SRCCOPY);
    memory.SelectObject(old);
}

}  // namespace

// Takes the first threshold not below the level: -45 gives step 2 and a bar of 21 pixels, 0 gives
// step 14 and 105. Levels above 127 fall through to the last step.
int CLevelGraph::LevelIndex(int level) {
    for (int i = 0; i < kLevelSteps; ++i) {
        if (kLevelTable[i] >= level) {
            return i;
        }
    }
    return kLevelSteps - 1;
}

void CLevelGraph::Create(POINT origin) {
    for (int i = 0; i < 8; ++i) {
        m_bitmaps[i].LoadBitmap(kGraphIds[i]);
    }
    const Bitmap& background = m_bitmaps[kBackground];
    // Without the background bitmap the graph still gets a usable size; 112 is also the height of
    // a full bar, 16 * 7.
    const int w = background.IsNull() ? kDefaultWidth : background.Width();
    const int h = background.IsNull() ? kDefaultHeight : background.Height();
    m_graph.CreateBitmap(w, h, 32);
    Dc dc;
    dc.CreateCompatibleDC(nullptr);
    Bitmap* old = dc.SelectObject(&m_graph);
    Blit(&dc, m_bitmaps[kBackground], 0, 0, w, h, 0, 0);
    dc.SelectObject(old);
    m_rect = RECT{origin.x, origin.y, origin.x + w, origin.y + h};
    m_peakLine = 0;
}

void CLevelGraph::Destroy() {
    for (Bitmap& b : m_bitmaps) {
        b.DeleteObject();
    }
    m_graph.DeleteObject();
}

void CLevelGraph::AddReport(const BYTE* report) {
    if (m_graph.IsNull()) {
        return;
    }
    const int w = m_graph.Width();
    const int h = m_graph.Height();
    const auto level = [report](int i) {
        // The bytes are signed, so 0xF4 is -12.
        return static_cast<int>(static_cast<signed char>(report[i]));
    };
    // The louder peak sets the line, in the owner's coordinates: with the bottom at 164 a peak of
    // -12 gives a bar of 56 and a line at 108.
    m_peakLine = m_rect.bottom - BarHeight(std::max(level(3), level(4)));
    Dc dc;
    dc.CreateCompatibleDC(nullptr);
    Bitmap* old = dc.SelectObject(&m_graph);
    // Two columns to the left: the new ones come in at the right.
    Bitmap before;
    // The shift reads from a copy, since the picture is already selected as the target and the two
    // areas overlap.
    before.Attach(m_graph.Image().copy());
    Blit(&dc, before, 0, 0, w - 2, h, 2, 0);
    Blit(&dc, m_bitmaps[kBlank], w - 2, 0, 2, h, 0, 0);
    // A background lower than a full bar would otherwise give a negative source row.
    const int left = std::min(BarHeight(level(1)), h);
    const int right = std::min(BarHeight(level(2)), h);
    // Copies the lowest rows of the column bitmap, so a bar grows from the bottom and each height
    // keeps its own colour.
    Blit(&dc, m_bitmaps[kLeft], w - 2, h - left, 1, left, 0, h - left);
    Blit(&dc, m_bitmaps[kRight], w - 1, h - right, 1, right, 0, h - right);
    dc.SelectObject(old);
}

void CLevelGraph::Paint(Dc* dc) {
    if (m_graph.IsNull()) {
        return;
    }
    const RECT& g = m_rect;
    Rgn round;
    round.CreateRoundRectRgn(g.left, g.top, g.right, g.bottom, 6, 6);
    dc->SelectClipRgn(&round);
    Blit(dc, m_graph, g.left, g.top, g.Width(), g.Height(), 0, 0);
    if (m_peakLine != 0) {
        Pen pen(PS_SOLID, 1, kPeakColour);
        Pen* old = dc->SelectObject(&pen);
        dc->MoveTo(g.left, m_peakLine);
        dc->LineTo(g.right, m_peakLine);
        dc->SelectObject(old);
    }
    // The caller goes on drawing with this DC, so the clip must not stay.
    dc->SelectClipRgn(nullptr);
}

void CLevelGraph::PaintEdges(Dc* dc) {
    if (m_graph.IsNull()) {
        return;
    }
    const RECT& g = m_rect;
    const auto edge = [&](int which, int x, int y) {
        Bitmap& b = m_bitmaps[which];
        Blit(dc, b, x, y, b.Width(), b.Height(), 0, 0);
    };
    edge(kTop, g.left - kEdge, g.top - kEdge);
    edge(kBottom, g.left - kEdge, g.bottom);
    edge(kLeftEdge, g.left - kEdge, g.top - kEdge);
    // The right edge reaches two pixels into the graph, so the picture has to be painted after the
    // edges.
    edge(kRightEdge, g.right - 2, g.top - kEdge);
}
