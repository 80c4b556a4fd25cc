#pragma once
// The delete confirmation of the component windows: asks, then deletes and
// says "Now deleting." while it works. What it deletes follows from the
// deck code and the item list:
// - 3 or 4 (MD deck A or B), no items: the tracks selected on the deck's
//   current disc; none selected, the current track; all of them (or none
//   and no current track), the whole disc. During a dubbing registration
//   the listed tracks leave the registration instead, highest first.
// - 11 (the music-file deck), no items: the selected tracks of the current
//   album, else the current track, else the whole album.
// - 11 with items: the albums and folders of the zero-terminated list of
//   database record indexes (the list ends at its first entry <= 0).
// - 20 (the Disc Library of the Sub Window): the entries selected in its
//   database item pane; no items.
// editMode: 1 in the Sub Window, where the MD deck is put into its remote
// edit mode while the dialog is open; 0 in the Recording Window.
#include "mdedit/md_edit_dlg.h"

class CAudioFileDeck;

class CEraseDlg : public CMdEditDlg {
public:
    static constexpr UINT IDD = 104;
    static constexpr int kDeckFiles = 11;
    static constexpr int kDeckLibrary = 20;

    // Prompt kinds.
    static constexpr int kPromptSelected = 0;
    static constexpr int kPromptPlaying = 1;
    static constexpr int kPromptWhole = 2;
    static constexpr int kPromptDeleting = 3;
    static constexpr int kPromptDatabase = 4;

    // items is read in OnInitDialog and OnOK, so it must outlive the dialog.
    CEraseDlg(int deckCode, Wnd* parent, const int* items, int editMode);

    int GetPromptKind() const { return m_promptKind; }
    int GetCount() const { return m_count; }
    const int* GetTrackList() const { return m_tracks; }
    int GetTrackCountOfDisc() const { return m_trackCount; }
    const int* GetItems() const { return m_items; }
    int GetEditMode() const { return m_editMode; }
    // The prompt's string id for the prompt kind and the bound deck.
    UINT PromptTextId() const;
    // The 256-bit map of the deck's erase request: track n is bit (n - 1) % 8
    // of byte (n - 1) / 8. Numbers outside 1-255 are left out.
    static void BuildTrackMap(const int* tracks, int count, BYTE (&map)[32]);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    void OnDeviceNotify(WPARAM code, LPARAM lParam) override;

private:
    // refused: a listed track is recorded already, and nothing was erased.
    int EraseRegistered(bool& refused);
    void ShowDeleting();

    CAudioFileDeck* m_fileDeck = nullptr;
    int m_count = 0;
    int m_tracks[256] = {};
    int m_promptKind = kPromptSelected;
    int m_currentTrack = 0;
    int m_trackCount = 0;
    bool m_library = false;
    // The list is the current track, not a selection.
    bool m_fromCurrent = false;
    const int* m_items;
    int m_editMode;
};
