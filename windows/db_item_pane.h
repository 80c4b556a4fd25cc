#pragma once
// The Disc Library's list of the stored discs and folders of one disc
// database: the top-level records of the database, or the children of the
// selected folder, with their titles and jacket thumbnails. Rows are
// selected and dragged to the ERASE button; the selected entries are
// deleted from the database, except those a loaded disc still uses.
#include <memory>
#include <string>
#include <vector>

#include "windows/disc_list_pane.h"
#include "windows/media_binding.h"

class CDbItemPane : public CDiscListPane, public CMediaBinding {
public:
    // "The data is in use and cannot be deleted."
    static constexpr UINT kTextInUse = 63154;
    // The title column starts this far into a row.
    static constexpr int kTitleColumn = 57;
    static constexpr int kDragRowHeight = 31;
    static constexpr int kCodeErase = 17;
    static constexpr int kCodeCancel = 18;
    static constexpr int kCodeSearch = 31;
    static constexpr int kZoneDropReset = 0x400;

    CDbItemPane(int kind, Wnd* owner, int flags, int mediaKind);
    ~CDbItemPane() override;

    void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    void StartDrag(UINT flags, int x, int y) override;
    void UpdateRowCount() override { RebuildItems(); }
    void GetRowTitles(int row, std::string* first, std::string* second) override;
    void GetTitleForEdit(int row, int line, std::string* out) override;
    bool GetRowPicture(int row, QImage* out) override;
    void DrawSecondTitle(Dc* dc, const RECT& line, const std::string& text) override;

    // Rows from the source list's selection: the database's top-level
    // records for the database itself, a folder's children for a folder.
    void RebuildItems();
    // As above for a record the source list is about to select.
    void RebuildItemsFor(int record);
    // Deletes the selected entries (the window's command).
    void DeleteSelected();
    // Nothing is edited in place here: there is never an editor to end.
    void EndEdit(int close, int back) {
        (void)close;
        (void)back;
    }

    // The database record of a row; -1 outside the rows.
    int GetItemId(int row) const;
    const std::vector<int>& GetItemIds() const { return m_itemIds; }

protected:
    BOOL ShowsFileTitles() const override { return FALSE; }
    // The records the component's loaded discs use, and the folders above
    // them: kept from deletion.
    virtual std::vector<int> RecordsInUse();

private:
    CComponent* DatabaseComponent() const;
    // The database's own text for a failed change, shown once.
    void ShowDatabaseError(int code);
    // The media kind the media list shows; the bound one without a list.
    int ListedMediaKind();

    std::vector<int> m_itemIds;
    // Lets a step after a modal box tell that the pane went meanwhile.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
