#pragma once
// MD deck A's play mode: "All discs" or "1 disc", and "MD Seamless" ON or
// OFF. Opened from the dubbing window (the recording side) it shows the
// recording disc mode's title and edits the deck's record-option bits 3
// (all discs) and 2 (MD Seamless) instead, leaving its play mode alone.
#include "mdedit/play_choice_dlg.h"

class CMdDeck;

class CMdPlayModeDlg : public CPlayChoiceDlg {
public:
    static constexpr UINT IDD = 950;
    static constexpr UINT kApplyId = 1105;
    static constexpr UINT kPlayTitleId = 1106;
    static constexpr UINT kRecordTitleId = 1108;

    // recordingSide: non-zero when opened from a dubbing window.
    CMdPlayModeDlg(Wnd* parent, int kind, int recordingSide);

    bool IsRecordingSide() const { return m_recordingSide; }

protected:
    bool OnInitDialog() override;
    int ReadSetting(int pair) override;
    void OnApply() override;
    void DrawHeading(Dc* dc) override;

private:
    CMdDeck* Deck() const;

    bool m_recordingSide;
};
