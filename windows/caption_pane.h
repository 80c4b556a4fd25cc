#pragma once
// The row at the top of the display panel that names the current disc: a
// label box (CD1, MD, PCCD, AU3) and the disc's title in one or two lines.
// The title is edited in place; the label box is the handle by which the
// whole disc is dragged for dubbing or to the ERASE button, and the row
// shows a highlight while something is dragged over it.
#include <memory>
#include <string>

#include <QPointer>

#include "platform/core/types.h"
#include "platform/gui/font.h"
#include "platform/gui/geometry.h"
#include "ui/component_pane.h"
#include "ui/title_edit.h"
#include "ui/title_editor_host.h"

class CComponent;
class CDocView;
class CListPaneOwner;
class CTransportPanel;
struct CUpdateHint;

class CCaptionPane : public CComponentPane, public CTitleEditOwner {
public:
    static constexpr int kNameFirst = 0x40000;
    static constexpr int kNameSecond = 0x80000;
    static constexpr int kNameBoth = 0x100000;
    // The editor's control id and text limit.
    static constexpr UINT kEditorId = 1000;
    static constexpr int kEditLimit = 100;
    // Edit lines.
    static constexpr int kNoLine = -1;
    static constexpr int kSingleLine = 0;
    static constexpr int kUpperLine = 1;
    static constexpr int kLowerLine = 2;

    // The title area's colours by the row IsEditActive chooses; the label
    // box always takes row 0's fill and white text.
    struct Colours {
        COLORREF fill;
        COLORREF text;
        COLORREF textBack;
    };
    static const Colours kColours[3];
    static constexpr COLORREF kHighlight = RGB(255, 128, 64);

    CCaptionPane(int kind, Wnd* owner, int flags);
    ~CCaptionPane() override;

    // The table of operations, in its order.
    void Draw(Dc* dc) override;
    int SetDisc(int disc) override;
    virtual void DrawLabelBox(Dc* dc, CComponent* component);
    virtual void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint);
    // close 1: the edit ends here; 0: it moves on (back 1 to the previous
    // line).
    virtual void EndEdit(int close, int back);
    virtual void GetTitles(std::string& first, std::string& second, CComponent* component);
    virtual void GetTitleForEdit(std::string& text, int line);
    // which 0 the first title, 1 the second, of the row's disc.
    virtual void GetDiscTitle(int which, std::string& text);
    virtual void OnTitleClick(int x, int y);
    // The colour row of the title area.
    virtual int IsEditActive();
    virtual BOOL IsTwoLines();

    void SetRect(int left, int top, int right, int bottom);
    int SetKind(int kind);
    void SetNameModeFirst();
    void SetNameModeSecond();
    void SetNameModeBoth();
    void CancelEdit();
    // A press in the row outside the label box, and one inside it (the
    // drag of the whole disc).
    void OnRowPress(UINT flags, int x, int y);
    void StartDiscDrag(UINT flags, int x, int y);
    // Where a drag of the disc ended: the tracker's zone, its drop result
    // and target, and the drop point in the owner's client coordinates.
    struct DiscDrop {
        int zone = 0;
        int result = 0;
        CComponent* target = nullptr;
        POINT point{};
    };
    void OnDiscDrop(const DiscDrop& drop);
    void BeginEdit(int disc, int line, BOOL mayWrite);
    // A disc dropped from source onto target: registered whole on MD deck
    // A, readied for recording on MD deck B.
    // True when the target took the disc.
    bool DropDisc(CComponent* source, CComponent* target, int disc, int targetUnit);
    // TRUE, after saying why, when a PC CD or music-file disc holds a track
    // that cannot be registered for dubbing.
    BOOL CheckUnregistrable(int disc);
    // As a drop target: the component's current disc; 0 for the point
    // 0xFFFF that stands for none.
    int GetDropDisc(int x, int y);
    void ShowDropHighlight(int x, int y, BOOL on);

    // CTitleEditOwner: each reading of the typed text is kept, in order.
    void AppendReading(const std::string& text) override;
    // The Part's name for it.
    void SetReadingText(const std::string& text) { AppendReading(text); }

    int GetNameMode() const { return m_nameMode; }
    const RECT& GetRect() const { return m_rect; }
    const RECT& GetLabelBox() const { return m_labelBox; }
    const RECT& GetTitleRect() const { return m_titleRect; }
    CTitleEdit* GetEditor() const { return m_editor.data(); }
    int GetEditLine() const { return m_editLine; }
    int GetEditedDisc() const { return m_editedDisc; }
    int GetPressedDisc() const { return m_pressedDisc; }
    BOOL IsReadingPending() const { return m_editor.IsReadingPending() ? TRUE : FALSE; }
    const std::string& GetReadingText() const { return m_editor.GetReadingText(); }
    BYTE IsEditingAllowed() const { return m_editor.IsBarred() ? 0 : 1; }

protected:
    // The label box and title rectangle for the row rectangle.
    void ComputeRects();
    void DrawTitle(Dc* dc, CComponent* component);
    // The editor's rectangle for a line.
    RECT EditRect(int line) const;
    CListPaneOwner* Host() const;
    // The transport panel of this row's window side; null without one.
    CTransportPanel* SideTransportPanel() const;
    void SendTitleHint();
    void DeleteEditor();
    void ClearEdit();

    Font m_font;
    int m_nameMode = 0;
    RECT m_rect{};
    RECT m_labelBox{};
    RECT m_titleRect{};
    CTitleEditorHost m_editor;
    int m_pressedDisc = 0;
    int m_editLine = kNoLine;
    int m_editedDisc = 0;
    int m_pressX = 0;
    int m_pressY = 0;
    bool m_ending = false;
    // Lets a wait tell that the row was deleted meanwhile.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

private:
    void SetNameMode(int mode);
};
