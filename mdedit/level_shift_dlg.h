#pragma once
// The Level Shift dialog: raises or lowers the level of one whole track of
// the MD deck in steps of 2 dB. The deck rehearses the shift of every level
// the spin shows at once, and a scrolling graph shows MD deck A's left and
// right levels (0xC2 reports) with a peak line; the search buttons run the
// deck back and forward meanwhile. OK carries the shift out as an S.F Edit
// (whose progress the transport panel shows after it); Cancel, or OK at
// 0 dB, abandons it. No report closes the dialog.
#include "link/device_records.h"
#include "mdedit/md_edit_dlg.h"
#include "platform/gui/bitmap.h"
#include "ui/level_shift_spin.h"
#include "ui/skin_part.h"

class CLevelShiftDlg : public CMdEditDlg, public CLevelQuery {
public:
    static constexpr UINT IDD = 116;
    static constexpr int kStartIndex = 6;  // "   0dB"
    static constexpr int kLevelSteps = 16;
    static constexpr int kStepHeight = 7;
    static constexpr signed char kLevelTable[kLevelSteps] = {
        -128, -50, -40, -35, -30, -24, -18, -12, -8, -6, -4, -3, -2, -1, 0, 127};

    CLevelShiftDlg(int deckCode, Wnd* parent);
    ~CLevelShiftDlg() override;

    // The spin's new level: the deck rehearses it (without waiting); the
    // record keeps the level whatever the deck answers.
    int StartLevelQuery(signed char code) override;

    // The level table's step of a level in dB, 0-15, and its bar's height.
    static int LevelIndex(int level);
    static int BarHeight(int level) { return kStepHeight * (LevelIndex(level) + 1); }

    const MdRangeRecord& GetRecord() const { return m_record; }
    RECT GetGraphRect() const { return m_graphRect; }
    int GetPeakLine() const { return m_peakLine; }
    const Bitmap& GetGraphImage() const { return m_graph; }
    CLevelShiftSpin& GetSpin() { return m_spin; }
    RECT GetSearchBackRect() const { return m_searchBack.GetRect(); }
    RECT GetSearchForwardRect() const { return m_searchForward.GetRect(); }

    // A level report's five bytes into the graph, then onto the screen.
    void DrawLevelGraph(const BYTE* report);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    void OnPaint() override;
    bool OnEraseBkgnd(Dc* dc) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnDeviceNotify(WPARAM code, LPARAM lParam) override;

private:
    void PaintGraph(Dc* dc);
    void PlaceSearchButtons();
    // Holds the search button down while the mouse button is, the deck
    // searching meanwhile.
    void RunSearch(CSkinPart& button, bool forward);
    CMdDeck* DeckA() const;

    CSkinPart m_searchBack;
    CSkinPart m_searchForward;
    MdRangeRecord m_record;
    int m_startIndex = kStartIndex;
    CLevelShiftSpin m_spin;
    // 893 background, 894 blank column, 895 and 896 the level columns,
    // 897-900 the edges top, bottom, left, right.
    Bitmap m_graphBitmaps[8];
    Bitmap m_graph;
    RECT m_graphRect{26, 52, 26 + 187, 52 + 112};
    // Below the graph until the first report: no peak is shown.
    int m_peakLine = 52 + 112;
    bool m_levelsAsked = false;
};
