#pragma once
// What the windows, panes and dialogs ask of the application object. The
// application object implements it and installs itself at start-up, so the
// toolkit and the windows never include the shell.
#include <memory>

#include "platform/core/types.h"
#include "platform/gui/geometry.h"

class COrvalisDoc;
class CommDriver;
struct DiscRecord;
class Dc;
class Dialog;
class Wnd;

// What a dialog opened by a component window's button is made with; each
// dialog takes the fields its constructor names.
struct PanelDialogArgs {
    int deckCode = 0;              // the MD edit dialogs' hint target
    int kind = 0;                  // the play-mode dialogs' pane kind
    int dubbing = 0;               // the pane's flags & 0x200
    DiscRecord* record = nullptr;  // the disc information dialog's record
    int isDisc = 0;                // and its disc-information flag
    // The erase dialog (104) takes deckCode, items and editMode. deckCode:
    // 3 or 4 the MD deck's selected tracks, its current track or its whole
    // disc (during a dubbing registration the selected registered tracks);
    // 11 the music-file deck: with items null the current album's selected
    // tracks, current track or all of it, else the albums and folders of
    // items; 20 the database entries selected in the Sub Window's Disc
    // Library (items null).
    const int* items = nullptr;  // zero-terminated database records, null for none
    int editMode = 0;            // 1 in the Sub Window: the deck's remote edit mode
    Wnd* disable = nullptr;      // disabled while the dialog runs
};

// The caption of the program's message boxes.
inline constexpr char kAppTitle[] = "Tessaly";

// What the panes read of the dubbing window's view (the view of the
// "Recording Window" frame): the kinds of its source and target sides.
class CDubbingView {
public:
    virtual ~CDubbingView() = default;
    virtual int GetKind() const = 0;
    virtual int GetTargetKind() const = 0;
    // The component list's choices on the dubbing window: binding the target
    // side to another kind, and cancelling the target side's pending refresh.
    virtual void SetTargetKind(int kind) { (void)kind; }
    virtual void CancelTargetRefresh() {}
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
    // modes with two): the destination code.
    virtual int GetTunerBandStepMode() const { return GetDestinationCode(); }
    // Runs the dialog of template idd modally, with args.disable disabled
    // around its loop; its result, -1 when it could not be created.
    virtual int RunPanelDialog(UINT idd, const PanelDialogArgs& args) {
        (void)idd;
        (void)args;
        return -1;
    }
    // Runs the disc database search kept in search (made on first use, with
    // owner as its owner), so that a second run reuses it and its window.
    virtual void RunDbSearch(Wnd* owner, std::shared_ptr<void>& search) {
        (void)owner;
        (void)search;
    }

    // The component window view's requests of the shell.
    // The program's quit procedure, as the main bar's quit runs it.
    virtual void QuitProgram() {}
    // The system unit's destination code as the application keeps it (7
    // until the system unit has been asked): the tuner's area code.
    virtual int GetDestinationCode() const { return 7; }
    // Runs the tuner preset memory dialog modally; its result, -1 when it
    // could not be shown.
    virtual int RunPresetMemory() { return -1; }
    // The Sub Window's view (the single component window), or null while
    // it has none: the dubbing window hands it the titles it copied.
    virtual Wnd* GetSingleWindowView() const { return nullptr; }

    // The MD edit dialogs' requests of the shell.

    // The main bar's view, which relays its timer 15 (the S.F Edit progress
    // box's watchdog) to the active dialog; null while there is none.
    virtual Wnd* GetMainBarView() const { return nullptr; }

    // Deletes the entries selected in the Sub Window's Disc Library item
    // pane; 0, or a negative code when there is no such window or view.
    virtual int DeleteSelectedDbEntries() { return -1; }

    // The list panes' requests of the shell.

    // The caption row's requests of the shell.

    // Runs the warning before an MD disc title is edited: IDOK goes on with
    // the edit, IDCANCEL abandons it; -1 when it could not be shown.
    virtual int RunDiscNameWarning() { return -1; }

    // The source panel's and component list's requests of the shell.

    // The jacket view's requests of the shell.
};

// The installed application object; null in tests that have none.
CUiApp* GetUiApp();
// Not owned; nullptr removes it.
void SetUiApp(CUiApp* app);
