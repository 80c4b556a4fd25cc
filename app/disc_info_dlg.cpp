/*
 * Edits the artist, URL and genre of one record in a skinned dialog. OnInitDialog copies the
 * record into fields laid over template placeholders, and OnOK writes them back, turning the
 * genre's name into an id through m_genres. With a null record the fields start empty and OK
 * stores nothing. PaintBackground draws the frame and the labels. The dialog registers itself as
 * the application's active dialog in OnInitDialog and withdraws in OnDestroy.
 */
#include "app/disc_info_dlg.h"

#include <cstring>

#include "model/disc_database.h"
#include "model/genre_table.h"
#include "platform/core/folders.h"
#include "platform/gui/dc.h"
#include "platform/gui/font.h"
#include "ui/dialog_handlers.h"
#include "ui/ui_app.h"

namespace {
constexpr COLORREF kFieldText = 0xFFFFFF;
constexpr COLORREF kFieldBack = 0xB06F66;  // red 102, green 111, blue 176
constexpr COLORREF kLabelText = 0x954332;  // red 50, green 67, blue 149
constexpr UINT kDiscTitle = 1102;
constexpr UINT kFileTitle = 1103;
constexpr UINT kArtistLabel = 1096;
constexpr UINT kUrlLabel = 1097;
constexpr UINT kGenreLabel = 1098;
constexpr UINT kArtistPlace = 1099;
constexpr UINT kUrlPlace = 1100;
constexpr UINT kGenrePlace = 1101;

// A field filled to its full width may have no terminating zero; strnlen stops at the width, so
// the read stays inside the field.
std::string FieldText(const char* field, std::size_t width) {
    return std::string(field, strnlen(field, width));
}
}  // namespace

CDiscInfoDlg::CDiscInfoDlg(DiscRecord* record, Wnd* parent, int isDisc)
    : CSkinnedDialog(kTemplateId, parent),
      m_isDisc(isDisc),
      m_record(record),
      m_genres(std::make_unique<CGenreTable>(folders::ProgramFolder())) {
    BindControl(IDOK, &m_ok);
    BindControl(IDCANCEL, &m_cancel);
}

CDiscInfoDlg::~CDiscInfoDlg() = default;

// Takes the placeholder's place in client coordinates, with its own width but a fixed height of
// 25. A missing placeholder leaves r at zero and gives {0, 0, 0, 25}.
RECT CDiscInfoDlg::FieldRect(UINT placeholder) const {
    RECT r{};
    if (Wnd* place = GetDlgItem(placeholder)) {
        place->GetWindowRect(&r);
        ScreenToClient(&r);
    }
    return RECT{r.left, r.top, r.right, r.top + 25};
}

bool CDiscInfoDlg::OnInitDialog() {
    CSkinnedDialog::OnInitDialog();
    if (Wnd* title = GetDlgItem(m_isDisc != 0 ? kDiscTitle : kFileTitle)) {
        title->ShowWindow(SW_SHOW);
    }
    const std::string artist = m_record ? FieldText(m_record->textC, kArtistLimit) : std::string();
    m_artist.Create(FieldRect(kArtistPlace), this, kFieldText, kFieldBack, 0);
    m_artist.SetText(artist);
    m_artist.LimitText(kArtistLimit);

    const std::string url = m_record ? FieldText(m_record->url, kUrlLimit) : std::string();
    m_url.Create(FieldRect(kUrlPlace), this, kFieldText, kFieldBack, 0);
    m_url.SetText(url);
    m_url.LimitText(kUrlLimit);

    std::string genreName;
    // A non-zero result means the id has no usable name, so the field starts empty.
    if (m_record && m_genres->GetGenreName(m_record->genre, genreName) != 0) {
        genreName.clear();
    }
    m_genre.Create(FieldRect(kGenrePlace), this, kFieldText, kFieldBack, 1, 0, 0);
    m_genre.SetReadOnly();
    m_genre.SetText(genreName);
    std::string name;
    // "ID_MAX" is the highest id: its genre is listed too.
    const int max = m_genres->GetMaxId();
    for (int index = 0; index <= max; ++index) {
        // Entries that come back as -1 or with an empty name get no line in the list.
        if (m_genres->GetGenreByIndex(index, name) != -1 && !name.empty()) {
            m_genre.AddString(name);
        }
    }
    for (int n = 0; n < CGenreTable::kUserGenres; ++n) {
        if (m_genres->GetUserGenre(n, name) != -1 && !name.empty()) {
            m_genre.AddString(name);
        }
    }
    m_genre.BuildMenu();

    m_ok.LoadBitmaps(444, 443);
    m_ok.SizeToContent();
    m_cancel.LoadBitmaps(435, 436);
    m_cancel.SizeToContent();
    if (CUiApp* app = GetUiApp()) {
        app->SetActiveDialog(this);
    }
    return true;
}

void CDiscInfoDlg::OnOK() {
    if (m_record) {
        CopyText(m_record->textC, m_artist.GetText());
        CopyText(m_record->url, m_url.GetText());
        const std::string genre = m_genre.GetText();
        const int id = genre.empty() ? -1 : m_genres->FindGenreId(genre);
        // The genre is stored in one byte: id 300 would be cut to 44, a different genre, so ids
        // outside 0 to 254 become kNoGenre, as does an empty field.
        m_record->genre = static_cast<BYTE>(id < 0 || id > 254 ? kNoGenre : id);
    }
    EndDialog(IDOK);
}

void CDiscInfoDlg::OnDestroy() {
    // Withdraws the registration if it still points here; another dialog may have taken it since.
    if (CUiApp* app = GetUiApp(); app && app->GetActiveDialog() == this) {
        app->SetActiveDialog(nullptr);
    }
    CSkinnedDialog::OnDestroy();
}

bool CDiscInfoDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(wParam);
    // The low word carries the control's id, the high word the notification code; the base class
    // still gets the message afterwards.
    if (LOWORD(wParam) == m_genre.GetList().GetDlgCtrlID() &&
        (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        m_genre.OnSelect();
    }
    return CSkinnedDialog::OnCommand(wParam, lParam);
}

bool CDiscInfoDlg::PreTranslateKey(UINT message, UINT vk) {
    if (message == WM_KEYDOWN) {
        if ((vk == VK_BACK || vk == VK_DELETE) && m_genre.HasFocus()) {
            m_genre.SetText(std::string());
            return true;
        }
        // Both keys end here and don't reach the base class: from the artist field they move to
        // the URL field, elsewhere they do nothing.
        if (vk == VK_TAB || vk == VK_RETURN) {
            if (m_artist.HasFocus()) {
                m_url.SetFocus();
            }
            return true;
        }
    }
    return CSkinnedDialog::PreTranslateKey(message, vk);
}

BOOL CDiscInfoDlg::PaintBackground(Dc* dc) {
    const RECT client = GetClientRect();
    if (CUiApp* app = GetUiApp()) {
        app->DrawSkinFrame(dc, client);
    } else {
        dc->FillSolidRect(client, 0xCCCCCC);
    }
    Font font;
    font.CreateFont(12, 400, false, false, "Arial");
    const int saved = dc->SaveDC();
    dc->SelectObject(&font);
    dc->SetTextColor(kLabelText);
    const std::pair<UINT, const char*> labels[] = {
        {kArtistLabel, "Artist"}, {kUrlLabel, "URL"}, {kGenreLabel, "Genre"}};
    for (const auto& [id, text] : labels) {
        RECT r{};
        if (Wnd* place = GetDlgItem(id)) {
            place->GetWindowRect(&r);
            ScreenToClient(&r);
        }
        dc->DrawText(text, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
    // Takes the local font out of the DC before Font's destructor runs at the end of the function.
    dc->RestoreDC(saved);
    return TRUE;
}

void CDiscInfoDlg::OnPaint() {
    PaintNothing(this);
}

void CDiscInfoDlg::OnLButtonDown(UINT flags, POINT pt) {
    BeginCaptionDrag(this, flags, pt);
}
