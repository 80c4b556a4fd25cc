#pragma once
// The Level Shift dialog: raises or lowers the level of one whole track of
// the MD deck in steps of 2 dB. The deck rehearses the shift of every level
// the spin shows at once, and a scrolling graph shows MD deck A's left and
// right levels (0xC2 reports) with a peak line; the search buttons run the
// deck back and forward meanwhile. OK carries the shift out as an S.F Edit
// (whose progress the transport panel shows after it); Cancel, or OK at
// 0 dB, abandons it. No report closes the dialog.
#include "link/device_records.h"
#include "mdedit/level_graph.h"
#include "mdedit/md_edit_dlg.h"
#include "platform/gui/bitmap.h"
#include "ui/level_shift_spin.h"
#include "ui/skin_part.h"

class CLevelShiftDlg : public CMdEditDlg, public CLevelQuery {
public:
    static constexpr UINT IDD = 116;
    static constexpr int kStartIndex = 6;  // "   0dB"

    CLevelShiftDlg(int deckCode, Wnd* parent);
    ~CLevelShiftDlg() override;

    // The spin's new level: the deck rehearses it (without waiting); the
    // record keeps the level whatever the deck answers.
    int StartLevelQuery(signed char code) override;

    // A level's bar height in the graph.
    static int BarHeight(int level) { return CLevelGraph::BarHeight(level); }

    const MdRangeRecord& GetRecord() const { return m_record; }
    RECT GetGraphRect() const { return m_graph.GetRect(); }
    // The graph's bottom until the first report.
    int GetPeakLine() const;
    const Bitmap& GetGraphImage() const { return m_graph.GetImage(); }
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
    void PlaceSearchButtons();
    CMdDeck* DeckA() const;

    CSkinPart m_searchBack;
    CSkinPart m_searchForward;
    MdRangeRecord m_record;
    int m_startIndex = kStartIndex;
    CLevelShiftSpin m_spin;
    CLevelGraph m_graph;
    bool m_levelsAsked = false;
};
