#pragma once
// The view of the Recording Window: two sides in one window. The source
// side on the left is a whole component window bound to the system's
// function (the inherited view); the target side on the right is MD deck A
// with its own source panel, display panel and transport panel. Between
// them runs the divider with the target's registration buttons and the
// dubbing animation; under the target side sits the record-mode box. The
// view routes the mouse, the drops and the hints by side and follows the
// registration controller through a run.
#include <memory>

#include "ui/ui_app.h"
#include "windows/disc_win.h"

class CFrameAnimation;
class CMdDeck;

class CDubbingWin : public CDiscWin, public CDubbingView {
public:
    static constexpr int kTargetFlags = 0x20204;
    static constexpr int kDubbingTarget = 0x20000;
    // The divider between the sides.
    static constexpr int kDividerWidth = 58;
    // Timers.
    static constexpr UINT_PTR kTimerRecordStart = 11;
    static constexpr UINT_PTR kTimerErasePause = 13;
    static constexpr int kRecordStartMs = 50000;
    static constexpr int kRecordHintWaitMs = 30000;
    static constexpr int kErasePauseMs = 5500;
    // Record-mode commands and the menu.
    static constexpr UINT kRecModeMenu = 581;
    static constexpr UINT kCmdStereo = 32818;
    static constexpr UINT kCmdMono = 32819;
    static constexpr UINT kCmdLp2 = 32829;
    static constexpr UINT kCmdLp4 = 32830;
    // Record-mode button states.
    static constexpr int kButtonNormal = 0;
    static constexpr int kButtonHover = 1;
    static constexpr int kButtonPressed = 2;
    // The record-mode value's bit for the one-disc mode.
    static constexpr int kOneDiscBit = 0x10;

    CDubbingWin();
    ~CDubbingWin() override;

    // Creates the view in the frame, sized by the stored "DubbingWindow"
    // rectangle; then the frame calls CreatePanes.
    bool CreateView(Wnd* frame, int flags);
    void CreatePanes();

    // CDubbingView.
    int GetKind() const override { return m_kind; }
    int GetTargetKind() const override { return m_targetKind; }
    void SetTargetKind(int kind) override;
    void CancelTargetRefresh() override;

    // The operations of the table, for both sides.
    CComponent* GetActiveComponent() override;
    CComponent* GetComponent() override;
    CComponent* GetTargetComponent();
    // The side of a client point: the target component when it lies in the
    // target side rectangle.
    CComponent* GetActiveComponent(POINT pt);
    void OnCloseButton() override;
    void OnNameModeFirst() override;
    void OnNameModeSecond() override;
    void OnNameModeBoth() override;
    void OnTimeTotal() override;
    void OnTimeRemain() override;
    void OnTimeElapsed() override;
    void OnTimeTrackRemain() override;
    void OnTimeDiscRemain() override;
    void OnPlayModeOneDisc() override;
    void OnPlayModeAllDiscs() override;
    void OnInitImageData() override;
    void OnCopyAllText() override;
    void OnPasteAllText() override;
    void Layout(UINT sizeType, int cx, int cy) override;
    int HitTest(POINT pt) override;
    int SetNameMode(int mode) override;
    int DropHitTest(int x, int y, int area) override;
    BOOL AcceptsDrops() override;
    void TrackDragOver(int x, int y, BOOL show, int area) override;
    BOOL IsListBusy() override;
    int CheckSplitter(int x, int flags) override;
    void ReloadList(int flags);
    void EndTargetListEdit(int which);
    void ResetListsBySide(int flags, int which);

    // The record mode (low nibble 0 STEREO .. 3 LP4, plus 0x10 in the
    // one-disc mode) and its box.
    int GetRecMode() const;
    void DrawRecModeBox(Dc* dc);
    void SetRecModeButtonState(int state);
    void TrackRecModeMenu();
    void OnRecModeCommand(UINT command);
    int GetRecModeButtonState() const { return m_recButtonState; }
    int IsRecModeButtonLocked() const { return m_recButtonLocked; }
    int GetRecModeButtonBitmap() const { return m_recButtonBitmap; }
    // The target source panel opened the play-mode menu: its disc modes
    // apply to the recording deck.
    void MarkTargetPlayModeMenu() { m_targetPlayModeMenu = 1; }
    void MarkTargetJacketMenu() { m_targetJacketMenu = 1; }

    void SetCurrentDisc(int disc, int flags);
    void SyncCurrentDiscs();
    void ClearSelection(int flags);
    void CloseOnFunctionChange();
    void OnFunctionChanged(int function, CDocView* sender, const CUpdateHint* hint);

    // The dubbing animation in the divider.
    void StartAnimation();
    void StopAnimation();
    void MoveAnimation();
    bool IsAnimationRunning() const { return m_animation != nullptr; }

    // The Rec button's start of a run: mouse input pauses until the deck
    // reports the recording (hint 15) or timer 11 runs out.
    void BeginRecordStart();
    void CancelRecordStart();
    BYTE IsRecordingIdle() const { return m_recordingIdle; }
    // The target transport panel's erase: clicks pause for 5.5 s.
    void BeginErasePause();
    int IsErasePauseOver() const { return m_erasePauseOver; }

    int GetTargetCurrentDisc() const { return m_targetDisc; }
    int GetTargetNameMode() const { return m_targetNameMode; }
    int GetTargetViewCode() const { return m_targetViewCode; }
    int GetTargetSplitterOffset() const { return m_targetOffset; }
    const RECT& GetTargetRect() const { return m_targetRect; }
    const RECT& GetDividerRect() const { return m_dividerRect; }
    const RECT& GetRecButtonRect() const { return m_recButtonRect; }
    const RECT& GetRecTextRect() const { return m_recTextRect; }
    const RECT& GetAnimationRect() const { return m_animationRect; }
    CSourcePanel* GetTargetSourcePanel() const { return m_targetSource.get(); }
    CDiscPanel* GetTargetDisplayPanel() const { return m_targetDisplay.get(); }
    CTransportPanel* GetTargetTransportPanel() const { return m_targetTransport.get(); }
    // The popup context's side: 0 source, 1 target.
    int GetPopupSide() const { return m_popupSide; }
    // Opens the text popup for the side of a client point as a right click
    // would, without tracking it; false when no menu would open.
    bool PreparePopup(POINT pt);

    // CDocView.
    void OnUpdate(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;

    // CListPaneOwner, for the target side.
    UINT_PTR* AnimationTimerSlot(int side) override;
    void ResetLists(int flags, int which) override;
    int GetNameMode(int flags) override;
    void UpdateTransportButtons(int side) override;
    // The target side is in synchro mode while its transport panel shows
    // the synchro page: only a drop that changes to it is announced.
    BOOL IsSynchroAnnounced() const override;
    void SetSynchroAnnounced(BOOL on) override;
    int GetTargetUnit() override;
    void OpenEraseDialog(int side) override;
    void ShowDropFeedback(int x, int y, BOOL on, int zone) override;

    // CDragHost: the side under the point answers.
    int HitTest(int x, int y) override { return HitTest(POINT{x, y}); }
    BOOL AcceptsDrop(int x, int y) override;
    int GetDropValue(int x, int y, int type) override;
    CComponent* GetComponentAt(int x, int y) override { return GetActiveComponent(POINT{x, y}); }

    // Paints the whole view into dc (the pictures draw through it).
    void DrawAll(Dc* dc);

protected:
    bool InTarget(POINT pt) const { return PtInRect(m_targetRect, pt) != FALSE; }
    bool InTargetSplitter(POINT pt) const;
    bool IsTargetComplete() const;
    void ApplyTargetSplitter();
    void LayoutTarget(int x0, int cx, int cy);
    bool SnapHeight(int cy);
    void RouteTarget(int panel, CDocView* sender, const CUpdateHint* hint);
    void OnTargetHint(CDocView* sender, const CUpdateHint* hint);
    void DrawDivider(Dc* dc);
    void RedrawAll();
    void RedrawRecModeBox();
    void AddTargetTooltips();
    void MoveTargetTooltips();
    // Both sides' display panels end their lists' edits; the window hides.
    void HideWindow();
    void ApplyTargetNameMode(UINT command);
    void ApplyTargetTimeMode(int mode);
    void ApplyRecordDiscMode(bool allDiscs);
    void ShowDeckError(int code);
    void SendTargetHint(int code, int value);
    CMdDeck* RecordingDeck() const;
    bool IsClickLocked() const;

    // Wnd.
    void OnDraw(Dc* dc);
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    bool OnSetCursor(Wnd* wnd, UINT hitTest, UINT message) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDblClk(UINT flags, POINT pt) override;
    void OnContextMenu(Wnd* wnd, POINT screenPt) override;
    void OnTimer(UINT_PTR id) override;
    void OnDropFiles(HDROP drop) override;
    bool OnMouseWheel(UINT flags, short delta, POINT screenPt) override;

private:
    enum TargetPanel { kTargetSource, kTargetDisplay, kTargetButtons };

    int m_targetKind = kNoKind;
    std::unique_ptr<CSourcePanel> m_targetSource;
    std::unique_ptr<CDiscPanel> m_targetDisplay;
    std::unique_ptr<CTransportPanel> m_targetTransport;
    RECT m_targetRect{};
    int m_targetViewCode = kViewCodeOther;
    int m_targetFlags = kTargetFlags;
    int m_recButtonState = kButtonNormal;
    int m_recButtonLocked = 0;
    int m_recButtonBitmap = 582;
    BYTE m_recordingIdle = 1;
    int m_erasePauseOver = 1;
    int m_targetNameMode = 0;
    int m_targetDisc = -1;
    int m_targetOffset = 0;
    CDragRect m_targetTracker;
    RECT m_dividerRect{};
    RECT m_recButtonRect{};
    RECT m_recTextRect{};
    // The popup context.
    int m_popupSide = 0;
    int m_popupKind = kNoKind;
    int m_popupNameMode = 0;
    int m_popupDisc = -1;
    CComponent* m_popupComponent = nullptr;
    std::unique_ptr<CFrameAnimation> m_animation;
    UINT_PTR m_animationTimerId = 0;
    RECT m_animationRect{};
    int m_animationSlot = -1;
    UINT_PTR m_targetAnimationTimer = 0xFFFF;
    CSkinImageSet m_upperDivider;
    ImageSetCell m_upperCells[3];
    CSkinImageSet m_lowerDivider;
    ImageSetCell m_lowerCells[3];
    CSkinImageSet m_recButtonSet;
    ImageSetCell m_recButtonCell[1];
    int m_targetPlayModeMenu = 0;
    int m_targetJacketMenu = 0;
    int m_closing = 0;
};
