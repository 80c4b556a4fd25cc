#pragma once
// The program's single application object: one running instance, the
// settings of "MainBar", "Sound" and "Option", the folders, the connection to
// the component system, the device objects through the document, the quit at
// idle time and the housekeeping undone at exit. Every part of the program
// reaches the shared state through it (GetApp()).
#include <memory>
#include <string>

#include "platform/core/sync.h"
#include "platform/core/types.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/geometry.h"
#include "ui/ui_app.h"

class CDeviceFactory;
class CDiscWinBase;
class CGenreTable;
class CMainFrame;
class CQuitRoutes;
class CommDriver;
class COrvalisDoc;
class COrvalisView;
class CTimerWin;
class Dc;
class Dialog;
class Wnd;

class COrvalisApp : public CUiApp {
public:
    // Results of ConnectDevice.
    static constexpr int kConnectOk = 0;
    static constexpr int kConnectFailed = -1;
    static constexpr int kConnectEnd = 1;

    static constexpr int kModelCount = 13;
    static constexpr int kNoConnectionRow = 12;
    static constexpr int kInputFileMedia = 10;
    static constexpr int kNoInput = 255;
    static constexpr char kNoConnectedName[] = "No Connected";

    // Attendance bits of the units (the link driver's).
    static constexpr int kUnitCd = 0x001;
    static constexpr int kUnitMdA = 0x002;
    static constexpr int kUnitSystem = 0x010;
    static constexpr int kUnitC3 = 0x020;
    static constexpr int kUnitTuner = 0x040;
    static constexpr int kUnitTimer = 0x080;
    static constexpr int kUnit40 = 0x100;
    static constexpr int kUnit50 = 0x200;

    // Waits of the connection, in the system's milliseconds.
    static constexpr int kEfWaitMs = 5000;
    static constexpr int kMdStatusTimeoutMs = 7000;
    static constexpr int kSettleMs = 3000;
    static constexpr int kPresenceWaitMs = 10000;
    // Notification classes once connected (CD changer, MD decks, system unit).
    static constexpr BYTE kConnectedClasses = 0x1B;

    // String-table ids of the start-up messages.
    static constexpr UINT kTextAlreadyActive = 61204;
    static constexpr UINT kTextKitNoAnswer = 61205;
    static constexpr UINT kTextDeviceNoAnswer = 61220;
    static constexpr UINT kTextModelRefused = 63263;
    // Followed by each file kept aside at the start and its new name.
    static constexpr UINT kTextFilesKeptAside = 63901;
    // Followed by each damaged file mended where it is and its copy as it was.
    static constexpr UINT kTextFilesMended = 63902;
    // Followed by each database whose mend failed, and its copy where one
    // was kept: nothing is stored in it until the next start.
    static constexpr UINT kTextFilesNotMended = 63903;

    // Start-up and shutdown.
    static constexpr char kInstanceMutex[] = "OrvalisPro_Running";
    static constexpr BYTE kRunningClasses = 0x5B;
    static constexpr BYTE kTimerClass = 0x80;
    static constexpr int kNotifyOn = 1;
    static constexpr UINT kMsgQuit = WM_USER + 13;
    static constexpr UINT kMsgEndDialog = WM_USER + 15;
    // Frame bitmaps: left, bottom-left, bottom, bottom-right, right,
    // top-right, top, top-left.
    static constexpr UINT kFrameBitmapIds[8] = {593, 591, 590, 592, 594, 597, 595, 596};
    static constexpr COLORREF kSkinGrey = 0xCCCCCC;

    COrvalisApp();
    ~COrvalisApp() override;
    COrvalisApp(const COrvalisApp&) = delete;
    COrvalisApp& operator=(const COrvalisApp&) = delete;

    // The whole life of the program: InitInstance, the message loop,
    // ExitInstance. Returns the exit code.
    int Run();
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual BOOL OnIdle(long count);
    // Runs until the main window has closed.
    void RunMessageLoop();
    // The framework's new-document command: document, main frame, view.
    BOOL OnFileNew();
    // The main window closes: the document goes, then the window.
    void OnMainWindowClosed();
    // The main window's close, made by the outermost loop (never inside a
    // wait that pumps messages).
    void CloseInOutermostLoop();
    // Routes SIGINT, SIGTERM and the session manager's requests into the
    // quit path; until the object goes.
    void RouteQuitRequests();
    // The quit path of the bar's Quit: the quit request to the main window
    // (the close follows at idle time, after any device wait).
    void RequestQuit();
    // The quit request has arrived (WM_USER+13 at the main frame): the flag
    // is set for good, and every modal of the program ends as its Cancel
    // does, the ones that open later too, so that the quit path runs.
    void OnQuitRequest();
    // Writes the settings that the exit writes ("MainBar": "ToolBar",
    // "MDDisp", "TimeMode", "Position").
    void SaveSettings();
    bool IsSecondInstance() const { return m_secondInstance; }
    bool IsMainWindowClosed() const { return m_mainClosed; }

    // The About box (the main bar's About command), modal over the main
    // window.
    void OnAppAbout();

    void CreateSubWindow(int flags);
    void CreateTimerWindow();

    // The skinned frame (grey body, bevelled border) of the program's dialogs.
    void LoadFrameBitmaps();
    void FreeFrameBitmaps();
    void DrawSkinFrame(Dc* dc, const RECT& rect) override;
    BOOL PumpMessageWhileLButtonDown() override;

    Wnd* GetMainWnd() const override { return m_pMainWnd; }
    Dialog* GetActiveDialog() const override { return m_pActiveDialog; }
    void SetActiveDialog(Dialog* dialog) override { m_pActiveDialog = dialog; }

    // Event sounds, INI files and the MP3 alias (orvalis_app_sounds.cpp).
    void BackupSoundScheme();
    void MuteSystemSounds();
    void RestoreSystemSounds();
    void BackupIniFiles();
    void RegisterMp3MciDriver();
    void RegisterMp3Extension();
    void RestoreWinIni();

    CMainFrame* GetMainFrame() const;
    COrvalisDoc* GetDocument() const override { return m_pDocument; }
    CommDriver* GetLinkDriver() const override;
    CDubbingView* GetDubbingView() const override;
    Wnd* GetSingleWindowView() const override;
    int GetMinimisedWindow() const override;
    // The component windows' button dialogs (orvalis_app_dialogs.cpp).
    int RunPanelDialog(UINT idd, const PanelDialogArgs& args) override;
    void RunDbSearch(Wnd* owner, std::shared_ptr<void>& search) override;
    // The component window view's requests (orvalis_app_windows.cpp).
    void QuitProgram() override;
    int GetDestinationCode() const override { return m_destinationCode; }
    int RunPresetMemory() override;

    // The MD edit dialogs' requests.
    int DeleteSelectedDbEntries() override;
    Wnd* GetMainBarView() const override;

    // The list panes' requests.

    // The caption row's requests.
    int RunDiscNameWarning() override;

    // The source panel's and component list's requests.

    // The jacket view's requests.

    CGenreTable* GetGenreTable() const { return m_pGenreTable.get(); }

    // Device connection at start-up.
    int ConnectDevice();
    int LookUpModel();
    int WaitForComponents();
    int QueryExpectedUnits(int& flags);
    // The units a listed model needs (attendance bits); 0 outside the table.
    static int NeededUnits(int row);
    static const char* ModelName(int row);  // nullptr outside the table

    // The main window the link posts its notifications to; not owned.
    Wnd* m_pMainWnd = nullptr;

    // Shared state (the members of the application object, in order).
    Dialog* m_pActiveDialog = nullptr;
    COrvalisDoc* m_pDocument = nullptr;
    int m_barX = 0;
    int m_barY = 0;
    int m_titleMode = 0;
    int m_toolBar = 0;
    std::string m_appPath;
    std::string m_dbPath;
    std::string m_jacketPath;
    int m_port = 0;
    std::unique_ptr<CommDriver> m_pDriver;
    std::string m_modelName;
    int m_presence = 0;
    int m_currentInput = kNoInput;
    int m_timeMode = 1;
    int m_startMode = 0;
    int m_winOffset = 0;
    int m_options = 0;
    COrvalisView* m_pView = nullptr;
    int m_modelIndex = -1;
    CDiscWinBase* m_pSubWindow = nullptr;
    CDiscWinBase* m_pRecWindow = nullptr;
    CTimerWin* m_pTimerWindow = nullptr;
    // Its creation waits for the timer unit, and a click meanwhile must not
    // make a second one.
    bool m_creatingTimerWindow = false;
    WORD m_kitVersion = 0;
    int m_quitRequested = 0;
    int m_destinationCode = 7;
    int m_unlistedModel = 0;
    Bitmap m_frameBitmaps[8];
    std::unique_ptr<CGenreTable> m_pGenreTable;  // from start-up to exit

    // Tests stand doubles in for the device objects; nullptr: the program's.
    CDeviceFactory* m_pDeviceFactory = nullptr;

private:
    // One attempt from the opening of the link; Retry starts another.
    enum class Attempt { kDone, kRetry, kRetryClosed, kWithoutLink };
    Attempt ConnectOnce(int& result);
    // The Abort/Retry/Ignore box of a failed step.
    Attempt AskAbortRetryIgnore(UINT textId, bool closeOnRetry, int& result);
    void GoOnWithoutConnection();
    bool LinkAborted() const;
    HWND MainHandle() const;
    void ReadMainBarSettings();
    void InitProfileDefaults();
    void SetUpFolders();
    void ConfigureInputs();
    // One box naming each file the start kept aside and where it is now.
    void TellFilesKeptAside();

    std::unique_ptr<CQuitRoutes> m_quitRoutes;
    std::unique_ptr<synch::ProcessLock> m_instanceLock;
    bool m_secondInstance = false;
    std::unique_ptr<COrvalisDoc> m_document;
    std::unique_ptr<CMainFrame> m_mainFrame;
    bool m_mainClosed = false;
    bool m_exited = false;
    bool m_closeAtIdle = false;
    bool m_showSplash = true;
};

// The running application object (the last one constructed).
COrvalisApp* GetApp();

// A system-modal start-up box with a text of the string table.
int AppMessageBox(UINT textId, UINT type);

// The program's FileVersion.
inline constexpr char kFileVersion[] = "1.05E";
// "Ver " and the program's file version (the About box and the splash window).
void GetAppVersionText(std::string& text);

// Dispatches what is pending; TRUE while the left mouse button is held.
BOOL PumpMessageWhileLButtonDown();
