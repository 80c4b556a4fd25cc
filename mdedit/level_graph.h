#pragma once
// The scrolling left/right level graph of MD deck A's level reports (0xC2,
// five bytes: the left and right levels in bytes 1 and 2, their peaks in 3
// and 4, signed dB): each report shifts the picture two columns left and
// draws the new left and right columns at the right edge, in steps of the
// 16 thresholds, with a peak line over it. Not a window: the dialog that
// shows it places it, feeds it the reports and paints it.
#include "platform/core/types.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/geometry.h"

class Dc;

class CLevelGraph {
public:
    static constexpr int kReportSize = 5;
    static constexpr int kLevelSteps = 16;
    static constexpr int kStepHeight = 7;
    static constexpr signed char kLevelTable[kLevelSteps] = {
        -128, -50, -40, -35, -30, -24, -18, -12, -8, -6, -4, -3, -2, -1, 0, 127};

    // The threshold step of a level in dB, 0-15, and its column's height.
    static int LevelIndex(int level);
    static int BarHeight(int level) { return kStepHeight * (LevelIndex(level) + 1); }

    // Loads bitmaps 893-900 and makes the picture with the background's
    // size, its top-left corner at origin; no peak line until a report.
    void Create(POINT origin);
    void Destroy();
    bool IsCreated() const { return !m_graph.IsNull(); }

    // A report into the picture (not drawn on the screen).
    void AddReport(const BYTE* report);
    // The picture and the peak line, clipped to the rounded graph.
    void Paint(Dc* dc);
    // The four edge bitmaps around the graph.
    void PaintEdges(Dc* dc);

    RECT GetRect() const { return m_rect; }
    int GetPeakLine() const { return m_peakLine; }
    const Bitmap& GetImage() const { return m_graph; }

private:
    // 893 background, 894 blank column, 895 and 896 the level columns,
    // 897-900 the edges top, bottom, left, right.
    Bitmap m_bitmaps[8];
    Bitmap m_graph;
    RECT m_rect{};
    int m_peakLine = 0;
};
