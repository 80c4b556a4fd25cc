#pragma once
// The caption row of the Disc Library's track list: a label naming the
// database (CD, MD or PCCD) and the stored disc's title, in the library's
// colours. Nothing is edited here; the label box still drags the disc.
#include <string>

#include "windows/caption_pane.h"
#include "windows/media_binding.h"

class CMediaCaptionPane : public CCaptionPane, public CMediaBinding {
public:
    static constexpr COLORREF kFill = RGB(138, 135, 143);
    static constexpr COLORREF kLabelText = RGB(255, 255, 255);
    static constexpr int kLabelLeft = 10;
    static constexpr int kLabelRight = 66;
    // The caption colour table's row of this view.
    static constexpr int kColourRow = 2;

    CMediaCaptionPane(int kind, Wnd* owner, int flags, int mediaKind);
    ~CMediaCaptionPane() override;

    void DrawLabelBox(Dc* dc, CComponent* component) override;
    void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;
    // There is never an editor to end.
    void EndEdit(int close, int back) override;
    void GetTitles(std::string& first, std::string& second, CComponent* component) override;
    void GetTitleForEdit(std::string& text, int line) override;
    void GetDiscTitle(int which, std::string& text) override;
    void OnTitleClick(int, int) override {}
    int IsEditActive() override { return kColourRow; }
    BOOL IsTwoLines() override;

    // Where a press starts the drag of the disc.
    RECT GetMediaLabelBox() const;
    int GetRecord() const { return m_record; }
    // "CD", "MD", "PCCD"; empty for any other kind.
    const char* MediaLabel() const;

private:
    // The panel shows the database item pane instead of the tracks.
    BOOL IsItemPaneShown() const;

    int m_record = -1;
};
