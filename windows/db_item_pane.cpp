/*
 * Keeps a list of one disc database's records and lets the selected ones be dragged to the erase
 * button and deleted. Walking the database's links gives a flat vector of record ids; titles,
 * pictures and deletion all go from a row number to its id through GetItemId. Hints tell when the
 * list is stale: the media kind is set first, then the ids are rebuilt, then the rows are reset
 * and the new count is set. A modal box can end the pane while it is open, so code that goes on
 * after one tests a weak pointer before touching members.
 */
#include "windows/db_item_pane.h"

#include <algorithm>
#include <filesystem>

#include "model/cd_player.h"
#include "model/component.h"
#include "model/disc_database.h"
#include "model/jacket_files.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/pc_cd_drive.h"
#include "model/update_hint.h"
#include "platform/core/folders.h"
#include "platform/gui/dc.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wnd.h"
#include "ui/error_box.h"
#include "ui/item_pane.h"
#include "ui/list_pane_owner.h"
#include "ui/ui_app.h"
#include "windows/disc_win.h"
#include "windows/media_list_pane.h"
#include "windows/transport_panel.h"

namespace {

// A chain longer than the records a file can hold is a broken file.
constexpr int kMaxWalk = 1 << 20;

COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

}  // namespace

CDbItemPane::CDbItemPane(int kind, Wnd* owner, int flags, int mediaKind)
    : CDiscListPane(kind, owner, flags), CMediaBinding(mediaKind) {}

CDbItemPane::~CDbItemPane() = default;

// ---- Rows ------------------------------------------------------------------

void CDbItemPane::RebuildItems() {
    CItemPane* items = SourceList();
    RebuildItemsFor(items != nullptr ? items->GetCurrentRecord() : -1);
}

// Link 1 of record -1 is the first top-level record, link 3 of a folder its first child and link 4
// the next record on the same level; a negative id ends the walk. Links 4, 9, -1 give the ids {4,
// 9} and a row count of 2. A record that is neither -1 nor a folder gives an empty list.
void CDbItemPane::RebuildItemsFor(int record) {
    m_itemIds.clear();
    CDiscDatabase* db = GetDatabase();
    int first = kNoLink;
    if (db != nullptr) {
        if (record == -1) {
            first = db->GetLink(-1, 1);
        } else if (IsFolderRecord(db, record)) {
            first = db->GetLink(record, 3);
        }
    }
    // The size test also ends a chain that links back to itself, which would otherwise fill the
    // vector without end.
    for (int id = first; id >= 0 && static_cast<int>(m_itemIds.size()) < kMaxWalk;
         id = db->GetLink(id, 4)) {
        m_itemIds.push_back(id);
    }
    m_rowCount = static_cast<int>(m_itemIds.size());
}

// Rows count from 1 and the vector from 0, so row 2 is m_itemIds[1]; row 0 and rows past the end
// give -1.
int CDbItemPane::GetItemId(int row) const {
    return row >= 1 && row <= static_cast<int>(m_itemIds.size()) ? m_itemIds[row - 1] : -1;
}

void CDbItemPane::GetRowTitles(int row, std::string* first, std::string* second) {
    first->clear();
    second->clear();
    CDiscDatabase* db = GetDatabase();
    const int id = GetItemId(row);
    if (db == nullptr || id < 0) {
        return;
    }
    // The first title is text B, the second text A.
    db->GetDiscTitles(id, *second, *first);
}

void CDbItemPane::GetTitleForEdit(int row, int line, std::string* out) {
    std::string first;
    std::string second;
    GetRowTitles(row, &first, &second);
    const bool useSecond = m_nameMode == kNameSecond || (m_nameMode == kNameBoth && line == 1);
    *out = useSecond && GetMediaKind() != kMediaPcCd ? second : first;
}

// A false return leaves out untouched. The small picture's name is tried only when the full-size
// name gives no path, not when the full-size picture fails to load.
bool CDbItemPane::GetRowPicture(int row, QImage* out) {
    CDiscDatabase* db = GetDatabase();
    const int id = GetItemId(row);
    if (db == nullptr || id < 0) {
        return false;
    }
    // The full-size picture's name, else the small one's; a stored name is
    // only ever a file name inside the jacket folder.
    std::filesystem::path path;
    db->GetJacketOrgPath(id, jacket::Folder(), path);
    if (path.empty()) {
        db->GetJacketSamPath(id, jacket::Folder(), path);
    }
    if (path.empty()) {
        return false;
    }
    const QImage* image = Thumbnail(folders::TextFromPath(path));
    if (image == nullptr) {
        return false;
    }
    *out = *image;
    return true;
}

void CDbItemPane::DrawSecondTitle(Dc* dc, const RECT& line, const std::string& text) {
    if (GetMediaKind() != kMediaCd && GetMediaKind() != kMediaMd) {
        return;
    }
    RECT r{line.left + 2, line.top + 1, line.right - 2, line.bottom - 1};
    // DT_NOPREFIX keeps an ampersand in a title visible instead of underlining the next letter.
    dc->DrawText(text, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// ---- Mouse -----------------------------------------------------------------

void CDbItemPane::OnLButtonDown(UINT flags, int x, int y) {
    const int row = HitTestRow(x, y);
    if (row < 1 || row > m_rowCount) {
        ResetSelection();
        return;
    }
    RECT rowRect;
    GetRowRect(row, &rowRect);
    // With the row starting at x 10, a press at 66 selects and one at 67 is already in the title
    // column.
    if (x < rowRect.left + kTitleColumn) {
        ClickSelect(row);
        NotifySelectionChanged();
    }
    EndTitleEdit(TRUE, FALSE);
    // Tested again in case selecting or ending the edit has changed the rows: the drag must start
    // on the row that was pressed.
    if (row > m_rowCount || HitTestRow(x, y) != row) {
        return;
    }
    // A title press selects nothing and opens no editor; with Ctrl it
    // drags what is selected.
    RECT title;
    GetTitleCell(rowRect, &title);
    if (PtInRect(title, {x, y}) && !IsCtrlDown()) {
        return;
    }
    StartDrag(flags, x, y);
}

void CDbItemPane::OnLButtonDblClk(UINT flags, int x, int y) {
    CItemPane* items = SourceList();
    if (items != nullptr && items->GetCurrentItemLevel() > 1) {
        return;
    }
    CDiscListPane::OnLButtonDblClk(flags, x, y);
}

void CDbItemPane::StartDrag(UINT flags, int x, int y) {
    const int row = HitTestRow(x, y);
    if (row < 1 || row > m_rowCount) {
        return;
    }
    const int top = m_listRect.top + (row - m_topRow) * m_rowHeight;
    const RECT band{m_paneRect.left, top, m_paneRect.right - DragBandInset(), top + kDragRowHeight};
    DropOutcome drop;
    const BOOL tracked = TrackDrag(band, flags, x, y, &drop);
    CListPaneOwner* host = Host();
    // Comes before the early return so that an abandoned drag also resets the cursor state.
    if (host != nullptr) {
        host->SetDragCursorState(-1);
        host->UpdateCursor();
    }
    if (!tracked || drop.zone != kZoneTransport || GetViewMode() != 2) {
        return;
    }
    auto* window = dynamic_cast<CDiscWin*>(m_owner);
    CTransportPanel* transport = window != nullptr ? window->GetTransportPanel() : nullptr;
    // Copied before the dialog opens, since m_alive cannot be read once the pane is gone; the weak
    // copy does not keep it alive, so it expires with the pane.
    const std::weak_ptr<int> alive = m_alive;
    if (transport != nullptr) {
        if (drop.result == kCodeErase || drop.result == kCodeCancel) {
            transport->OpenEraseDialog(nullptr);
        } else if (drop.result == kCodeSearch) {
            transport->SetButtonPressed(kCodeSearch, FALSE);
        }
    }
    // The dialog may have closed the window and this pane with it.
    if (!alive.expired() && host != nullptr) {
        host->ShowDropFeedback(drop.point.x, drop.point.y, FALSE, kZoneDropReset);
    }
}

// ---- Hints -----------------------------------------------------------------

int CDbItemPane::ListedMediaKind() {
    CItemPane* items = SourceList();
    if (items == nullptr) {
        return GetMediaKind();
    }
    const ListItem* item = items->GetItem(items->FindItemByRow(items->GetCurrentRow()));
    return item != nullptr ? item->data : GetMediaKind();
}

void CDbItemPane::OnUpdateHint(CDocView*, LPARAM, const CUpdateHint* hint) {
    if (hint == nullptr) {
        return;
    }
    switch (hint->code) {
        // Kind and record both come from the source list here, so its current row must already be
        // the new one.
        case 29:
            SetMediaKind(ListedMediaKind());
            RebuildItems();
            ResetRows();
            SetItemCountAndPaint(TRUE);
            return;
        case 30:
            if (m_scrollBar) {
                m_scrollBar->SetBusy(hint->value != 0);
            }
            return;
        case 103:
            EndTitleEdit(TRUE, FALSE);
            SetMediaKind(hint->value);
            // The medium's own top-level records: the media list makes its
            // row current only after telling, and a record's hint follows.
            RebuildItemsFor(-1);
            ResetRows();
            SetItemCount(nullptr, m_rowCount, FALSE);
            if (hint->extra[0] == 0) {
                Redraw();
            }
            return;
        case 102:
            // The rows of the record the source list is selecting.
            RebuildItemsFor(hint->value);
            ResetRows();
            SetItemCount(nullptr, m_rowCount, FALSE);
            Redraw();
            return;
        case 21:
        case 107:
            Redraw();
            return;
        default:
            return;
    }
}

// ---- Deleting --------------------------------------------------------------

CComponent* CDbItemPane::DatabaseComponent() const {
    COrvalisDoc* doc = Document();
    if (doc == nullptr) {
        return nullptr;
    }
    switch (GetMediaKind()) {
        case kMediaCd:
            return doc->GetCdPlayer();
        case kMediaMd:
            return doc->GetMdDeckA();
        case kMediaPcCd:
            return doc->GetPcCdDrive();
        default:
            return nullptr;
    }
}

std::vector<int> CDbItemPane::RecordsInUse() {
    std::vector<int> used;
    CDiscDatabase* db = GetDatabase();
    CComponent* component = DatabaseComponent();
    if (db == nullptr || component == nullptr) {
        return used;
    }
    // Every loaded slot's record (0 the current disc), and each folder
    // above one: deleting either would let the record be reused while the
    // slot still writes its titles there.
    const int slotCount = std::max(component->GetSlotCount(), 1);
    // Disc 0 is asked as well as the slots: five slots give discs 0 to 5, and a component that
    // reports none still has discs 0 and 1 asked.
    for (int disc = 0; disc <= slotCount; ++disc) {
        int record = component->GetDiscDbIndex(disc);
        // Link 2 leads to the folder above. Disc 12 in top-level folder 7 adds 12 and 7; disc 15
        // in the same folder then adds 15 and stops at 7, whose own folders are already listed.
        for (int depth = 0; record >= 0 && depth < kMaxWalk; ++depth) {
            if (std::find(used.begin(), used.end(), record) != used.end()) {
                break;
            }
            used.push_back(record);
            record = db->GetLink(record, 2);
        }
    }
    return used;
}

void CDbItemPane::ShowDatabaseError(int code) {
    std::string text;
    // Without a component, or without a text from it, the standard message is shown in place of an
    // empty box.
    if (CComponent* component = DatabaseComponent()) {
        component->GetErrorText(code, text);
    }
    if (text.empty()) {
        ShowMessage(CComponent::kTextDatabaseFailed, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CErrorBox().Show(text, MB_OK | MB_ICONEXCLAMATION);
}

void CDbItemPane::DeleteSelected() {
    CDiscDatabase* db = GetDatabase();
    if (db == nullptr) {
        return;
    }
    const std::vector<int> used = RecordsInUse();
    bool kept = false;
    int failed = 0;
    // The loop only notes what was kept or failed, and the boxes come after it, so many kept rows
    // give one message. The ids stay unchanged until the rebuild below, so rows and records still
    // match while records are being deleted.
    for (int row = 1; row <= m_rowCount && failed == 0; ++row) {
        if (!IsRowSelected(row)) {
            continue;
        }
        const int id = GetItemId(row);
        if (std::find(used.begin(), used.end(), id) != used.end()) {
            kept = true;
            continue;
        }
        // A file that refuses one record will refuse the next: stop there.
        failed = db->DeleteRecord(id);
    }
    const std::weak_ptr<int> alive = m_alive;
    if (kept) {
        ShowMessage(kTextInUse, MB_OK | MB_ICONEXCLAMATION);
        if (alive.expired()) {
            return;
        }
    }
    if (failed != 0) {
        ShowDatabaseError(failed);
        if (alive.expired()) {
            return;
        }
    }
    // The media list is refilled before its current item is asked for the kind. This runs after a
    // failure too, as records deleted before it are already gone.
    if (auto* media = dynamic_cast<CMediaListPane*>(SourceList())) {
        media->Refill();
    }
    SetMediaKind(ListedMediaKind());
    RebuildItems();
    ResetRows();
    SetItemCountAndPaint(TRUE);
}
