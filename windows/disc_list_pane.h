#pragma once
// The list of a changer's disc slots, and in the File Media window of the
// top-level entries; shown by the display panel instead of the track list
// while the source list's current item is a component with rows under it.
// It covers the caption row. Slots without a read disc show the
// component's "-Tray Open-", "-No Disc-" or "-Unloaded Disc-" and are not
// retitled; on an MD deck only the current slot is.
#include "windows/entry_list_pane.h"

class CDiscListPane : public CEntryListPane {
public:
    static constexpr COLORREF kLibraryScrollColour = 0x8F878A;
    static constexpr UINT kTextUndo = 63262;

    CDiscListPane(int kind, Wnd* owner, int flags);
    ~CDiscListPane() override;

    void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;
    RECT* GetDefaultListRect(RECT* out) override;
    BOOL IsOwnerHidden() override;
    // Switches to the first title, then to the kind.
    int SetKind(int kind) override;
    void Rebind(int disc, BOOL redraw) override;
    // File Media: the top-level entries; other kinds: the slots.
    void UpdateRowCount() override;

protected:
    // The File Media disc list keeps its mode outside the Disc Library.
    BOOL TakesNameMode() const override;
    BOOL CanEditRowTitle(int row) override;
    BOOL DragsOnPress() const override { return IsFiles(); }
    BOOL ConfirmEditorOpen(int row) override;
    BOOL DrawsDropLine() const override { return FALSE; }
    int DragBandInset() const override { return 15; }
    COLORREF ScrollColour() const override;
    BOOL NotifiesInLibrary() const override { return TRUE; }
    int SlotEntryForCommit(int row) override;
};
