/*
 * Shows a condition form, turns the choices made in it into codes from 1 to 5 and hands them with
 * a keyword to a search object that the caller supplies. Setting up the form samples which
 * databases are present into flag members; those flags decide which media can be chosen and,
 * later, whether a search is accepted at all. The choices of the last search are put back from the
 * same object. The search button and OK both end in one method, which closes the form only when
 * its checks pass.
 */
#include "app/search_dlg.h"

#include "app/db_search.h"
#include "app/search_sources.h"
#include "model/orvalis_doc.h"
#include "platform/gui/dc.h"
#include "ui/dialog_handlers.h"
#include "ui/error_box.h"
#include "ui/ui_app.h"

namespace {
constexpr COLORREF kFieldText = 0xFFFFFF;
constexpr COLORREF kFieldBack = 0xB06F66;  // red 102, green 111, blue 176
constexpr COLORREF kLabelText = 0x954332;  // red 50, green 67, blue 149
constexpr COLORREF kLabelBack = 0xD9D9D9;
}  // namespace

CSearchDlg::CSearchDlg(CDbSearch* search) : CSkinnedDialog(kTemplateId), m_search(search) {
    BindControl(kSearchId, &m_searchButton);
    BindControl(IDCANCEL, &m_cancelButton);
}

bool CSearchDlg::OnInitDialog() {
    CSkinnedDialog::OnInitDialog();
    m_media = 0;
    m_item = 0;
    m_keyword.clear();
    m_noDatabase = FALSE;

    const CSearchSources sources = CSearchSources::Current();
    m_cdFlags = sources.CdFlags();
    // Bit 0x1 stands for MD deck A and 0x2 for deck B, so both together give 3. Either one is
    // enough to enable the MD entry below.
    m_mdFlags = (sources.Database(COrvalisDoc::kDbMdA) ? 0x1 : 0) |
                (sources.Database(COrvalisDoc::kDbMdB) ? 0x2 : 0);
    m_fileFlag = sources.Database(COrvalisDoc::kDbFiles) ? 1 : 0;
    if (m_cdFlags == 0 && m_mdFlags == 0 && m_fileFlag == 0) {
        // The form stays open without a database; OnSearch tests this flag and refuses with the
        // same message.
        m_noDatabase = TRUE;
        CErrorBox().ShowId(kNoDatabaseText, MB_OK);
    }

    m_labelFont.CreateFont(12, 400, false, false, "Arial");
    m_mediaField.CreateDropDown(RECT{25, 64, 113, 92}, this, kFieldText, kFieldBack);
    m_itemField.CreateDropDown(RECT{118, 64, 216, 92}, this, kFieldText, kFieldBack);
    m_keywordField.Create(RECT{25, 111, 275, 139}, this, kFieldText, kFieldBack, 0);
    // The search copies the keyword into a buffer of its own.
    m_keywordField.LimitText(kKeywordLimit);

    const std::vector<std::string>& media = SearchMediaNames();
    m_mediaField.DestroyPopup();
    m_mediaField.CreatePopup();
    m_mediaField.ResetItemCount();
    const UINT first = CDropDownEdit3::kFirstBase;
    // The first entry has two names: with CD flag 0x2 set it shows media[4] instead of media[0],
    // and OnSearch then turns choice 1 into code 5 to match.
    m_mediaField.AddItem((m_cdFlags & 0x2) ? media[4] : media[0], first, m_cdFlags != 0);
    m_mediaField.AddItem(media[1], first, m_mdFlags != 0);
    m_mediaField.AddItem(media[2], first, m_fileFlag != 0);
    m_mediaField.AddItem(media[3], first, m_cdFlags != 0 && m_mdFlags != 0);

    const std::vector<std::string>& items = SearchItemNames();
    m_itemField.DestroyPopup();
    m_itemField.CreatePopup();
    m_itemField.ResetItemCount();
    for (const std::string& item : items) {
        m_itemField.AddItem(item, CDropDownEdit3::kSecondBase, 1);
    }

    if (m_search) {
        // Codes start at 1 and the name lists at 0, so a last medium of 3 shows media[2]. A code
        // outside 1 to 5 leaves the field without a restored choice.
        const int lastMedia = m_search->GetMedia();
        if (lastMedia >= 1 && lastMedia <= 5) {
            m_mediaField.SetText(media[static_cast<std::size_t>(lastMedia - 1)]);
            m_mediaField.SetFirstChoice(lastMedia);
        }
        const int lastItem = m_search->GetItem();
        if (lastItem >= 1 && lastItem <= 5) {
            m_itemField.SetText(items[static_cast<std::size_t>(lastItem - 1)]);
            m_itemField.SetChoice(lastItem);
        }
    }

    m_searchButton.LoadBitmaps(933, 932);
    m_searchButton.SizeToContent();
    m_cancelButton.LoadBitmaps(435, 436);
    m_cancelButton.SizeToContent();
    return true;
}

BOOL CSearchDlg::PaintBackground(Dc* dc) {
    const RECT client = GetClientRect();
    if (CUiApp* app = GetUiApp()) {
        app->DrawSkinFrame(dc, client);
    } else {
        dc->FillSolidRect(client, 0xCCCCCC);
    }
    const int saved = dc->SaveDC();
    dc->SelectObject(&m_labelFont);
    dc->SetTextColor(kLabelText);
    dc->SetBkColor(kLabelBack);
    dc->TextOut(26, 51, "Media");
    dc->TextOut(119, 51, "Item");
    dc->TextOut(26, 97, "Keyword");
    dc->RestoreDC(saved);
    return TRUE;
}

void CSearchDlg::OnSearch() {
    CErrorBox box;
    if (m_noDatabase) {
        box.ShowId(kNoDatabaseText, MB_OK);
        return;
    }
    m_media = m_mediaField.GetFirstChoice();
    if (m_media == 1 && (m_cdFlags & 0x2)) {
        m_media = 5;
    }
    m_item = m_itemField.GetChoice();
    m_keyword = m_keywordField.GetText();
    if (m_media < 1 || m_media > 5) {
        box.ShowId(kSetMediaText, MB_OK);
        return;
    }
    if (m_item < 1 || m_item > 5) {
        box.ShowId(kSetItemText, MB_OK);
        return;
    }
    if (m_keyword.empty()) {
        box.ShowId(kSetKeywordText, MB_OK);
        return;
    }
    // The search object may be null; the form then still closes with IDOK, but nothing receives
    // the conditions.
    if (m_search) {
        m_search->SetConditions(m_media, m_item, m_keyword);
    }
    EndDialog(IDOK);
}

// OK takes the same path as the search button, so it cannot close the form with unchecked
// conditions.
void CSearchDlg::OnOK() {
    OnSearch();
}

bool CSearchDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kSearchId && HIWORD(wParam) == BN_CLICKED) {
        OnSearch();
        return true;
    }
    return CSkinnedDialog::OnCommand(wParam, lParam);
}

void CSearchDlg::OnLButtonDown(UINT flags, POINT pt) {
    BeginCaptionDrag(this, flags, pt);
}
