/*
 * Takes a keyword in a skinned dialog and opens a search address for it. OnOK() passes the field's
 * text to BuildSearchUrl(), which reads the service number and its address prefix from the
 * profile, checks the prefix and appends the result of EncodeKeyword(). Both of these are static
 * and need no dialog. While the dialog is open it is registered as the application's active
 * dialog, from OnInitDialog() to OnDestroy().
 */
#include "app/web_search_dlg.h"

#include <cstdio>

#include "app/orvalis_view.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/gui/dc.h"
#include "ui/dialog_handlers.h"
#include "ui/ui_app.h"

namespace {
constexpr COLORREF kFieldText = 0xFFFFFF;
constexpr COLORREF kFieldBack = 0xB06F66;  // red 102, green 111, blue 176
constexpr COLORREF kLabelText = 0x954332;  // red 50, green 67, blue 149
constexpr int kServiceCount = 3;

// Printable ASCII that a query carries as it is; the rest would end the
// value, start another one or be read as an escape.
bool IsPlain(unsigned char c) {
    // The space, 0x20, falls outside the range too; EncodeKeyword() turns it into "+" before
    // asking here.
    if (c < 0x21 || c > 0x7E) {
        return false;
    }
    switch (c) {
        case '&':
        case '=':
        case '%':
        case '+':
        case '?':
        case '#':
            return false;
        default:
            return true;
    }
}

void AppendEscaped(std::string& out, unsigned char c) {
    // Room for the percent sign, two hex digits and the closing null.
    char buf[4];
    std::snprintf(buf, sizeof buf, "%%%02x", c);
    out += buf;
}

bool IsWebAddress(const std::string& prefix) {
    auto starts = [&prefix](const char* scheme) {
        return cp932::EqualNoCase(prefix.substr(0, std::string(scheme).size()), scheme);
    };
    return starts("http://") || starts("https://");
}
}  // namespace

CWebSearchDlg::CWebSearchDlg() : CSkinnedDialog(kTemplateId) {
    BindControl(IDOK, &m_searchButton);
    BindControl(IDCANCEL, &m_cancelButton);
}

std::string CWebSearchDlg::EncodeKeyword(const std::string& keyword) {
    std::string out;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        const auto c = static_cast<unsigned char>(keyword[i]);
        // Both bytes of a double-byte character are escaped together, because the second may look
        // like plain ASCII: 0x83 0x5C becomes "%83%5c". A lead byte at the very end has no partner
        // and is escaped alone below. For single bytes, "a b&c" becomes "a+b%26c".
        if (cp932::IsLeadByte(c) && i + 1 < keyword.size()) {
            AppendEscaped(out, c);
            AppendEscaped(out, static_cast<unsigned char>(keyword[++i]));
        } else if (c == ' ') {
            out += '+';
        } else if (IsPlain(c)) {
            out += static_cast<char>(c);
        } else {
            AppendEscaped(out, c);
        }
    }
    return out;
}

bool CWebSearchDlg::BuildSearchUrl(const std::string& keyword, std::string& url) {
    int service = profile::GetProfileInt("Option", "SearchEngine", 0);
    // A stored number outside 0 to 2 falls back to service 0; number 2 reads the entry "URL2".
    if (service < 0 || service >= kServiceCount) {
        service = 0;
    }
    const std::string prefix = profile::GetProfileString("Option", "URL" + std::to_string(service));
    if (!IsWebAddress(prefix)) {
        url.clear();
        return false;
    }
    url = prefix + EncodeKeyword(keyword);
    return true;
}

bool CWebSearchDlg::OnInitDialog() {
    CSkinnedDialog::OnInitDialog();
    // Used when the template has no placeholder control, otherwise replaced by that control's
    // place in client coordinates.
    RECT place{15, 35, 170, 50};
    if (Wnd* placeholder = GetDlgItem(kKeywordPlaceId)) {
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    // The height is always 25, whatever the placeholder's: the default top of 35 gives a bottom of
    // 60.
    place.bottom = place.top + 25;
    m_keywordField.Create(place, this, kFieldText, kFieldBack, 0);
    m_keywordField.SetText({});
    m_keywordField.LimitText(kKeywordLimit);
    m_searchButton.LoadBitmaps(911, 910);
    m_searchButton.SizeToContent();
    m_cancelButton.LoadBitmaps(435, 436);
    m_cancelButton.SizeToContent();
    m_labelFont.CreateFont(12, 400, false, false, "Arial");
    if (CUiApp* app = GetUiApp()) {
        app->SetActiveDialog(this);
    }
    return true;
}

BOOL CWebSearchDlg::PaintBackground(Dc* dc) {
    const RECT client = GetClientRect();
    if (CUiApp* app = GetUiApp()) {
        app->DrawSkinFrame(dc, client);
    } else {
        dc->FillSolidRect(client, 0xCCCCCC);
    }
    // The control only supplies the place; the text is drawn here in the dialog's own font and
    // colour.
    if (Wnd* label = GetDlgItem(kKeywordLabelId)) {
        RECT r;
        label->GetWindowRect(&r);
        ScreenToClient(&r);
        const int saved = dc->SaveDC();
        dc->SelectObject(&m_labelFont);
        dc->SetTextColor(kLabelText);
        dc->SetBkMode(TRANSPARENT);
        dc->DrawText("Keyword", &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
        dc->RestoreDC(saved);
    }
    m_keywordField.SetFocus();
    return TRUE;
}

void CWebSearchDlg::OnOK() {
    std::string url;
    if (BuildSearchUrl(m_keywordField.GetText(), url)) {
        COrvalisView::ShellOpen(url);
    }
    // The dialog closes with IDOK even when no address could be built and nothing was opened.
    EndDialog(IDOK);
}

void CWebSearchDlg::OnDestroy() {
    CSkinnedDialog::OnDestroy();
    // Cleared only while this dialog is still the registered one, so that another registered since
    // is kept.
    if (CUiApp* app = GetUiApp(); app && app->GetActiveDialog() == this) {
        app->SetActiveDialog(nullptr);
    }
}

void CWebSearchDlg::OnLButtonDown(UINT flags, POINT pt) {
    BeginCaptionDrag(this, flags, pt);
}
