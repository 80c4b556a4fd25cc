/*
 * Runs a query over one or several disc databases and shows the hits as list rows that can be
 * sorted and clicked. A fill goes in a fixed order: conditions, present databases, query, text
 * rows, then genre rows. Each hit gets a result number, which is stored as its row's item data and
 * indexes the parallel record and media vectors, so a row still finds its record after a sort.
 * Sorting passes its texts to a plain comparison function through file-level pointers. The rest
 * handles the skinned window itself: its stored placement, layout, corner grip and close button.
 */
#include "app/search_result_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <QImage>
#include <QPainter>

#include "model/disc_database.h"
#include "model/genre_table.h"
#include "model/update_hint.h"
#include "model/update_sink.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "platform/gui/paint_dc.h"
#include "ui/caption_drag.h"
#include "ui/lbutton_pump.h"
#include "ui/ui_app.h"

namespace {

constexpr char kSection[] = "SubWindow\\Position";
constexpr char kEntry[] = "DBRESULT";
// Left, top, right and bottom on the screen, then the five column widths: a client area of 700 x
// 260. The scan skips blanks before a number, so this text parses the same way as the one
// SavePlacement writes without blanks.
constexpr char kDefaultPlacement[] = "100, 100, 800, 360, 64, 120, 120, 120, 120";
constexpr int kMinWidths[CSearchResultDlg::kColumns] = {64, 120, 120, 120, 120};
constexpr COLORREF kListBack = 0x9C9C9C;  // red, green and blue 156
constexpr COLORREF kListText = 0xFDFDFD;  // 253
constexpr int kWorkBuffer = 1024;

// The list whose rows the sort compares; set by the window that sorts.
ListView* g_sortList = nullptr;
// The sorted column's text of each row by its data (the result number), read
// once before the sort: a comparison only looks them up.
const std::vector<std::string>* g_sortKeys = nullptr;
// Only the first 99 bytes of a cell take part in a sort; rows that differ later compare as equal.
constexpr std::size_t kSortKeyWidth = 99;

// Reads at most width bytes, so a record field filled to its end without a terminating zero is
// still read within bounds.
std::string Text(const char* field, std::size_t width) {
    return std::string(field, strnlen(field, width));
}
// Takes the width from the array's type, so it accepts the record's char arrays but not a bare
// pointer.
template <std::size_t N>
std::string Text(const char (&field)[N]) {
    return Text(field, N);
}

// As the search matched: on a character boundary of the text.
bool Contains(const std::string& text, const std::string& keyword) {
    return cp932::Find(text, keyword) != std::string::npos;
}

// Nine integers of a placement text; false when it has fewer.
bool ParsePlacement(const std::string& text, int (&v)[9]) {
    return std::sscanf(text.c_str(), "%d,%d,%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3],
                       &v[4], &v[5], &v[6], &v[7], &v[8]) == 9;
}

// The row icon of a record: a disc, an MD or a file page.
int ImageOf(const DiscRecord& rec) {
    // The result is an index into the strip BuildImages draws. For the listed types, attrC 1 or 3
    // gives icon 0, 2 gives icon 2 and other values give icon 1.
    switch (rec.type) {
        case kRecDisc:
        case kRecAlbum:
        case kRecDiscTrack:
        case kRecFileTrack:
            if (rec.attrC == 1 || rec.attrC == 3) {
                return 0;
            }
            return rec.attrC == 2 ? 2 : 1;
        default:
            return 1;
    }
}

// The media code of a database of the document.
int MediaOf(int db) {
    // The code doubles as the slot in the count and hit arrays, where 0 is kept for the total. A
    // database without a code here must therefore not be added to an ALL search.
    switch (db) {
        case COrvalisDoc::kDbCd:
            return 1;
        case COrvalisDoc::kDbMdA:
            return 2;
        case COrvalisDoc::kDbFiles:
            return 3;
        case COrvalisDoc::kDbPcCd:
            return 5;
        default:
            return 0;
    }
}

}  // namespace

// 1 means ascending and 2 descending. The array is static, so a column's direction outlasts the
// window that set it.
std::array<int, CSearchResultDlg::kColumns>& CSearchResultDlg::Directions() {
    static std::array<int, kColumns> directions = {1, 1, 1, 1, 1};
    return directions;
}

// a and b are result numbers from the item data, not row positions. Column 0 holds only icons, so
// its rows all compare as equal. A number without a key reads as empty text and sorts first when
// ascending. With direction 2 the sign is turned: "Abba" against "Beck" gives -1, returned as 1.
int CompareSearchResultRows(LPARAM a, LPARAM b, LPARAM column) {
    if (!g_sortList || column < 1 || column >= CSearchResultDlg::kColumns) {
        return 0;
    }
    // Static because the lambda returns a reference, which must outlive the call.
    static const std::string kNone;
    auto textOf = [](LPARAM data) -> const std::string& {
        if (!g_sortKeys || data < 0 || static_cast<std::size_t>(data) >= g_sortKeys->size()) {
            return kNone;
        }
        return (*g_sortKeys)[static_cast<std::size_t>(data)];
    };
    const int order = std::strcmp(textOf(a).c_str(), textOf(b).c_str());  // unsigned bytes
    const int sign = order < 0 ? -1 : (order > 0 ? 1 : 0);
    return CSearchResultDlg::Directions()[static_cast<std::size_t>(column)] == 1 ? sign : -sign;
}

CSearchResultDlg::CSearchResultDlg(Wnd* parent, int media, int item, const std::string& keyword)
    : CSkinnedDialog(kTemplateId, parent), m_media(0), m_item(0) {
    SetConditions(media, item, keyword);
    BindControl(kListId, &m_list);
}

// The shared sort pointer must not keep the address of a list that is going away. The window is
// destroyed here, while the members it uses still exist.
CSearchResultDlg::~CSearchResultDlg() {
    if (g_sortList == &m_list) {
        g_sortList = nullptr;
    }
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

bool CSearchResultDlg::Open() {
    if (!CreateModeless(nullptr)) {
        return false;
    }
    ShowWindow(SW_SHOWNORMAL);
    return true;
}

// Codes above 5 are cut to 5, but there is no lower limit: an item below 1 leads RunQuery to flags
// 0 and SearchDatabase to no search.
void CSearchResultDlg::SetConditions(int media, int item, const std::string& keyword) {
    m_media = media > 5 ? 5 : media;
    m_item = item > 5 ? 5 : item;
    m_keyword = keyword;
    m_genreId = 0;
}

// May leave m_current null when the database is absent; SearchDatabase and FillRows then do
// nothing. For ALL (4) the choice made here is not used, since AllOrder supplies the databases.
void CSearchResultDlg::ChooseCurrentDatabase() {
    switch (m_media) {
        case 2:
            m_current = m_sources.Database(COrvalisDoc::kDbMdA);
            break;
        case 3:
            m_current = m_sources.Database(COrvalisDoc::kDbFiles);
            break;
        case 5:
            m_current = m_sources.Database(COrvalisDoc::kDbPcCd);
            break;
        default:  // 1, and ALL
            m_current = m_sources.Database(COrvalisDoc::kDbCd);
            break;
    }
}

void CSearchResultDlg::FillResults(int media, int item, const std::string& keyword) {
    SetConditions(media, item, keyword);
    // Sampled anew for each fill, because the set of present databases can differ from the last
    // one. The query and both row fills must then work on this same sample.
    m_sources = CSearchSources::Current();
    ChooseCurrentDatabase();
    m_list.DeleteAllItems();
    RunQuery();
    // Text rows come first: this call sizes the result vectors for both kinds and numbers its rows
    // from 0.
    FillTextRows();
    FillGenreRows();
    Invalidate(true);
}

// Built-in ids are tried before the user's genres and the first equal name wins, so a user genre
// with the name of a built-in one is not reached.
int CSearchResultDlg::GenreIdOfName(const std::string& keyword) const {
    CGenreTable* genres = m_sources.genres;
    if (!genres) {
        return kNoGenre;
    }
    std::string name;
    // "ID_MAX" is the highest id: its genre can be searched for too.
    const int max = genres->GetMaxId();
    for (int id = 0; id <= max; ++id) {
        if (genres->GetGenreName(id, name) == 0 && cp932::EqualNoCase(name, keyword)) {
            return id;
        }
    }
    for (int n = 0; n < CGenreTable::kUserGenres; ++n) {
        const int id = genres->GetUserGenre(n, name);
        if (id != -1 && cp932::EqualNoCase(name, keyword)) {
            return id;
        }
    }
    return kNoGenre;
}

// Item 1 searches by genre only, items 2 to 4 by text only, and item 5 by both. A search of one
// medium uses slot 0 directly; ALL fills a slot per database and adds each into slot 0, so 4 hits
// in slot 1 and 3 in slot 2 give a total of 7.
void CSearchResultDlg::RunQuery() {
    switch (m_item) {
        case 1:
        case 5:
            m_genreId = GenreIdOfName(m_keyword);
            // The union of the four other flag sets: 0x110 | 0x101 | 0x108 | 0x102 = 0x11B.
            m_flags = kAllFlags;
            break;
        case 2:
            m_flags = kArtistFlags;
            break;
        case 3:
            m_flags = kDiscFlags;
            break;
        case 4:
            m_flags = m_media == 3 ? kFileTrackFlags : kTrackFlags;
            break;
        default:
            m_flags = 0;
            break;
    }
    m_textCounts.fill(0);
    m_genreCounts.fill(0);
    // SearchDatabase can return without touching a slot, so hits of the previous query would
    // otherwise stay and be shown again.
    for (auto* hits : {&m_textHits, &m_genreHits}) {
        for (std::vector<std::int32_t>& h : *hits) {
            h.clear();
        }
    }
    if (m_media != 4) {
        SearchDatabase(0, m_current);
        return;
    }
    for (const auto& [slot, db] : AllOrder()) {
        // Music files need track flags of their own. The change is not undone, which works because
        // AllOrder puts the file database last.
        if (slot == 3 && m_item == 4) {
            m_flags = kFileTrackFlags;
        }
        SearchDatabase(slot, db);
        m_textCounts[0] += m_textCounts[static_cast<std::size_t>(slot)];
        m_genreCounts[0] += m_genreCounts[static_cast<std::size_t>(slot)];
    }
}

// The slots come in the order 1, 5, 2, 3. RunQuery and FillRows both walk this list, so result
// numbers follow the order in which the databases were searched.
std::vector<std::pair<int, CDiscDatabase*>> CSearchResultDlg::AllOrder() const {
    std::vector<std::pair<int, CDiscDatabase*>> order;
    const int cd = m_sources.CdFlags();
    // An absent database is left out; MD deck B's is never searched.
    auto add = [&](int db) {
        if (CDiscDatabase* d = m_sources.Database(db)) {
            order.emplace_back(MediaOf(db), d);
        }
    };
    if (cd & 0x1) {
        add(COrvalisDoc::kDbCd);
    }
    if (cd & 0x2) {
        add(COrvalisDoc::kDbPcCd);
    }
    add(COrvalisDoc::kDbMdA);
    add(COrvalisDoc::kDbFiles);
    return order;
}

void CSearchResultDlg::SearchDatabase(int position, CDiscDatabase* db) {
    if (!db) {
        return;
    }
    // The keyword travels through a working buffer of 1024 bytes.
    const std::string keyword = cp932::Cut(m_keyword, kWorkBuffer - 1);
    const auto slot = static_cast<std::size_t>(position);
    // A database keeps only its last result list: each list is taken at
    // once, so the rows need no second search. A search that failed part
    // way gives no rows.
    auto take = [db](int found, int& count, std::vector<std::int32_t>& hits) {
        // A negative result means failure and counts as 0, so it cannot lower the total or the
        // size of the result vectors.
        count = std::max(0, found);
        hits.clear();
        if (found > 0) {
            hits = db->GetSearchResults();
        }
    };
    if (m_item == 1 || m_item == 5) {
        // A keyword that names no genre skips the genre search; for item 5 the text search below
        // still runs.
        if (m_genreId != kNoGenre) {
            take(db->SearchGenre(m_genreId), m_genreCounts[slot], m_genreHits[slot]);
        }
    }
    if (m_item >= 2) {
        take(db->SearchText(m_flags, keyword), m_textCounts[slot], m_textHits[slot]);
    }
}

void CSearchResultDlg::FillTextRows() {
    m_genreNames.clear();  // the user may have renamed a genre since the last fill
    const std::size_t total =
        static_cast<std::size_t>(m_textCounts[0]) + static_cast<std::size_t>(m_genreCounts[0]);
    // -1 marks a number whose record could not be read; FillRows overwrites it for each record it
    // reads.
    m_resultRecords.assign(total, -1);
    m_resultMedia.assign(total, 0);
    FillRows(false, 0);
}

void CSearchResultDlg::FillGenreRows() {
    // Genre rows are numbered after the text hits: with 12 of those, the first genre row is number
    // 12. The two lists are not merged, so a record found both ways gets two rows.
    FillRows(true, m_textCounts[0]);
}

void CSearchResultDlg::FillRows(bool genre, int firstNumber) {
    const std::array<std::vector<std::int32_t>, kCountSlots>& hits =
        genre ? m_genreHits : m_textHits;
    std::vector<std::pair<int, CDiscDatabase*>> order;
    if (m_media == 4) {
        order = AllOrder();
    } else if (m_current) {
        // Slot 0 is where RunQuery put the hits of a single database.
        order.emplace_back(0, m_current);
    }
    int number = firstNumber;
    for (const auto& [slot, db] : order) {
        for (const std::int32_t index : hits[static_cast<std::size_t>(slot)]) {
            DiscRecord rec;
            if (db->ReadRecord(index, rec) < 0) {
                // An unreadable record still uses up its number, so the later rows keep the
                // numbers that match their place among the hits.
                ++number;
                continue;
            }
            const auto at = static_cast<std::size_t>(number);
            // The vectors were sized from the counts, while this loop follows the hit lists; the
            // test keeps a longer list from writing past the end.
            if (at < m_resultRecords.size()) {
                m_resultRecords[at] = rec.self;
                m_resultMedia[at] = m_media == 4 ? slot : m_media;
            }
            AddRow(number, db, rec);
            ++number;
        }
    }
}

// A failed lookup is stored too, as an empty name, so it is not repeated. The returned reference
// stays valid until FillTextRows clears the map, since adding to a std::map does not move its
// entries.
const std::string& CSearchResultDlg::GenreName(int id) {
    // genre.ini is read once per id and fill, not once per row.
    auto found = m_genreNames.find(id);
    if (found == m_genreNames.end()) {
        std::string name;
        if (!m_sources.genres || m_sources.genres->GetGenreName(id, name) != 0) {
            name.clear();
        }
        found = m_genreNames.emplace(id, std::move(name)).first;
    }
    return found->second;
}

// Records carry two title texts, and the row prefers textB when the keyword is in it. For a disc
// track the artist, genre and disc come from the parent record, and the disc title is taken from
// the same one of the two texts that matched in the track. A file track has its own artist and
// genre and needs the parent only for the disc.
void CSearchResultDlg::AddRow(int number, CDiscDatabase* db, const DiscRecord& rec) {
    DiscRecord parent;
    const bool hasParent = rec.parent >= 0 && db->ReadRecord(rec.parent, parent) == 0;
    const std::string a = Text(rec.textA);
    const std::string b = Text(rec.textB);
    std::string artist;
    std::string genreName;
    std::string disc;
    std::string track;
    int genreId = -1;
    switch (rec.type) {
        case kRecDisc:
        case kRecAlbum:
            artist = Text(rec.textC);
            genreId = rec.genre;
            disc = Contains(b, m_keyword) ? b : a;
            break;
        case kRecDiscTrack:
            if (hasParent) {
                artist = Text(parent.textC);
                genreId = parent.genre;
                if (Contains(b, m_keyword)) {
                    disc = Text(parent.textB);
                } else if (Contains(a, m_keyword)) {
                    disc = Text(parent.textA);
                }
            }
            if (Contains(b, m_keyword)) {
                track = b;
            } else if (Contains(a, m_keyword)) {
                track = a;
            }
            break;
        case kRecFileTrack:
            artist = Text(rec.textC);
            genreId = rec.genre;
            if (hasParent) {
                disc = Text(parent.textB);
            }
            track = Contains(b, m_keyword) ? b : (Contains(a, m_keyword) ? a : b);
            break;
        default:
            break;
    }
    if (genreId >= 0) {
        genreName = GenreName(genreId);
    }
    // Each row goes in at the top, so results 0, 1, 2 are listed as 2, 1, 0. Row position and
    // result number therefore differ from the start, and the number has to travel as item data.
    m_list.InsertItem(0, std::string(), ImageOf(rec));
    m_list.SetItemData(0, static_cast<std::uintptr_t>(number));
    m_list.SetItemText(0, 1, artist);
    m_list.SetItemText(0, 2, genreName);
    m_list.SetItemText(0, 3, disc);
    m_list.SetItemText(0, 4, track);
}

CSearchResultDlg::Placement CSearchResultDlg::LoadPlacement() {
    int stored[9] = {};
    int defaults[9] = {};
    ParsePlacement(kDefaultPlacement, defaults);
    const std::string text = profile::GetProfileString(kSection, kEntry, kDefaultPlacement);
    if (!ParsePlacement(text, stored)) {
        // A failed parse may have filled some of the nine values, so all of them are replaced.
        std::copy(std::begin(defaults), std::end(defaults), std::begin(stored));
    }
    Placement p;
    // Crossed edges, or an edge at 0 or below, replace the whole rectangle with the default one.
    // The column widths are still taken from the stored text, each raised to its minimum.
    const bool bad = stored[3] < stored[1] || stored[2] < stored[0] || stored[0] <= 0 ||
                     stored[1] <= 0 || stored[2] <= 0 || stored[3] <= 0;
    const int* r = bad ? defaults : stored;
    p.rect = RECT{r[0], r[1], r[2], r[3]};
    for (int c = 0; c < kColumns; ++c) {
        p.widths[static_cast<std::size_t>(c)] = std::max(stored[4 + c], kMinWidths[c]);
    }
    // The left and top edges stay put: a stored 200, 200, 350, 250 is 150 x 50 and becomes 200,
    // 200, 500, 300.
    if (p.rect.Height() < 100) {
        p.rect.bottom = p.rect.top + 100;
    }
    if (p.rect.Width() < 300) {
        p.rect.right = p.rect.left + 300;
    }
    return p;
}

// Needs the live window and list, so it has to run before DestroyWindow. Nine integers of up to 11
// characters, eight commas and the final zero take at most 108 of the 160 bytes.
void CSearchResultDlg::SavePlacement() {
    RECT r = GetClientRect();
    ClientToScreen(&r);
    char text[160];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d,%d,%d,%d", r.left, r.top, r.right, r.bottom,
                  m_list.GetColumnWidth(0), m_list.GetColumnWidth(1), m_list.GetColumnWidth(2),
                  m_list.GetColumnWidth(3), m_list.GetColumnWidth(4));
    profile::WriteProfileString(kSection, kEntry, text);
}

void CSearchResultDlg::BuildImages() {
    // One strip of the three 16 x 16 icons, each drawn through its mask on
    // the list's grey.
    struct Icon {
        UINT image;
        UINT mask;
    };
    static constexpr Icon kIcons[] = {{842, 843}, {844, 845}, {915, 916}};
    QImage strip(16 * 3, 16, QImage::Format_RGB32);
    strip.fill(QColor(156, 156, 156));
    for (int i = 0; i < 3; ++i) {
        Bitmap image;
        Bitmap mask;
        // An icon that fails to load leaves its square plain grey, so the others keep their index
        // in the strip.
        if (!image.LoadBitmap(kIcons[i].image)) {
            continue;
        }
        const bool masked = mask.LoadBitmap(kIcons[i].mask);
        for (int y = 0; y < 16 && y < image.Height(); ++y) {
            for (int x = 0; x < 16 && x < image.Width(); ++x) {
                // Dark mask pixels let the icon through and light ones keep the grey. Without a
                // mask the whole icon is drawn.
                const bool shows = !masked || qGray(mask.Image().pixel(x, y)) < 128;
                if (shows) {
                    strip.setPixel(i * 16 + x, y, image.Image().pixel(x, y));
                }
            }
        }
    }
    m_images.Attach(strip);
    m_list.SetImageList(&m_images, 16);
}

bool CSearchResultDlg::OnInitDialog() {
    CSkinnedDialog::OnInitDialog();
    // While this is FALSE, Layout leaves the list alone, so a size message during the set-up
    // cannot move it before its columns and rows are there.
    m_listReady = FALSE;
    m_resultRecords.clear();
    m_resultMedia.clear();
    const Placement placement = LoadPlacement();
    m_widths = placement.widths;
    // The first query runs from here with the constructor's conditions, not through FillResults,
    // so the sources have to be taken here as well.
    m_sources = CSearchSources::Current();
    ChooseCurrentDatabase();

    // The sheet is shared between skin parts, so it is loaded only if no earlier window has done
    // so.
    if (!CSkinPart::IsSharedSheetLoaded()) {
        CSkinPart::LoadSharedSheet();
    }
    m_close.Setup(RECT{0, 0, 12, 12}, RECT{1587, 0, 1599, 12}, CSkinPart::kSheetImage, -1);
    m_gripBitmap.LoadBitmap(473);
    m_gripPicture = RECT{0, 0, m_gripBitmap.Width(), m_gripBitmap.Height()};
    BuildImages();
    m_list.SetBkColor(kListBack);
    m_list.SetTextBkColor(kListBack);
    m_list.SetTextColor(kListText);
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);

    static const char* const kHeadings[kColumns] = {"Media", "Artist", "Genre", "Disc Name",
                                                    "Track Name"};
    for (int c = 0; c < kColumns; ++c) {
        m_list.InsertColumn(c, kHeadings[c], LVCFMT_LEFT, m_widths[static_cast<std::size_t>(c)]);
    }
    RunQuery();
    FillTextRows();
    FillGenreRows();
    m_listReady = TRUE;

    g_sortList = &m_list;
    MoveWindow(placement.rect.left, placement.rect.top, placement.rect.Width(),
               placement.rect.Height());
    // Called directly as well, so the list gets its place even if the move above brings no size
    // message.
    Layout(placement.rect.Width(), placement.rect.Height());
    return true;
}

// Places the parts for a window of cx by cy, at least 160 x 190, and enlarges a window that is
// smaller. At 700 x 260 the list becomes 680 x 210.
void CSearchResultDlg::Layout(int cx, int cy) {
    // The MoveWindow below can come back here through OnSize; the flag ends that inner call at
    // once.
    if (m_layingOut) {
        return;
    }
    m_layingOut = true;
    cx = std::max(cx, 160);
    cy = std::max(cy, 190);
    m_close.MoveTo(cx - 30, 7);
    m_grip = RECT{cx - 12, cy - 12, cx, cy};
    if (m_listReady) {
        m_list.MoveWindow(10, 25, cx - 20, cy - 50);
    }
    RECT r;
    GetWindowRect(&r);
    if (r.Width() != cx || r.Height() != cy) {
        MoveWindow(r.left, r.top, cx, cy);
    }
    Invalidate(true);
    m_layingOut = false;
}

void CSearchResultDlg::OnSize(UINT type, int cx, int cy) {
    CSkinnedDialog::OnSize(type, cx, cy);
    Layout(cx, cy);
}

BOOL CSearchResultDlg::PaintBackground(Dc* dc) {
    const RECT client = GetClientRect();
    if (CUiApp* app = GetUiApp()) {
        app->DrawSkinFrame(dc, client);
    } else {
        dc->FillSolidRect(client, 0xCCCCCC);
    }
    Dc memory;
    memory.CreateCompatibleDC(dc);
    Bitmap* old = memory.SelectObject(&m_gripBitmap);
    const int x = client.right - 17;
    const int y = client.bottom - 17;
    dc->BitBlt(x, y, m_gripPicture.Width(), m_gripPicture.Height(), &memory, 0, 0, SRCCOPY);
    // The grip bitmap is a member that outlives this memory context, so it is taken out again
    // before the context goes.
    memory.SelectObject(old);
    // Replaces the 12 x 12 corner set by Layout with the area really drawn, which OnMouseMove
    // tests for the sizing cursor.
    m_grip = RECT{x, y, x + m_gripPicture.Width(), y + m_gripPicture.Height()};
    return TRUE;
}

void CSearchResultDlg::OnPaint() {
    PaintDc dc(this);
    // Drawing moves the button from where Layout put it, so a click is tested against the place
    // where it was last painted.
    m_close.MoveTo(GetClientRect().right - 25, 4);
    m_close.Draw(&dc);
}

void CSearchResultDlg::OnMouseMove(UINT flags, POINT pt) {
    gui::SetCursor(gui::Cursor::System(PtInRect(m_grip, pt) ? IDC_SIZENWSE : IDC_ARROW));
    CSkinnedDialog::OnMouseMove(flags, pt);
}

void CSearchResultDlg::OnLButtonDown(UINT flags, POINT pt) {
    const RECT client = GetClientRect();
    if (PtInRect(m_close.GetRect(), pt)) {
        {
            // The inner block releases the device context before the message loop below starts.
            ClientDc dc(this);
            m_close.SetPressed(&dc, 1);
        }
        // The pump handles other messages while the button is held, and one of them may destroy
        // this window or object. The QPointer turns null if the object is deleted, so it must be
        // tested before any member is used.
        QPointer<CSearchResultDlg> self = this;
        while (PumpIfLButtonDown()) {
        }
        if (!self || !GetSafeHwnd()) {
            return;
        }
        {
            ClientDc dc(this);
            m_close.SetPressed(&dc, 0);
        }
        if (GetCapture() == this) {
            ReleaseCapture();
        }
        // The window closes wherever the mouse button was released; the release position is not
        // tested.
        Close();
        return;
    }
    if (pt.x >= client.right - 20 && pt.y >= client.bottom - 20) {
        // The corner resizes; it does not also start a move.
        POINT screen = pt;
        ClientToScreen(&screen);
        // Hands the drag to the window's own sizing, as if its bottom right border had been
        // pressed. That message expects screen coordinates, hence the conversion.
        SendMessage(WM_NCLBUTTONDOWN, HTBOTTOMRIGHT, MAKELPARAM(screen.x, screen.y));
        return;
    }
    PostCaptionDrag(this, flags, pt);
    CSkinnedDialog::OnLButtonDown(flags, pt);
}

// The placement is saved first because it reads the window and the list columns, and the window is
// destroyed last. The grip bitmap freed here is loaded again by OnInitDialog.
void CSearchResultDlg::Close() {
    SavePlacement();
    m_resultRecords.clear();
    m_resultMedia.clear();
    m_gripBitmap.DeleteObject();
    if (g_sortList == &m_list) {
        g_sortList = nullptr;
    }
    DestroyWindow();
}

// Only hides the window: the rows stay, IsOpen remains true and the placement is not saved.
// OnCancel does the same.
void CSearchResultDlg::OnOK() {
    ShowWindow(SW_HIDE);
}

void CSearchResultDlg::OnCancel() {
    ShowWindow(SW_HIDE);
}

void CSearchResultDlg::OnClickRow() {
    if (m_list.GetItemCount() == 0) {
        return;
    }
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        return;
    }
    // The item data, not the row position, leads to the record, so this holds after a sort. The
    // range test also covers vectors that Close has emptied.
    const auto n = static_cast<std::size_t>(m_list.GetItemData(row));
    if (n >= m_resultRecords.size() || !m_sources.document) {
        return;
    }
    CUpdateHint hint;
    hint.target = CUpdateHint::kSystem;
    hint.code = kHintChosen;
    hint.value = m_resultMedia[n];
    hint.extra[0] = m_resultRecords[n];
    m_sources.document->UpdateAllViews(hint);
}

// Sorts with the column's current direction and then flips it for the next click: the first click
// on a column sorts ascending, the second descending. Column 0 gets no keys, as its rows compare
// as equal.
void CSearchResultDlg::OnColumnClick(int column) {
    if (column < 0 || column >= kColumns) {
        return;
    }
    // Another result window may have set this pointer since.
    g_sortList = &m_list;
    // Each row's text of the column, read once, by the row's result number.
    std::vector<std::string> keys;
    if (column >= 1) {
        keys.resize(m_resultRecords.size());
        for (int i = 0; i < m_list.GetItemCount(); ++i) {
            const std::uintptr_t data = m_list.GetItemData(i);
            if (data < keys.size()) {
                keys[data] = m_list.GetItemText(i, column).substr(0, kSortKeyWidth);
            }
        }
    }
    g_sortKeys = &keys;
    m_list.SortItems(CompareSearchResultRows, column);
    // The keys are local to this call, so the pointer must not outlive the sort.
    g_sortKeys = nullptr;
    int& direction = Directions()[static_cast<std::size_t>(column)];
    direction = direction == 1 ? 2 : 1;
}

LRESULT CSearchResultDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam) {
        // Every notification starts with the same header, so the sender and code can be read
        // first; the column field is read only once the code shows a column click.
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if (nm->hdr.idFrom == kListId) {
            if (nm->hdr.code == NM_CLICK) {
                OnClickRow();
                return 0;
            }
            if (nm->hdr.code == LVN_COLUMNCLICK) {
                OnColumnClick(nm->iSubItem);
                return 0;
            }
        }
    }
    return CSkinnedDialog::WindowProc(message, wParam, lParam);
}
