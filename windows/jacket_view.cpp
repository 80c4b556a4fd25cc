/*
 * Draws the current item's jacket picture into a small frame and registers, replaces or removes
 * the files behind it. Each item can keep two names, "sam" and "org". One holds the file the user
 * gave and the other a display-size BMP made from a JPEG, and a preset uses the two the opposite
 * way round from a disc or album. SetImageFromFile checks the kind and format, converts a JPEG
 * through a temporary file, stores the names, and only then deletes the picture they replaced.
 * Draw asks ChoosePicture for the file each time and falls back to a default bitmap, so a missing
 * file changes nothing that is stored.
 */
#include "windows/jacket_view.h"

#include <fcntl.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "model/component.h"
#include "model/db_storage.h"
#include "model/disc_database.h"
#include "model/jacket_files.h"
#include "model/orvalis_doc.h"
#include "model/station_database.h"
#include "model/tuner_unit.h"
#include "platform/core/folders.h"
#include "platform/core/text.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/menu.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wnd.h"
#include "ui/error_box.h"
#include "ui/item_pane.h"
#include "ui/track_list_pane.h"
#include "ui/ui_app.h"
#include "windows/disc_panel.h"
#include "windows/disc_win.h"
#include "windows/jpeg_to_bmp.h"

namespace fs = std::filesystem;

namespace {

// The framework's message box: the program's caption, OK and the
// exclamation icon.
void ShowMessage(const char* utf8) {
    // The literals of this file are UTF-8 while the box takes code page 932, hence the conversion.
    // Without an application object the box has no parent.
    CUiApp* app = GetUiApp();
    gui::MessageBox(app != nullptr ? app->GetMainWnd() : nullptr, cp932::FromUtf8(utf8), kAppTitle,
                    MB_OK | MB_ICONEXCLAMATION);
}

// Asks the user to select a preset before registering a picture. It is shown when a file is
// dropped while the tuner has no preset.
constexpr char kTextSelectPreset[] = "Presetを選択してから画像の登録をしてください。";
constexpr char kTextSettingFailed[] = "Image setting has failed!";
constexpr char kTextSelectPresetToReset[] =
    "Only images registered to a Preset number can be initialized. \nSelect a Preset number "
    "first. Then perform the initialization.";
constexpr char kTextResetFailed[] = "The image initialization has failed.";

// The extension: from the last "." of the path; a "." that starts the path
// does not count.
std::string ExtensionOf(const std::string& path) {
    // The result keeps its dot, since the caller compares it with ".bmp", ".jpg" and ".jpeg".
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : path.substr(dot);
}

// The Disc Library's media kinds and the databases they name.
int DatabaseOfMedium(int mediaKind) {
    // The value comes from the media list's item data. A kind outside the three gives -1, and the
    // caller tests the database it gets for null before using it.
    switch (mediaKind) {
        case 1:
            return COrvalisDoc::kDbCd;
        case 2:  // the first MD deck's
            return COrvalisDoc::kDbMdA;
        case 5:
            return COrvalisDoc::kDbPcCd;
        default:
            return -1;
    }
}

// Answers for this moment only: the stream closes again on return, so a later load can still fail
// and must be checked by itself.
bool OpensForReading(const std::string& path) {
    std::ifstream in(folders::PathFromText(path), std::ios::binary);
    return static_cast<bool>(in);
}

// Both kinds of slash and the colon are refused, as are "." and "..", so that a name joined to the
// jacket folder cannot lead out of it. An empty name is refused too, which is how NameInFolder's
// "not in the folder" ends a deletion.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string::npos;
}

// Whether the database file names the jacket; one that is there but cannot
// be read is taken to name it.
bool ClosedDatabaseNames(const fs::path& path, const std::string& name) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a file that does not exist names nothing. Any other error, such as a denied
        // permission, counts as naming the jacket and so keeps the picture.
        return errno != ENOENT;
    }
    CDiscDatabase database;
    // A nonzero result alone does not mean unreadable: if the database is open in spite of it, it
    // is still asked for the name below.
    if (database.Open(std::make_unique<CFileStorage>(fd), path) != 0 && !database.IsOpen()) {
        return true;
    }
    return database.NamesJacket(name) != 0;
}

// Whether a record of any database, or a tuner preset, still names the
// jacket file: a picture dropped from inside the jacket folder is the very
// file another record shows. A database that cannot be read counts as
// naming it, so nothing is deleted on a guess.
bool AnyRecordNames(const std::string& name, const fs::path& file, CComponent* component,
                    CStationDatabase* stations) {
    CUiApp* app = GetUiApp();
    COrvalisDoc* doc = app != nullptr ? app->GetDocument() : nullptr;
    std::vector<CDiscDatabase*> databases;
    std::vector<CStationDatabase*> presets;
    // Skips null and what is already listed. The component's database may be one of the document's
    // as well, and would otherwise be searched twice.
    auto add = [](auto& list, auto* item) {
        if (item != nullptr && std::find(list.begin(), list.end(), item) == list.end()) {
            list.push_back(item);
        }
    };
    if (component != nullptr) {
        add(databases, component->GetDiscDatabase());
    }
    add(presets, stations);
    if (doc != nullptr) {
        for (int db = 0; db < COrvalisDoc::kDbCount; ++db) {
            add(databases, doc->GetDiscDatabase(db));
        }
        add(presets, doc->GetStationDatabase());
    }
    for (CDiscDatabase* db : databases) {
        if (db->IsOpen() && db->NamesJacket(name) != 0) {
            return true;
        }
    }
    // A database of the program folder that this run has not open (deck B
    // absent, a file that failed to open) still counts: it is read as it
    // lies, without writing to it.
    for (int db = 0; db < COrvalisDoc::kDbCount; ++db) {
        // An open database was searched in the loop above, so only the others are read from disk
        // here.
        CDiscDatabase* open = doc != nullptr ? doc->GetDiscDatabase(db) : nullptr;
        if (open != nullptr && open->IsOpen()) {
            continue;
        }
        if (ClosedDatabaseNames(COrvalisDoc::DatabaseFolder() / COrvalisDoc::DiscDbFileName(db),
                                name)) {
            return true;
        }
    }
    std::error_code ec;
    for (CStationDatabase* table : presets) {
        // Bands and preset numbers both run inclusively, and presets count from 1.
        for (int band = CTunerUnit::kBandFm; band <= CTunerUnit::kBandSw; ++band) {
            for (int n = 1; n <= table->GetBandPresetCount(band); ++n) {
                std::string sam;
                std::string org;
                table->GetJacketSam(sam, band, n);
                table->GetJacketOrg(org, band, n);
                for (const std::string* path : {&sam, &org}) {
                    // A preset keeps a whole path, so the files themselves are compared, not the
                    // spelling of their names. With an error code given, a path that no longer
                    // exists simply compares as false.
                    if (!path->empty() && fs::equivalent(folders::PathFromText(*path), file, ec)) {
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

// Deletes the picture a registration replaced, unless it is the picture
// just registered (a copy may reuse the same file), a file outside the
// jacket folder (only a plain file name counts as inside), or a picture a
// record still names.
void DeleteReplacedPicture(const std::string& name, const fs::path& folder,
                           std::initializer_list<std::string> keep, CComponent* component,
                           CStationDatabase* stations) {
    // Call this only after the new names are stored: AnyRecordNames looks at the item's own record
    // too, and with the old name still in it the file would never go.
    if (!IsPlainName(name)) {
        return;
    }
    const fs::path file = folders::InFolder(folder, name);
    std::error_code ec;
    for (const std::string& kept : keep) {
        if (!kept.empty() && fs::equivalent(file, folders::PathFromText(kept), ec)) {
            return;
        }
    }
    // symlink_status does not follow a link, so a link in the jacket folder is not a regular file
    // here and stays. The cheap test comes first because AnyRecordNames may have to open databases
    // from disk.
    if (fs::is_regular_file(fs::symlink_status(file, ec)) &&
        !AnyRecordNames(name, file, component, stations)) {
        fs::remove(file, ec);
    }
}

// A station preset keeps the picture's whole path: plain only when it names
// a file directly in the jacket folder.
std::string NameInFolder(const std::string& pathText, const fs::path& folder) {
    if (pathText.empty()) {
        return {};
    }
    const fs::path path = folders::PathFromText(pathText);
    std::error_code ec;
    // The parent folders are compared as files, so another spelling of the jacket folder still
    // matches. A picture "a.bmp" directly in it gives "a.bmp"; one in a subfolder or elsewhere
    // gives an empty string, which DeleteReplacedPicture ignores.
    if (!fs::equivalent(path.parent_path(), folder, ec)) {
        return {};
    }
    return folders::TextFromPath(path.filename());
}

// A new file of the temporary folder, made only by the conversion itself
// (exclusively), so that no other file is ever replaced.
std::string TemporaryBmpName() {
    // Seeded once per run, so repeated calls walk on through one sequence and a retry gets a new
    // name. The mask keeps 32 bits, which print as exactly 8 hex digits: 14 characters in all with
    // "jk" and ".bmp".
    static std::mt19937_64 random{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, "jk%08llx.bmp",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFu));
    return name;
}

// Appends the low byte first, as BMP headers need whatever the machine's own byte order.
void Put2(std::string& b, unsigned v) {
    b.push_back(char(v & 0xFF));
    b.push_back(char((v >> 8) & 0xFF));
}

// Low half first, then the high half: 54 becomes the bytes 36 00 00 00 in hex.
void Put4(std::string& b, std::uint32_t v) {
    Put2(b, v & 0xFFFF);
    Put2(b, v >> 16);
}

}  // namespace

// On an empty path or a failed load, out is left as it was.
bool LoadJacketBitmap(const std::string& path, Bitmap& out) {
    if (path.empty()) {
        return false;
    }
    QImage image;
    // The BMP reader only: a JPEG (or any other picture) does not load.
    if (!image.load(QString::fromStdString(folders::PathFromText(path).string()), "BMP")) {
        return false;
    }
    return out.Attach(image);
}

void ShowJpegError(const std::string& text) {
    CUiApp* app = GetUiApp();
    gui::MessageBox(app != nullptr ? app->GetMainWnd() : nullptr, text,
                    CJacketView::kJpegErrorCaption, MB_OK | MB_ICONERROR);
}

CJacketView::CJacketView(int kind, Wnd* owner, int flags)
    : CComponentPane(kind, owner, flags), m_frameBrush(kFrameColour) {
    // Only a first content: Draw deletes this bitmap and loads the one for the current kind
    // whenever it needs a default.
    m_default.LoadBitmap(kBitmapCd);
}

CJacketView::~CJacketView() = default;

// Centres the frame on the panel and starts it 8 pixels below the top; the bottom edge is not
// used. For left 0, right 200 and top 0, m is 100 and the picture is {67, 8, 133, 53}, which is 66
// x 45.
void CJacketView::SetFrame(int left, int top, int right, int) {
    const int m = (right - left) / 2;
    m_picture = {left + m - kPictureWidth / 2, top + 8, left + m + kPictureWidth / 2, top + 53};
}

// The right and bottom edges are outside, as usual for a RECT, so x from 67 to 132 hits in a
// picture of {67, 8, 133, 53}.
BOOL CJacketView::HitPicture(POINT pt) const {
    return pt.x >= m_picture.left && pt.x < m_picture.right && pt.y >= m_picture.top &&
           pt.y < m_picture.bottom;
}

int CJacketView::SetKind(int kind) {
    // The tuner and its stations may have come since the view was made.
    m_tuner = GetTunerUnit();
    m_stations = GetStationDatabase();
    return CComponentPane::SetKind(kind);
}

// True also means that m_tuner and m_stations are not null. RegisterForPreset and the tuner branch
// of ResetImage use both without a test of their own and rely on this check before them.
bool CJacketView::HasPreset() const {
    if (m_tuner == nullptr || m_stations == nullptr) {
        return false;
    }
    const int n = m_tuner->GetPresetNumber();
    return n >= 1 && n != CTunerUnit::kNoPreset;
}

int CJacketView::SetDisc(int disc) {
    return CComponentPane::SetDisc(disc);
}

// Only the pointers are kept, and later draws read through them. Each list must outlive the view
// or be replaced by null here before it goes.
void CJacketView::SetSourceLists(CItemPane* fileTree, CItemPane* mediaList) {
    m_fileTree = fileTree;
    m_mediaList = mediaList;
}

UINT CJacketView::GetDefaultPictureId() {
    // The Disc Library mode comes before the kind, as it does in ChoosePicture, so that picture
    // and default belong to the same item.
    if (GetViewMode() == 2) {
        return kBitmapDiscLibrary;
    }
    switch (m_kind) {
        case kKindCd:
        case kKindPcCd:
            return kBitmapCd;
        case kKindMd:
            return kBitmapMd;
        case kKindTuner:
            return kBitmapTuner;
        case kKindFiles:
            // Without a tree the state counts as 0, which leads to the music-file picture.
            switch (m_fileTree != nullptr ? m_fileTree->GetItemDbState(-1) : 0) {
                case 2:
                    return kBitmapAlbum;
                case 3:
                    return kBitmapFolder;
                default:
                    // A file, the root or a record of another type.
                    return kBitmapMusicFile;
            }
        default:
            return kBitmapOther;
    }
}

// Which of the two names wins depends on the item, because the display-size BMP is stored under
// "sam" for a preset and under "org" for a disc or album. The result may be empty or name a file
// that does not load; Draw handles both.
std::string CJacketView::ChoosePicture() {
    std::string sam;
    std::string org;
    if (GetViewMode() == 2) {
        // The Disc Library: the disc or folder selected in the media list.
        if (m_mediaList == nullptr || m_mediaList->GetCurrentItemLevel() <= 1) {
            return {};
        }
        // The item of the current row tells the medium, and the medium tells the database in which
        // the record number below is looked up.
        const int item = m_mediaList->FindItemByRow(m_mediaList->GetCurrentRowNumber());
        CUiApp* app = GetUiApp();
        COrvalisDoc* doc = app != nullptr ? app->GetDocument() : nullptr;
        CDiscDatabase* db =
            doc != nullptr ? doc->GetDiscDatabase(DatabaseOfMedium(m_mediaList->GetItemData(item)))
                           : nullptr;
        const int record = m_mediaList->GetCurrentRecord();
        if (db == nullptr || record < 0) {
            return {};
        }
        const fs::path folder = jacket::Folder();
        fs::path path;
        db->GetJacketSamPath(record, folder, path);
        sam = path.empty() ? std::string() : folders::TextFromPath(path);
        db->GetJacketOrgPath(record, folder, path);
        org = path.empty() ? std::string() : folders::TextFromPath(path);
    } else if (m_kind == kKindTuner) {
        if (m_tuner == nullptr || m_stations == nullptr) {
            return {};
        }
        const int band = m_tuner->GetBand();
        const int n = m_tuner->GetPresetNumber();
        m_stations->GetJacketSam(sam, band, n);
        m_stations->GetJacketOrg(org, band, n);
        // After a JPEG was registered, org is the JPEG itself, which LoadJacketBitmap refuses, and
        // sam is its BMP, so sam goes first. After a BMP was registered sam is cleared and org is
        // the picture.
        return !sam.empty() ? sam : org;
    } else if (IsDiscKind(m_kind) || (m_kind == kKindFiles && m_fileTree != nullptr &&
                                      m_fileTree->GetCurrentItemLevel() > 1)) {
        if (m_component == nullptr) {
            return {};
        }
        m_component->GetJacketSamPath(sam, 0);
        m_component->GetJacketOrgPath(org, 0);
    } else {
        return {};
    }
    // Here org is the BMP made from a JPEG and sam the file the user gave. If org is gone or
    // cannot be opened, sam is tried; when that is a JPEG it does not load and the default picture
    // appears.
    return !org.empty() && OpensForReading(org) ? org : sam;
}

// Fits by height first and by width only if that is too wide. A 300 x 300 picture in 66 x 45
// becomes 45 x 45 at x = (66 - 45) / 2 = 10, so {10, 0, 55, 45}. A 600 x 400 one gives w = 67,
// which is over 66, so h = 45 * 66 / 67 = 44 and the result is {0, 0, 66, 44}. Coordinates are
// relative to the frame.
RECT CJacketView::FitToFrame(int width, int height, int frameWidth, int frameHeight) {
    if (width <= 0 || height <= 0 || frameWidth <= 0 || frameHeight <= 0) {
        return {};
    }
    // 64 bits: a picture's sides multiplied overflow an int.
    std::int64_t w = std::int64_t{width} * frameHeight / height;
    std::int64_t h = frameHeight;
    if (w > frameWidth) {
        h = std::int64_t{frameHeight} * frameWidth / w;
        w = frameWidth;
    }
    // Integer division can bring a side to 0 for extreme shapes: 1000 x 1 gives w = 45000 and then
    // h = 45 * 66 / 45000 = 0. One pixel is kept so that StretchToFrame does not take the picture
    // for an empty one.
    w = std::max<std::int64_t>(w, 1);
    h = std::max<std::int64_t>(h, 1);
    const int x = static_cast<int>((frameWidth - w) / 2);
    const int y = static_cast<int>((frameHeight - h) / 2);
    return {x, y, x + static_cast<int>(w), y + static_cast<int>(h)};
}

bool CJacketView::StretchToFrame(Dc* dc, const Bitmap& bitmap) {
    m_bitmapRect = {0, 0, bitmap.Width(), bitmap.Height()};
    const RECT fit = FitToFrame(bitmap.Width(), bitmap.Height(), m_picture.right - m_picture.left,
                                m_picture.bottom - m_picture.top);
    // FitToFrame returns an empty rectangle for a bitmap without size, so this test covers that
    // case as well as a null bitmap.
    if (fit.right <= fit.left || bitmap.IsNull()) {
        return false;
    }
    Dc memory;
    if (!memory.CreateCompatibleDC(dc)) {
        return false;
    }
    // SelectObject takes a pointer to a bitmap it may change, and the parameter is const, so a
    // local Bitmap is selected instead.
    Bitmap copy = bitmap;
    Bitmap* old = memory.SelectObject(&copy);
    const int oldMode = dc->SetStretchBltMode(HALFTONE);
    // The fitted rectangle is relative to the frame, so the picture's own position is added. The
    // whole bitmap is the source.
    const bool drawn = dc->StretchBlt(m_picture.left + fit.left, m_picture.top + fit.top,
                                      fit.right - fit.left, fit.bottom - fit.top, &memory, 0, 0,
                                      bitmap.Width(), bitmap.Height(), SRCCOPY);
    // The DC belongs to the caller and gets its stretch mode back. The old bitmap must be selected
    // again before returning, because copy is destroyed before memory and must not still be
    // selected then.
    dc->SetStretchBltMode(oldMode);
    memory.SelectObject(old);
    return drawn;
}

void CJacketView::Draw(Dc* dc) {
    if (dc == nullptr) {
        return;
    }
    // Filled first, because a fitted picture may be narrower or lower than the frame and the
    // margins would otherwise keep what was drawn before.
    dc->FillSolidRect(m_picture, kFillColour);
    Bitmap loaded;
    const bool haveFile = LoadJacketBitmap(ChoosePicture(), loaded);
    // A picture that cannot be drawn shows the default one; drawing never
    // changes what is stored.
    if (!haveFile || !StretchToFrame(dc, loaded)) {
        m_default.DeleteObject();
        m_default.LoadBitmap(GetDefaultPictureId());
        StretchToFrame(dc, m_default);
    }
    // Drawn last, so that the border lies over the picture's edge pixels.
    dc->FrameRect(m_picture, &m_frameBrush);
}

// Null when the owner is not a CDiscWin, when it has no display panel, or when the panel's list
// mode is not 0. Callers take null as "no track list to act on".
CTrackListPane* CJacketView::ShownTrackList() const {
    auto* view = dynamic_cast<CDiscWin*>(m_owner);
    CDiscPanel* panel = view != nullptr ? view->GetDisplayPanel() : nullptr;
    if (panel == nullptr || panel->GetListMode() != 0) {
        return nullptr;
    }
    return panel->GetTrackList();
}

void CJacketView::SelectAllTracks() {
    if (!IsDiscOrFileKind(m_kind)) {
        return;
    }
    // While the panel shows something else there is nothing to select, and the click has no
    // effect.
    if (CTrackListPane* list = ShownTrackList()) {
        list->SetSelection(0, 1);
    }
}

bool CJacketView::HasPictureName() {
    std::string sam;
    std::string org;
    if (m_kind == kKindTuner) {
        if (m_tuner == nullptr || m_stations == nullptr) {
            return false;
        }
        // For a preset org alone is enough: RegisterForPreset stores it for a BMP and a JPEG
        // alike, while sam is set only beside it for a JPEG.
        m_stations->GetJacketOrg(org, m_tuner->GetBand(), m_tuner->GetPresetNumber());
        return !org.empty();
    }
    if (m_component == nullptr) {
        return false;
    }
    m_component->GetJacketSamPath(sam, 0);
    m_component->GetJacketOrgPath(org, 0);
    return !sam.empty() || !org.empty();
}

void CJacketView::ShowContextMenu(Wnd* window, int screenX, int screenY) {
    if (!IsDiscFileOrTunerKind(m_kind)) {
        return;
    }
    // The tuner's display panel always shows its preset list here.
    if (m_kind != kKindTuner && ShownTrackList() == nullptr) {
        return;
    }
    Menu menu;
    if (!menu.LoadMenu(kJacketMenu)) {
        return;
    }
    Menu* popup = menu.GetSubMenu(0);
    if (popup == nullptr) {
        return;
    }
    // The state is set anew for each opening, from the names stored now. A name whose file has
    // vanished still enables the command, so that it can be removed.
    popup->EnableMenuItem(kCmdInitializeImage,
                          MF_BYCOMMAND | (HasPictureName() ? MF_ENABLED : MF_GRAYED));
    // The menu's right edge sits at screenX. The chosen command goes to the window given, or to
    // the owner when that is null.
    popup->TrackPopupMenu(TPM_RIGHTALIGN, screenX, screenY, window != nullptr ? window : m_owner);
}

// Tries new temporary names until the converter has written a BMP, then has ShowConverted shrink
// that file to display size. out stays empty unless all of it succeeded, so callers have a file to
// remove only after kJpegConverted.
int CJacketView::ConvertJpeg(const std::string& source, std::string& out) {
    out.clear();
    const fs::path folder = folders::TempFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    // This start value lets the loop begin, and it also stands when every one of the 16 names was
    // already taken, so that case is reported as a file that could not be created.
    int result = kBmpNotCreated;
    std::string error;
    fs::path bmp;
    // A name taken meanwhile is only skipped: the conversion never replaces
    // a file.
    for (int attempt = 0; attempt < 16 && result == kBmpNotCreated; ++attempt) {
        bmp = folder / TemporaryBmpName();
        if (fs::exists(bmp, ec)) {
            continue;
        }
        result = ConvertJpegToBmp(folders::PathFromText(source), bmp, error);
        if (result == kBmpNotCreated && !fs::exists(bmp, ec)) {
            break;  // not a name taken: the folder cannot take the file
        }
    }
    if (result < 0) {
        CErrorBox().ShowId(kTextCannotOpen, MB_OK | MB_ICONEXCLAMATION);
        return result;
    }
    if (result == kJpegNotDecoded) {
        ShowJpegError(error);
        CErrorBox().ShowId(kTextCannotDecode, MB_OK | MB_ICONEXCLAMATION);
        return result;
    }
    const std::string path = folders::TextFromPath(bmp);
    if (ShowConverted(path) != kJpegConverted) {
        ShowMessage(kTextSettingFailed);
        return kErrNotSaved;
    }
    out = path;
    return kJpegConverted;
}

// Scales by drawing: the full picture is stretched into the frame on the owner's window, and
// SaveFrameAsBmp reads those pixels back from the owner's back buffer over the same file. It
// therefore needs an owner and a picture rectangle already set by SetFrame.
int CJacketView::ShowConverted(const std::string& path) {
    const fs::path file = folders::PathFromText(path);
    std::error_code ec;
    Bitmap full;
    const bool loaded = LoadJacketBitmap(path, full);
    bool saved = false;
    if (loaded && m_owner != nullptr) {
        m_owner->SetForegroundWindow();
        {
            ClientDc dc(m_owner);
            // The fill becomes part of the saved picture wherever the fitted one leaves a margin.
            dc.FillSolidRect(m_picture, kFillColour);
            if (StretchToFrame(&dc, full)) {
                saved = SaveFrameAsBmp(path);
            }
        }
    }
    // Whatever step failed, the full-size file goes here, since ConvertJpeg then hands no path to
    // its caller.
    if (!saved) {
        fs::remove(file, ec);
        return kErrNotSaved;
    }
    return kJpegConverted;
}

bool CJacketView::SaveFrameAsBmp(const std::string& path) {
    // A 66 x 45 frame is saved as 64 x 44 pixels, counted from its left top corner.
    const int width = m_picture.right - m_picture.left - 2;
    const int height = m_picture.bottom - m_picture.top - 1;
    if (width <= 0 || height <= 0) {
        return false;
    }
    const QImage& buffer = m_owner->BackBuffer();
    const QRect area(m_picture.left, m_picture.top, width, height);
    // QImage::copy fills whatever lies outside the image with blank pixels, so an area that is
    // only partly inside the back buffer is refused instead of being saved with blank parts.
    if (!buffer.rect().contains(area)) {
        return false;
    }
    return WriteBmpFile(path, MakeDib(buffer.copy(area)));
}

// Returns the 40-byte info header followed by the pixels, without the file header, which
// WriteBmpFile puts in front.
std::string CJacketView::MakeDib(const QImage& image) {
    // The display is never a palette one: 24 bits and no colour table.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width();
    const int height = rgb.height();
    // BMP rows are padded to a multiple of 4 bytes. 64 pixels take 192 bytes and need no padding;
    // 65 take 195 and are padded to 196.
    const int rowWidth = (width * 3 + 3) & ~3;
    std::string dib;
    dib.reserve(40 + std::size_t(rowWidth) * height);
    Put4(dib, 40);
    Put4(dib, std::uint32_t(width));
    Put4(dib, std::uint32_t(height));
    Put2(dib, 1);
    Put2(dib, 24);
    Put4(dib, 0);  // BI_RGB
    Put4(dib, std::uint32_t(rowWidth) * std::uint32_t(height));
    Put4(dib, 0);
    Put4(dib, 0);
    Put4(dib, 0);
    Put4(dib, 0);
    // A positive height in the header means that rows are stored bottom-up, so the last line is
    // written first.
    for (int y = height - 1; y >= 0; --y) {
        const uchar* in = rgb.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            // RGB888 holds red, green, blue in memory while a 24-bit BMP wants blue, green, red,
            // so the three bytes are written in reverse.
            dib.push_back(char(in[3 * x + 2]));
            dib.push_back(char(in[3 * x + 1]));
            dib.push_back(char(in[3 * x]));
        }
        dib.append(std::size_t(rowWidth - width * 3), '\0');
    }
    return dib;
}

// Puts the 14-byte file header before the DIB: "BM", the total size, two reserved words of zero,
// and the pixel offset 14 + 40 = 54. For 64 x 44 pixels the DIB is 40 + 192 * 44 = 8488 bytes and
// the file 8502.
bool CJacketView::WriteBmpFile(const std::string& path, const std::string& dib) {
    std::string file = "BM";
    Put4(file, std::uint32_t(14 + dib.size()));
    Put4(file, 0);
    Put4(file, 14 + 40);
    file += dib;
    // Replaces the full-size picture the conversion made, whole or not at all.
    return folders::WriteFileAtomic(folders::PathFromText(path), file);
}

// Without a component this gives -1, which counts as a failure like any other nonzero result.
int CJacketView::ClearOrgName() {
    return m_component != nullptr ? m_component->ClearJacketOrgName(0) : -1;
}

// The format is judged by the extension alone, ignoring case. For the tuner the missing preset is
// reported before the format matters, and a file of another format is ignored silently; for the
// other kinds a wrong format is reported first.
void CJacketView::SetImageFromFile(const std::string& path) {
    const std::string extension = ExtensionOf(path);
    const bool isBmp = cp932::EqualNoCase(extension, ".bmp");
    const bool isJpeg =
        cp932::EqualNoCase(extension, ".jpg") || cp932::EqualNoCase(extension, ".jpeg");
    if (m_kind == kKindTuner) {
        if (!HasPreset()) {
            ShowMessage(kTextSelectPreset);
        } else if (isBmp || isJpeg) {
            RegisterForPreset(path, isJpeg);
        }
        return;
    }
    if (!isBmp && !isJpeg) {
        CErrorBox().ShowId(kTextWrongFormat, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!IsDiscOrFileKind(m_kind) || m_component == nullptr) {
        return;
    }
    // A disc without tracks has no record to keep a picture; the music-file
    // deck keeps it with its current album in any case.
    if (m_kind != kKindFiles && m_component->GetTrackCount(0) <= 0) {
        return;
    }
    RegisterForDisc(path, isJpeg);
}

// Runs after the names are stored, whether that worked or not, so the temporary file is gone on
// every path that got past the conversion.
bool CJacketView::EndRegistration(int result, const std::string& converted) {
    // The converted BMP is a temporary file: stored or not, it goes.
    if (!converted.empty()) {
        std::error_code ec;
        fs::remove(folders::PathFromText(converted), ec);
    }
    if (result != 0) {
        ShowMessage(kTextSettingFailed);
        return false;
    }
    return true;
}

// Stores the user's file as org and, for a JPEG, the converted BMP as sam. HasPreset must have
// been true before the call.
void CJacketView::RegisterForPreset(const std::string& path, bool isJpeg) {
    const int band = m_tuner->GetBand();
    const int n = m_tuner->GetPresetNumber();
    std::string converted;
    if (isJpeg && ConvertJpeg(path, converted) != kJpegConverted) {
        return;
    }
    std::string oldSam;
    // Read before the new names overwrite it; afterwards nothing would tell which file was
    // replaced.
    m_stations->GetJacketSam(oldSam, band, n);
    int result = m_stations->SetJacketOrgFromFile(path, band, n);
    if (result == 0) {
        // A BMP must clear sam: ChoosePicture prefers it, so the BMP of an earlier JPEG would go
        // on being shown. This step runs only if org was stored.
        result = converted.empty() ? m_stations->ClearJacketSam(band, n)
                                   : m_stations->SetJacketSamFromFile(converted, band, n);
    }
    if (!EndRegistration(result, converted)) {
        return;
    }
    std::string sam;
    std::string org;
    m_stations->GetJacketSam(sam, band, n);
    m_stations->GetJacketOrg(org, band, n);
    const fs::path folder = jacket::Folder();
    // The names are read back first, so that the files now in use are kept even if one of them is
    // the old file. Only the old sam is a candidate for deletion, not the old org.
    DeleteReplacedPicture(NameInFolder(oldSam, folder), folder, {sam, org}, m_component,
                          m_stations);
    Redraw();
}

// The same steps as for a preset with the names exchanged: the user's file becomes sam and the
// converted BMP org.
void CJacketView::RegisterForDisc(const std::string& path, bool isJpeg) {
    std::string converted;
    if (isJpeg && ConvertJpeg(path, converted) != kJpegConverted) {
        return;
    }
    std::string oldOrg;
    // Fetched before the change, as it is the name of the file that may be deleted at the end.
    m_component->GetJacketName(oldOrg, 0, false);
    int result = m_component->SetJacketSamFromFile(path, 0);
    if (result == 0) {
        // A BMP has no converted copy, so an org name left by an earlier JPEG is cleared;
        // ChoosePicture would otherwise still prefer it to the new sam.
        result =
            converted.empty() ? ClearOrgName() : m_component->SetJacketOrgFromFile(converted, 0);
    }
    if (!EndRegistration(result, converted)) {
        return;
    }
    std::string sam;
    std::string org;
    m_component->GetJacketSamPath(sam, 0);
    m_component->GetJacketOrgPath(org, 0);
    DeleteReplacedPicture(oldOrg, m_component->GetJacketFolder(), {sam, org}, m_component,
                          m_stations);
    Redraw();
}

void CJacketView::ResetImage() {
    if (m_kind == kKindTuner) {
        if (!HasPreset()) {
            ShowMessage(kTextSelectPresetToReset);
            return;
        }
        const int band = m_tuner->GetBand();
        const int n = m_tuner->GetPresetNumber();
        std::string oldSam;
        // Taken before the names are cleared, to know which file to delete afterwards.
        m_stations->GetJacketSam(oldSam, band, n);
        if (m_stations->ClearJacketOrg(band, n) != 0 || m_stations->ClearJacketSam(band, n) != 0) {
            ShowMessage(kTextResetFailed);
            return;
        }
        const fs::path folder = jacket::Folder();
        // Nothing new was registered, so the list of files to keep is empty. The preset no longer
        // names the picture at this point, and only other records can still hold it.
        DeleteReplacedPicture(NameInFolder(oldSam, folder), folder, {}, m_component, m_stations);
        Redraw();
        return;
    }
    if (!IsDiscOrFileKind(m_kind) || m_component == nullptr) {
        return;
    }
    // For a disc or album the component clears the names, and this method deletes no file itself.
    // On failure the view is not redrawn.
    if (m_component->ClearJacketPictures(0) != 0) {
        ShowMessage(kTextResetFailed);
        return;
    }
    Redraw();
}
