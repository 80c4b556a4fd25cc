/*
 * Decides when the dialog opens what a delete would cover, asks about it, and on OK carries out
 * that decision. OnInitDialog fills the track list, the counts and the prompt kind; PromptTextId
 * turns the kind into the painted text, and OnOK picks the deck call from the list and counts, so
 * these must not change in between. The prompt kind also steers OnDeviceNotify, which lets nothing
 * but a function change through once deletion is under way. The dialog can be destroyed during a
 * deck call, so OnOK and EraseRegistered watch it through a QPointer.
 */
#include "mdedit/erase_dlg.h"

#include <algorithm>
#include <iterator>

#include <QPointer>

#include "model/audio_file_deck.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "platform/gui/paint_dc.h"
#include "platform/gui/resource_store.h"
#include "ui/error_box.h"
#include "ui/ui_app.h"

namespace {

constexpr UINT kTextSelected = 61206;
constexpr UINT kTextWholeDisc = 61207;
constexpr UINT kTextPlaying = 61208;
constexpr UINT kTextDeleting = 61209;
constexpr UINT kTextDatabase = 63166;
constexpr UINT kTextWholeAlbum = 63178;
constexpr UINT kTextEntries = 63179;
constexpr UINT kTextRecorded = 63261;

constexpr WPARAM kStoppedA = 0xB801;
constexpr WPARAM kStoppedB = 0xB901;
constexpr WPARAM kTrackChangedA = 0xB850;
constexpr WPARAM kTrackChangedB = 0xB950;

constexpr BYTE kStateStopped = 16;
// A track registered for recording and not yet recorded: mark 1 in bits
// 8-10 of its track word.
constexpr int kMarkRegistered = 1;

COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

}  // namespace

CEraseDlg::CEraseDlg(int deckCode, Wnd* parent, const int* items, int editMode)
    : CMdEditDlg(IDD, deckCode, parent), m_items(items), m_editMode(editMode) {
    if (deckCode == kDeckFiles) {
        COrvalisDoc* doc = Document();
        m_fileDeck = doc != nullptr ? doc->GetAudioFileDeck() : nullptr;
    }
    m_library = deckCode == kDeckLibrary;
}

// Tracks 1, 8 and 9 give byte 0 = 0x81 and byte 1 = 0x01. The order of the list does not matter,
// and a number listed twice sets its bit once.
void CEraseDlg::BuildTrackMap(const int* tracks, int count, BYTE (&map)[32]) {
    std::fill(std::begin(map), std::end(map), BYTE{0});
    for (int i = 0; i < count; ++i) {
        const int t = tracks[i];
        // The range check also keeps the index inside the map: track 255 is the last one, bit 6 of
        // byte 31.
        if (t >= 1 && t <= 255) {
            map[(t - 1) / 8] = static_cast<BYTE>(map[(t - 1) / 8] | (1 << ((t - 1) % 8)));
        }
    }
}

bool CEraseDlg::OnInitDialog() {
    CMdEditDlg::OnInitDialog();
    RegisterActive();
    SetFunctionClose(kCloseInSystemConfig);
    m_tracks[255] = 0;
    m_count = 0;
    m_currentTrack = 0;
    m_trackCount = 0;
    m_fromCurrent = false;

    CMdDeck* md = GetMdDeck();
    CComponent* component = md != nullptr ? static_cast<CComponent*>(md) : m_fileDeck;
    // An MD deck goes by its own selection even when items were passed; the file deck does so only
    // without items.
    if (component != nullptr && (md != nullptr || m_items == nullptr)) {
        const int disc = component->GetCurrentDisc();
        m_trackCount = component->GetTrackCount(disc);
        TrackSelection selection;
        m_count = component->GetSelectedTracks(selection, disc);
        std::copy(std::begin(selection.tracks), std::end(selection.tracks), m_tracks);
        // The closing zero ends the list for DeleteTracks, which gets no count.
        m_tracks[m_count] = 0;
        m_currentTrack = m_count > 0 ? m_tracks[0] : component->GetCurrentTrack();
        if (md != nullptr && m_editMode != 0) {
            EnterEditMode();
        }
    } else if (m_fileDeck != nullptr) {
        // The item list carries no length, so its first entry of 0 or less ends it, at 255 entries
        // at the latest. Both counts get the same value, which makes the prompt the whole kind;
        // PromptTextId then tells entries from an album by m_items.
        int n = 0;
        while (n < 255 && m_items[n] > 0) {
            ++n;
        }
        m_trackCount = n;
        m_count = n;
        m_currentTrack = 0;
    }

    if (m_count > 0) {
        // With 12 tracks on the disc, 3 selected ask for the selection and 12 selected ask for the
        // whole disc.
        m_promptKind = m_count == m_trackCount ? kPromptWhole : kPromptSelected;
    } else if (m_currentTrack > 0) {
        // Only the current track goes, even when it is the disc's only one.
        m_tracks[0] = m_currentTrack;
        m_tracks[1] = 0;
        m_count = 1;
        // On a disc with one track both counts are 1, just as if everything had been selected.
        // This flag alone keeps OnOK out of its whole-disc branch.
        m_fromCurrent = true;
        if (md != nullptr) {
            // The difference matters later: OnDeviceNotify closes the playing prompt when the deck
            // stops, but leaves the selected prompt open.
            m_promptKind = md->GetPlayState() == kStateStopped ? kPromptSelected : kPromptPlaying;
        } else {
            m_promptKind = kPromptPlaying;
        }
    } else {
        m_promptKind = kPromptWhole;
    }
    // Comes last because it must override the choice above: with no tracks counted, the library
    // would otherwise get the whole-disc prompt.
    if (m_library) {
        m_promptKind = kPromptDatabase;
    }

    // Enter answers No.
    SetDefID(IDCANCEL);
    MakeTextFont();
    return true;
}

UINT CEraseDlg::PromptTextId() const {
    switch (m_promptKind) {
        case kPromptSelected:
            return kTextSelected;
        case kPromptPlaying:
            return kTextPlaying;
        case kPromptWhole:
            if (m_fileDeck != nullptr) {
                return m_items != nullptr ? kTextEntries : kTextWholeAlbum;
            }
            return kTextWholeDisc;
        case kPromptDeleting:
            return kTextDeleting;
        default:
            return kTextDatabase;
    }
}

void CEraseDlg::OnPaint() {
    PaintDc dc(this);
    if (m_promptKind == kPromptDeleting) {
        OkButton().ShowWindow(SW_HIDE);
        CancelButton().ShowWindow(SW_HIDE);
    }
    RECT client = GetClientRect();
    RECT text{client.left, client.bottom / 2 - 12, client.right, client.bottom};
    Font* old = GetTextFont() != nullptr ? dc.SelectObject(GetTextFont()) : nullptr;
    dc.SetBkColor(kTextBackground);
    dc.SetTextColor(kTextColour);
    dc.DrawText(res::LoadString(PromptTextId()), &text, DT_CENTER);
    if (old != nullptr) {
        dc.SelectObject(old);
    }
}

void CEraseDlg::ShowDeleting() {
    // The kind has to change before the redraw, since OnPaint reads it both for the text and for
    // hiding the buttons.
    m_promptKind = kPromptDeleting;
    RedrawWindow();
}

void CEraseDlg::OnOK() {
    OkGuard guard(*this);
    if (!guard.Taken()) {
        return;
    }
    QPointer<CEraseDlg> self(this);
    if (m_library) {
        if (CUiApp* app = GetUiApp()) {
            app->DeleteSelectedDbEntries();
        }
        if (self) {
            EndDialog(IDOK);
        }
        return;
    }
    CMdDeck* md = GetMdDeck();
    CComponent* component = md != nullptr ? static_cast<CComponent*>(md) : m_fileDeck;
    if (component == nullptr) {
        EndDialog(IDOK);
        return;
    }
    int rc = 0;
    bool refused = false;
    // Holds only for a partial list or the current track. When the whole disc is meant, the
    // request goes to EraseTrack with track 0, registration or not.
    const bool registered =
        md != nullptr && m_count > 0 && !(m_count == m_trackCount && !m_fromCurrent) &&
        md->GetRegistration() != nullptr && md->GetRegistration()->GetState() != 0;
    // "Now deleting." from the start: the erase's own reports (the track
    // changed, the deck stopped) must not close the dialog meanwhile.
    if (!registered) {
        // For registered tracks this waits until EraseRegistered has checked the list, so a
        // refusal never shows the deleting text.
        ShowDeleting();
    }
    if (m_count == 0 || (m_count == m_trackCount && !m_fromCurrent)) {
        // Everything listed, or nothing listed and nothing current.
        if (md != nullptr) {
            rc = md->EraseTrack(0, md->GetCurrentDisc());
        } else if (m_items != nullptr) {
            // An empty list deletes nothing, not the album on show.
            rc = m_count > 0 ? m_fileDeck->DeleteEntries(m_items) : 0;
        } else {
            // A null list stands for the whole album, used when nothing is selected and there is
            // no current track.
            rc = m_fileDeck->DeleteTracks(m_count > 0 ? m_tracks : nullptr);
        }
    } else if (registered) {
        rc = EraseRegistered(refused);
    } else if (md != nullptr) {
        // The request carries the number of tracks beside their map: tracks 2 and 5 give first = 2
        // and map byte 0 = 0x12.
        EraseList list;
        list.first = static_cast<BYTE>(m_count);
        BYTE map[32];
        BuildTrackMap(m_tracks, m_count, map);
        std::copy(std::begin(map), std::end(map), list.map.begin());
        rc = md->EraseSelected(list);
    } else {
        rc = m_fileDeck->DeleteTracks(m_tracks);
    }
    if (!self) {
        return;
    }
    // A refusal by EraseRegistered comes back as 0, because it has already shown its own message.
    if (rc != 0) {
        ShowDeckError(component, rc);
    }
    // Tested again because the dialog may have gone while the error was on show. After a function
    // change the closing is already taken care of, so EndDialog must not follow.
    if (self && !IsClosedByFunctionChange()) {
        EndDialog(IDOK);
    }
}

// Works in two passes, so that a refusal is found before the first track is erased. The second
// pass stops at the first deck error and returns it; tracks erased up to then stay erased.
int CEraseDlg::EraseRegistered(bool& refused) {
    CMdDeck* md = GetMdDeck();
    const int disc = md->GetCurrentDisc();
    // Recorded tracks stay: one of them refuses the whole request.
    for (int i = m_count - 1; i >= 0; --i) {
        // A track word of 0x0100 gives 1 and passes; 0x0000 gives 0 and refuses the request. Bits
        // above 10 are masked off, so 0x0900 passes too.
        if (((md->GetTrackWord(m_tracks[i], disc) >> 8) & 0x07) != kMarkRegistered) {
            CErrorBox().ShowId(kTextRecorded, MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
            refused = true;
            return 0;
        }
    }
    // Highest first, so that the numbers still to go do not shift.
    QPointer<CEraseDlg> self(this);
    ShowDeleting();
    for (int i = m_count - 1; i >= 0; --i) {
        // With tracks 3 and 5 listed, 5 goes first and 3 still names the same track. The other way
        // round, the old track 5 would have become 4.
        const int rc = md->EraseTrack(m_tracks[i], disc);
        if (!self || IsClosedByFunctionChange()) {
            return 0;
        }
        if (rc != 0) {
            return rc;
        }
    }
    return 0;
}

void CEraseDlg::OnDeviceNotify(WPARAM code, LPARAM lParam) {
    // Only a function change closes the dialog while it deletes: the
    // deletion stops there.
    if (m_promptKind == kPromptDeleting && code != kFunctionChange) {
        return;
    }
    switch (code) {
        case kStoppedA:
        case kStoppedB:
            if (m_promptKind == kPromptPlaying) {
                // Posted rather than closed on the spot, so the dialog is not torn down inside its
                // own notification handler.
                PostMessage(WM_CLOSE);
            }
            break;
        case kTrackChangedA:
        case kTrackChangedB:
            PostMessage(WM_CLOSE);
            break;
        default:
            CMdEditDlg::OnDeviceNotify(code, lParam);
            break;
    }
}
