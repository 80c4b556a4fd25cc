#pragma once
// The display panel of the Disc Library view, in grey: the stored discs and
// folders of one disc database (the database item pane), or the tracks of
// the selected stored disc with its header and caption row. The source
// list's selected record decides which is shown. Nothing is edited in
// place here.
#include <memory>

#include "windows/disc_panel.h"
#include "windows/media_binding.h"

class CDbItemPane;
class CListHeaderPane;
class CMediaCaptionPane;
class CTrackPane;

class CDiscTrackPanel : public CDiscPanel, public CMediaBinding {
public:
    static constexpr COLORREF kGrey = RGB(138, 135, 143);
    static constexpr COLORREF kHeaderGrey = RGB(145, 142, 150);
    static constexpr UINT kNameButtonIds[3] = {882, 883, 884};
    // The scroll bar's strip the wheel leaves to the scroll bar itself.
    static constexpr int kWheelStrip = 15;

    CDiscTrackPanel(int kind, Wnd* owner, int flags, int mediaKind);
    ~CDiscTrackPanel() override;

    // The Disc Library panel of an owner window; null when it shows none.
    static CDiscTrackPanel* Of(Wnd* owner);

    void Draw(Dc* dc) override;
    RECT ComputeArea(int area) override;
    void CreatePanes() override;
    void DrawBackground(Dc* dc) override;
    void LoadOuterFrame() override;
    void DrawHeaderBar(Dc* dc) override;
    void LoadHeaderFrame() override;
    void DrawLabels(Dc* dc) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void SetRect(int left, int top, int right, int bottom) override;
    void DrawNameArea(Dc* dc) override;
    int HitTest(int x, int y) override;
    void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;
    void SetNameButtonState(int state) override;
    void InitNameMode(int flags) override;
    // No name text and no name button in the Disc Library.
    void DrawNameModeLabel(Dc*) override {}
    void LoadBitmaps() override;
    void FreeBitmaps() override;
    // The list the source list's selected record asks for.
    CListPane* SelectActiveList() override;
    void UpdateTools() override;
    // Screen coordinates; the shown list scrolls.
    int OnMouseWheel(UINT flags, short delta, int x, int y);

    CTrackPane* GetTrackPane() const;
    CDbItemPane* GetDbItemPane() const;
    CMediaCaptionPane* GetMediaCaption() const;
    CListHeaderPane* GetDiscHeader() const { return m_discHeader.get(); }

protected:
    // Sub-menu "CD" for the CD database, "Normal" otherwise; no click of
    // this panel opens the menu.
    const char* NameMenuName() const override;

private:
    BOOL IsCdOrMd() const;
    // Shows the database item pane for -1 or a folder record, else the
    // tracks; lays the panel out again when that changes. The shown list.
    CListPane* ShowListFor(int record);
    void ShowList(int shown);
    void FillBelowLastRow(Dc* dc);

    std::unique_ptr<CListHeaderPane> m_discHeader;
};
