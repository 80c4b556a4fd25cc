#include "app/orvalis_app.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include "app/label_printer_ui.h"
#include "app/link_window_ui.h"
#include "app/main_frame.h"
#include "app/orvalis_view.h"
#include "app/quit_routes.h"
#include "app/splash_wnd.h"
#include "link/comm_driver.h"
#include "link/link_ui.h"
#include "model/genre_table.h"
#include "model/orvalis_doc.h"
#include "model/system_unit.h"
#include "platform/core/folders.h"
#include "platform/core/kept_aside.h"
#include "platform/core/message_box.h"
#include "platform/core/messages.h"
#include "platform/core/profile.h"
#include "platform/gui/after_handlers.h"
#include "platform/gui/dc.h"
#include "platform/gui/dialog.h"
#include "platform/gui/gui_init.h"
#include "platform/gui/key_state.h"
#include "platform/gui/message_box.h"
#include "platform/gui/modal_run.h"
#include "platform/gui/placement.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/shell.h"
#include "platform/gui/wnd.h"
#include "timer/station_prompts_gui.h"
#include "timer/timer_win.h"
#include "ui/bar_clearance.h"
#include "windows/disc_win.h"
#include "windows/disc_win_base.h"

namespace fs = std::filesystem;

namespace {

COrvalisApp* g_app = nullptr;

constexpr char kMainBar[] = "MainBar";
constexpr char kSound[] = "Sound";
constexpr char kOption[] = "Option";
constexpr char kConfiguration[] = "Configuration";
constexpr int kMissing = 255;
// The longest a press-and-hold pump waits for input before it reports.
constexpr int kHoldWaitMs = 10;

// Query prefixes of the three web search engines; the search words follow.
constexpr const char* kSearchUrls[3] = {
    "https://search.yahoo.com/bin/search?p=",
    "https://www.infoseek.co.jp/Titles?qt=",
    "https://www.lycos.com/srch/?lpv=1&loc=searchhp&query=",
};

bool KeyHeld(int vk) {
    return (gui::GetAsyncKeyState(vk) & 0x8000) != 0;
}

std::string WithSeparator(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

// The framework's standard parsing decides only about the splash window.
bool SplashAllowed() {
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString a = args[i].toLower();
        if (a == QLatin1String("/nologo") || a == QLatin1String("-nologo") ||
            a == QLatin1String("--nologo") || a == QLatin1String("/embedding") ||
            a == QLatin1String("-embedding") || a == QLatin1String("/automation") ||
            a == QLatin1String("-automation")) {
            return false;
        }
    }
    return true;
}

template <class T>
void DestroyOwnedFrame(T*& frame) {
    if (frame != nullptr) {
        frame->DestroyWindow();
        delete frame;
        frame = nullptr;
    }
}

}  // namespace

COrvalisApp* GetApp() {
    return g_app;
}

int AppMessageBox(UINT textId, UINT type) {
    return gui::MessageBox(nullptr, res::LoadString(textId), "Tessaly", type | MB_SYSTEMMODAL);
}

void GetAppVersionText(std::string& text) {
    text = std::string("Ver ") + kFileVersion;
}

BOOL PumpMessageWhileLButtonDown() {
    // With nothing pending while the button is held, wait briefly for the
    // next input or the release, so a hold loop does not spin a core.
    if (!gui::PumpMessage() && KeyHeld(VK_LBUTTON)) {
        msg::GetPump().WaitWhilePumping([] { return !KeyHeld(VK_LBUTTON); }, kHoldWaitMs);
    }
    return KeyHeld(VK_LBUTTON) ? TRUE : FALSE;
}

namespace {

// The station database's questions and progress box.
CStationPromptsGui& StationPrompts() {
    static CStationPromptsGui prompts;
    return prompts;
}

}  // namespace

COrvalisApp::COrvalisApp() {
    // A quit request of an earlier application object ended its modals.
    gui::AllowModals();
    g_app = this;
    SetUiApp(this);
    // Boxes and dialogs that nothing else places keep the bar's buttons in
    // reach, as the windows do.
    gui::SetPlacementRule(barclearance::ClearOfBar);
    gui::SetPopupAreaRule(barclearance::AreaClearOfBar);
    SetStationPrompts(&StationPrompts());
}

COrvalisApp::~COrvalisApp() {
    // The document before the view that it tells of its changes.
    m_pDocument = nullptr;
    m_document.reset();
    if (m_mainFrame) {
        m_mainFrame->DestroyWindow();
    }
    m_mainFrame.reset();
    if (g_app == this) {
        g_app = nullptr;
        gui::AllowModals();  // its quit request ends nothing after it
    }
    if (GetUiApp() == this) {
        SetUiApp(nullptr);
        gui::SetPlacementRule(nullptr);
        gui::SetPopupAreaRule(nullptr);
    }
    if (GetStationPrompts() == &StationPrompts()) {
        StationPrompts().CloseProgress();
        SetStationPrompts(nullptr);
    }
}

HWND COrvalisApp::MainHandle() const {
    return m_pMainWnd != nullptr ? m_pMainWnd->GetSafeHwnd() : nullptr;
}

CMainFrame* COrvalisApp::GetMainFrame() const {
    return m_mainFrame.get();
}

int COrvalisApp::Run() {
    const BOOL run = InitInstance();
    if (m_secondInstance) {
        // Nothing of this instance was set up, and nothing of the running
        // one may be undone.
        return 0;
    }
    if (run) {
        RunMessageLoop();
    } else if (!m_mainClosed && m_mainFrame) {
        OnMainWindowClosed();
    }
    return ExitInstance();
}

void COrvalisApp::RunMessageLoop() {
    gui::SetIdleHook([this] { OnIdle(0); });
    // The outermost loop: each loop run inside it counts as a handler.
    const gui::LoopScope loop;
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    while (!m_mainClosed && dispatcher != nullptr) {
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // The close runs here, in the outermost loop, never inside a wait
        // that pumps messages.
        if (m_closeAtIdle && (!m_pDriver || m_pDriver->GetWaitCounter() >= 1)) {
            m_closeAtIdle = false;
            if (m_pMainWnd != nullptr && m_pMainWnd->GetSafeHwnd()) {
                m_pMainWnd->SendMessage(WM_CLOSE);
            }
        }
    }
    gui::SetIdleHook(nullptr);
}

BOOL COrvalisApp::OnIdle(long) {
    if (m_quitRequested != 0) {
        if (m_pActiveDialog != nullptr) {
            m_pActiveDialog->EndDialog(IDCANCEL);
        }
        if ((!m_pDriver || m_pDriver->GetWaitCounter() >= 1) && !m_closeAtIdle) {
            m_closeAtIdle = true;
            msg::WakePump();
        }
    }
    return FALSE;
}

void COrvalisApp::CloseInOutermostLoop() {
    m_closeAtIdle = true;
    msg::WakePump();
}

void COrvalisApp::OnMainWindowClosed() {
    if (m_mainClosed) {
        return;
    }
    m_mainClosed = true;
    // The document first: it writes "Configuration" and stops its devices.
    m_pDocument = nullptr;
    m_document.reset();
    m_pView = nullptr;
    // The windows the main window owns go with it.
    DestroyOwnedFrame(m_pSubWindow);
    DestroyOwnedFrame(m_pRecWindow);
    DestroyOwnedFrame(m_pTimerWindow);
    if (m_mainFrame) {
        m_mainFrame->DestroyWindow();
    }
    msg::WakePump();
}

void COrvalisApp::ReadMainBarSettings() {
    m_toolBar = profile::GetProfileInt(kMainBar, "ToolBar", 0);
    m_titleMode = 1;
    m_timeMode = profile::GetProfileInt(kMainBar, "TimeMode", 1);
    m_winOffset = profile::GetProfileInt(kMainBar, "WinOffset", 0);
    m_options = profile::GetProfileInt(kMainBar, "Options", 0);
    const std::string position = profile::GetProfileString(kMainBar, "Position");
    m_barX = 0;
    m_barY = 0;
    if (!position.empty() && std::sscanf(position.c_str(), "%d,%d", &m_barX, &m_barY) != 2) {
        m_barY = 0;
    }
    const RECT work = gui::GetWorkArea();
    if (m_barY < work.top) {
        m_barY = work.top;
    }

    // Every file of the program folder lives in the one folder the
    // environment names, the databases' folder: a folder stored by a run
    // from another home is written over, so that genre.ini, the presets and
    // the backups do not stay behind in the old one.
    const std::string programFolder =
        WithSeparator(folders::TextFromPath(folders::ProgramFolder()));
    m_appPath = profile::GetProfileString(kMainBar, "AppPath");
    if (m_appPath != programFolder) {
        m_appPath = programFolder;
        profile::WriteProfileString(kMainBar, "AppPath", m_appPath);
    }
    m_dbPath = m_appPath + "Database/";
    const std::string jacketFolder = m_appPath + "Jacket/";
    m_jacketPath = profile::GetProfileString(kMainBar, "JacketPath");
    if (m_jacketPath != jacketFolder) {
        m_jacketPath = jacketFolder;
        profile::WriteProfileString(kMainBar, "JacketPath", m_jacketPath);
    }
}

void COrvalisApp::InitProfileDefaults() {
    const struct {
        const char* section;
        const char* entry;
        int value;
    } ints[] = {{kSound, "regbkup", 0}, {kSound, "Switch", 1}, {kOption, "SearchEngine", 0}};
    for (const auto& i : ints) {
        if (profile::GetProfileInt(i.section, i.entry, kMissing) == kMissing) {
            profile::WriteProfileInt(i.section, i.entry, i.value);
        }
    }
    for (int n = 0; n < 3; ++n) {
        const std::string entry = "URL" + std::to_string(n);
        if (profile::GetProfileString(kOption, entry).empty()) {
            profile::WriteProfileString(kOption, entry, kSearchUrls[n]);
        }
    }
}

void COrvalisApp::SetUpFolders() {
    // Every missing level, so a stored folder on a fresh disk works too.
    std::error_code ec;
    fs::create_directories(folders::PathFromText(m_dbPath), ec);
    fs::create_directories(folders::PathFromText(m_jacketPath), ec);
}

BOOL COrvalisApp::OnFileNew() {
    m_document = std::make_unique<COrvalisDoc>(m_pDeviceFactory);
    m_pDocument = m_document.get();
    m_mainFrame = std::make_unique<CMainFrame>();
    if (!m_mainFrame->CreateFrame()) {
        m_mainFrame.reset();
        m_document.reset();
        m_pDocument = nullptr;
        return FALSE;
    }
    m_pMainWnd = m_mainFrame.get();
    m_document->SetMainWindow(m_mainFrame->GetSafeHwnd());
    if (!m_document->OnNewDocument()) {
        return FALSE;
    }
    m_mainFrame->GetView()->OnInitialUpdate();
    return TRUE;
}

void COrvalisApp::ConfigureInputs() {
    CSystemUnit* unit = m_pDocument != nullptr ? m_pDocument->GetSystemUnit() : nullptr;
    if (unit == nullptr) {
        return;
    }
    std::string connected;
    unit->GetModelName(connected);
    int pc = -1;
    int file = -1;
    if (profile::GetProfileString(kConfiguration, "ModelName") == connected) {
        pc = profile::GetProfileInt(kConfiguration, "PC-CD", -1);
        file = profile::GetProfileInt(kConfiguration, "AUFILE", -1);
    }
    if (pc == -1) {
        pc = unit->GetInputCode(CSystemUnit::kFunctionPcCd);
    }
    if (file == -1) {
        file = unit->GetInputCode(CSystemUnit::kFunctionFileMedia);
    }
    unit->SetInputCode(CSystemUnit::kFunctionPcCd, pc);
    unit->SetInputCode(CSystemUnit::kFunctionFileMedia, file);

    int function = kNoInput;
    if (unit->GetCurrentFunction(function) == 0) {
        m_currentInput = function;
    }
    m_destinationCode = 7;
    int destination = 0;
    if (unit->GetDestinationCode(destination) == 0) {
        m_destinationCode = destination;
    }
}

BOOL COrvalisApp::InitInstance() {
    // 1. One instance only.
    m_instanceLock = std::make_unique<synch::ProcessLock>(kInstanceMutex);
    if (!m_instanceLock->TryAcquire()) {
        m_secondInstance = true;
        m_instanceLock.reset();
        AppMessageBox(kTextAlreadyActive, MB_OK);
        return FALSE;
    }
    // Only what this start keeps aside is told at its end.
    keptaside::Clear();
    // The layers below show their boxes and texts through the GUI layer.
    msgbox::SetHandler([](const std::string& text, const std::string& caption, UINT flags) {
        return gui::MessageBox(nullptr, text, caption.empty() ? "Tessaly" : caption, flags);
    });
    msgbox::SetStringProvider([](UINT id) { return res::LoadString(id); });
    static CLinkWindowUi linkUi;
    SetLinkUi(&linkUi);
    static CLabelPrinterUi labelPrinterUi;
    SetLabelPrinterUi(&labelPrinterUi);

    // 3. The profile root.
    profile::SetRoot(profile::kTessalyRoot);
    // 4, 5.
    ReadMainBarSettings();
    // 6.
    InitProfileDefaults();
    // 7-10.
    BackupSoundScheme();
    if (KeyHeld(VK_INSERT)) {
        const int sw = profile::GetProfileInt(kSound, "Switch", 1);
        profile::WriteProfileInt(kSound, "Switch", sw == 1 ? 0 : 1);
    }
    if (profile::GetProfileInt(kSound, "Switch", 1) != 0) {
        MuteSystemSounds();
    }
    BackupIniFiles();
    RegisterMp3MciDriver();
    RegisterMp3Extension();
    // 11.
    SetUpFolders();
    // 12. A program folder without its genre file gets the program's own.
    const std::filesystem::path programFolder = folders::PathFromText(m_appPath);
    CGenreTable::SeedDefaultFile(programFolder);
    m_pGenreTable = std::make_unique<CGenreTable>(programFolder);
    // 13.
    m_showSplash = SplashAllowed();
    CSplashWnd::EnableSplash(m_showSplash);
    // 14. Shift wins over Ctrl.
    m_startMode = 0;
    if (KeyHeld(VK_CONTROL)) {
        m_startMode = 2;
    }
    if (KeyHeld(VK_SHIFT)) {
        m_startMode = 1;
    }
    // 15, 16.
    LoadFrameBitmaps();
    if (!OnFileNew()) {
        return FALSE;
    }
    // 17.
    m_pMainWnd->ShowWindow(SW_HIDE);
    // 18.
    if (ConnectDevice() != 0) {
        TellFilesKeptAside();
        return FALSE;
    }
    // 19.
    if (m_pDriver) {
        m_pDriver->GetKitVersion(&m_kitVersion);
        if (m_presence == 0) {
            m_pDriver->Close();
            m_pDriver.reset();
        }
    }
    // 20.
    m_pDocument->SetConnection(m_pDriver.get(), m_presence);
    if (m_pDocument->CreateComponents() != 0) {
        AppMessageBox(kTextDeviceNoAnswer, MB_OK);
        TellFilesKeptAside();
        return FALSE;
    }
    // 21.
    if (m_pDriver) {
        m_pDriver->SetNotifyClasses(kRunningClasses);
    }
    // 22, 23.
    ConfigureInputs();
    // 24, 25.
    if (m_pView != nullptr) {
        m_pView->CreateButtons();
    }
    CSplashWnd::CloseSplash();
    // 26.
    if (m_pDriver) {
        m_pDriver->SetNotifyMode(kNotifyOn);
    }
    // 27.
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    TellFilesKeptAside();
    return TRUE;
}

void COrvalisApp::TellFilesKeptAside() {
    const std::vector<keptaside::Entry> kept = keptaside::Take();
    if (kept.empty()) {
        return;
    }
    // Only the log said so before: the owner saw the stored titles or
    // settings vanish without a word. Files replaced come first, then files
    // mended where they are, then files whose mend failed (this run stores
    // nothing in them), each kind under its own lead.
    auto leadOf = [](const keptaside::Entry& entry) {
        return entry.unmended ? kTextFilesNotMended
               : entry.mended ? kTextFilesMended
                              : kTextFilesKeptAside;
    };
    std::string text;
    for (const UINT lead : {kTextFilesKeptAside, kTextFilesMended, kTextFilesNotMended}) {
        bool led = false;
        for (const keptaside::Entry& entry : kept) {
            if (leadOf(entry) != lead) {
                continue;
            }
            if (!led) {
                text += (text.empty() ? "" : "\n\n") + res::LoadString(lead);
                led = true;
            }
            text += "\n\n" + folders::TextFromPath(entry.file);
            if (!entry.aside.empty()) {
                text += "\nkept as " + folders::TextFromPath(entry.aside);
            }
        }
    }
    gui::MessageBox(nullptr, text, "Tessaly", MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

void COrvalisApp::RouteQuitRequests() {
    m_quitRoutes =
        std::make_unique<CQuitRoutes>([this] { RequestQuit(); }, [this] { SaveSettings(); });
}

void COrvalisApp::RequestQuit() {
    if (m_mainClosed) {
        return;
    }
    if (m_pMainWnd != nullptr && m_pMainWnd->GetSafeHwnd()) {
        m_pMainWnd->PostMessage(kMsgQuit);
    } else {
        // Before the main window exists: the loop closes as soon as it runs.
        OnQuitRequest();
    }
}

void COrvalisApp::OnQuitRequest() {
    m_quitRequested = 1;
    gui::EndModals();
}

void COrvalisApp::SaveSettings() {
    profile::WriteProfileInt(kMainBar, "ToolBar", m_toolBar);
    profile::WriteProfileInt(kMainBar, "MDDisp", m_titleMode);
    profile::WriteProfileInt(kMainBar, "TimeMode", m_timeMode);
    profile::WriteProfileString(kMainBar, "Position",
                                std::to_string(m_barX) + "," + std::to_string(m_barY));
}

int COrvalisApp::ExitInstance() {
    if (m_exited) {
        return 0;
    }
    m_exited = true;
    FreeFrameBitmaps();
    SaveSettings();
    // Every sound the program took away goes back, whatever the switch says
    // now (it may have been turned off after a run that never reached here).
    RestoreSystemSounds();
    RestoreWinIni();
    if (m_pDriver) {
        m_pDriver->Close();
        m_pDriver.reset();
    }
    m_pGenreTable.reset();
    SetLinkUi(nullptr);
    SetLabelPrinterUi(nullptr);
    // Last, once every setting and file is written: a new instance may start.
    if (m_instanceLock) {
        m_instanceLock->Release();
        m_instanceLock.reset();
    }
    return 0;
}

void COrvalisApp::CreateSubWindow(int flags) {
    const int which = (flags >> 8) & 0xFF;
    CDiscWinBase** slot = which == 1 ? &m_pSubWindow : which == 2 ? &m_pRecWindow : nullptr;
    if (slot == nullptr || *slot != nullptr) {
        return;
    }
    auto* frame = new CDiscWinBase(flags);
    if (!frame->CreateFrame(m_pMainWnd, which == 1 ? "Sub Window" : "Recording Window")) {
        delete frame;
        return;
    }
    *slot = frame;
}

void COrvalisApp::CreateTimerWindow() {
    if (m_pTimerWindow != nullptr || m_creatingTimerWindow) {
        return;
    }
    m_creatingTimerWindow = true;
    auto* frame = new CTimerWin();
    const bool created = frame->CreateFrame(m_pMainWnd, "Timer Window");
    m_creatingTimerWindow = false;
    if (!created) {
        delete frame;
        return;
    }
    m_pTimerWindow = frame;
    frame->CreateViews();
    if (m_pDriver) {
        m_pDriver->SetNotifyClasses(kRunningClasses | kTimerClass);
    }
}

void COrvalisApp::LoadFrameBitmaps() {
    for (int i = 0; i < 8; ++i) {
        m_frameBitmaps[i].LoadBitmap(kFrameBitmapIds[i]);
    }
}

void COrvalisApp::FreeFrameBitmaps() {
    for (Bitmap& b : m_frameBitmaps) {
        b.DeleteObject();
    }
}

CommDriver* COrvalisApp::GetLinkDriver() const {
    return m_pDriver.get();
}

CDubbingView* COrvalisApp::GetDubbingView() const {
    return m_pRecWindow ? dynamic_cast<CDubbingView*>(m_pRecWindow->m_pView) : nullptr;
}

Wnd* COrvalisApp::GetSingleWindowView() const {
    return m_pSubWindow != nullptr ? m_pSubWindow->m_pView : nullptr;
}

int COrvalisApp::GetMinimisedWindow() const {
    return m_pView != nullptr ? m_pView->m_hiddenWindow : 0;
}

BOOL COrvalisApp::PumpMessageWhileLButtonDown() {
    return ::PumpMessageWhileLButtonDown();
}

void COrvalisApp::DrawSkinFrame(Dc* dc, const RECT& r) {
    dc->FillSolidRect(r, kSkinGrey);
    Dc memory;
    memory.CreateCompatibleDC(nullptr);
    auto blit = [&](Bitmap& b, int x, int y) {
        memory.SelectObject(&b);
        dc->BitBlt(x, y, b.Width(), b.Height(), &memory, 0, 0, SRCCOPY);
    };
    auto [left, bottomLeft, bottom, bottomRight, right, topRight, top, topLeft] =
        std::tie(m_frameBitmaps[0], m_frameBitmaps[1], m_frameBitmaps[2], m_frameBitmaps[3],
                 m_frameBitmaps[4], m_frameBitmaps[5], m_frameBitmaps[6], m_frameBitmaps[7]);
    // A bitmap that did not load has no size; it must not stall the tiling.
    auto tileAcross = [&](Bitmap& b, int y) {
        for (int x = r.left; b.Width() > 0 && x < r.right; x += b.Width()) {
            blit(b, x, y);
        }
    };
    auto tileDown = [&](Bitmap& b, int x) {
        for (int y = r.top; b.Height() > 0 && y < r.bottom; y += b.Height()) {
            blit(b, x, y);
        }
    };
    tileAcross(top, r.top);
    tileDown(right, r.right - right.Width());
    tileAcross(bottom, r.bottom - bottom.Height());
    tileDown(left, r.left);
    blit(topRight, r.right - topRight.Width(), r.top);
    blit(bottomRight, r.right - bottomRight.Width(), r.bottom - bottomRight.Height());
    blit(bottomLeft, r.left, r.bottom - bottomLeft.Height());
    blit(topLeft, r.left, r.top);
    memory.DeleteDC();
}
