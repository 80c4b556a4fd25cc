#pragma once
// The source panel's list of the system's sources as a small tree: the CD
// changer with a row per disc slot, the MD deck, the tuner with a row per
// band, the PC's CD drive and the system unit's other inputs. The row of
// the window's current component and disc is marked; a click switches the
// system's function or selects a disc or band, and while a changer loads a
// disc the icon of its row turns.
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/font.h"
#include "ui/item_pane.h"
#include "ui/list_pane.h"

class CFrameAnimation;
class CTipsWnd;

class CComponentList : public CItemPane {
public:
    // kind: the input (FunctionIndex); sub: -1 the header of a multi-slot
    // component or the tuner, a slot or band + 1, 0 an input of the system
    // unit.
    struct Row {
        int kind;
        int sub;
    };
    // Row flag bits.
    static constexpr WORD kFlagCurrent = 0x1;
    static constexpr WORD kFlagTargetMark = 0x4;
    // The rows of ListRowColours: normal, current, the dubbing target's mark.
    static constexpr int kColoursNormal = 5;
    static constexpr int kColoursCurrent = 8;
    static constexpr int kColoursMark = 9;
    static constexpr COLORREF kNormalBack = ListRowColours[kColoursNormal].cell;
    static constexpr int kRowHeight = 16;
    // The owner's timer that ends a disc change's turning icon.
    static constexpr UINT_PTR kChangeTimer = 14;
    static constexpr UINT kChangeTimeoutMs = 30000;
    static constexpr int kAnimationMs = 55;
    static constexpr UINT kTextStopRecording = 63153;

    CComponentList(int kind, Wnd* owner, int flags);
    ~CComponentList() override;

    // CItemPane.
    void OnLButtonDown(UINT flags, int x, int y) override;
    void DrawRow(int row, Dc* dc, const RECT* rect) override;
    void Create() override;
    void SetListRect(int left, int top, int right, int bottom, BOOL redraw) override;
    void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;
    // The source panel's switch of kind: the current disc follows the
    // component (or the tuner's band) and the marks follow.
    void SetKind(int kind) override;
    // Double click.
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    // A chosen row (1-based) in the single window, and in the dubbing window.
    void ActivateItem(int row) override;
    void ActivateItemInDubbing(int row, BOOL sourceSide) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    // The hover tip follows its row before each batch of rows.
    void BeginDraw() override;
    // Two rows per notch; 0 without a scroll bar.
    int OnMouseWheel(UINT flags, short delta, int x, int y) override;
    // The source panel's column offset.
    void SetPaneOption(int offset) override;
    // DVD and VIDEO rows follow the system unit's input setting.
    void RefreshRows() override;
    // 1 when the current row has no rows under it, 0 when it has, 255 for
    // an empty list: the display panel shows the disc list for a header.
    int GetItemDbState(int record) override;
    // The tree level of the current row; 0 without one.
    int GetCurrentItemLevel() override;
    // The sub of the current row's item; -1 without one.
    int GetCurrentRecord() override;

    // mode 0 clears every flag; 1 recomputes them.
    virtual void UpdateRowFlags(int mode);
    // The connected model's name of a function; empty without a system unit.
    virtual void GetFunctionName(int kind, std::string& text);
    // Makes the disc current and tells every window.
    virtual void SelectDisc(int disc);
    // Whether a row of the kind may be chosen now (the dubbing window bars
    // changes while a run goes on).
    virtual BOOL CanChooseRow(int kind);

    // Sets the changing disc to the current disc, or clears it.
    void ToggleChanging();
    void CreateTips();
    void UpdateTipRect();
    // The tips window, made on first use; false when it cannot be.
    bool EnsureTipsWnd();
    // 1-based row of the first row of the kind; 0 when none.
    int FindRowByKind(int kind) const;
    BOOL HasRowOfKind(int kind) const;
    BOOL IsChanging() const;
    // TRUE also when there is no such row.
    BOOL IsRowExpanded(int kind, int sub) const;
    // The owner's timer 14: the disc change took too long to be reported.
    // The icon stops and the disc counts as changed.
    void StopChangeAnimation();
    // The owner's timers that belong to the list (the turning icon's frames
    // and timer 14); FALSE for any other.
    BOOL OnTimer(UINT_PTR id);

    const std::vector<Row>& GetRows() const { return m_rows; }
    // 1-based; 0 outside the rows.
    WORD GetRowFlags(int row) const;
    int GetChangingDisc() const { return m_changingDisc; }
    BOOL IsAnimating() const { return m_animating; }
    int GetAnimatedRow() const { return m_animationRow; }
    int GetBandCount() const { return static_cast<int>(m_bands.size()); }
    int GetPaneOption() const { return m_offset; }
    CTipsWnd* GetTips() const { return m_tips.get(); }

protected:
    // The tree list and the pane share one owner window.
    using CComponentPane::m_owner;

    struct Band {
        int code;
        std::string name;
    };

    void BuildRows();
    void BuildTree();
    std::string RowText(const Row& row);
    // The row under a point of the owner's client area; 0 none.
    int RowAt(int x, int y) const;
    // The current disc that the kind's header row allows: the value when
    // the header is expanded or absent, else -1.
    int DiscUnderHeader(int kind, int disc) const;
    int TunerDisc() const;
    int RegistrationState() const;
    // 63153 while a registration is under way: FALSE for Cancel (or a box
    // that could not be shown); OK ends the registration first.
    BOOL ConfirmStopRegistration();
    void SelectFunction(int kind);
    void ClickTuner(const Row& row);
    void ClickInput(int kind);
    bool IsComponentWindow() const;
    bool IsTargetSide() const;
    // The owner's view mode (2 Disc Library), 0 without an owner view.
    int OwnerViewMode() const;
    void RedrawRows();
    void RedrawRowOf(int row);
    void DrawRowIcon(Dc* dc, int index, const RECT& iconArea, int level, WORD flags);
    // The turning icon.
    void StartChangeAnimation(int index, const RECT& iconRect, WORD flags);
    void FollowChangeAnimation(int index, const RECT& iconRect);
    // Stops the icon; the changing disc stays (a row scrolled back into
    // view turns again).
    void EndChangeAnimation();
    int SlotCountOf(int kind) const;

    std::vector<Row> m_rows;
    std::vector<WORD> m_rowFlags;
    std::vector<Band> m_bands;
    std::unique_ptr<CTipsWnd> m_tips;
    int m_offset = 0;
    RECT m_rowCell{0, 1, 52, 16};
    std::unique_ptr<Font> m_font;
    int m_changingDisc = 0;
    std::unique_ptr<CFrameAnimation> m_animation;
    int m_animationSlot = -1;
    int m_animationTopRow = 0;
    int m_animationRow = 0;
    BOOL m_animationMoved = FALSE;
    BOOL m_animating = FALSE;
    int m_animationKind = -1;
};
