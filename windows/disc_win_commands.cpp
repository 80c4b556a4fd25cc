// The component window view's menu commands: the name, time, play and
// repeat modes, the text popup (CSV export, copy and paste of all titles),
// the jacket menu, the media list's language, and the commands of the
// in-place title editors.
#include <QPointer>

#include "model/component.h"
#include "model/disc_database.h"
#include "model/label_printer.h"
#include "model/orvalis_doc.h"
#include "model/update_hint.h"
#include "platform/gui/cursor.h"
#include "platform/gui/menu.h"
#include "ui/error_box.h"
#include "ui/item_pane.h"
#include "ui/list_pane.h"
#include "ui/track_list_pane.h"
#include "ui/ui_app.h"
#include "windows/caption_pane.h"
#include "windows/db_item_pane.h"
#include "windows/disc_list_pane.h"
#include "windows/disc_panel.h"
#include "windows/disc_track_panel.h"
#include "windows/disc_win.h"
#include "windows/jacket_view.h"
#include "windows/media_list_pane.h"
#include "windows/program_list_pane.h"
#include "windows/source_panel.h"
#include "windows/tuner_disc_panel.h"

namespace {

// The bits that tell the window sides apart.
constexpr int kSideBits = 0x100 | 0x200 | 0x10000 | 0x20000;
// The values are the list panes' own, so they can be compared directly with what GetNameMode
// returns.
constexpr int kNameFirst = CListPane::kNameFirst;
constexpr int kNameSecond = CListPane::kNameSecond;
constexpr int kNameBoth = CListPane::kNameBoth;

// Null while there is no application object; the callers test for it.
COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

// The database of a disc or file kind.
CDiscDatabase* DatabaseOfKind(int kind) {
    COrvalisDoc* doc = Document();
    if (doc == nullptr) {
        return nullptr;
    }
    // Other kinds have no database here and give null, which OnCopyAllText takes as nothing to
    // copy.
    switch (kind) {
        case CComponentPane::kKindCd:
            return doc->GetDiscDatabase(COrvalisDoc::kDbCd);
        case CComponentPane::kKindMd:
            return doc->GetDiscDatabase(COrvalisDoc::kDbMdA);
        case CComponentPane::kKindPcCd:
            return doc->GetDiscDatabase(COrvalisDoc::kDbPcCd);
        case CComponentPane::kKindFiles:
            return doc->GetDiscDatabase(COrvalisDoc::kDbFiles);
        default:
            return nullptr;
    }
}

// A zero mark never matches, so a command without a marked menu is dropped. The mode in the low
// nibble is ignored: 0x101 and 0x102 are the same side, 0x100 and 0x200 are not.
bool SameSide(int a, int b) {
    return a != 0 && (a & kSideBits) == (b & kSideBits);
}

}  // namespace

// ---------------------------------------------------------------------------
// Names and times.

void CDiscWin::OnNameModeFirst() {
    ApplyNameMode(kCmdNameFirst);
}

void CDiscWin::OnNameModeSecond() {
    ApplyNameMode(kCmdNameSecond);
}

void CDiscWin::OnNameModeBoth() {
    ApplyNameMode(kCmdNameBoth);
}

// Switches the lists and the caption together, then tells the panel, lays the view out again if
// both names are shown, and stores the resulting mode. The calls on the way can destroy the view
// or its panel, hence the repeated tests.
void CDiscWin::ApplyNameMode(UINT command) {
    const bool library = GetViewMode() == 2;
    if (!m_display || !(CComponentPane::IsDiscOrFileKind(m_kind) || library)) {
        return;
    }
    // Only the side whose display panel opened the menu; the mark goes.
    if (!SameSide(m_display->GetNameMenuFlags(), m_flags)) {
        // The mark stays set here, so the side it belongs to can still act on it.
        return;
    }
    // Cleared before any work, so one opened menu serves one command.
    m_display->SetNameMenuFlags(0);
    CTrackListPane* tracks = m_display->GetTrackList();
    if (tracks == nullptr) {
        return;
    }
    PanelCall call(this);
    // Turns null if the view is destroyed during the calls below; no member may be touched after
    // that.
    QPointer<CDiscWin> self(this);
    const int mode = command == kCmdNameFirst    ? kNameFirst
                     : command == kCmdNameSecond ? kNameSecond
                                                 : kNameBoth;
    // When the mode is already set, the panes are left alone, but the mode is still stored at the
    // end.
    if (tracks->GetNameMode() != mode) {
        CCaptionPane* caption = m_display->GetCaptionPane();
        // The casts give the three pane types one common base for the loop. A null pane stays null
        // through the cast and is skipped.
        for (CListPane* list :
             {static_cast<CListPane*>(tracks), static_cast<CListPane*>(m_display->GetProgramList()),
              static_cast<CListPane*>(m_display->GetDiscList())}) {
            if (list == nullptr) {
                continue;
            }
            if (mode == kNameFirst) {
                list->SetNameModeFirst();
            } else if (mode == kNameSecond) {
                list->SetNameModeSecond();
            } else {
                list->SetNameModeBoth();
            }
        }
        if (caption != nullptr) {
            if (mode == kNameFirst) {
                caption->SetNameModeFirst();
            } else if (mode == kNameSecond) {
                caption->SetNameModeSecond();
            } else {
                caption->SetNameModeBoth();
            }
        }
        if (!self || !m_display) {
            return;
        }
        CUpdateHint hint;
        hint.target = CUpdateHint::kSystem;
        // The library sends 107 for a single name, first or second. Both names in the library, and
        // any mode on a disc or file view, send 21.
        hint.code = library && mode != kNameBoth ? 107 : 21;
        m_display->OnUpdateHint(this, 1, &hint);
        if (!self) {
            return;
        }
        if (mode == kNameBoth) {
            if (Wnd* frame = GetParent()) {
                const RECT client = frame->GetClientRect();
                Layout(SIZE_RESTORED, client.right, client.bottom);
            }
        }
        // The track list is fetched afresh, since the calls above may have replaced or removed the
        // one in tracks.
        if (!self || !m_display || m_display->GetTrackList() == nullptr) {
            return;
        }
    }
    // Reads the mode back from the list, so what is stored is what the list really holds.
    StoreNameMode(m_display->GetTrackList()->GetNameMode());
}

void CDiscWin::StoreNameMode(int mode) {
    SetNameMode(mode);
}

void CDiscWin::ApplyTimeMode(int mode) {
    // The same side test as for names, but with the time menu's own mark, so the two menus do not
    // disturb each other.
    if (!m_display || !SameSide(m_display->GetTimeMenuFlags(), m_flags)) {
        return;
    }
    PanelCall call(this);
    m_display->SetTimeMode(mode);
    // The panel is tested again because setting the mode may have removed it.
    if (m_display) {
        m_display->SetTimeMenuFlags(0);
    }
}

// The mode numbers run from 0 here to 4 in OnTimeDiscRemain and go to the panel unchanged, so they
// must stay in step with what SetTimeMode takes.
void CDiscWin::OnTimeTotal() {
    ApplyTimeMode(0);
}

void CDiscWin::OnTimeRemain() {
    ApplyTimeMode(1);
}

void CDiscWin::OnTimeElapsed() {
    ApplyTimeMode(2);
}

void CDiscWin::OnTimeTrackRemain() {
    ApplyTimeMode(3);
}

void CDiscWin::OnTimeDiscRemain() {
    ApplyTimeMode(4);
}

// ---------------------------------------------------------------------------
// Play modes.

void CDiscWin::ApplyPlayMode(int type, int value) {
    // Sends one setting to the component and acts on its answer: 0 is success and updates the
    // views, -1 ends silently, and any other value is turned into an error text.
    CComponent* component = GetComponent();
    if (component == nullptr) {
        return;
    }
    QPointer<CDiscWin> self(this);
    const int result = component->SetPlayMode(type, value);
    // The view is tested first, since the component call may have destroyed it and m_viewCode is
    // read below.
    if (!self || result == -1) {
        return;
    }
    if (result == 0) {
        if (COrvalisDoc* doc = Document()) {
            CUpdateHint hint;
            hint.target = m_viewCode;
            hint.code = 3;
            doc->UpdateAllViews(nullptr, 1, &hint);
        }
        return;
    }
    std::string text;
    component->GetErrorText(result, text);
    // Comes last, so no member of the view is used after the box closes.
    CErrorBox().Show(text, MB_OK | MB_ICONEXCLAMATION);
}

void CDiscWin::OnPlayModeOneDisc() {
    CComponent* component = GetComponent();
    // Type 2 is the disc setting, where 0 means one disc and 1 all discs. It is sent when the
    // component's bit differs, so choosing the current mode again sends nothing.
    if (component != nullptr && component->GetPlayModeBit5() != 0) {
        ApplyPlayMode(2, 0);
    }
}

void CDiscWin::OnPlayModeAllDiscs() {
    CComponent* component = GetComponent();
    if (component != nullptr && component->GetPlayModeBit5() == 0) {
        ApplyPlayMode(2, 1);
    }
}

void CDiscWin::OnRepeatOff() {
    CComponent* component = GetComponent();
    // Type 0 is the repeat setting: 0 off, 1 all, 2 one. The same number is compared with the
    // component's state and sent, so a component at 2 ignores a second Repeat One but accepts 0 or
    // 1.
    if (component != nullptr && component->GetPlayModeBits02() != 0) {
        ApplyPlayMode(0, 0);
    }
}

void CDiscWin::OnRepeatAll() {
    CComponent* component = GetComponent();
    if (component != nullptr && component->GetPlayModeBits02() != 1) {
        ApplyPlayMode(0, 1);
    }
}

void CDiscWin::OnRepeatOne() {
    CComponent* component = GetComponent();
    if (component != nullptr && component->GetPlayModeBits02() != 2) {
        ApplyPlayMode(0, 2);
    }
}

// ---------------------------------------------------------------------------
// The text popup, the jacket and the language.

void CDiscWin::SaveCsv() {
    const bool library = GetViewMode() == 2;
    if (!m_display || !(CComponentPane::IsDiscOrFileKind(m_kind) || library)) {
        return;
    }
    COrvalisDoc* doc = Document();
    // Without a document there is no printer, and the command ends without a message.
    CLabelPrinter* printer = doc != nullptr ? doc->GetLabelPrinter() : nullptr;
    CDiscDatabase* database = nullptr;
    int nameMode = 0;
    int disc = 0;
    int record = -1;
    // GetLabelDisc picks the database, name mode, disc and record; nothing is exported when it
    // fails.
    if (printer != nullptr && GetLabelDisc(&database, &nameMode, &disc, &record)) {
        printer->ExportCsv(database, nameMode, disc, record);
    }
}

// Copies no titles, just a reference: the database, the record number, and the type and key found
// there. The titles are read when pasting, so changes made to the record in between are pasted
// too.
void CDiscWin::OnCopyAllText() {
    CopiedDisc copied;
    if (GetViewMode() == 2) {
        CDiscDatabase* database = nullptr;
        int nameMode = 0;
        int disc = 0;
        int record = -1;
        if (GetLabelDisc(&database, &nameMode, &disc, &record)) {
            copied.database = database;
            copied.record = record;
        }
    } else if (CComponentPane::IsDiscOrFileKind(m_kind)) {
        copied.database = DatabaseOfKind(m_kind);
        CComponent* component = GetComponent();
        // For files the current disc number already is the record number; for the other kinds the
        // component translates it.
        if (m_kind == CComponentPane::kKindFiles) {
            copied.record = m_currentDisc;
        } else if (component != nullptr) {
            copied.record = component->GetDiscDbIndex(m_currentDisc);
        }
    }
    DiscRecord rec;
    // The order matters: the database and the number are tested before ReadRecord uses them, and
    // rec is looked at after a read that returned 0. Any failure also drops an earlier copy of
    // this view, while the dubbing view keeps its own.
    if (copied.database == nullptr || copied.record < 0 ||
        copied.database->ReadRecord(copied.record, rec) != 0 || !rec.IsContainer()) {
        m_copied = CopiedDisc();
        return;
    }
    copied.type = rec.type;
    copied.key = rec.key;
    m_copied = copied;
    // The dubbing window pastes what the single window copied.
    if ((m_flags & kDubbingWindow) == 0) {
        CUiApp* app = GetUiApp();
        // The cast gives null when there is no application or no dubbing view, and the copy then
        // stays in this view alone.
        if (auto* dubbing =
                dynamic_cast<CDiscWin*>(app != nullptr ? app->GetDubbingView() : nullptr);
            dubbing != nullptr && dubbing != this) {
            dubbing->SetCopiedDisc(copied);
        }
    }
}

// A record number alone is not enough, because the record may have been filled anew. If record 12
// was copied with one key and now holds another, the type and key comparison fails and the copy
// counts as invalid.
bool CDiscWin::IsCopiedDiscValid() const {
    if (m_copied.database == nullptr || m_copied.record < 0) {
        return false;
    }
    DiscRecord rec;
    return m_copied.database->ReadRecord(m_copied.record, rec) == 0 && rec.type == m_copied.type &&
           rec.key == m_copied.key;
}

void CDiscWin::OnPasteAllText() {
    if (!m_display || m_display->GetTrackList() == nullptr) {
        return;
    }
    // Tested here as well as when the popup is built, because OnMenuCommand can deliver the
    // command without that popup, and the record can change after the menu was drawn.
    if (!IsCopiedDiscValid()) {
        // The record was deleted or now holds another disc.
        m_copied = CopiedDisc();
        return;
    }
    PanelCall call(this);
    QPointer<CDiscWin> self(this);
    // Stays 1 while the titles are being filled in. It is reset only if the view survived, as
    // writing to a destroyed view would corrupt memory.
    m_pasting = 1;
    m_display->GetTrackList()->FillTitlesFromDatabase(m_copied.database, m_copied.record);
    if (self) {
        m_pasting = 0;
    }
}

void CDiscWin::OnInitImageData() {
    if (CJacketView* jacket = JacketView()) {
        PanelCall call(this);
        jacket->ResetImage();
    }
}

void CDiscWin::OnLanguageJapanese() {
    if (CMediaListPane* media = MediaList()) {
        // Japanese uses the first-name mode and English the second. Choosing the language already
        // in use does nothing and saves a redraw.
        if (media->GetNameMode() != kNameFirst) {
            PanelCall call(this);
            media->SetNameMode(kNameFirst);
            // The redraw goes to the list the source panel is showing at the moment, which may be
            // none.
            if (CItemPane* shown = m_source->GetShownList()) {
                shown->Redraw();
            }
        }
    }
}

void CDiscWin::OnLanguageEnglish() {
    if (CMediaListPane* media = MediaList()) {
        if (media->GetNameMode() != kNameSecond) {
            PanelCall call(this);
            media->SetNameMode(kNameSecond);
            if (CItemPane* shown = m_source->GetShownList()) {
                shown->Redraw();
            }
        }
    }
}

// The tests run in a fixed order: disabled input, a busy or locked view, the source panel, and
// last the text popup. A busy view answers with the wait cursor instead of a menu.
void CDiscWin::OnContextMenu(Wnd* wnd, POINT screenPt) {
    if (m_inputEnabled == 0) {
        return;
    }
    if (IsListBusy() || IsInputLocked()) {
        gui::SetCursor(m_waitCursor);
        return;
    }
    // Tested before the kind and the dubbing flag, so the jacket menu also opens in the dubbing
    // window and for kinds that have no text popup.
    if (m_source && m_source->HitTest(screenPt)) {
        PanelCall call(this);
        m_source->OnJacketContextMenu(screenPt);
        return;
    }
    const bool library = GetViewMode() == 2;
    if ((!library && !CComponentPane::IsDiscOrFileKind(m_kind)) ||
        (m_flags & kDubbingWindow) != 0) {
        return;
    }
    Menu menu;
    if (!menu.LoadMenu(kTextMenu) || !m_display) {
        return;
    }
    // The popup is part of menu, so DestroyMenu on menu frees both; it must not be used after
    // that.
    Menu* popup = menu.GetSubMenu(0);
    if (popup == nullptr) {
        menu.DestroyMenu();
        return;
    }
    CTrackListPane* tracks = m_display->GetTrackList();
    const bool trackListShown =
        tracks != nullptr && m_display->GetListMode() == CDiscPanel::kTrackList;
    // The library asks the pane for its track count. Otherwise the component is asked about the
    // disc the pane shows, which need not be the current disc.
    bool hasTracks = false;
    if (trackListShown) {
        if (library) {
            hasTracks = tracks->GetTrackCount() > 0;
        } else if (CComponent* component = GetComponent()) {
            hasTracks = component->GetTrackCount(tracks->GetDisc()) != 0;
        }
    }
    auto enable = [&](UINT id, bool on) {
        popup->EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    // For a disc without tracks in the track list, saving is greyed while copying stays enabled.
    // With another list showing, all three items are greyed. The library can be copied from but
    // not pasted into.
    enable(kCmdSaveCsv, trackListShown && hasTracks);
    enable(kCmdCopyAllText, trackListShown);
    enable(kCmdPasteAllText, trackListShown && !library && IsCopiedDiscValid());
    (void)wnd;
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screenPt.x, screenPt.y, this);
    menu.DestroyMenu();
}

// ---------------------------------------------------------------------------
// The editors' commands.

void CDiscWin::OnEditorCommand(UINT command) {
    // Moves on from, or cancels, whichever in-place edit is open. Ending an edit can destroy the
    // view, so self is tested between steps that still need it.
    PanelCall call(this);
    QPointer<CDiscWin> self(this);
    if (IsTunerView()) {
        CListPane* presets = PresetList();
        if (presets == nullptr) {
            return;
        }
        // The tuner view has one editable list. Cancel drops the edit, the two caption commands do
        // nothing, and the rest end it; List Back and Up pass TRUE for backwards, so Up becomes
        // EndTitleEdit(FALSE, TRUE).
        if (command == kCmdEditCancel) {
            presets->CancelTitleEdit();
        } else if (command != kCmdCaptionNext && command != kCmdCaptionBack) {
            const bool back = command == kCmdListBack || command == kCmdEditUp;
            presets->EndTitleEdit(FALSE, back ? TRUE : FALSE);
        }
        return;
    }
    switch (command) {
        case kCmdListNext:
        case kCmdEditDown:
            // Next and Down end edits in all places: the lists, then the caption, then the
            // library's item pane. The second argument 0 means forwards.
            EndListEdits(0, 0);
            if (!self) {
                return;
            }
            EndCaptionEdit(0, 0);
            if (!self) {
                return;
            }
            if (GetViewMode() == 2) {
                // The item pane exists on the library's kind of panel; with any other panel the
                // cast gives null and the step is skipped.
                auto* library = dynamic_cast<CDiscTrackPanel*>(m_display.get());
                if (CDbItemPane* items = library != nullptr ? library->GetDbItemPane() : nullptr) {
                    items->EndEdit(0, 0);
                }
            }
            return;
        case kCmdListBack:
            // Unlike List Next, this leaves the caption and the item pane alone; the 1 means
            // backwards.
            EndListEdits(0, 1);
            return;
        case kCmdCaptionNext:
            EndCaptionEdit(0, 0);
            return;
        case kCmdCaptionBack:
            EndCaptionEdit(0, 1);
            return;
        case kCmdEditUp:
            // Up covers the lists and the caption, both backwards, but not the library's item
            // pane.
            EndListEdits(0, 1);
            if (!self) {
                return;
            }
            EndCaptionEdit(0, 1);
            return;
        case kCmdEditCancel:
            CancelEdits();
            return;
        default:
            return;
    }
}

// True means the id is known here, even if its handler found nothing to do, such as a time command
// without a marked menu. False leaves the command to the caller. A new command needs a case here
// to be reached.
bool CDiscWin::OnMenuCommand(UINT command) {
    switch (command) {
        case kCmdListNext:
        case kCmdListBack:
        case kCmdCaptionNext:
        case kCmdCaptionBack:
        case kCmdEditUp:
        case kCmdEditDown:
        case kCmdEditCancel:
            // These ids share one handler, which needs the id to tell direction and target.
            OnEditorCommand(command);
            return true;
        case kCmdNameFirst:
            OnNameModeFirst();
            return true;
        case kCmdNameSecond:
            OnNameModeSecond();
            return true;
        case kCmdNameBoth:
            OnNameModeBoth();
            return true;
        case kCmdTimeTotal:
            OnTimeTotal();
            return true;
        case kCmdTimeRemain:
            OnTimeRemain();
            return true;
        case kCmdTimeElapsed:
            OnTimeElapsed();
            return true;
        case kCmdTimeTrackRemain:
            OnTimeTrackRemain();
            return true;
        case kCmdTimeDiscRemain:
            OnTimeDiscRemain();
            return true;
        case kCmdOneDisc:
            OnPlayModeOneDisc();
            return true;
        case kCmdAllDiscs:
            OnPlayModeAllDiscs();
            return true;
        case kCmdRepeatOff:
            OnRepeatOff();
            return true;
        case kCmdRepeat:
            OnRepeatAll();
            return true;
        case kCmdRepeatOne:
            OnRepeatOne();
            return true;
        case kCmdSaveCsv:
            SaveCsv();
            return true;
        case kCmdCopyAllText:
            OnCopyAllText();
            return true;
        case kCmdPasteAllText:
            OnPasteAllText();
            return true;
        case kCmdInitImage:
            OnInitImageData();
            return true;
        case kCmdJapanese:
            OnLanguageJapanese();
            return true;
        case kCmdEnglish:
            OnLanguageEnglish();
            return true;
        default:
            return false;
    }
}
