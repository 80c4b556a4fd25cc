#pragma once
// The Fade out dialog: a fade to the end of a track, 5 s unless the track is
// shorter. The deck places the fade's start and the track's end while the
// dialog is untouched; the end the deck reported at the open bounds every
// later end.
#include "mdedit/fade_dlg.h"

class CFadeOutDlg : public CFadeDlg {
public:
    static constexpr UINT IDD = 114;
    CFadeOutDlg(int deckCode, Wnd* parent) : CFadeDlg(IDD, deckCode, parent, 1) {}

    int GetTrackEnd() const { return m_trackEnd; }

protected:
    MdRangeRecord OpeningRecord(int track) const override;
    void TakeOpeningAnswer() override;
    void OnStartPoint(int position) override;
    void OnRateReport(WPARAM wParam, LPARAM lParam) override;
    void PutBackPlaceholders() override;
    void PlaceHandles() override;

private:
    // Start and end from the record's answered points, the base at the end.
    void TakeAnsweredPoints();

    int m_trackEnd = 0;
};
