#pragma once
// What the two play-mode dialogs share: pairs of choices on radio cells of
// the shared icon sheet (exactly one of a pair chosen), read from the
// component at the opening and sent only by the template's OK control;
// Enter ends with IDOK and sends nothing. They see no device notifications.
#include <string>
#include <vector>

#include "mdedit/md_edit_dlg.h"
#include "platform/gui/font.h"
#include "ui/skin_part.h"

class CComponent;

class CPlayChoiceDlg : public CMdEditDlg {
public:
    static constexpr int kCdChanger = 0;
    static constexpr int kMdDeckA = 1;
    static constexpr int kOwnKind = 255;
    static constexpr COLORREF kTextColour = 0x954332;
    static constexpr COLORREF kGreyText = 0x8F8F8F;
    static constexpr COLORREF kBackColour = 0xCCCCCC;

    // The component of a kind: 0 the document's CD changer, 1 its MD deck
    // A; null for another kind or without a document.
    static CComponent* ComponentOfKind(int kind);
    // Where choice `index` has its radio cell and its text in a client
    // rectangle.
    static RECT GetCellRect(const RECT& client, int index);
    static POINT GetTextPoint(const RECT& client, int index);

    int GetKind() const { return m_kind; }
    // The component of a kind (kOwnKind: the dialog's own).
    CComponent* GetComponent(int kind = kOwnKind) const;
    int GetChoiceCount() const { return static_cast<int>(m_choices.size()); }
    int IsChosen(int index) const { return m_choices[static_cast<std::size_t>(index)].chosen; }
    const std::string& GetChoiceText(int index) const {
        return m_choices[static_cast<std::size_t>(index)].text;
    }

protected:
    CPlayChoiceDlg(UINT idd, UINT okId, int kind, Wnd* parent, int fontHeight,
                   std::vector<std::string> texts);

    // The setting behind choice pair `index / 2`: 1 chooses the first of
    // the pair, 0 the second.
    virtual int ReadSetting(int pair) = 0;
    // The OK control: the chosen settings to the component.
    virtual void OnApply() = 0;
    // Drawn before the choices ("MD Seamless").
    virtual void DrawHeading(Dc* dc) { (void)dc; }
    virtual COLORREF ChoiceColour() { return kTextColour; }

    bool OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnEraseBkgnd(Dc* dc) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT pt) override;

private:
    struct Choice {
        std::string text;
        int chosen = 0;
        CSkinPart cell;
    };
    void DrawChoices();

    UINT m_okId;
    int m_kind;
    int m_fontHeight;
    Font m_font;
    std::vector<Choice> m_choices;
};
