/*
 * Shows the tuner's bands as list rows, marks the one it is on, and on the source side switches to
 * the band of a double-clicked row. Names and codes are read from the tuner's band list whenever
 * they are needed, through the tuner pointer that UpdateRowCount and the double click renew. Hint
 * 23 builds the pane again and so moves the mark, while hint 22 only redraws. A double click ends
 * by asking for the tuner's status, whose report brings the display up to date.
 */
#include "windows/tuner_band_pane.h"

#include <algorithm>

#include "model/tuner_unit.h"
#include "model/update_hint.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/dc.h"
#include "ui/list_pane_owner.h"
#include "windows/component_list.h"

namespace {

// A null tuner yields a default-constructed list, which spares the callers a null test.
TunerBandList Bands(const CTunerUnit* tuner) {
    TunerBandList list;
    if (tuner != nullptr) {
        tuner->GetBandList(list);
    }
    return list;
}

}  // namespace

CTunerBandPane::CTunerBandPane(int kind, Wnd* owner, int flags)
    : CDiscListPane(kind, owner, flags) {}

CTunerBandPane::~CTunerBandPane() = default;

void CTunerBandPane::UpdateRowCount() {
    // The bands the component list lists: the tuner's band list.
    m_tuner = GetTunerUnit();
    // Capped at the array's size, so that no row points past the entries.
    m_rowCount = std::min(Bands(m_tuner).count, TunerBandList::kSize);
}

// Rows count from 1 and entries from 0, so row 1 reads entry 0. A row outside the list gives -1.
int CTunerBandPane::GetBandCode(int row) const {
    const TunerBandList list = Bands(m_tuner);
    return row >= 1 && row <= list.count ? list.entries[static_cast<std::size_t>(row - 1)].code
                                         : -1;
}

void CTunerBandPane::Create() {
    // Made again on every status: the list stays where the panel put it.
    const bool placed = GetScrollBar() != nullptr;
    // Copied before the base class builds the pane, so that it holds the place in force until
    // then.
    const RECT kept = m_paneRect;
    CEntryListPane::Create();
    if (placed) {
        SetListRect(kept.left, kept.top, kept.right, kept.bottom);
    }
    const int band = m_tuner != nullptr ? m_tuner->GetBand() : -1;
    // The marks are set after the base Create, on the rows it has just built.
    for (int row = 1; row <= m_rowCount; ++row) {
        if (GetBandCode(row) == band) {
            SetRowWord(row, kCurrentBand);
        }
    }
}

void CTunerBandPane::OnUpdateHint(CDocView*, LPARAM, const CUpdateHint* hint) {
    if (hint == nullptr) {
        return;
    }
    if (hint->code == 23) {
        Create();
        Redraw();
    } else if (hint->code == 22) {
        Redraw();
    }
}

// Both titles are the band's name. They are cleared first, so a row outside the list leaves them
// empty.
void CTunerBandPane::GetRowTitles(int row, std::string* first, std::string* second) {
    first->clear();
    second->clear();
    const TunerBandList list = Bands(m_tuner);
    if (row >= 1 && row <= list.count) {
        *first = list.entries[static_cast<std::size_t>(row - 1)].name;
        *second = *first;
    }
}

// One picture serves all rows and is loaded on first use. The flag is set before the attempt, so a
// failed load is not repeated at each drawing and simply gives false.
bool CTunerBandPane::GetRowPicture(int, QImage* out) {
    if (!m_pictureLoaded) {
        m_pictureLoaded = true;
        Bitmap bitmap;
        if (bitmap.LoadBitmap(kBandPicture)) {
            const QImage image = bitmap.Image();
            const int w = kPictureBox.right - kPictureBox.left;
            const int h = kPictureBox.bottom - kPictureBox.top;
            // The longer side is cut equally at both ends to the box's shape.
            QRect part = image.rect();
            // Compares the two shapes by cross-multiplying, which avoids rounding. A 200 by 100
            // image for a 50 by 50 box gives 10000 against 5000, so it is too wide: cut is 100 and
            // the part starts at x 50.
            if (image.width() * h > image.height() * w) {
                const int cut = image.height() * w / h;
                part = {(image.width() - cut) / 2, 0, cut, image.height()};
            } else if (image.width() * h < image.height() * w) {
                const int cut = image.width() * h / w;
                part = {0, (image.height() - cut) / 2, image.width(), cut};
            }
            m_picture = image.copy(part)
                            .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGB32);
        }
    }
    if (m_picture.isNull()) {
        return false;
    }
    *out = m_picture;
    return true;
}

void CTunerBandPane::DrawRow(int row, Dc* dc, const RECT* rect) {
    Font* old = dc->SelectObject(&m_font);
    const RECT& r = *rect;
    const ListRowColour& normal = ListRowColours[kStateNormal];
    // Rows past the last band are painted as blank cells in the normal colours, so that nothing
    // old shows through.
    if (row > m_rowCount) {
        dc->FillSolidRect({r.left, r.top, r.left + 25, r.bottom - 1}, normal.frame);
        dc->FillSolidRect({r.left + 25, r.top, r.right + 4, r.bottom - 1}, normal.cell);
    } else {
        const ListRowColour& c = ListRowColours[RowWordToIcon(GetRowWord(row))];
        DrawNumberCell(dc, row, r, c);
        DrawPictureCell(dc, row, r, c);
        DrawTitleCell(dc, row, r, c);
    }
    dc->FillSolidRect({r.left, r.bottom - 1, r.right + 4, r.bottom + 1}, normal.frame);
    dc->SelectObject(old);
}

void CTunerBandPane::OnLButtonDown(UINT, int x, int y) {
    const int row = HitTestRow(x, y);
    // A click off the rows clears the selection, while one on a row but left of its number cell
    // leaves it unchanged.
    if (row < 1 || row > m_rowCount) {
        ResetSelection();
        return;
    }
    RECT r;
    GetRowRect(row, &r);
    if (x >= r.left + m_numberCell.left && x <= r.right) {
        ClickSelect(row);
    }
}

CComponentList* CTunerBandPane::ComponentList() const {
    CListPaneOwner* host = Host();
    return host != nullptr ? dynamic_cast<CComponentList*>(host->GetSourceItemPane()) : nullptr;
}

void CTunerBandPane::OnLButtonDblClk(UINT, int x, int y) {
    if (!PtInRect(m_paneRect, {x, y}) || !IsSourceSide()) {
        return;
    }
    const int row = HitTestRow(x, y);
    m_tuner = GetTunerUnit();
    CComponentList* list = ComponentList();
    if (row < 1 || row > m_rowCount || m_tuner == nullptr || list == nullptr) {
        return;
    }
    // FindRowByKind gives 0 when the list has no tuner row.
    const int tunerRow = list->FindRowByKind(kKindTuner);
    // Only while the tuner's own row, with its bands under it, is current.
    if (tunerRow == 0 || list->GetItemDbState(-1) != 0) {
        return;
    }
    // The call toggles, so it is made only while the row is collapsed; otherwise it would hide the
    // bands.
    if (!list->IsItemExpanded(tunerRow)) {
        list->ToggleExpand(tunerRow);
    }
    const int code = GetBandCode(row);
    // The band already set is not selected again, but the list and the status are still refreshed.
    if (code != m_tuner->GetBand()) {
        m_tuner->SelectBand(code);
    }
    // The component list numbers the bands from 1 and the codes start one lower: code 0 is disc 1.
    list->SetDisc(code + 1);
    list->UpdateRowFlags(1);
    list->Redraw();
    // The status report redraws the window on its band.
    m_tuner->RequestStatus();
}
