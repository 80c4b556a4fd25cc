/*
 * Paints a three-row header for one disc record and tells which row a press falls on. The
 * constructor and update hint 102 choose the record, and RefreshTexts copies its strings out of
 * the bound database. Painting uses those cached strings, so a changed record shows only after a
 * refresh and a redraw. SetRect must run before drawing or hit testing, because both work from the
 * rectangles it derives.
 */
#include "windows/list_header_pane.h"

#include <algorithm>

#include "model/disc_database.h"
#include "model/genre_table.h"
#include "model/update_hint.h"
#include "platform/core/folders.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/dc.h"
#include "platform/gui/wnd.h"
#include "ui/item_pane.h"
#include "ui/list_pane_owner.h"
#include "windows/disc_track_panel.h"

CListHeaderPane::CListHeaderPane(int kind, Wnd* owner, int flags, int mediaKind)
    : CMediaBinding(mediaKind),
      CComponentPane(kind, owner, flags),
      m_genres(std::make_unique<CGenreTable>(folders::ProgramFolder())) {
    // An owner that is no CListPaneOwner, or one without a source pane, leaves the record at -1,
    // which RefreshTexts turns into empty rows.
    auto* host = dynamic_cast<CListPaneOwner*>(owner);
    CItemPane* source = host != nullptr ? host->GetSourceItemPane() : nullptr;
    m_record = source != nullptr ? source->GetCurrentRecord() : -1;
    RefreshTexts();
    m_font.CreateFont(14, FW_NORMAL, false, false, "Arial");
}

// Defined here, where CGenreTable is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
CListHeaderPane::~CListHeaderPane() = default;

void CListHeaderPane::SetRect(int left, int top, int right, int bottom) {
    m_rect = {left, top, right, bottom};
    // The right 16 pixels stay outside both areas. With left 10, top 20 and right 300, the first
    // row is {10, 20, 284, 36} and the text area {67, 20, 284, 68}.
    m_firstRow = {left, top, right - 16, top + kRowStep};
    m_textArea = {left + kTextLeft, top, right - 16, top + 3 * kRowStep};
}

void CListHeaderPane::RefreshTexts() {
    // Cleared before the early return, so a missing database or record shows blanks and not the
    // previous disc's texts.
    m_artist.clear();
    m_genreName.clear();
    m_url.clear();
    CDiscDatabase* db = GetDatabase();
    if (db == nullptr || m_record < 0) {
        return;
    }
    m_genre = db->GetDiscGenre(m_record);
    m_genres->GetGenreName(m_genre, m_genreName);
    db->GetUrl(m_record, m_url);
    db->GetDiscTextC(m_record, m_artist);
}

void CListHeaderPane::Draw(Dc* dc) {
    if (dc == nullptr) {
        return;
    }
    const CDiscTrackPanel* panel = CDiscTrackPanel::Of(m_owner);
    // Without a panel the rows are still drawn; only the band behind them is left out.
    if (panel != nullptr && panel->GetListMode() != CDiscPanel::kTrackList) {
        return;
    }
    Font* old = dc->SelectObject(&m_font);
    if (panel != nullptr) {
        const RECT& d = panel->GetDisplayArea();
        const RECT& h = panel->GetHeaderBar();
        dc->FillSolidRect({h.left + 5, d.top + 50, d.right - 5, h.top}, kBand);
    }
    DrawRows(dc);
    dc->SelectObject(old);
}

void CListHeaderPane::DrawRows(Dc* dc) {
    dc->FillSolidRect(m_firstRow, kBand);
    for (int row = 0; row < 3; ++row) {
        const int top = m_firstRow.top + row * kRowStep;
        Bitmap label;
        if (label.LoadBitmap(kLabelIds[row])) {
            // The label's own pixels of its 55 x 16 block.
            Dc memory;
            memory.CreateCompatibleDC(dc);
            Bitmap* before = memory.SelectObject(&label);
            // Clipped to the bitmap's real size, so a smaller label never makes the blit read
            // outside its pixels.
            const int w = std::min(55, label.Image().width());
            const int h = std::min(16, label.Image().height());
            dc->BitBlt(m_firstRow.left, top + 2, w, h, &memory, 0, 0, SRCCOPY);
            memory.SelectObject(before);
        }
        // The field is 15 pixels high in a 16-pixel step, which leaves one line of the band
        // visible between rows.
        dc->FillSolidRect({m_firstRow.left + kTextLeft, top, m_firstRow.right, top + 15},
                          kTextBack);
    }
    const COLORREF text = dc->SetTextColor(kText);
    const COLORREF back = dc->SetBkColor(kTextBack);
    DrawRowText(dc, m_artist, 1);
    DrawRowText(dc, m_genreName, 2);
    DrawRowText(dc, m_url, 3);
    dc->SetTextColor(text);
    dc->SetBkColor(back);
}

void CListHeaderPane::DrawRowText(Dc* dc, const std::string& text, int row) {
    RECT r{m_firstRow.left + kTextLeft, m_firstRow.top, m_firstRow.right, m_firstRow.bottom};
    // Rows count from 1 here, so row 3 moves the first rectangle down by 32 pixels.
    OffsetRect(&r, 0, (row - 1) * kRowStep);
    dc->DrawText(text, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

int CListHeaderPane::OnLButtonDown(UINT, int x, int y) {
    if (!PtInRect(m_rect, {x, y}) || !PtInRect(m_textArea, {x, y})) {
        return 0;
    }
    for (int row = 1; row <= 3; ++row) {
        const int top = m_textArea.top + (row - 1) * kRowStep;
        // The lower bound belongs to the next row: with the area's top at 20, y 35 is row 1 and y
        // 36 is row 2.
        if (y >= top && y < top + kRowStep) {
            return row;
        }
    }
    return 0;
}

void CListHeaderPane::OnUpdateHint(CDocView*, LPARAM, const CUpdateHint* hint) {
    if (hint == nullptr) {
        return;
    }
    switch (hint->code) {
        case 102:
            m_record = hint->value;
            RefreshTexts();
            Redraw();
            return;
        case 103:
            // The texts stay until the next record.
            SetMediaKind(hint->value);
            // A non-zero first extra value switches the media kind without repainting.
            if (hint->extra[0] == 0) {
                Redraw();
            }
            return;
        default:
            Redraw();
            return;
    }
}
