#pragma once
// The row of skinned buttons of a component window: the transport buttons
// of a disc, the MD edit buttons, the File Media buttons, the search, print
// and disc-property buttons and, on the MD side of the dubbing window, the
// recording and registration column. One panel holds all 39 buttons; which
// of them show, where and in what state follows from the window kind, the
// view mode, the dubbing side, the play state and the registration state.
// It is a pane: it draws into its owner's DC and the owner routes clicks.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/types.h"
#include "platform/gui/geometry.h"
#include "ui/component_pane.h"
#include "ui/skin_part.h"

class CDiscPanel;
class CDubbingWin;
class CDocView;
class CItemPane;
class CRecRegistration;
class CSourcePanel;
class ToolTip;
struct CUpdateHint;
struct PanelDialogArgs;

class CTransportPanel : public CComponentPane {
public:
    static constexpr int kButtonCount = 39;
    // Button states of the state tables.
    static constexpr int kNormal = 0;
    static constexpr int kLit = 1;
    static constexpr int kOff = 16;
    // Command codes the other panes name.
    static constexpr int kCodeErase = 17;
    static constexpr int kCodeUnregister = 18;
    static constexpr int kCodeDbSearch = 31;
    // A tool id on the dubbing target side is the code + this.
    static constexpr UINT kTargetToolBase = 101;
    // The hold loop's repeat of PREV and NEXT.
    static constexpr int kHoldRepeatMs = 500;

    struct Button {
        int code;
        int x;
        int y;
        int iconX;
        int width;
        int height;
        UINT tooltip;
        int background;
        BYTE shown[6];  // M C O F L T
    };
    static const Button kButtons[kButtonCount];

    CTransportPanel(int kind, Wnd* owner, int flags);
    ~CTransportPanel() override;

    // The window's side rectangle, written at layout time.
    void SetRect(const RECT& rect) { m_rect = rect; }
    const RECT& GetRect() const { return m_rect; }
    // Sets up the buttons and the tooltip control; once, before the first
    // layout.
    void Create();
    void LoadBackgrounds();
    void DrawButtons(Dc* dc);
    void UpdateButtonStates();
    void OnHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint);
    int SetKind(int kind);

    int IsButtonShown(int code) const;
    int IsInLayout(int code) const;
    int GetLayoutColumn() const;
    void LayoutButtons(BOOL redraw);
    void LayoutTopRow(BOOL redraw);
    void LayoutEditRow(BOOL redraw);
    // 0 moved and shown, -1 otherwise.
    int MoveButton(int code, int x, int y);

    // 1 + the code of the shown, enabled button under the point; 0 none.
    int HitTest(POINT pt) const;
    int IsPointOnButton(POINT pt, int code) const;
    // The code of the shown, enabled button under the point, 0 for none.
    int DropTargetAt(POINT pt) const;
    void TrackDropHover(int x, int y, BOOL over);
    int GetDropHoverCode() const { return m_dropHover; }
    void SetButtonPressed(int code, BOOL pressed);
    void ShowSpeedButton(BOOL high);

    // A button's tooltip text; false (text untouched) for an id that is not
    // the panel's.
    bool GetToolText(UINT id, std::string& text) const;
    void RemoveAllTools();
    // Before the window deletes the panel.
    void CleanUp();

    // The recording page of the dubbing target side: 1 synchro, 0 manual.
    BYTE GetRecordingPage() const { return m_recPage; }
    void SetRecordingPage(BYTE page) { m_recPage = page; }
    const CSkinPart& GetButton(int code) const { return m_parts[code]; }
    // The computed state of a code before drawing (0 normal, 1 lit, 16 off).
    int ComputeState(int code);

    // Commands.
    void OnLButtonDown(UINT flags, POINT pt);
    void RunCommandDialog(int code);
    void OpenEraseDialog(const int* items);
    void AddToRegistration();
    void UndoRegistration();
    void StartRecording(int state);
    void ResumeSourceIfPaused();
    void EndListEdits();
    void OpenDbSearch();
    void OnFileRegistration();
    void ShowNewFileMediaEntry();
    // Recalls the tuner's remembered preset; 0, or the tuner's failure.
    int RestoreTunerPreset();
    // Rec with the tuner as the dubbing source.
    void RecordTuner(int state);
    int IsSelectionUnregistrable(int disc, int kind);

private:
    // A remembered preset, if any, recalled and forgotten; false when the
    // tuner refused it (its message shown).
    bool TakeRememberedPreset();
    bool IsTargetSide() const;
    int RegistrationState() const;
    int CurrentFunction() const;
    int PlayStateForButtons();
    int AdjustRecordingState(int code, int b, int s, int g);
    int AdjustSingleCode(int code, int b, int s);
    bool IsActionAvailable(int code);
    // The dubbing window when this panel is its target side's.
    CDubbingWin* TargetView() const;
    CDiscPanel* SideDisplayPanel() const;
    CSourcePanel* SideSourcePanel() const;
    CItemPane* SourceList() const;
    RECT SourceRect() const;
    void DrawButton(int code);
    void AddTool(int code);
    void DelTool(int code);
    UINT ToolId(int code) const;
    bool OnCurrentDisc();
    // The window has made itself a new panel meanwhile.
    bool Superseded();
    bool AlbumHasTracks();
    void SendHint(int code, int value, int target = -1, int extra = 0);
    void PressAction(int code, int& direction, bool& endSearch, bool& stillHere);
    void ReleaseAction(int code, int direction);
    int Ask(UINT stringId);
    int RunPanelDialogFor(UINT idd, PanelDialogArgs& args);

    CSkinPart m_parts[kButtonCount];
    RECT m_rect{};
    int m_dropHover = 0;
    BYTE m_recPage = 1;
    std::unique_ptr<ToolTip> m_toolTip;
    const Button* m_table = kButtons;
    // Guards a click against a hint that deletes the panel meanwhile.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
