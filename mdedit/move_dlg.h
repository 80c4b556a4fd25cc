#pragma once
// The Move dialog: moves one track of the MD deck's current disc to another
// number. The source is the first selected track, else the current one (0
// becoming 1); the destination starts one after it (1 after the last track)
// and is typed or spun in the number field. A preset pair that cannot be
// moved (one track, or a number past the disc) closes the dialog at once.
// Until the move is done, a change of the deck's current track or of the
// system's function (configuration 2) closes it.
#include "mdedit/md_edit_dlg.h"
#include "platform/gui/brush.h"
#include "ui/number_spin.h"

class CMoveDlg : public CMdEditDlg {
public:
    static constexpr UINT IDD = 103;
    static constexpr UINT kTextIllegal = 61211;

    CMoveDlg(int deckCode, Wnd* parent);

    int GetSource() const { return m_source; }
    int GetDestination() const { return m_destination; }
    int GetTrackCountOfDisc() const { return m_trackCount; }
    bool IsMoved() const { return m_moved; }
    CNumberSpin& GetSpin() { return m_spin; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    void OnDeviceNotify(WPARAM code, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    LRESULT OnCtlColor(UINT message, WPARAM wParam, LPARAM lParam);

    int m_source = 1;
    int m_destination = 1;
    int m_trackCount = 0;
    CNumberSpin m_spin;
    bool m_moved = false;
    RECT m_numberRect{};
    RECT m_firstLabelRect{};
    RECT m_secondLabelRect{};
    Brush m_editBrush{0x000000};
    Brush m_staticBrush{kTextBackground};
};
