// What the component window view takes dropped: files from the shell (a
// picture on the jacket, music files on the File Media list) and the drag
// tracker's drops, for which it answers the hit tests and shows the
// feedback of the pane under the point.
#include <filesystem>

#include <QPointer>

#include "model/audio_file_deck.h"
#include "model/component.h"
#include "model/disc_database.h"
#include "platform/core/text.h"
#include "ui/error_box.h"
#include "ui/item_pane.h"
#include "ui/list_pane.h"
#include "ui/track_list_pane.h"
#include "windows/caption_pane.h"
#include "windows/disc_panel.h"
#include "windows/disc_win.h"
#include "windows/jacket_view.h"
#include "windows/source_panel.h"
#include "windows/transport_panel.h"

namespace {

constexpr UINT kTextAlbumOnly = 63161;
constexpr UINT kTextTooManyFiles = 63174;
constexpr UINT kTextTrackTime = 63175;
constexpr UINT kTextAlbumTime = 63176;
constexpr UINT kTextWhilePlaying = 63177;
constexpr char kUnsupportedFormat[] = "はｻﾎﾟｰﾄされていないﾌｫｰﾏｯﾄです。\n登録できませんでした。";
constexpr int kMusicFilesChanged = 0x3971;

// The last component of a dropped path: what the user knows the file by.
std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void CDiscWin::OnDropFiles(HDROP drop) {
    // The stand-in's drop needs no finishing: it lives only for this call.
    if (drop == nullptr || GetViewMode() == 2 || !IsWindowedKind(m_kind) ||
        DragQueryFileCount(drop) == 0) {
        return;
    }
    POINT pt{};
    DragQueryPoint(drop, &pt);
    POINT screen = pt;
    ClientToScreen(&screen);
    PanelCall call(this);
    if (m_source && m_source->HitJacket(screen)) {
        const bool accepted = m_kind == CComponentPane::kKindTuner ||
                              (m_display && m_display->GetListMode() == CDiscPanel::kTrackList);
        if (accepted) {
            if (CJacketView* jacket = JacketView()) {
                // The path as dropped: cutting it or changing its case would
                // name another file on this file system.
                jacket->SetImageFromFile(DragQueryFile(drop, 0));
            }
        }
        return;
    }
    if (m_kind == CComponentPane::kKindFiles && m_display &&
        PtInRect(m_display->GetListRect(), pt)) {
        RegisterDroppedFiles(drop, pt);
    }
}

void CDiscWin::RegisterDroppedFiles(HDROP drop, POINT pt) {
    auto* files = dynamic_cast<CAudioFileDeck*>(GetComponent());
    if (files == nullptr) {
        return;
    }
    QPointer<CDiscWin> self(this);
    if (files->GetPlayState() != CComponent::kStateStopped) {
        CErrorBox().ShowId(kTextWhilePlaying, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CDiscDatabase* db = files->GetDiscDatabase();
    auto typeOf = [db](int record) {
        DiscRecord rec;
        return db != nullptr && record >= 0 && db->ReadRecord(record, rec) == 0 ? rec.type : 0;
    };
    int album = -1;
    if (typeOf(m_currentDisc) == kRecAlbum) {
        album = m_currentDisc;
    } else {
        // A folder is shown: the entry under the drop point.
        CItemPane* source = m_source ? m_source->GetShownList() : nullptr;
        CListPane* list = m_display ? m_display->GetActiveList() : nullptr;
        const int row = list != nullptr ? list->HitTestRow(pt.x, pt.y) : -1;
        if (source != nullptr && row >= 1 &&
            row <= files->CountAlbumEntries(source->GetCurrentRecord())) {
            const int record = source->GetNthChildRecord(row);
            if (record >= 0 && typeOf(record) != kRecFolder) {
                album = record;
            }
        }
    }
    if (album < 0) {
        CErrorBox().ShowId(kTextAlbumOnly, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const UINT count = DragQueryFileCount(drop);
    for (UINT i = 0; i < count; ++i) {
        const std::string path = DragQueryFile(drop, i);
        const int result = files->AddFileToAlbum(path, album);
        if (result == 0) {
            continue;
        }
        bool stop = false;
        if (result == CAudioFileDeck::kLimitFiles) {
            CErrorBox().ShowId(kTextTooManyFiles, MB_OK | MB_ICONEXCLAMATION);
            stop = true;
        } else if (result == CAudioFileDeck::kLimitFileTime) {
            CErrorBox().ShowId(kTextTrackTime, MB_OK | MB_ICONEXCLAMATION);
        } else if (result == CAudioFileDeck::kLimitAlbumTime) {
            CErrorBox().ShowId(kTextAlbumTime, MB_OK | MB_ICONEXCLAMATION);
            stop = true;
        } else if (result == CAudioFileDeck::kErrNotRegistrable) {
            // The name goes in as text: a "%" in it is no format.
            CErrorBox().Show(FileName(path) + cp932::FromUtf8(kUnsupportedFormat),
                             MB_OK | MB_ICONEXCLAMATION);
        } else {
            // The deck's own text: a file it cannot open, a path too long
            // for its record; a database failure ends the walk.
            std::string text;
            files->GetErrorText(result, text);
            CErrorBox().Show(text, MB_OK | MB_ICONEXCLAMATION);
            stop = result != CAudioFileDeck::kErrFileUnreadable &&
                   result != CAudioFileDeck::kErrPathTooLong;
        }
        if (!self) {
            return;
        }
        if (stop) {
            break;
        }
    }
    files->PostDeviceMessage(kMusicFilesChanged, 0);
}

// ---------------------------------------------------------------------------
// The drag tracker's drop target.

BOOL CDiscWin::AcceptsDrops() {
    return m_kind == CComponentPane::kKindMd || m_kind == CComponentPane::kKindFiles ||
                   GetViewMode() == 2
               ? TRUE
               : FALSE;
}

int CDiscWin::DropHitTest(int x, int y, int area) {
    PanelCall call(this);
    switch (area) {
        case 1: {
            CCaptionPane* caption = m_display ? m_display->GetCaptionPane() : nullptr;
            return caption != nullptr ? caption->GetDropDisc(x, y) : area;
        }
        case 2: {
            CTrackListPane* tracks = m_display ? m_display->GetTrackList() : nullptr;
            return tracks != nullptr ? tracks->HitTestPoint(x, y) : area;
        }
        case kAreaSource: {
            CItemPane* list = m_source ? m_source->GetShownList() : nullptr;
            return list != nullptr ? list->HitTestItem(x, y) : area;
        }
        case kAreaButton:
            return m_transport ? m_transport->DropTargetAt(POINT{x, y}) : area;
        default:
            return -1;
    }
}

void CDiscWin::TrackDragOver(int x, int y, BOOL show, int area) {
    PanelCall call(this);
    const int mode = GetViewMode();
    auto transport = [&](BOOL on) {
        if (m_transport) {
            m_transport->TrackDropHover(x, y, on);
        }
    };
    if (mode == 2) {
        // Only the buttons take drops in the Disc Library.
        if (area == kAreaButton) {
            transport(show);
        }
        return;
    }
    if (mode == 1 && area != kAreaSource && m_dropHighlightRow >= 1) {
        // The tree's hover item goes first.
        const int old = m_dropHighlightRow;
        m_dropHighlightRow = -1;
        if (CItemPane* tree = m_source ? m_source->GetShownList() : nullptr) {
            tree->RedrawRow(old);
        }
    }
    CListPane* shown = m_display ? m_display->GetActiveList() : nullptr;
    CCaptionPane* caption = m_display ? m_display->GetCaptionPane() : nullptr;
    const bool captionTakesPart =
        caption != nullptr && m_display->GetListMode() != CDiscPanel::kDiscList;
    CTrackListPane* tracks = m_display ? m_display->GetTrackList() : nullptr;
    const BOOL onCaption = area == 1 ? show : FALSE;
    const BOOL onButtons = area == kAreaButton ? show : FALSE;
    if (area == 2) {
        if (shown != nullptr) {
            shown->DrawDropLineAt(x, y, show);
        }
    } else if (tracks != nullptr && tracks == shown && tracks->GetDropRow() != -1) {
        tracks->DrawDropLineAt(x, y, FALSE);
    }
    if (captionTakesPart) {
        caption->ShowDropHighlight(x, y, onCaption);
    }
    transport(onButtons);
    if (area == kAreaSource && mode == 1) {
        if (CItemPane* tree = m_source ? m_source->GetShownList() : nullptr) {
            if (show) {
                tree->OnMouseMove(0, x, y);
            } else if (m_dropHighlightRow >= 1) {
                const int old = m_dropHighlightRow;
                m_dropHighlightRow = -1;
                tree->RedrawRow(old);
            }
        }
    }
}

void CDiscWin::ShowDropFeedback(int x, int y, BOOL on, int zone) {
    TrackDragOver(x, y, on, zone);
}
