#pragma once
// The main bar view: the single view of the main frame, the bar itself. It
// shows the current input with its disc, track and time, the volume, the
// source's transport (or tuner) buttons, the URL button, the four window
// buttons and, with the tool bar on, a second row of buttons that open the
// program's windows. It follows the document's update hints and takes the
// mouse: every part is drawn from the skin bitmaps into the back buffer.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model/doc_view.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/wnd.h"
#include "ui/skin_bitmap.h"

class CComponent;
class CMainFrame;
class CMessageDlg;
class Menu;
class CSkinPart;
class CStationDatabase;
class CTunerUnit;
class CVolumeBar;
class Dc;
class ToolTip;

class COrvalisView : public Wnd, public CDocView {
public:
    // The window the view hid at a minimise: 0 none, 1 Sub Window, 2 Recording Window.
    static constexpr int kHiddenNone = 0;
    static constexpr int kHiddenSubWindow = 1;
    static constexpr int kHiddenRecWindow = 2;

    // Part numbers (GetPartRect).
    enum Part : int {
        kPartInput = 0,
        kPartClose = 1,
        kPartHelp = 2,
        kPartToolBarSwitch = 3,
        kPartMinimize = 4,
        kPartVolume = 5,
        kPartDisc = 10,
        kPartTrack = 11,
        kPartTime = 12,
        kPartPlay = 13,
        kPartPause = 14,
        kPartStop = 15,
        kPartPrev = 16,
        kPartNext = 17,
        kPartPresetDown = 19,
        kPartPresetUp = 20,
        kPartBand = 21,
        kPartUrl = 22,
    };
    // Tool bar rows (the buttons' tags).
    enum ToolbarRow : int {
        kRowCd = 0,
        kRowMd = 1,
        kRowTuner = 2,
        kRowOthers = 3,
        kRowTimer = 4,
        kRowPcCd = 5,
        kRowFileMedia = 6,
        kRowLibrary = 7,
        kRowRecWindow = 8,
        kRowOptions = 9,
    };
    static constexpr int kToolbarSlots = 10;
    static constexpr int kToolbarY = 31;
    static constexpr int kToolbarTop = 30;

    // Timers of the two timed locks, and the one a dialog sets on the bar.
    static constexpr UINT_PTR kTimerTransportLock = 100;
    static constexpr UINT_PTR kTimerMdEditLock = 200;
    static constexpr UINT_PTR kTimerDialog = 15;
    static constexpr UINT kLockMs = 50000;
    // A held PREV, NEXT or preset button steps again after this long.
    static constexpr int kRepeatMs = 500;

    // Commands of the bar's own menu and of the time modes.
    static constexpr UINT kCmdAbout = 57664;
    static constexpr UINT kCmdHelp = 32776;
    static constexpr UINT kCmdSetClock = 32783;
    static constexpr UINT kCmdQuit = 32772;
    static constexpr UINT kCmdGlintmark = 32820;
    static constexpr UINT kMenuMainBar = 422;
    static constexpr UINT kPrintPictureId = 971;
    static constexpr char kHelpFile[] = "tessaly.chm";
    static constexpr int kHelpPathLimit = 256;

    // Run-time menu texts are cut to this many bytes.
    static constexpr int kMenuTextLimit = 100;

    // Time modes of the bar (the application's).
    static constexpr int kTimeTotal = 0;
    static constexpr int kTimeElapsed = 1;
    static constexpr int kTimeTrackRemain = 2;
    static constexpr int kTimeDiscRemain = 3;

    COrvalisView();
    ~COrvalisView() override;

    // A child filling the frame's client area.
    bool CreateView(CMainFrame* frame);
    // Registers the view with the application and the document.
    void OnInitialUpdate();
    // Builds every part; once, after the device objects exist.
    void CreateButtons();
    // Re-places the parts after a size change.
    void RelayoutParts();
    void OnQuit();
    BOOL IsSubWindowBusy() const;
    BOOL IsRegistrationBusy() const;
    void OnUpdate(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;

    // The component of the current input: the CD changer, MD deck A, the PC
    // CD-ROM drive or the music-file deck; nullptr for every other input.
    CComponent* GetCurrentComponent() const;
    CTunerUnit* GetTunerUnit() const;
    CStationDatabase* GetTunerPresets() const;

    // A part's rectangle for the client width; empty for other numbers.
    static RECT GetPartRect(int part, int width, bool tuner);
    RECT GetPartRect(int part) const;

    // Parts, fields and the tool bar.
    void ShowPartsForInput();
    void EnableTransportButtons(Dc* dc, BOOL enable);
    void UpdatePlayState(Dc* dc);
    void DrawParts(Dc* dc);
    void DrawBackground(Dc* dc);
    void DrawInputField(Dc* dc);
    void DrawDiscField(Dc* dc);
    void DrawTrackField(Dc* dc);
    void DrawTimeField(Dc* dc);
    void DrawToolbar(Dc* dc);
    int CountLibraryDiscs() const;
    // The texts the four fields show for the current input.
    std::string InputFieldText() const;
    std::string DiscFieldText() const;
    std::string TrackFieldText() const;
    std::string TimeFieldText();

    // Inputs and commands.
    void SetCurrentInput(int input);
    void GetCurrentUrl(std::string& text) const;
    // Opens a web address with the desktop; anything else is refused with a
    // message.
    static bool ShellOpen(const std::string& target);
    // The http or https address a text names ("www." gets "http://"); false
    // for anything else.
    static bool SafeWebAddress(const std::string& text, std::string& url);
    // Cut on a whole character so that the text with its "..." fits limit.
    static std::string TruncateMenuText(const std::string& text, int limit);
    static std::string EscapeAmpersands(const std::string& text);
    int GetFirstInput() const;
    void BuildInputMenu(Menu& menu, Menu& other) const;
    void BuildTrackMenu(Menu& menu);
    void BuildAlbumMenu(Menu& menu, std::vector<std::unique_ptr<Menu>>& folders);
    void ShowTrackMenu();
    void ShowAlbumMenu();
    int GetTrackMenuPage() const { return m_trackMenuPage; }
    void SetTrackMenuPage(int page) { m_trackMenuPage = page; }
    void OpenRecWindow();
    void AdjustLibraryInput(int input);
    void SwitchViewMode(int kind);
    // The input the OTHERS button selects; 255 none.
    int OthersInput() const;
    void GetStationName(CStationDatabase* db, int band, int preset, std::string& text) const;
    void FormatFrequency(CTunerUnit* tuner, int band, int preset, std::string& text) const;
    // f: FM in 10 kHz, the other bands in kHz.
    static std::string FrequencyText(int f, int band, int destinationCode);
    BOOL ShowInputMenu(POINT screenPt);
    BOOL ShowDiscMenu(POINT pt);
    BOOL ShowTrackFieldMenu(POINT pt);
    BOOL ShowTimeMenu(POINT pt);
    BOOL OnToolbarButton(UINT flags, POINT pt);

    void MinimizeMainWindow();
    void OnHelp();
    void OnSetClock();
    int SetClock();
    int OnOptions();
    void OnAppAbout();

    // What the tests and the main frame read.
    CSkinPart* GetPart(int part) const;
    CSkinPart* GetToolbarButton(int slot) const;
    int GetToolbarButtonCount() const;
    CVolumeBar* GetVolumeBar() const { return m_volumeBar.get(); }
    const std::array<int, kToolbarSlots>& GetToolbarRows() const { return m_toolbarRows; }
    int IsFirstPaintPending() const { return m_firstPaint; }
    int IsBusy() const { return m_busy; }
    int GetMdEditLock() const { return m_mdEditLock; }
    CMessageDlg* GetMessageWindow() const { return m_messageWindow.get(); }
    COLORREF GetTextColor() const { return m_textColor; }
    ToolTip* GetToolTips() const { return m_toolTips.get(); }
    ToolTip* GetSourceToolTips() const { return m_sourceToolTips.get(); }

    int m_hiddenWindow = kHiddenNone;
    int m_transportLock = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    bool OnEraseBkgnd(Dc* dc) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    bool OnSetCursor(Wnd* wnd, UINT hitTest, UINT message) override;
    void OnContextMenu(Wnd* wnd, POINT screenPt) override;
    void OnTimer(UINT_PTR id) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void LoadSettings();
    void CreateSkinParts();
    void CreateSkinPart(int part, int bitmapId, int cellW, int cellH);
    void LayoutToolbar();
    void BuildToolbarRows();
    void CreateToolbarButton(int row, int x, int y);
    void FreeParts();
    // Draws one part at once into a client DC.
    void RedrawField(int part);
    void RedrawPlayState();
    void UpdateUrlButton(Dc* dc);
    void EnableSourceButtons(BOOL enable);
    void DrawFieldFrame(Dc* dc, const RECT& r);
    void DrawFieldEnds(Dc* dc, const RECT& r, bool leftPiece);
    void DrawFieldText(Dc* dc, const std::string& text, RECT r, int height, UINT format);
    void OnFirstPaint();
    void OnHintError(const CUpdateHint& hint);
    // Press-and-hold of a part: pressed until the release; TRUE when the
    // cursor is still on it then.
    BOOL HoldPart(CSkinPart* part);
    // The source buttons' press (step 5); TRUE when one took it.
    BOOL PressSourceButton(POINT pt);
    void RunSourceAction(int part);
    void ToggleToolBar();
    void OnInputCommand(UINT id);
    void OnTimeMode(int mode);
    // The bar's menu commands; false for an id that is not one of them.
    bool OnBarCommand(UINT id);
    void OpenSubWindow(int kind);
    void OpenTimerWindow();
    POINT BelowFieldLeft(int part) const;
    POINT ScreenOf(POINT pt) const;
    POINT CursorInClient() const;
    int ClientWidth() const;
    bool IsTunerInput() const;
    bool IsDiscInput() const;
    static bool IsRepeating(int part);

    Bitmap m_printPicture;
    Bitmap m_background;
    Bitmap m_backgroundRight;
    Bitmap m_backgroundLeft;
    RECT m_dragArea;
    Bitmap m_fieldLeft;
    Bitmap m_fieldRight;
    Bitmap m_fieldGap;
    // Parts 1-4 and 13-22 by part number (the others stay empty).
    std::array<std::unique_ptr<CSkinPart>, kPartUrl + 1> m_parts;
    std::array<std::unique_ptr<CSkinPart>, kToolbarSlots> m_toolbar;
    std::unique_ptr<CVolumeBar> m_volumeBar;
    int m_firstPaint = 1;
    int m_trackMenuPage = 1;
    int m_albumMenuPage = -1;
    // The record index behind each play command of the album menu last
    // built: command 10000 + position. Record indexes themselves would run
    // into the track, page and preset commands from the 1000th record on.
    std::vector<int> m_albumMenuRecords;
    std::array<CSkinBitmap, 13> m_inputIcons;
    CSkinBitmap m_trackIcon;
    CSkinBitmap m_presetIcon;
    int m_quitInProgress = 0;
    std::unique_ptr<ToolTip> m_toolTips;
    std::unique_ptr<ToolTip> m_sourceToolTips;
    COLORREF m_textColor = 0xFFFFFF;
    int m_mdEditLock = 0;
    Bitmap m_separator;
    Bitmap m_separator2;
    int m_fileMediaSlot = -1;
    std::array<int, kToolbarSlots> m_toolbarRows{};
    BYTE m_busy = 0;
    std::unique_ptr<CMessageDlg> m_messageWindow;
    bool m_buttonsCreated = false;
    // The window button lit by the hover; -1 none.
    int m_litPart = -1;
};
