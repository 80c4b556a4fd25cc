#pragma once
// What the display panel's two entry lists share (the program list of a
// File Media folder and the disc list of a changer's slots or the top-level
// File Media entries): 32-pixel rows, the name mode and the selected count.
// Their rows, titles, editing and drags come with the lists themselves;
// until then they show no rows.
#include "ui/list_pane.h"

class CEntryListPane : public CListPane {
public:
    static constexpr int kRowHeight = 32;
    static constexpr COLORREF kScrollColour = 0xAC847C;
    // Colours of an empty row: number cell, title and picture cells.
    static constexpr COLORREF kFrameColour = 0xAC847C;
    static constexpr COLORREF kCellColour = 0x954332;

    CEntryListPane(int kind, Wnd* owner, int flags);
    ~CEntryListPane() override;

    void Draw(Dc* dc) override;
    void DrawRow(int row, Dc* dc, const RECT* rect) override;
    // The row list with its scroll bar, which starts hidden.
    void Create() override;
    int SetListRect(int left, int top, int right, int bottom) override;
    BOOL IsOwnerHidden() override;
    void SetNameModeBoth() override;
    void SetNameModeSecond() override;
    void SetNameModeFirst() override;
    void ResetSelection() override;

    int GetNameMode() const { return m_nameMode; }
    int GetRowCount() const { return m_rowCount; }
    int GetSelectedCount() const { return m_selectedCount; }

protected:
    // FALSE where a list keeps its name mode whatever it is asked.
    virtual BOOL TakesNameMode() const { return TRUE; }
    void SetNameMode(int mode);

    int m_nameMode = 0;
    int m_rowCount = 0;
    int m_selectedCount = 0;
};
