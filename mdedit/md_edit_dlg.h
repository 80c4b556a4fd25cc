#pragma once
// What the MD edit dialogs have in common. A dialog derives from CMdEditDlg
// with its template and deck code and gets:
// - the deck: code 3 the document's MD deck A, 4 deck B, anything else none
//   (GetMdDeck() is then null, and the helpers below leave the deck alone:
//   a dialog without a deck does nothing on OK, Cancel, its timers or its
//   destruction);
// - OK and Cancel as bitmap buttons over the template's 1 and 2 (444/443
//   and 435/436, sized to their bitmaps), made before the controls are;
// - the text font (Arial 16, normal), made by MakeTextFont in
//   OnInitDialog and freed with the dialog, drawn on kTextBackground;
// - device notifications: RegisterActive() makes the dialog the
//   application's active dialog (cleared again when it is destroyed), and
//   every WM_USER+3 then reaches OnDeviceNotify (code, lParam) before the
//   framework sees the message;
// - the function-change close: the default OnDeviceNotify posts WM_CLOSE on
//   0xC870 as SetFunctionClose chose (never, only in the system unit's
//   configuration 2, or always) and sets IsClosedByFunctionChange();
// - the edit-mode bracket: EnterEditMode() (PrepareForEdit, then remote
//   edit mode 2) in OnInitDialog, remote edit mode 0 when destroyed;
// - ShowDeckError (component, result): the component's error text in a
//   CErrorBox with OK;
// - WM_ERASEBKGND through the virtual DrawDialogBackground, and a click
//   that hits no control drags the dialog by its body (override
//   OnLButtonDown to test buttons first, then call PostCaptionDrag);
// - Cancel (button, Esc, WM_CLOSE): CancelEdit on the deck once
//   SetEditStarted(true) said an edit runs, then IDCANCEL;
// - an OK guard: OkGuard refuses a second OK while one still waits.
//
// A derived dialog overrides OnInitDialog (calling this one first),
// OnDeviceNotify (calling this one for what it leaves), OnOK, and
// OnDestroy (calling this one last).
#include <optional>

#include "platform/core/types.h"
#include "platform/gui/bitmap_button.h"
#include "platform/gui/dialog.h"
#include "platform/gui/font.h"

class CComponent;
class CMdDeck;
class CSkinPart;
struct MdRangeRecord;
class Dc;

class CMdEditDlg : public Dialog {
public:
    static constexpr int kDeckA = 3;
    static constexpr int kDeckB = 4;
    // WM_USER+3: a device notification that the main frame forwards.
    static constexpr UINT kDeviceNotifyMessage = WM_USER + 3;
    // The system unit's input function changed.
    static constexpr WPARAM kFunctionChange = 0xC870;
    static constexpr COLORREF kTextBackground = 0xC9C9C9;
    static constexpr COLORREF kTextColour = 0x954332;
    static constexpr int kTextHeight = 16;

    enum FunctionClose { kCloseNever, kCloseInSystemConfig, kCloseAlways };

    // okId: the template's OK button, where it is not IDOK (the OK control
    // of the play-mode dialogs applies; Enter still ends with IDOK).
    CMdEditDlg(UINT idd, int deckCode, Wnd* parent, UINT okId = IDOK);
    ~CMdEditDlg() override;

    int GetDeckCode() const { return m_deckCode; }
    CMdDeck* GetMdDeck() const { return m_mdDeck; }
    bool IsClosedByFunctionChange() const { return m_closedByFunctionChange; }
    // The document's deck for a deck code (3, 4), else null.
    static CMdDeck* DeckForCode(int deckCode);

protected:
    // Refuses re-entry: a device wait pumps messages, so a second OK may
    // arrive while the first still runs.
    class OkGuard {
    public:
        explicit OkGuard(CMdEditDlg& dlg) : m_dlg(dlg), m_taken(!dlg.m_okBusy) {
            if (m_taken) {
                m_dlg.m_okBusy = true;
            }
        }
        ~OkGuard() {
            if (m_taken) {
                m_dlg.m_okBusy = false;
            }
        }
        OkGuard(const OkGuard&) = delete;
        OkGuard& operator=(const OkGuard&) = delete;
        bool Taken() const { return m_taken; }

    private:
        CMdEditDlg& m_dlg;
        bool m_taken;
    };

    bool OnInitDialog() override;
    void OnCancel() override;
    void OnDestroy() override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    bool OnEraseBkgnd(Dc* dc) override { return DrawDialogBackground(dc) != FALSE; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The background painter: the skin frame over the client rectangle.
    virtual BOOL DrawDialogBackground(Dc* dc);
    // A forwarded notification: code = (sender | 8) x 256 + report,
    // lParam the short payload or the key of a stored one.
    virtual void OnDeviceNotify(WPARAM code, LPARAM lParam);

    void SetFunctionClose(FunctionClose when) { m_functionClose = when; }
    // Posts WM_CLOSE and remembers why.
    void CloseForFunctionChange();
    void RegisterActive();
    void EnterEditMode();
    void SetEditStarted(bool started) { m_editStarted = started; }
    // A non-zero result as the component's error text; nothing for 0.
    void ShowDeckError(CComponent* component, int result);
    // The track a range edit works on: the first selected, else the current
    // one. A deck standing on another track is stopped and given a moment
    // first, so that it rehearses on this one. Empty where the dialog went
    // meanwhile.
    std::optional<int> SettleOnEditTrack(CMdDeck* md);
    // OK's last step for a range edit: carried out with no answer awaited,
    // the dialog ends; a refusal carried nothing out, so it is shown and
    // the dialog cancelled, with no progress to follow.
    void CarryOutRange(CMdDeck* md, const MdRangeRecord& record);
    // A refusal shown, then the dialog cancelled unless it went meanwhile.
    void CancelOnError(CComponent* component, int result);
    // The text font; null before MakeTextFont.
    Font* GetTextFont() { return m_font.IsValid() ? &m_font : nullptr; }
    void MakeTextFont();
    // The text font and colours into dc: the font they replaced, to select
    // back; null before MakeTextFont, when there is nothing to draw.
    Font* SelectTextStyle(Dc* dc);
    // A search button held: pressed, the deck searching its way until the
    // mouse button is let go, then released.
    void HoldSearch(CSkinPart& button, bool forward);
    BitmapButton& OkButton() { return m_ok; }
    BitmapButton& CancelButton() { return m_cancel; }

private:
    int m_deckCode;
    CMdDeck* m_mdDeck;
    BitmapButton m_ok;
    BitmapButton m_cancel;
    Font m_font;
    FunctionClose m_functionClose = kCloseNever;
    bool m_closedByFunctionChange = false;
    bool m_registered = false;
    bool m_editModeEntered = false;
    bool m_editStarted = false;
    bool m_okBusy = false;
};
