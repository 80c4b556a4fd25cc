/*
 * Keeps, for each slot of the target deck, a list of source tracks waiting to be recorded behind
 * the tracks already on that disc, and winds the registration or the run made from it down again.
 * Register sets the source kind, has the request checked, and fills the lists through AddTrack;
 * EndRegistration marks down what has to be put back and then drops the lists. Most methods branch
 * on m_state: idle has no lists to offer, the negative states record one new track after the last
 * and use a single title and flag word instead of lists, and states above kStateRegistered refuse
 * edits. While tracks are registered, the deck's own track count takes them in, so the order of
 * counting and changing the state matters.
 */
#include "model/rec_registration.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/hint_codes.h"
#include "model/md_deck.h"
#include "model/pc_cd_drive.h"
#include "model/system_unit.h"
#include "model/title_text.h"
#include "model/update_hint.h"
#include "model/update_sink.h"
#include "platform/core/clock.h"

namespace {

// Slots count from 1 and the arrays from 0, so slot 1 is element 0. Slot 0 would wrap to a huge
// index; callers must have the slot within 1 to kSlots first, usually by way of List.
std::size_t Index(int slot) {
    return static_cast<std::size_t>(slot - 1);
}

}  // namespace

CRecRegistration::CRecRegistration(CSystemUnit* systemUnit, CUpdateSink* document)
    : m_systemUnit(systemUnit), m_document(document) {}

CRecRegistration::~CRecRegistration() = default;

void CRecRegistration::Attach(CCdPlayer* cd, CMdDeck* md, CPcCdDrive* pcCd, CAudioFileDeck* files) {
    m_cd = cd;
    m_target = md;
    m_pcCd = pcCd;
    m_files = files;
    if (m_files != nullptr) {
        // Done ahead of the system unit test, so the file deck knows its registration even when
        // there is no system unit and the method returns early.
        m_files->SetRegistration(this);
    }
    if (m_systemUnit == nullptr) {
        return;
    }
    // The CD changer's unit number in the dubbing requests follows how the
    // system is wired.
    switch (m_systemUnit->GetConfiguration()) {
        case CSystemUnit::kConfigMdSwitch:
            m_unitNumber = 1;
            break;
        case CSystemUnit::kConfigSystem:
            // The changer is numbered behind the deck's slots: with a deck of 3 slots it becomes
            // unit 4. The slot count is the one the deck gives at this moment; a later change does
            // not alter the number here.
            if (m_target != nullptr) {
                m_unitNumber = m_target->GetSlotCount() + 1;
            }
            break;
        default:
            break;
    }
}

// ---- Helpers ---------------------------------------------------------------

CRegTrackList* CRecRegistration::List(int slot) const {
    // A slot out of range and a slot without a list both give null, so one test covers both for
    // the callers.
    return slot >= 1 && slot <= kSlots ? m_lists[Index(slot)].get() : nullptr;
}

const CRegTrackList* CRecRegistration::GetList(int slot) const {
    return List(slot);
}

void CRecRegistration::GetRegisteredSourceDiscs(const CComponent* source,
                                                std::vector<int>& out) const {
    // Cleared before the source is compared, so a component that is not the current source gets an
    // empty result and not the caller's old entries. A disc appears once for each of its
    // registered tracks, duplicates included.
    out.clear();
    if (source == nullptr || source != GetSourceComponent()) {
        return;
    }
    for (const std::unique_ptr<CRegTrackList>& list : m_lists) {
        if (list == nullptr) {
            continue;
        }
        // Lists are addressed by the deck's track numbers. With an offset of 5 recorded tracks and
        // 3 entries the loop visits 6, 7 and 8.
        const int first = list->GetOffset() + 1;
        for (int t = first; t < first + list->GetEntryCount(); ++t) {
            out.push_back(list->GetWord(CRegTrackList::kColSourceDisc, t));
        }
    }
}

// Slot 0 stands for the disc loaded in the deck. Without a deck the result stays 0, which List
// turns into null.
int CRecRegistration::TargetSlot(int mdDisc) const {
    if (mdDisc != 0) {
        return mdDisc;
    }
    return m_target != nullptr ? m_target->GetCurrentDisc() : 0;
}

// Uses the deck without a test, so it may be called only after CheckRegistration has found one.
bool CRecRegistration::HasSlot(int slot) const {
    // A deck that has not told its slot count yet gets no lists.
    return slot >= 1 && slot <= std::min(m_target->GetSlotCount(), kSlots);
}

int CRecRegistration::TargetHint() const {
    return m_target != nullptr && m_target->GetAddress() != CMdDeck::kAddressA
               ? CUpdateHint::kMdDeckB
               : CUpdateHint::kMdDeckA;
}

void CRecRegistration::SendHint(int target, int code, int value, int extra0, int extra1,
                                int extra2) {
    // Each dubbing step sent to the system passes here, so m_readying follows what the windows
    // were told: value 0 starts the readying, another value ends it. It is kept even without a
    // document, and EndRegistration relies on it.
    if (target == CUpdateHint::kSystem && code == hint::kDubbingStep) {
        m_readying = value == 0;
    }
    if (m_document != nullptr) {
        m_document->Broadcast(target, code, value, extra0, extra1, extra2);
    }
}

void CRecRegistration::SendTimesHint(int target) {
    int total = 0;
    int first = 0;
    int second = 0;
    m_target->GetTimes(total, first, second, 0);
    SendHint(target, hint::kDeckTimes, total, first, second);
}

int CRecRegistration::GetPendingCount(int slot) const {
    return slot >= 1 && slot <= kSlots ? m_pendingCounts[Index(slot)] : 0;
}

// The result is null both for a kind that is not set and for a component that was never attached,
// so callers test it in either case.
CComponent* CRecRegistration::GetSourceComponent() const {
    switch (m_sourceKind) {
        case CDevice::kKindCdChanger:
            return m_cd;
        case CDevice::kKindPcCdDrive:
            return m_pcCd;
        case CDevice::kKindAudioFileDeck:
            return m_files;
        default:
            return nullptr;
    }
}

// ---- Checks ----------------------------------------------------------------

int CRecRegistration::CheckRegistration(int srcDisc, int mdDisc) {
    // The order of the tests decides which error is reported when several apply. The source is
    // found through m_sourceKind, so Register has to set that before this runs.
    CComponent* source = GetSourceComponent();
    if (source == nullptr || m_target == nullptr) {
        return kErrNoDisc;
    }
    const bool files = source->GetKind() == CDevice::kKindAudioFileDeck;
    // A file deck is checked at slot 2 whatever disc was asked for; for the other sources 0 means
    // their current disc.
    const int srcSlot = files ? 2 : (srcDisc != 0 ? srcDisc : source->GetCurrentDisc());
    const int md = TargetSlot(mdDisc);
    const int function = CurrentFunctionIndex();
    // 1-6: the functions and the source.
    if (function == CSystemUnit::kFunctionMd) {
        return kErrMdFunction;
    }
    // Although lists exist for all slots, tracks can be registered only onto the disc that is
    // loaded now.
    if (md != m_target->GetCurrentDisc()) {
        return kErrNotLoaded;
    }
    if (source->IsReady(srcSlot) == 0) {
        return kErrReadingToc;
    }
    if (!files && source->GetSlotState(srcSlot) == CComponent::kSlotUnread) {
        return kErrDiscNotRead;
    }
    // Read once and used again further down for the disc change, so both tests judge the same
    // moment.
    const int deckState = m_target->GetPlayState();
    if (deckState == CComponent::kStatePlaying || deckState == CComponent::kStatePaused) {
        return kErrPlaying;
    }
    switch (source->GetSlotState(srcSlot)) {
        case CComponent::kSlotEmpty:
            return kErrNoDisc;
        case CComponent::kSlotChanged:
            return kErrNoToc;
        default:
            break;
    }
    // 7: the deck is about to re-read its TOC after the program's own edit,
    // so the request is taken as it stands.
    if (m_target->IsTocRereadPending() != 0) {
        // Accepting here also passes over the capacity and state tests below. The register methods
        // still compare the track count and the playing time themselves.
        return 0;
    }
    // 8-14: the deck and the target disc.
    if (m_target->IsDiscChangePending() != 0) {
        return kErrChangingDiscs;
    }
    if (m_target->GetBusyState() != 0) {
        return kErrReadingToc;
    }
    if (deckState == CComponent::kStateChangingDiscs) {
        return kErrNoDisc;
    }
    switch (m_target->GetSlotState(md)) {
        case CComponent::kSlotEmpty:
        case CComponent::kSlotChanged:
            return kErrNoDisc;
        case CComponent::kSlotUnread:
            return kErrDiscNotRead;
        default:
            break;
    }
    if (m_target->IsDiscRecordable(md) == 0) {
        return kErrNotEditable;
    }
    // A negative value is refused before the state is looked at, 0 only after it. A full disc
    // during a run is therefore reported as dubbing and not as lacking capacity.
    const int recordable = m_target->GetRecordableSeconds(md);
    if (recordable < 0) {
        return kErrCapacity;
    }
    if (m_state > kStateRegistered) {
        return kErrDubbing;
    }
    if (recordable == 0) {
        return kErrCapacity;
    }
    if (m_state < 0) {
        return kErrRecordPause;
    }
    return 0;
}

// ---- Registering -----------------------------------------------------------

int CRecRegistration::Register(CComponent* source, BOOL wholeDisc, int srcDisc, int mdDisc) {
    if (source == nullptr) {
        return kErrNoDisc;
    }
    // The deck's tracks are counted from here on: an earlier run's put-back
    // reads them back first.
    if (const int rc = AwaitPutBack(); rc != 0) {
        return rc;
    }
    // A refused call leaves the registration as it was, its source included.
    const int previousKind = m_sourceKind;
    // Has to be set before the calls below, as both find their source through it; a refusal
    // restores the previous kind.
    m_sourceKind = source->GetKind();
    const int result =
        wholeDisc ? RegisterWholeDisc(srcDisc, mdDisc) : RegisterSelected(srcDisc, mdDisc);
    if (result != 0) {
        m_sourceKind = previousKind;
    }
    return result;
}

// Track count, playing time and program steps are tested before the lists are touched, so a
// request that does not fit is refused as a whole. Only the step limit inside the last loop can
// cut it short.
int CRecRegistration::RegisterSelected(int srcDisc, int mdDisc) {
    if (const int rc = CheckRegistration(srcDisc, mdDisc); rc != 0) {
        return rc;
    }
    CComponent* source = GetSourceComponent();
    const int md = TargetSlot(mdDisc);
    if (!HasSlot(md)) {
        return kErrNoDisc;
    }
    TrackSelection selection;
    const int count = source->GetSelectedTracks(selection, srcDisc);
    const int deckTracks = m_target->GetTrackCount(md);
    // The deck's count already includes tracks registered earlier, so the limit holds for
    // recorded, registered and new tracks together.
    if (count + deckTracks > kMaxTracks) {
        return kErrTooManyTracks;
    }
    if (count == 0) {
        return kErrNoSelection;
    }
    std::array<int, kMaxTracks> lengths{};
    // Capacity and registered time are compared as unsigned 16-bit seconds, here and in
    // RegisterWholeDisc.
    const auto recordable = static_cast<WORD>(m_target->GetRecordableSeconds(md));
    int total = m_target->GetRegisteredSeconds(md) & 0xFFFF;
    // With 3600 s recordable and 3000 s registered, a track of 200 s gives 3200 and passes; a
    // further one of 500 s gives 3700 and refuses the whole request. Lengths are kept so that the
    // source is not asked again, and a negative one counts as 0 so that it cannot lower the total.
    for (int i = 0; i < count; ++i) {
        const int length = std::max(0, source->GetTrackLength(srcDisc, selection.tracks[i]));
        lengths[static_cast<std::size_t>(i)] = length;
        total += length;
        if (total > recordable) {
            return kErrCapacity;
        }
    }
    // Only the CD changer is dubbed by synchro; the PC drive and the file deck both use the PC
    // mode. The program step limits below therefore apply to the changer alone.
    const int mode = m_sourceKind == CDevice::kKindCdChanger ? kModeCdSynchro : kModePc;
    const bool synchro = mode == kModeCdSynchro;
    const CRegTrackList* existing = List(md);
    if (m_state != kStateIdle && existing != nullptr && synchro) {
        // On a one-slot player a registered whole disc leaves no room for single tracks beside it.
        if (m_cd != nullptr && m_cd->GetSlotCount() == 1 && existing->IsWholeDisc() != 0) {
            return kErrWholeDisc;
        }
        if (existing->GetStepCount() > kMaxSynchroSteps) {
            return kErrSteps;
        }
    }
    m_mode = mode;
    m_firstNewTrack = deckTracks + 1;
    if (m_state == kStateIdle) {
        StartRegistration();
    }
    // Has to come before the list is fetched: it may replace the list object, and a pointer taken
    // earlier would then be dangling.
    RebaseEmptyList(md, deckTracks);
    CRegTrackList* list = List(md);
    if (list == nullptr) {
        return kErrNoDisc;
    }
    // Reaching the step limit here keeps the tracks added so far and still returns 0; the user
    // learns of the rest through the error hint.
    for (int i = 0; i < count; ++i) {
        if (synchro && list->GetStepCount() > kMaxSynchroSteps) {
            SendHint(CUpdateHint::kSystem, hint::kError, kErrSteps);
            break;
        }
        AddTrack(static_cast<WORD>(selection.tracks[i]), m_firstNewTrack + i,
                 lengths[static_cast<std::size_t>(i)], srcDisc, md, 0);
        list->SetStepCount(list->GetStepCount() + 1);
    }
    return 0;
}

int CRecRegistration::RegisterWholeDisc(int srcDisc, int mdDisc) {
    if (const int rc = CheckRegistration(srcDisc, mdDisc); rc != 0) {
        return rc;
    }
    CComponent* source = GetSourceComponent();
    const int md = TargetSlot(mdDisc);
    if (!HasSlot(md)) {
        return kErrNoDisc;
    }
    const int n = source->GetTrackCount(srcDisc);
    const int deckTracks = m_target->GetTrackCount(md);
    if (n + deckTracks > kMaxTracks) {
        return kErrTooManyTracks;
    }
    // Tested before anything is set up, so a disc without tracks starts no registration.
    if (n <= 0) {
        return kErrNoDiscTracks;
    }
    // The disc's total time is what counts against the capacity, not the sum of its track lengths.
    // The same figure is added to the registered time for a changer disc below.
    const int discTime = std::max(0, source->GetTime(srcDisc, 0));
    const auto recordable = static_cast<WORD>(m_target->GetRecordableSeconds(md));
    if (discTime + (m_target->GetRegisteredSeconds(md) & 0xFFFF) > recordable) {
        return kErrCapacity;
    }
    const int mode = m_sourceKind == CDevice::kKindCdChanger ? kModeCdSynchro : kModePc;
    const bool synchro = mode == kModeCdSynchro;
    const bool oneSlotCd = m_cd != nullptr && m_cd->GetSlotCount() == 1;
    if (m_state != kStateIdle) {
        const CRegTrackList* existing = List(md);
        // A one-slot player takes a whole disc only as the first registration. The error tells
        // whether a whole disc or single tracks are already in the way.
        if (synchro && oneSlotCd) {
            return existing != nullptr && existing->IsWholeDisc() != 0 ? kErrWholeDisc
                                                                       : kErrSingleTrack;
        }
        if (synchro && existing != nullptr && existing->GetStepCount() > kMaxSynchroSteps) {
            return kErrSteps;
        }
    }
    m_mode = mode;
    m_firstNewTrack = deckTracks + 1;
    if (m_state == kStateIdle) {
        // Blankness and titles are read while the state is still idle. StartRegistration changes
        // it, and from then on GetText answers from the new lists.
        const bool blank = m_target->GetDiscKey(md).bytes[1] == 0;
        std::string deviceTitle;
        std::string pcTitle;
        if (blank) {
            m_target->GetDiscTitle(CComponent::kTitleA, deviceTitle, md);
            m_target->GetDiscTitle(CComponent::kTitleB, pcTitle, md);
        }
        StartRegistration();
        // A blank MD takes the source disc's name.
        std::string title;
        if (blank && synchro && deviceTitle.empty()) {
            source->GetDiscTitle(CComponent::kTitleA, title, srcDisc);
            m_target->SetDiscTitle(CComponent::kTitleA, title, md);
        } else if (blank && !synchro && pcTitle.empty()) {
            source->GetDiscTitle(CComponent::kTitleB, title, srcDisc);
            m_target->SetDiscTitle(CComponent::kTitleA, title, md);
        }
    }
    RebaseEmptyList(md, deckTracks);
    CRegTrackList* list = List(md);
    if (list == nullptr) {
        return kErrNoDisc;
    }
    // All entries of a changer disc carry this one marker in place of their track number.
    // UnmarkSourceTrack knows it by its low byte and leaves the source's selection alone.
    const WORD marker = CRegTrackList::WholeDiscMarker(n);
    for (int i = 1; i <= n; ++i) {
        const int length = std::max(0, source->GetTrackLength(srcDisc, i));
        if (synchro) {
            // The last argument gives AddTrack the real track number for the title and stops it
            // from adding the length to the registered time. With 4 tracks on the deck
            // m_firstNewTrack is 5, so source track 3 becomes deck track 7.
            AddTrack(marker, m_firstNewTrack - 1 + i, length, srcDisc, md, i);
        } else {
            // From the PC sources a whole disc is registered as ordinary single tracks: each is
            // its own step, and each can later be removed or moved, since the whole-disc mark is
            // not set.
            AddTrack(static_cast<WORD>(i), m_firstNewTrack - 1 + i, length, srcDisc, md, 0);
            list->SetStepCount(list->GetStepCount() + 1);
        }
    }
    if (synchro) {
        // The changer plays a whole disc as one program step.
        list->SetStepCount(list->GetStepCount() + 1);
        // The disc's time is added once, as AddTrack left it out for each track. The whole-disc
        // mark set next makes RemoveTracks and MoveRegisteredTrack refuse this list.
        m_target->SetRegisteredSeconds(md, m_target->GetRegisteredSeconds(md) + discTime);
        list->SetWholeDisc(1);
        SendTimesHint(TargetHint());
    }
    return 0;
}

void CRecRegistration::RebaseEmptyList(int slot, int recordedTracks) {
    // The list of a changer's disc that was not read when the registration
    // began counts its tracks from the wrong place: its first track is the
    // one after the disc's recorded ones.
    CRegTrackList* list = List(slot);
    // A list that already has entries is never rebased, as their track numbers depend on its
    // offset.
    if (list == nullptr || list->GetEntryCount() != 0 || list->GetOffset() == recordedTracks) {
        return;
    }
    // A list begun with offset 0 for a disc that turns out to hold 6 tracks is made anew with
    // offset 6, so its first entry is track 7. Row 0 holds the disc's titles and is carried over,
    // because GetText and SetText work on it.
    auto fresh = std::make_unique<CRegTrackList>(recordedTracks);
    fresh->AppendEntry(list->GetTextAt(0, 0), list->GetTextAt(1, 0), list->GetFlagAt(0));
    m_lists[Index(slot)] = std::move(fresh);
}

// Makes a list for each slot the deck has, not only for the one being registered. Old lists and
// counts of those slots are replaced, so it may run only from idle.
void CRecRegistration::StartRegistration() {
    const int slots = std::min(m_target->GetSlotCount(), kSlots);
    for (int slot = 1; slot <= slots; ++slot) {
        // The state is still idle, for which GetSlotTrackCount gives 0, so this counts recorded
        // tracks only and can serve as the list's offset. Setting the state before the loop would
        // break that.
        auto list = std::make_unique<CRegTrackList>(m_target->GetTrackCount(slot));
        std::string deviceTitle;
        std::string pcTitle;
        m_target->GetDiscTitle(CComponent::kTitleA, deviceTitle, slot);
        m_target->GetDiscTitle(CComponent::kTitleB, pcTitle, slot);
        // Column 0 takes the kTitleB title and column 1 the kTitleA title, the one SetTrackText
        // limits to single-byte characters.
        list->AppendEntry(pcTitle, deviceTitle, 0);
        m_lists[Index(slot)] = std::move(list);
        m_pendingCounts[Index(slot)] = 0;
    }
    m_state = kStateRegistered;
    m_target->SetTimeDisplayMode(CMdDeck::kTimesRegistration);
}

// Adds one entry to the list of mdDisc, which must be a real slot and not 0. A wholeIndex of 0
// means a single track whose number is trackWord itself; otherwise wholeIndex is the number within
// a whole disc.
void CRecRegistration::AddTrack(WORD trackWord, int mdTrackNo, int length, int srcDisc, int mdDisc,
                                int wholeIndex) {
    CRegTrackList* list = List(mdDisc);
    CComponent* source = GetSourceComponent();
    if (list == nullptr || source == nullptr) {
        return;
    }
    const bool files = source->GetKind() == CDevice::kKindAudioFileDeck;
    // For a disc player, 0 is resolved to the current disc now, so the entry still names the right
    // disc after the player changes it. A file deck's number is stored as given.
    const int disc = files || srcDisc != 0 ? srcDisc : source->GetCurrentDisc();
    list->InsertWord(CRegTrackList::kColSourceDisc, mdTrackNo, static_cast<WORD>(disc));
    list->InsertWord(CRegTrackList::kColTrackWord, mdTrackNo, trackWord);
    list->InsertWord(CRegTrackList::kColLength, mdTrackNo, static_cast<WORD>(length));
    list->InsertWord(CRegTrackList::kColConstant, mdTrackNo, 256);
    const int sourceTrack = wholeIndex != 0 ? wholeIndex : trackWord;
    std::string title;
    source->GetTrackTitle(CComponent::kTitleB, sourceTrack, title, srcDisc);
    if (source->GetKind() == CDevice::kKindCdChanger) {
        source->GetTrackTitle(CComponent::kTitleA, sourceTrack, title, srcDisc);
    }
    // The text row goes to the end while the words above go in at mdTrackNo. The two belong
    // together only if mdTrackNo directly follows the last entry, which is why callers count up
    // from m_firstNewTrack.
    list->AppendEntry(std::string(), title, kRegisteredFlag);
    ++m_pendingCounts[Index(mdDisc)];
    if (wholeIndex == 0) {
        m_target->SetRegisteredSeconds(mdDisc, m_target->GetRegisteredSeconds(mdDisc) + length);
    }
    SendTimesHint(TargetHint());
}

// ---- Removing and moving ---------------------------------------------------

int CRecRegistration::RemoveTracks(int trackNo, int mdDisc) {
    if (m_state > kStateRegistered) {
        return kErrDubbing;
    }
    const int md = TargetSlot(mdDisc);
    CRegTrackList* list = List(md);
    if (list == nullptr) {
        return 0;  // nothing registered
    }
    if (list->IsWholeDisc() != 0) {
        return kErrWholeDisc;
    }
    // Track 0 asks for all registered tracks of the slot.
    if (trackNo == 0) {
        // From the last registered track down, so that the numbers of the
        // ones still to go do not move.
        while (list->GetEntryCount() > 0) {
            const int rc = RemoveTracks(list->GetOffset() + list->GetEntryCount(), md);
            // Removing the last track of all slots ends the registration, which deletes the lists.
            // The pointer is dead then, so the loop must leave without asking it for its count
            // again. If other slots still hold tracks, the loop ends by itself and this list
            // stays, empty.
            if (rc == kErrEnded) {
                return 0;
            }
            if (rc != 0) {
                return rc;
            }
        }
        return 0;
    }
    // The deck's count includes the registered tracks: 12 with 4 registered gives 8 recorded.
    // Tracks 1 to 8 are refused here, 9 to 12 can go.
    const int recorded = m_target->GetTrackCount(md) - list->GetEntryCount();
    if (trackNo <= recorded) {
        return kErrRegistered;
    }
    if (!list->HasTrack(trackNo)) {
        return 0;  // beyond the registered tracks: nothing to remove
    }
    // Length, disc and track word are all read before RemoveTrack, which takes the entry they come
    // from.
    const int length = list->GetWord(CRegTrackList::kColLength, trackNo);
    m_target->SetRegisteredSeconds(md, std::max(0, m_target->GetRegisteredSeconds(md) - length));
    const int srcDisc = list->GetWord(CRegTrackList::kColSourceDisc, trackNo);
    const WORD trackWord = static_cast<WORD>(list->GetWord(CRegTrackList::kColTrackWord, trackNo));
    list->RemoveTrack(trackNo);
    // The same source track may be registered more than once or on several slots, so it loses its
    // mark only with its last entry. The search has to follow the removal, or it would find the
    // entry being removed.
    if (!IsSourceTrackRegistered(srcDisc, trackWord)) {
        UnmarkSourceTrack(srcDisc, trackWord, true);
    }
    list->SetStepCount(std::max(0, list->GetStepCount() - 1));
    m_pendingCounts[Index(md)] = std::max(0, m_pendingCounts[Index(md)] - 1);
    const bool anyLeft = std::any_of(m_lists.begin(), m_lists.end(), [](const auto& l) {
        return l != nullptr && l->GetEntryCount() > 0;
    });
    // kErrEnded is no failure: it tells the caller that the registration is over and that pointers
    // to its lists are no longer valid.
    if (!anyLeft) {
        EndRegistration();
        return kErrEnded;
    }
    SendTimesHint(CUpdateHint::kMdDeckA);
    SendHint(CUpdateHint::kMdDeckA, hint::kDiscListChanged, 0);
    return 0;
}

int CRecRegistration::MoveRegisteredTrack(int from, int to, int mdDisc) {
    if (from == to) {
        return 0;
    }
    if (m_state > kStateRegistered) {
        return kErrDubbing;
    }
    CRegTrackList* list = List(TargetSlot(mdDisc));
    if (list == nullptr) {
        return 0;
    }
    if (list->IsWholeDisc() != 0) {
        return kErrWholeDisc;
    }
    // Tracks up to the offset are already on the disc and keep their places. With an offset of 8,
    // both numbers must be 9 or higher.
    if (from <= list->GetOffset() || to <= list->GetOffset()) {
        return kErrRegistered;
    }
    list->MoveTrack(from, to);
    SendHint(TargetHint(), hint::kTrackCount, m_target->GetTrackCount(0));
    return 0;
}

// ---- Record after the last track -------------------------------------------

int CRecRegistration::PrepareRecording(int mdDisc, const std::string& title) {
    if (m_target == nullptr) {
        return kErrNoDisc;
    }
    if (CurrentFunctionIndex() == CSystemUnit::kFunctionMd) {
        return kErrMdFunction;
    }
    // The new track goes onto the loaded disc only; 0 names none.
    if (mdDisc != m_target->GetCurrentDisc()) {
        return kErrNotLoaded;
    }
    if (m_target->GetSlotState(mdDisc) == CComponent::kSlotEmpty) {
        return kErrNoDisc;
    }
    if (m_target->IsDiscRecordable(mdDisc) == 0) {
        return kErrNotEditable;
    }
    if (m_target->GetTrackCount(mdDisc) + 1 > kMaxTracks) {
        return kErrTooManyTracks;
    }
    // Any registration or run in progress blocks this, as the after-last states share m_state with
    // them.
    if (m_state != kStateIdle) {
        return kErrRecordPause;
    }
    if (const int rc = AwaitPutBack(); rc != 0) {
        return rc;
    }
    if (m_target->GetRecordableSeconds(mdDisc) == 0) {
        return kErrCapacity;
    }
    // A stopped deck that still stands on a track is stopped again and set to track 0, then given
    // time to settle before Record is sent.
    if (m_target->GetPlayState() == CComponent::kStateStopped && m_target->GetCurrentTrack() != 0) {
        m_target->Stop();
        m_target->SetCurrentTrack(0);
        clk::Sleep(kPrepareSettleMs);
    }
    // The title is kept in one of two places, 0 for double-byte text and 1 for the rest, matching
    // the columns GetText reads. m_state is not changed here; BeginRecordAfterLast does that.
    const int which = TitleHasDbcs(title) ? 0 : 1;
    m_afterLastTitle[static_cast<std::size_t>(which)] = title;
    if (const int rc = m_target->Record(); rc != 0) {
        // The deck did not take record standby: no title waits for it.
        m_afterLastTitle[static_cast<std::size_t>(which)].clear();
        return rc;
    }
    return 0;
}

void CRecRegistration::BeginRecordAfterLast() {
    // Counted before the state changes: in the after-last states the deck's
    // count takes in this count, which still holds the last take's.
    m_afterLastCount = 0;
    // With 9 tracks on the disc the new one is 10; without a deck it is taken as 1.
    m_firstNewTrack = m_target != nullptr ? m_target->GetTrackCount(0) + 1 : 1;
    m_state = kStateAfterLastPause;
    m_afterLastCount = 1;
    m_recordAfterLastFlags = kAfterLastWaiting;
    SendHint(CUpdateHint::kSystem, hint::kDubbingStep, 1);
}

// ---- Ending ----------------------------------------------------------------

void CRecRegistration::StopDubbingDevices() {
    if (m_cd != nullptr && m_sourceKind == CDevice::kKindCdChanger) {
        // Set before the Stop, so that the stop report it brings is taken as the program's own and
        // not as the user's.
        m_sourceStopPending = 1;
        m_cd->Stop();
    }
    m_target->SetTimeDisplayMode(CMdDeck::kTimesCapacity);
    // The source is stopped first and the deck only after this pause.
    clk::Sleep(kStopDevicesMs);
    m_target->Stop();
}

// Pointers obtained from List or GetList are invalid after this.
void CRecRegistration::DeleteLists() {
    for (std::unique_ptr<CRegTrackList>& list : m_lists) {
        list.reset();
    }
    m_pendingCounts.fill(0);
}

// Ends a registration or a run. A synchro run takes two passes: the first only stops the devices,
// and the clearing happens when this is called again with the run no longer seen as synchro.
int CRecRegistration::EndRegistration() {
    if (m_target == nullptr) {
        return 0;
    }
    // A synchro run under way: the stop reports finish the job.
    if (m_state > kStateStarting && m_target->IsSynchroSeen() != 0) {
        // State, lists and marks all stay as they are on this path, since the run still needs them
        // until the devices have stopped.
        StopDubbingDevices();
        return 0;
    }
    if (m_state >= kStateStarting) {
        // Whoever ends a run, the source and the deck stop recording and
        // what the run changed on them is put back (UndoRun).
        m_undo.due = true;
        // Everything noted here comes from fields that are reset further down: once m_sourceKind
        // is 0 the source can no longer be found, and the lists and m_playModeSaved are cleared
        // too.
        m_undo.mode = m_mode;
        m_undo.source = GetSourceComponent();
        m_undo.cancelProgram = m_mode == kModeCdSynchro && CancelsCdProgram();
        m_undo.playMode = m_playModeSaved != 0 && m_cd != nullptr && m_cd->IsDubbingActive() != 0;
        const CRegTrackList* list = List(LoadedDisc());
        // Reading back begins at the first track behind the recorded ones, 9 for an offset of 8.
        // Without a list it covers the disc from track 1.
        m_undo.readBackFrom = list != nullptr ? list->GetOffset() + 1 : 1;
        m_undo.slot = LoadedDisc();
        m_undo.discSerial = m_target->GetDiscSerial(m_undo.slot);
    }
    m_state = kStateIdle;
    // Needs both the lists and m_sourceKind, so it must run before the lists are deleted and the
    // kind is cleared.
    UnmarkAllSourceTracks();
    DeleteLists();
    // Runs over all kSlots, not just the deck's present slots, so no registered time stays behind
    // if the slot count has changed.
    for (int slot = 1; slot <= kSlots; ++slot) {
        m_target->SetRegisteredSeconds(slot, 0);
    }
    m_target->SetTimeDisplayMode(CMdDeck::kTimesCapacity);
    m_sourceKind = 0;
    m_mode = kModeNone;
    ClearRunFlags();
    // A run that ends before it records ends its readying too: the bar
    // would otherwise keep its close button and menu locked for 50 s.
    if (m_readying) {
        // Sending the step also clears m_readying, through SendHint.
        SendHint(CUpdateHint::kSystem, hint::kDubbingStep, 1);
    }
    SendHint(CUpdateHint::kSystem, hint::kRegistrationEnded, 1);
    // Inside a step of the run the requests wait until it returns: they
    // would be sent while one of its own requests waits for its answer.
    if (m_undo.due && m_stepDepth == 0) {
        UndoRun();
    }
    return 0;
}

// Looks through the lists of all slots, since one source track can be registered for several
// discs.
bool CRecRegistration::IsSourceTrackRegistered(int srcDisc, WORD trackWord) const {
    for (const std::unique_ptr<CRegTrackList>& list : m_lists) {
        if (list == nullptr) {
            continue;
        }
        const int first = list->GetOffset() + 1;
        for (int t = first; t < first + list->GetEntryCount(); ++t) {
            if (list->GetWord(CRegTrackList::kColSourceDisc, t) == srcDisc &&
                list->GetWord(CRegTrackList::kColTrackWord, t) == trackWord) {
                return true;
            }
        }
    }
    return false;
}

void CRecRegistration::UnmarkSourceTrack(int srcDisc, WORD trackWord, bool tell) {
    CComponent* source = GetSourceComponent();
    if (source == nullptr || trackWord == 0 || (trackWord & 0xFF) == 0xAC) {
        return;  // a whole disc was registered without a selection
    }
    // For a single track the registered word is also its track number. Only the selection bit is
    // cleared and the others are kept, and the list is redrawn only if the bit was set.
    const WORD word = source->GetTrackWord(trackWord, srcDisc);
    if ((word & CComponent::kTrackSelected) != 0) {
        source->SetTrackWord(trackWord, static_cast<WORD>(word & ~CComponent::kTrackSelected),
                             srcDisc);
        if (tell) {
            SendHint(SourceHintTarget(), hint::kDiscListChanged, 0);
        }
    }
}

// Sends no hint for each track. A track registered twice does no harm, as its bit is already clear
// the second time.
void CRecRegistration::UnmarkAllSourceTracks() {
    // The lists are about to go: no track stays registered. The end's own
    // hint has the source's list drawn again.
    for (const std::unique_ptr<CRegTrackList>& list : m_lists) {
        if (list == nullptr) {
            continue;
        }
        const int first = list->GetOffset() + 1;
        for (int t = first; t < first + list->GetEntryCount(); ++t) {
            UnmarkSourceTrack(list->GetWord(CRegTrackList::kColSourceDisc, t),
                              static_cast<WORD>(list->GetWord(CRegTrackList::kColTrackWord, t)),
                              false);
        }
    }
}

int CRecRegistration::SourceHintTarget() const {
    switch (m_sourceKind) {
        case CDevice::kKindPcCdDrive:
            return CUpdateHint::kPcCdDrive;
        case CDevice::kKindAudioFileDeck:
            return CUpdateHint::kAudioFileDeck;
        default:
            return CUpdateHint::kCdChanger;
    }
}

void CRecRegistration::ClearRunFlags() {
    // A stop report that comes after the end is not seen by anyone: its
    // flag must not make the next run ignore the user's stop.
    m_sourceStopPending = 0;
    m_deckStopPending = 0;
    m_playModeSaved = 0;
    m_synchroStageSeen = 0;
    m_synchroErrorSeen = 0;
    m_tocAfterStop = true;
}

// Unlike StopDubbingDevices this sets no pending flag. Clearing the synchro mark makes a following
// EndRegistration go straight to its clearing part.
void CRecRegistration::StopCdChanger() {
    if (m_cd != nullptr) {
        m_cd->Stop();
    }
    if (m_target != nullptr) {
        m_target->SetSynchroSeen(0);
    }
}

// ---- The lists as the deck reads them --------------------------------------

int CRecRegistration::GetSlotTrackCount(int slot) const {
    if (m_state < 0) {
        return m_afterLastCount;
    }
    const CRegTrackList* list = List(slot);
    // In the ending state the lists may still exist, but they count as 0, so the deck no longer
    // adds them to its own tracks.
    if (m_state == kStateIdle || m_state == kStateEnding || list == nullptr) {
        return 0;
    }
    return list->GetEntryCount();
}

// Gives the next slot with registered tracks, 0 if the later slots have none, and -1 if there is
// no later slot. On a 3-slot deck with tracks for 1 and 3, slot 1 gives 3 and slot 3 gives -1.
int CRecRegistration::FindNextSlot(int slot) const {
    const int slots = m_target != nullptr ? m_target->GetSlotCount() : 0;
    if (slot + 1 > slots) {
        return -1;
    }
    for (int s = slot + 1; s <= slots; ++s) {
        if (const CRegTrackList* list = List(s); list != nullptr && list->GetEntryCount() > 0) {
            return s;
        }
    }
    return 0;
}

void CRecRegistration::GetText(short column, std::string& out, int slot) const {
    // When idle the caller's string is left untouched, not emptied.
    if (m_state == kStateIdle) {
        return;
    }
    if (m_state < 0) {
        out = m_afterLastTitle[column == 0 ? 0 : 1];
        return;
    }
    if (const CRegTrackList* list = List(TargetSlot(slot)); list != nullptr) {
        out = list->GetTextAt(column, 0);
    }
}

void CRecRegistration::GetTrackText(short column, int trackNo, std::string& out, int slot) const {
    if (m_state == kStateIdle) {
        return;
    }
    if (m_state < 0) {
        out = m_afterLastTitle[column == 0 ? 0 : 1];
        return;
    }
    const CRegTrackList* list = List(TargetSlot(slot));
    // Unlike GetText, a missing list or track empties the string. IndexOf turns the deck's track
    // number into the list's row, row 0 being the disc itself.
    out = list != nullptr && list->HasTrack(trackNo)
              ? list->GetTextAt(column, list->IndexOf(trackNo))
              : std::string();
}

int CRecRegistration::SetText(short column, const std::string& text, int slot) {
    // Track 0 addresses the disc's own row.
    return SetTrackText(column, 0, text, slot);
}

int CRecRegistration::SetTrackText(short column, int trackNo, const std::string& text, int slot) {
    if (m_state == kStateIdle) {
        return 0;
    }
    if (m_state < 0) {
        m_afterLastTitle[column == 0 ? 0 : 1] = text;
        return 0;
    }
    CRegTrackList* list = List(TargetSlot(slot));
    // Track 0 is let through without HasTrack because it names the disc. A missing list or track
    // returns 0, so 0 does not prove that the text was stored.
    if (list == nullptr || (trackNo != 0 && !list->HasTrack(trackNo))) {
        return 0;
    }
    // The deck's own title holds single-byte characters only.
    if (column != 0 && TitleHasDbcs(text)) {
        return kErrDbcsTitle;
    }
    list->SetTextAt(column, trackNo == 0 ? 0 : list->IndexOf(trackNo), text);
    return 0;
}

int CRecRegistration::GetTrackTime(int slot, int trackNo) const {
    // Idle and the after-last states have no registered lengths, so the time is 0.
    if (m_state <= kStateIdle) {
        return 0;
    }
    const CRegTrackList* list = List(TargetSlot(slot));
    return list != nullptr ? list->GetWord(CRegTrackList::kColLength, trackNo) : 0;
}

int CRecRegistration::GetTrackTimeAndMode(int slot, int trackNo, int* mode) const {
    if (mode != nullptr && m_target != nullptr) {
        *mode = m_target->GetRecordMode();
    }
    return GetTrackTime(slot, trackNo);
}

WORD CRecRegistration::GetTrackFlags(int trackNo, int slot) const {
    // Outside a registration one flag word serves for all tracks and slots; SetTrackFlags writes
    // the same word under the same condition.
    if (m_state <= kStateIdle) {
        return static_cast<WORD>(m_recordAfterLastFlags);
    }
    const CRegTrackList* list = List(TargetSlot(slot));
    return list != nullptr && list->HasTrack(trackNo) ? list->GetFlagAt(list->IndexOf(trackNo)) : 0;
}

void CRecRegistration::SetTrackFlags(int trackNo, WORD value, int slot) {
    if (m_state <= kStateIdle) {
        m_recordAfterLastFlags = value;
        return;
    }
    // An unknown track or slot is passed over without a report.
    if (CRegTrackList* list = List(TargetSlot(slot)); list != nullptr && list->HasTrack(trackNo)) {
        list->SetFlagAt(list->IndexOf(trackNo), value);
    }
}

int CRecRegistration::OnNotify(WPARAM code, LPARAM key) {
    return OnDeviceEvent(static_cast<UINT>(code), key);
}
