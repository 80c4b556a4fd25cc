#pragma once
// What the windows, panes and dialogs ask of the application object. The
// application object implements it and installs itself at start-up, so the
// toolkit and the windows never include the shell.
#include "platform/core/types.h"
#include "platform/gui/geometry.h"

class COrvalisDoc;
class CommDriver;
class Dc;
class Dialog;
class Wnd;

// The caption of the program's message boxes.
inline constexpr char kAppTitle[] = "Tessaly";

// What the panes read of the dubbing window's view (the view of the
// "Recording Window" frame): the kinds of its source and target sides.
class CDubbingView {
public:
    virtual ~CDubbingView() = default;
    virtual int GetKind() const = 0;
    virtual int GetTargetKind() const = 0;
};

class CUiApp {
public:
    virtual ~CUiApp() = default;

    // The document, or null before it exists.
    virtual COrvalisDoc* GetDocument() const = 0;
    // The link driver, or null without a connection.
    virtual CommDriver* GetLinkDriver() const { return nullptr; }
    // The Recording Window's view, or null while it has none.
    virtual CDubbingView* GetDubbingView() const = 0;

    // The main window, or null before it exists.
    virtual Wnd* GetMainWnd() const = 0;
    // The modal dialog that sees device notifications and the end request
    // while it is open; it registers itself and clears the registration.
    virtual Dialog* GetActiveDialog() const = 0;
    virtual void SetActiveDialog(Dialog* dialog) = 0;
    // Grey body framed with the program's eight frame bitmaps.
    virtual void DrawSkinFrame(Dc* dc, const RECT& rect) = 0;
    // Dispatches one pending message; TRUE while the left button is held.
    virtual BOOL PumpMessageWhileLButtonDown() = 0;
    // The component window that the main bar hid with the main window (1
    // the Sub Window, 2 the Recording Window), 0 none: meanwhile the windows
    // do not report their hiding and showing to the components.
    virtual int GetMinimisedWindow() const { return 0; }
    // How the FM frequency is shown (0, 1 and 7 with one decimal, other
    // modes with two); the application keeps no other mode than 0 yet.
    virtual int GetTunerBandStepMode() const { return 0; }
};

// The installed application object; null in tests that have none.
CUiApp* GetUiApp();
// Not owned; nullptr removes it.
void SetUiApp(CUiApp* app);
