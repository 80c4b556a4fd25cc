#pragma once
// The Combine dialog: joins two tracks of the MD deck's current disc. The
// first is the first selected track, else the current one (0 becoming 1);
// the second the second selected track, else the one after the first (1
// after the last). The deck rehearses the pair while the dialog is open;
// the swap button (1014) exchanges them and rehearses again; OK combines,
// Cancel abandons the rehearsal. A change of the system's function
// (configuration 2) closes it.
#include "mdedit/md_edit_dlg.h"
#include "platform/gui/bitmap_button.h"
#include "platform/gui/brush.h"

class CCombineDlg : public CMdEditDlg {
public:
    static constexpr UINT IDD = 105;
    static constexpr UINT kSwapId = 1014;
    static constexpr UINT kTextIllegal = 61211;

    CCombineDlg(int deckCode, Wnd* parent);

    int GetFirst() const { return m_first; }
    int GetSecond() const { return m_second; }
    int GetResult() const { return m_result; }
    int GetTrackCountOfDisc() const { return m_trackCount; }
    // The joined track's number: the first when it comes first, else one
    // less, since the second goes from before it.
    static int ResultOf(int first, int second) { return first < second ? first : first - 1; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnSwap();
    bool PairIsUsable() const;

    int m_first = 1;
    int m_second = 2;
    int m_result = 1;
    int m_trackCount = 0;
    BitmapButton m_swap;
    RECT m_rects[6]{};
    Brush m_staticBrush{kTextBackground};
};
