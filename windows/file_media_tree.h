#pragma once
// The File Media view's tree: the root "FileMedia" with the folders and
// albums of the music-file database. A click selects an album and tells
// every window; a double click folds a folder or opens an album in the
// music-file deck. Its rows are drawn only while it is bound to the music
// files.
#include <string>

#include "windows/source_tree_pane.h"

class CAudioFileDeck;
class CDiscDatabase;

class CFileMediaTree : public CSourceTreePane {
public:
    static constexpr int kTagAlbum = 4;
    static constexpr int kTagFolder = 5;
    static constexpr COLORREF kNormalBack = 0x84636C;
    static constexpr char kRootText[] = "FileMedia";
    // The hint 105's extra word that asks for the whole tree anew.
    static constexpr int kWholeTree = 255;

    CFileMediaTree(int kind, Wnd* owner, int flags);
    ~CFileMediaTree() override;

    // CItemPane.
    void OnLButtonDown(UINT flags, int x, int y) override;
    void DrawRow(int row, Dc* dc, const RECT* rect) override;
    void Create() override;
    void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;
    // Double click: a folder folds or unfolds, an album opens.
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    // The hover row while a drag moves over the window.
    void OnMouseMove(UINT flags, int x, int y) override;
    void DrawFrame(Dc* dc, RECT rect) override;

    // A level-2 folder folds or unfolds.
    void ToggleFolder(int item);
    // The record of the current row's item (-1 the root): the selected
    // album or folder.
    int GetSelectedAlbum() { return GetCurrentRecord(); }
    // The record of the last sibling of the current row's item.
    int GetLastSiblingRecord();
    // Builds the tree anew; the folders that were unfolded stay so, every
    // other folder is folded.
    void Rebuild();
    // The row of a record becomes current (its folder unfolds for it).
    void SelectItemById(int record);
    // -1 without one.
    int GetHoverRow() const;

private:
    CDiscDatabase* Database() const;
    CAudioFileDeck* Deck() const;
    void Build();
    // Adds the albums of a folder; budget bounds the walk by the file's
    // records.
    void AddAlbums(CDiscDatabase* db, int folder, int first, int& budget);
    // The record's name (the text the album and folder names are kept in).
    static std::string NameOf(CDiscDatabase* db, int record);
    // The hover row lives in the window while a drag runs over it, so that
    // the window and the drag can clear it.
    int* HoverSlot();
    // Rows: the music-file deck's open album.
    int OpenAlbum() const;
    void CommitTitleEdit();

    int m_hoverRow = -1;
};
