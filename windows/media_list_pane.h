#pragma once
// The Disc Library's media list: "CD", "MD" and "PCCD", each with the discs
// and folders its disc database holds (two folder levels deep), in database
// order. Choosing a row tells every window through the document (the
// medium, then the record), and the list follows the selection when those
// hints come back.
#include <string>

#include "windows/source_tree_pane.h"

class CDiscDatabase;

class CMediaListPane : public CSourceTreePane {
public:
    // Icon kinds of the items.
    static constexpr int kTagMdDisc = 2;
    static constexpr int kTagCdDisc = 3;
    // The source panel's selection style: the current row in grey.
    static constexpr int kStyleLibrary = 2;
    static constexpr COLORREF kNormalBack = 0x7B5C64;
    static constexpr int kNameFirst = 0x40000;
    static constexpr int kNameSecond = 0x80000;

    CMediaListPane(int kind, Wnd* owner, int flags);
    ~CMediaListPane() override;

    // CItemPane.
    void OnLButtonDown(UINT flags, int x, int y) override;
    void DrawRow(int row, Dc* dc, const RECT* rect) override;
    // With the source panel's selection style.
    void Create() override { Create(kStyleLibrary); }
    void Create(int selectionStyle);
    void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;
    // Double click: a medium row folds or unfolds.
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    void DrawFrame(Dc* dc, RECT rect) override;

    // A medium row (the current one) folds or unfolds.
    void ToggleMedium();
    // The media kind of the current row's item (1 CD, 2 MD, 5 PC CD); -1
    // without one.
    int GetSelectedMediaKind() const;
    // Rebuilds after database entries went and shows the new row count.
    void Refill();
    int GetNameMode() const { return m_nameMode; }
    // 0x40000 the first titles of the CD and MD discs, else the second.
    void SetNameMode(int mode);
    int GetCurrentMediaKind() const { return m_currentMedia; }
    int GetSelectionStyle() const { return m_selectionStyle; }

private:
    // The shown text of a record of a medium.
    std::string RecordText(CDiscDatabase* db, int medium, int record) const;
    void Build();
    // Adds the records of a chain under an item; folders add theirs while
    // depth allows. budget bounds the walk by the records the file holds.
    void AddChain(CDiscDatabase* db, int medium, int parent, int first, int folderDepth,
                  int& budget);
    // The row of an item's record in the current medium becomes current.
    void SelectRecord(int record);
    void Broadcast(int code, int value);

    int m_currentMedia = -1;
    int m_nameMode = kNameSecond;
    int m_selectionStyle = 0;
};
