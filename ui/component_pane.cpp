/*
 * Binds a pane to the document object of its component kind and draws it through the owner window.
 * The constructor looks up the component, tuner and stations once and keeps the pointers, which
 * are null without an application or document. The flags word carries both the window's role and,
 * in its low four bits, the view mode.
 */
#include "ui/component_pane.h"

#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/md_deck.h"
#include "model/pc_cd_drive.h"
#include "model/tuner_unit.h"
#include "model/orvalis_doc.h"
#include "platform/gui/wnd.h"
#include "ui/ui_app.h"

namespace {

COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app ? app->GetDocument() : nullptr;
}

}  // namespace

CComponentPane::CComponentPane(int kind, Wnd* owner, int flags)
    : m_owner(owner),
      m_kind(kind),
      m_component(GetComponent(kind)),
      m_tuner(GetTunerUnit()),
      m_stations(GetStationDatabase()),
      m_flags(flags) {
    if (IsDiscOrFileKind(kind)) {
        // The music-file deck's current disc is its current album.
        m_disc = m_component ? m_component->GetCurrentDisc() : 0;
    } else if (kind == kKindTuner && m_tuner) {
        // The tuner uses its band as the disc number, counted from 1: a band of 0x102 has the low
        // byte 2 and gives 3.
        m_disc = (m_tuner->GetBand() & 0xFF) + 1;
    }
}

CComponentPane::~CComponentPane() = default;

void CComponentPane::Draw(Dc*) {}

int CComponentPane::SetDisc(int disc) {
    m_disc = disc;
    return disc;
}

CComponent* CComponentPane::GetComponent(int kind) {
    COrvalisDoc* doc = Document();
    if (!doc) {
        return nullptr;
    }
    switch (kind) {
        case kKindCd:
            return doc->GetCdPlayer();
        case kKindMd:
            return doc->GetMdDeckA();
        case kKindPcCd:
            return doc->GetPcCdDrive();
        case kKindFiles:
            return doc->GetAudioFileDeck();
        default:
            return nullptr;
    }
}

CTunerUnit* CComponentPane::GetTunerUnit() {
    COrvalisDoc* doc = Document();
    return doc ? doc->GetTuner() : nullptr;
}

CStationDatabase* CComponentPane::GetStationDatabase() {
    COrvalisDoc* doc = Document();
    return doc ? doc->GetStationDatabase() : nullptr;
}

// Only the kind and component change; the disc number stays until SetDisc. For the tuner the
// component becomes null, as GetComponent has no case for it.
int CComponentPane::SetKind(int kind) {
    m_kind = kind;
    m_component = GetComponent(kind);
    return 0;
}

int CComponentPane::GetDubbingSourceKind() const {
    CUiApp* app = GetUiApp();
    CDubbingView* view = app ? app->GetDubbingView() : nullptr;
    // Without the dubbing flag or an open view the answer is kNoKind, so callers need no null
    // check.
    return (m_flags & kDubbingWindow) && view ? view->GetKind() : kNoKind;
}

int CComponentPane::GetDubbingTargetKind() const {
    CUiApp* app = GetUiApp();
    CDubbingView* view = app ? app->GetDubbingView() : nullptr;
    return (m_flags & kDubbingWindow) && view ? view->GetTargetKind() : kNoKind;
}

int CComponentPane::KindToHintTarget(int kind) {
    switch (kind) {
        case kKindCd:
            return 1;
        case kKindTuner:
            return 6;
        case kKindPcCd:
            return 10;
        case kKindFiles:
            return 11;
        // Takes in MD as well as any unknown kind.
        default:
            return 3;
    }
}

void CComponentPane::Redraw() {
    if (!m_owner || !m_owner->GetSafeHwnd()) {
        return;
    }
    // The DC is borrowed for this one draw and must go back to the owner afterwards.
    Dc* dc = m_owner->GetDC();
    Draw(dc);
    m_owner->ReleaseDC(dc);
}

BOOL CComponentPane::IsSourceSide() const {
    return (m_flags & (kSingleWindow | kDubbingSource)) != 0;
}

BOOL CComponentPane::IsDiscKind(int kind) {
    return kind == kKindCd || kind == kKindMd || kind == kKindPcCd;
}

BOOL CComponentPane::IsDiscOrFileKind(int kind) {
    return IsDiscKind(kind) || kind == kKindFiles;
}

BOOL CComponentPane::IsDiscFileOrTunerKind(int kind) {
    return IsDiscOrFileKind(kind) || kind == kKindTuner;
}

int CComponentPane::GetViewMode() const {
    // Bit 1 is tested first and wins if both are set. With neither set the mode is 0, whether or
    // not bit 4 is.
    if (m_flags & 1) {
        return 2;
    }
    return (m_flags & 2) ? 1 : 0;
}

void CComponentPane::SetViewMode(int mode) {
    // Clearing the old mode first keeps one mode bit at a time and leaves the window flags alone:
    // 0x202 set to mode 2 becomes 0x201. An unknown mode leaves the bits clear, which reads back
    // as 0.
    m_flags &= ~kViewModeBits;
    switch (mode) {
        case 0:
            m_flags |= 4;
            break;
        case 1:
            m_flags |= 2;
            break;
        case 2:
            m_flags |= 1;
            break;
        default:
            break;
    }
}
