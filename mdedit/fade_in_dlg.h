#pragma once
// The Fade in dialog: a fade from the start of a track, 5 s unless the track
// is shorter. The deck places the fade's end while the dialog is untouched.
#include "mdedit/fade_dlg.h"

class CFadeInDlg : public CFadeDlg {
public:
    static constexpr UINT IDD = 108;
    CFadeInDlg(int deckCode, Wnd* parent) : CFadeDlg(IDD, deckCode, parent, 0) {}

protected:
    MdRangeRecord OpeningRecord(int track) const override;
    void TakeOpeningAnswer() override;
    void OnStartPoint(int position) override;
    void OnRateReport(WPARAM wParam, LPARAM lParam) override;
    void PutBackPlaceholders() override;
    void PlaceHandles() override;

private:
};
