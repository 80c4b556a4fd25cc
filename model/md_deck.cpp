/*
 * Keeps the program's picture of an MD deck: its last status, and for each slot a TOC, a disc key,
 * a state and the index of a database record, held in arrays indexed by slot - 1. Init fills the
 * picture; after that OnNotify hands reports to HandleReport, and DecodeStatus compares each new
 * status with the old one and runs the handlers for what differs. Those handlers read discs
 * through ReadCurrentDisc and tell the windows with SendHint. Titles go the other way, through
 * WriteTitle to the deck first and then to the database. Several steps pump messages, so a newer
 * report can be handled in the middle of an older one; the flags and serials checked after such a
 * step exist for that.
 */
#include "model/md_deck.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "link/event_store.h"
#include "model/disc_database.h"
#include "model/hint_codes.h"
#include "model/md_title_text.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "model/title_text.h"
#include "model/update_sink.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/wait_cursor.h"

namespace {

// Requests of a TOC whose reply names another disc.

constexpr int kFunctionMd = CSystemUnit::kFunctionMd;
constexpr int kStateRecordPause = CComponent::kStateRecordPause;

// The two models the long info form is not read from.
constexpr const char* kShortInfoModels[] = {"QX-A110", "QX-A100"};

// Sound groups: two sectors hold 11, a cluster 176; one lasts 1161 units of
// 10 µs in SP.
constexpr int kGroupsPerCluster = 176;
// Sixteen such pairs fill a cluster, 16 * 11 = 176. AddressToGroups and GroupsToAddress undo each
// other only while this and kGroupsPerCluster keep that ratio.
constexpr int kGroupsPerSectorPair = 11;
// One group is 11.61 ms, so about 86 of them make a second; AddressToClock wraps its frames at 86
// for that reason. The time functions below count in tenths of a millisecond, hence their factor
// of 10 against this value.
constexpr unsigned kGroupUnits = 1161;

void Log(const std::string& line) {
    logs::Write("MD deck: " + line);
}

}  // namespace

// Reads p[0] to p[12] without a length check. HandleReport lets a report through only from kSize
// bytes on, and ReadStatus builds its own buffer of that size. The disc number comes high byte
// first: 0x01, 0x02 would be 258, which both callers then test against the slot range.
MdStatus MdStatus::FromPayload(const BYTE* p) {
    MdStatus s;
    s.disc = p[0] << 8 | p[1];
    s.track = p[2];
    s.p3 = p[3];
    s.playState = p[4];
    s.p5 = p[5];
    s.p6 = p[6];
    s.playMode = p[7];
    s.recordOptions = p[8];
    s.recordMode = p[9];
    s.input = p[10];
    s.ready = p[11];
    s.discLoad = p[12];
    return s;
}

// Reads q[0] to q[12] without a length check, so a report must be measured first. The disc and q11
// are two-byte values, high byte first. The disc number is not tested here; OnTocReport does so
// before it uses it as an index.
MdTocRecord MdTocRecord::FromPayload(const BYTE* q) {
    MdTocRecord t;
    t.disc = q[0] << 8 | q[1];
    t.loaded = q[2];
    t.first = q[3];
    t.last = q[4];
    t.hours = q[5];
    t.minutes = q[6];
    t.seconds = q[7];
    t.q8 = q[8];
    t.protection = q[9];
    t.q10 = q[10];
    t.q11 = q[11] << 8 | q[12];
    return t;
}

// The registration may be null and is not deleted by the destructor. RegistrationState hides both
// that case and the case of a deck that is not deck A.
CMdDeck::CMdDeck(int address, CommDriver* driver, CUpdateSink* document, CSystemUnit* systemUnit,
                 CDiscDatabase* database, CRecRegistration* registration)
    : CComponent(address, driver, document, systemUnit, database), m_registration(registration) {
    m_kind = kKindMdDeck;
    m_timeMode = 1;
    // -1 means that no play time is known, as opposed to 0 seconds. OnTimeReport sets it again
    // when the deck sends 0xFF for hours, minutes and seconds.
    m_playTime = -1;
}

CMdDeck::~CMdDeck() {
    // Takes back the announcement Init makes with 1. A deck without a command channel is left
    // alone.
    if (CDeviceCmd* cmd = Command()) {
        cmd->AnnounceComponent(0);
    }
    // Records of discs that never got a track are not kept, nor those still
    // under a blank disc's key: what they hold is a run's that never ended.
    if (m_database != nullptr) {
        for (int slot = 1; slot <= kSlotCount; ++slot) {
            const int record = m_dbIndex[static_cast<std::size_t>(slot - 1)];
            DiscKey stored;
            // Byte 1 of a key is the last track number, so 0 there marks a disc that was blank
            // when the key was built, as OpenDiscForRecording builds it. A record that has tracks
            // but whose key cannot be read is kept.
            if (record >= 0 &&
                (m_database->GetTrackCount(record) == 0 ||
                 (m_database->GetDiscKey(record, &stored) == 0 && stored.bytes[1] == 0))) {
                m_database->DeleteRecord(record);
            }
        }
    }
}

// ---- Helpers ---------------------------------------------------------------

int CMdDeck::RegistrationState() const {
    // Gives 0 without a registration and for a deck other than A. A result other than 0 therefore
    // proves that m_registration is set, and callers use the pointer on the strength of that test
    // alone.
    return m_registration != nullptr && m_address == kAddressA ? m_registration->GetState() : 0;
}

bool CMdDeck::IsPlayingOrPaused() const {
    return m_status.playState == kStatePlaying || m_status.playState == kStatePaused;
}

// Turns a disc number into a slot from 1 to kSlotCount, or 0 when it names none. A disc of 0
// stands for the one in the last status, which during a disc change can differ from what
// GetCurrentDisc returns. Callers must test for 0 before they index with slot - 1.
int CMdDeck::SlotOfDisc(int disc) const {
    const int d = disc == 0 ? m_status.disc : disc;
    return d >= 1 && d <= kSlotCount ? d : 0;
}

// A disc without a slot gets a shared all-zero record, so the result can be read without a test.
// For a real slot it is a reference into m_toc, and a TOC report handled later changes what it
// shows.
const MdTocRecord& CMdDeck::GetToc(int disc) const {
    static const MdTocRecord kNone{};
    const int slot = SlotOfDisc(disc);
    return slot != 0 ? m_toc[static_cast<std::size_t>(slot - 1)] : kNone;
}

// Seconds as last read or scaled, not asked from the deck here. A slot that was emptied holds -1,
// and a failed read leaves 0.
int CMdDeck::GetRecordableSeconds(int disc) const {
    const int slot = SlotOfDisc(disc);
    return slot != 0 ? m_recordable[static_cast<std::size_t>(slot - 1)] : 0;
}

int CMdDeck::GetRegisteredSeconds(int disc) const {
    const int slot = SlotOfDisc(disc);
    return slot != 0 ? m_registered[static_cast<std::size_t>(slot - 1)] : 0;
}

// A disc without a slot is ignored silently, so the getter goes on returning 0 for it.
void CMdDeck::SetRegisteredSeconds(int disc, int seconds) {
    if (const int slot = SlotOfDisc(disc); slot != 0) {
        m_registered[static_cast<std::size_t>(slot - 1)] = seconds;
    }
}

int CMdDeck::GetRecordedExtraSeconds(int disc) const {
    const int slot = SlotOfDisc(disc);
    return slot != 0 ? m_recordedExtra[static_cast<std::size_t>(slot - 1)] : 0;
}

void CMdDeck::SetRecordedExtraSeconds(int disc, int seconds) {
    if (const int slot = SlotOfDisc(disc); slot != 0) {
        m_recordedExtra[static_cast<std::size_t>(slot - 1)] = seconds;
    }
}

// Returns what UpdateEditable worked out last. Code that changes a slot's state or TOC has to call
// UpdateEditable again before this answer follows.
int CMdDeck::IsDiscRecordable(int disc) const {
    const int slot = SlotOfDisc(disc);
    return slot != 0 ? m_discEditable[static_cast<std::size_t>(slot - 1)] : 0;
}

// The key by which a disc is found in the database. A disc with tracks 1 to 12 and 1 h 2 min 30 s
// gives 1, 12, 1, 2, 30, 0. Elsewhere byte 1 is used as the number of tracks on the disc and bytes
// 2 to 4 as its recorded time.
void CMdDeck::BuildDiscKey(const MdTocRecord& toc, DiscKey& key) {
    key.bytes[0] = toc.first;
    key.bytes[1] = toc.last;
    key.bytes[2] = toc.hours;
    key.bytes[3] = toc.minutes;
    key.bytes[4] = toc.seconds;
    key.bytes[5] = 0;
}

void CMdDeck::UpdateEditable(int disc) {
    const int slot = SlotOfDisc(disc);
    if (slot == 0) {
        return;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const MdTocRecord& toc = m_toc[i];
    // Editable needs a slot that was read, protection bits 0 and 2 clear, and a loaded byte that
    // is neither 0xFF nor 2. Protection 0x02 alone still allows edits, since the mask 0x05 passes
    // over bit 1; 0x04 forbids them.
    m_discEditable[i] = m_slotState[i] == kSlotRead && (toc.protection & 0x05) == 0 &&
                                toc.loaded != 0xFF && toc.loaded != 2
                            ? 1
                            : 0;
}

// Asks for the status and lays the answer out like the payload of a status report, so that
// FromPayload serves both. When the request fails, out stays as it was, and so Init can pass
// m_status itself.
int CMdDeck::ReadStatus(MdStatus& out) {
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    MdDiscInfo reply;
    if (const int rc = cmd->GetDiscInfo(reply); rc != 0) {
        return rc;
    }
    BYTE p[MdStatus::kSize];
    p[0] = static_cast<BYTE>(reply.v[0] >> 8);
    p[1] = static_cast<BYTE>(reply.v[0] & 0x0F);  // the request's answer keeps the low four bits
    for (int i = 1; i < MdDiscInfo::kCount; ++i) {
        // Value 0 of the reply filled two bytes, so value i lands in byte i + 1: value 1 becomes
        // p[2], the track.
        p[i + 1] = static_cast<BYTE>(reply.v[static_cast<std::size_t>(i)]);
    }
    out = MdStatus::FromPayload(p);
    // Unlike DecodeStatus, which drops a whole report, a bad disc or track is replaced by 0 here
    // and the rest of the answer is used. The disc is put right first because the track is judged
    // against that disc.
    if (out.disc > kSlotCount) {
        Log("status names disc " + std::to_string(out.disc) + ", taken as none");
        out.disc = 0;
    }
    if (!IsTrackOnDisc(out.disc, out.track)) {
        Log("status names track " + std::to_string(out.track) + ", taken as none");
        out.track = 0;
    }
    return 0;
}

// Refuses a track only when the disc is known well enough to tell; track 0, no slot, an unread
// slot or an unloaded TOC let the number pass.
bool CMdDeck::IsTrackOnDisc(int disc, int track) const {
    const int slot = disc >= 1 && disc <= kSlotCount ? disc : 0;
    if (track == 0 || slot == 0) {
        return true;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const MdTocRecord& toc = m_toc[i];
    if (m_slotState[i] != kSlotRead || toc.loaded == 0 || toc.loaded == 0xFF) {
        return true;
    }
    // The TOC and the key are brought up to date at different moments, so the larger last track
    // counts, plus one for a track being recorded. With 12 on the disc and 3 registered, tracks up
    // to 16 are accepted.
    int last = std::max<int>(toc.last, m_discKeys[i].bytes[1]) + 1;
    if (RegistrationState() != 0) {
        last += m_registration->GetSlotTrackCount(slot);
    }
    return track <= last;
}

// Takes a status on request, outside the reports. Of the changes it finds it acts on the ready
// byte alone. The next DecodeStatus compares with what was stored here, so a play state or track
// change picked up by this read does not run its handlers there.
int CMdDeck::RefreshStatus() {
    MdStatus status;
    if (const int rc = ReadStatus(status); rc != 0) {
        return rc;
    }
    const BYTE oldReady = m_status.ready;
    m_status = status;
    m_currentDisc = status.disc;
    m_currentTrack = status.track;
    m_input = status.input;
    if (status.ready != oldReady) {
        OnReadyChanged(oldReady, false);
    }
    return 0;
}

// Gives ReadTocOf two steps: one sends the request and says which disc the reply names, the other
// stores the reply. Both share the reply on this stack frame. The store goes by the disc in the
// reply, not by the slot asked for.
int CMdDeck::ReadToc(int slot) {
    MdTrackInfo reply;
    return ReadTocOf(
        slot, "MD deck",
        [&](CDeviceCmd& cmd, int& disc) {
            const int rc = cmd.GetTrackInfo(slot, reply);
            disc = reply.v[0];
            return rc;
        },
        [&](int disc) {
            BYTE q[MdTocRecord::kSize];
            q[0] = static_cast<BYTE>(disc >> 8);
            q[1] = static_cast<BYTE>(disc & 0xFF);
            // Values 1 to 9 become q[2] to q[10]; value 10 is two bytes wide and is split again
            // below, for FromPayload to put together as q11.
            for (int i = 1; i < 10; ++i) {
                q[i + 1] = static_cast<BYTE>(reply.v[static_cast<std::size_t>(i)]);
            }
            q[11] = static_cast<BYTE>(reply.v[10] >> 8);
            q[12] = static_cast<BYTE>(reply.v[10] & 0xFF);
            m_toc[static_cast<std::size_t>(disc - 1)] = MdTocRecord::FromPayload(q);
        });
}

// The slot must be from 1 to kSlotCount, as it is used as an index unchecked. A failed request
// stores 0 instead of keeping the former time, which belonged to an earlier state of the disc.
int CMdDeck::ReadRecordableSeconds(int slot) {
    CDeviceCmd* cmd = Command();
    int seconds = 0;
    const int rc = cmd != nullptr ? cmd->GetTimeValue(slot, seconds) : CDeviceCmd::kErrClosed;
    m_recordable[static_cast<std::size_t>(slot - 1)] = rc == 0 ? seconds : 0;
    return rc;
}

// Spreads the option bits over the fields. Bit 3 is stored inverted: options 0x18 give field 0 the
// value 0 and field 1 the value 1, with the other three at 0.
void CMdDeck::TakeRecordOptions(BYTE options) {
    m_recordOptionFields[0] = (options & 0x08) != 0 ? 0 : 1;
    m_recordOptionFields[1] = (options >> 4) & 1;
    m_recordOptionFields[2] = options & 1;
    m_recordOptionFields[3] = (options >> 1) & 1;
    m_recordOptionFields[4] = (options >> 2) & 1;
}

// ---- Start-up --------------------------------------------------------------

int CMdDeck::Init() {
    // Without a command channel the start-up returns 0 with nothing read and the slots untouched.
    // The steps below build on one another, so their order matters: the slot count bounds the disc
    // loop, and the status decides which disc is the current one.
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return 0;
    }
    // 1. The info record, long for a model the system unit does not know.
    m_modelNotListed = m_systemUnit != nullptr && m_systemUnit->IsUnlisted() ? 1 : 0;
    bool longForm = false;
    if (m_modelNotListed != 0) {
        std::string name;
        m_systemUnit->GetModelName(name);
        longForm = std::none_of(std::begin(kShortInfoModels), std::end(kShortInfoModels),
                                [&](const char* m) { return name == m; });
    }
    MdInfo info;
    if (const int rc = cmd->GetMdInfo(info, longForm ? TRUE : FALSE); rc != 0) {
        return rc;
    }
    // The count bounds the loops over the per-slot arrays, so a larger number from the deck must
    // not get through.
    m_info.slotCount = std::clamp(info.v[0], 0, kSlotCount);
    if (m_info.slotCount != info.v[0]) {
        Log("deck holds " + std::to_string(info.v[0]) + " discs, taken as " +
            std::to_string(m_info.slotCount));
    }
    m_info.byte4 = static_cast<BYTE>(info.v[3]);
    m_info.byte5 = static_cast<BYTE>(info.v[4]);
    m_info.byte6 = static_cast<BYTE>(info.v[5]);
    // 2. A deck whose group function is on has it switched off.
    if (HasInfoBit5() != 0) {
        // Read first because StopAndSendC8 looks at the play state to decide whether the deck has
        // to be stopped. The same status is read again afterwards, as the stop may have changed
        // it.
        if (const int rc = ReadStatus(m_status); rc != 0) {
            return rc;
        }
        StopAndSendC8();
    }
    // 3. The status, the play mode and the time mode.
    if (const int rc = ReadStatus(m_status); rc != 0) {
        return rc;
    }
    // Set aside because the reads that follow overwrite m_status; step 8 takes the option fields
    // from this first status.
    const BYTE startOptions = m_status.recordOptions;
    TakePlayModeByte(m_status.playMode);
    m_currentDisc = m_status.disc;
    m_currentTrack = m_status.track;
    m_input = m_status.input;
    cmd->SetTimeMode(m_timeMode);
    // 4. Only Continue is kept.
    if (m_playOrder != 0) {
        StopAndResetPlayOrder(m_status.playState != kStateStopped, kStopSettleMs);
    }
    // 5. The deck must be ready; the wait blocks as the deck's start-up does.
    if (ReadDiscListOf(m_info.slotCount) == 0 && m_status.playState != kStateChangingDiscs) {
        // Polls until the ready byte is 2 or 3, for at most kReadyPolls rounds. A disc list whose
        // first byte is 0 ends the start-up with 0 right here, before the slots, the announcement
        // and the fades.
        for (int polls = 0; !IsReady(0); ++polls) {
            if (polls >= kReadyPolls) {
                return kErrInitFailed;
            }
            clk::Sleep(kReadyPollMs);
            if (const int rc = ReadStatus(m_status); rc != 0) {
                return rc;
            }
            if (m_discList[0] == 0) {
                return 0;
            }
        }
    }
    m_currentDisc = m_status.disc;
    m_currentTrack = m_status.track;
    // A deck that leaves a request unanswered is asked nothing more here:
    // its unread discs stay unread, and the start-up goes on at once.
    const int unanswered = cmd->GetNoReplyCount();
    const auto silent = [cmd, unanswered] { return cmd->GetNoReplyCount() != unanswered; };
    // 6. The discs.
    std::array<bool, kSlotCount> readBack{};  // read back as they stand on the deck
    for (int slot = 1; slot <= m_info.slotCount; ++slot) {
        const std::size_t i = static_cast<std::size_t>(slot - 1);
        if (silent()) {
            if (!IsSlotPresent(slot)) {
                m_slotState[i] = kSlotEmpty;
            }
            continue;
        }
        const int rc = ReadToc(slot);
        if (!IsSlotPresent(slot)) {
            m_slotState[i] = kSlotEmpty;
        } else if (rc == 0 && m_toc[i].loaded != 0 && m_toc[i].loaded != 0xFF) {
            BuildDiscKey(m_toc[i], m_discKeys[i]);
            std::vector<int> unread;
            bool shared = false;
            const int record = FindDiscRecord(slot, unread, shared);
            // No record was found, or the one found already belongs to another slot, as with two
            // discs that share a key. Titles are then read from the deck, but just for the current
            // disc; another slot stays unread until ReadCurrentDisc reaches it.
            if (record < 0 || IsDiscIndexLoaded(record)) {
                if (slot == m_currentDisc) {
                    m_slotState[i] = kSlotRead;
                    if (const int index = ReadDiscTextBusy(1); index >= 0) {
                        m_dbIndex[i] = index;
                    }
                } else {
                    m_slotState[i] = kSlotUnread;
                }
            } else {
                m_slotState[i] = kSlotRead;
                // One word for each track and one at index 0: a last track of 12 gives 13 words.
                TrackWords(slot).assign(static_cast<std::size_t>(m_toc[i].last) + 1, 0);
                m_dbIndex[i] = record;
                m_recordLoaded[i] = 1;
                if (slot == m_currentDisc) {
                    m_database->SetCurrentRecord(record);
                }
                CompleteRecord(record, unread);
                ReadBackUnfitRecord(slot, shared);
                readBack[i] = shared;
            }
            if (m_slotState[i] == kSlotRead) {
                ReadRecordableSeconds(slot);
            }
        }
        m_recordedExtra[i] = 0;
        m_registered[i] = 0;
        UpdateEditable(slot);
    }
    // With every disc's key known, a record that stood beside another
    // slot's disc of an unknown key goes now.
    MergeUnderEachSlotsKey(readBack);
    // A run cut off on a disc that was blank left its record under the
    // blank key; the disc now stands under its own.
    DropBlankLeftovers();
    // 7. Announcement, the mode bit, the fades and the level.
    cmd->AnnounceComponent(1);
    int mode = 0;
    m_playModeBit6 =
        (m_info.byte5 & 0x01) != 0 && !silent() && cmd->GetMdMode(mode) == 0 && mode != 0 ? 1 : 0;
    if (int value = 0; !silent() && cmd->GetFadeTime(1, value) == 0) {
        m_fadeIn = value;
    }
    if (int value = 0; !silent() && cmd->GetFadeTime(2, value) == 0) {
        m_fadeOut = value;
    }
    if (int value = 0; !silent() && cmd->GetRecordLevel(value) == 0) {
        m_recordLevel = static_cast<BYTE>(value);
    }
    // 8. The record options of the start-up status, then the status again.
    TakeRecordOptions(startOptions);
    if (!silent() && ReadStatus(m_status) == 0) {
        // The play mode byte holds the repeat mode in bits 0 to 2, the play order in bits 3 and 4
        // and the disc range in bit 5. 0x2A gives repeat 2, order 1 and range 1.
        m_repeatMode = m_status.playMode & 0x07;
        m_discRange = (m_status.playMode >> 5) & 0x01;
        m_playOrder = (m_status.playMode >> 3) & 0x03;
        m_recordOptionFields[0] = (m_status.recordOptions & 0x08) != 0 ? 0 : 1;
        m_recordMode = m_status.recordMode;
        m_input = m_status.input;
    }
    // 9. The playing mark.
    if (m_currentTrack != 0) {
        SetTrackMark3(m_currentTrack, 1, 0);
    }
    return 0;
}

// ---- Titles read from the deck ----------------------------------------------

int CMdDeck::ReadDiscTextBusy(int flag) {
    // The mark is raised only on request but is lowered after the read in either case.
    if (flag != 0) {
        m_busy = 1;
    }
    const int result = ReadDiscTitles();
    m_busy = 0;
    return result;
}

int CMdDeck::ReadTextRetrying(int disc, int track, int kind, std::string& out) {
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    // One retry at most, and only for a refusal while the deck records or stands in record pause.
    // Other errors, and a second refusal, go back to the caller. The wait is a plain sleep, which
    // handles no messages.
    int rc = cmd->ReadText(disc, track, kind, out);
    if (rc == CDeviceCmd::kErrRefused &&
        (m_status.playState == kStateRecording || m_status.playState == kStateRecordPause)) {
        clk::Sleep(kBusyRetryMs);  // the deck is busy writing; it answers once more
        rc = cmd->ReadText(disc, track, kind, out);
    }
    return rc;
}

// A result of 0 does not prove that the deck gave a title, since the outcome of the request is
// dropped here. A caller that has to tell an empty title from a missing one uses
// ReadTitleAAnswered.
int CMdDeck::ReadTitleA(int track, std::string& out, int disc) {
    int request = 0;
    return ReadTitleAAnswered(track, out, disc, request);
}

// The return value is 1 only when no request was made, after an abort or without a channel. How
// the request itself went is in request, which starts as kErrClosed for that case.
int CMdDeck::ReadTitleAAnswered(int track, std::string& out, int disc, int& request) {
    out.clear();
    request = CDeviceCmd::kErrClosed;
    const int d = disc == 0 ? m_status.disc : disc;
    if (m_abortRequested != 0 || Command() == nullptr) {
        return 1;
    }
    request = ReadTextRetrying(d, track, 0, out);
    // WriteTitleA puts this prefix before titles of tracks with attribute 2 or 3, so it is taken
    // off here for those alone. "LP:Song" becomes "Song" at attribute 2 and stays whole at
    // attribute 0, where the letters belong to the title.
    if (track != 0 && out.rfind("LP:", 0) == 0) {
        int attr = 0;
        GetTrackLengthAndAttr(d, track, attr);
        if (attr == 2 || attr == 3) {
            out.erase(0, 3);
        }
    }
    return 0;
}

int CMdDeck::ReadTitleB(int track, std::string& out, int disc) {
    out.clear();
    const int d = disc == 0 ? m_status.disc : disc;
    if (m_abortRequested != 0 || Command() == nullptr) {
        return 1;
    }
    std::string device;
    const int rc = ReadTextRetrying(d, track, 2, device);
    // A refusal is reported for the disc and for a track alike. Other failures count as a failure
    // just for track 0; a track gets an empty title and 0, so that one bad track does not stop a
    // caller. A text that was too long is used as far as it came.
    if (rc == CDeviceCmd::kErrRefused) {
        return 1;
    }
    if (rc != 0 && rc != CDeviceCmd::kErrTextTooLong) {
        if (track == 0) {
            return 1;
        }
        device.clear();
    }
    FilterTitleCharsA(device, out);
    return 0;
}

// Title and time come from two requests. A missing time still returns 0, with time.v[2] set to -1,
// so callers must test that field before they use hours, minutes and seconds from v[2] to v[4].
int CMdDeck::ReadTrackTitleAndTime(int track, std::string& out, TrackTime& time, int disc) {
    out.clear();
    if (track == 0 || m_abortRequested != 0 || Command() == nullptr) {
        return 1;
    }
    const int d = disc == 0 ? m_status.disc : disc;
    ReadTextRetrying(d, track, 0, out);
    if (m_abortRequested != 0) {
        return 1;
    }
    if (Command()->ReadTrackTime(d, track, time) != 0 ||
        (time.v[2] == 255 && time.v[3] == 255 && time.v[4] == 255)) {
        time.v[2] = -1;  // no time
    } else if ((time.v[5] == 2 || time.v[5] == 3) && out.rfind("LP:", 0) == 0) {
        // The mode in v[5] arrives with the time, so the prefix can be taken off only when the
        // time was read.
        out.erase(0, 3);
    }
    return 0;
}

// Reads the current disc's titles from the deck into a new database record and returns its index,
// or a negative number. The record is filled as the reading goes on, track by track, and each step
// looks at the abort flag first.
int CMdDeck::ReadDiscTitles() {
    const int slot = SlotOf(0);
    if (slot == 0 || m_database == nullptr) {
        return -1;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    BuildDiscKey(m_toc[i], m_discKeys[i]);
    std::vector<WORD>& words = TrackWords(slot);
    words.assign(1, 0);
    if (m_abortRequested != 0) {
        return -1;
    }
    std::string title;
    // Holds the result of the latest read. Only when the final one, of the last track or of the
    // disc title on an empty disc, gave 0 does the slot count as having its record loaded.
    int last = ReadTitleA(0, title, 0);
    DiscInfo info;
    info.genre = kNewGenre;
    info.attribute = kMdMedium;
    info.key = m_discKeys[i];
    CopyText(info.titleA, title);
    const int record = m_database->AddDisc(info);
    if (record < 0) {
        return record;
    }
    m_database->SetDiscText340(record, {});
    // Counts one step for the disc title and one for each track, and has the windows draw it. In
    // the mode kTimesProgress GetTimes returns this counter: with a track count of 10 the total is
    // 12, while the counter runs from 1 to 11.
    auto progress = [this] {
        ++m_titleProgress;
        int total = 0, first = 0, second = 0;
        GetTimes(total, first, second, 0);
        SendHint(Target(), hint::kDeckTimes, total, first, second);
    };
    progress();
    m_database->SetCurrentRecord(record);
    const int count = GetDiscTrackCount(0);
    for (int t = 1; t <= count; ++t) {
        // The blank entry goes in before the deck is asked, so that SetTrackInfo below finds track
        // t in the record.
        m_database->InsertBlankTrack(record, t - 1);
        if (m_abortRequested != 0) {
            return -1;
        }
        TrackInfo track;
        last = ReadTrackInfo(t, track);
        progress();
        m_database->SetTrackInfo(record, t, &track, 1);
        words.push_back(0);
    }
    if (last == 0) {
        m_recordLoaded[i] = 1;
    }
    SendHint(CUpdateHint::kSystem, hint::kDiscTexts, record);
    return record;
}

// The title is kept even when the time is missing; length then becomes kNoLength and the mode 0.
// The return value is that of the title and time read, which ReadDiscTitles uses to judge its last
// track.
int CMdDeck::ReadTrackInfo(int track, TrackInfo& info) {
    std::string title;
    TrackTime time;
    const int last = ReadTrackTitleAndTime(track, title, time, 0);
    info = TrackInfo{};
    CopyText(info.titleA, title);
    info.attrC = kMdMedium;
    // The title may have come while the time did not (hours -1).
    if (last == 0 && time.v[2] >= 0) {
        // The cap keeps a long time from wrapping in the WORD: 65534 seconds is 18 h 12 min 14 s.
        info.length =
            static_cast<WORD>(std::min(time.v[2] * 3600 + time.v[3] * 60 + time.v[4], 0xFFFE));
        info.attrB = static_cast<BYTE>(time.v[5]);
    } else {
        info.length = kNoLength;
        info.attrB = 0;
    }
    return last;
}

// ---- Titles written to the deck ----------------------------------------------

int CMdDeck::InEditMode(const std::function<int(bool& wrote)>& write) {
    // Runs write between entering and leaving the deck's edit mode. When SetRemoteEditMode already
    // holds that mode, it is neither entered nor left here. The callback must set wrote as soon as
    // it sends something, since the settling pause at the end depends on it. The channel is not
    // tested here; WriteTitle has done that before.
    CDeviceCmd* cmd = Command();
    SendHint(CUpdateHint::kSystem, hint::kEditStep, 0);
    if (m_remoteEditMode == 0) {
        cmd->SetEditMode(2);
        PumpMessagesFor(kEditModeMs);
    }
    bool wrote = false;
    const int result = write(wrote);
    SendHint(CUpdateHint::kSystem, hint::kEditStep, 1);
    if (m_remoteEditMode == 0) {
        cmd->SetEditMode(0);
        if (wrote) {
            PumpMessagesFor(kEditModeMs);
        }
    }
    return result;
}

// Writes one title to the deck and, once the deck has taken it, to the database. which is 0 for
// the disc, 1 for the sub-text and the track number plus 1 for a track, so track 5 comes in as 6.
// A flag other than 0 means title A. Nothing is stored when the deck refuses.
int CMdDeck::WriteTitle(int flag, int which, const std::string& text, int disc, int skipIfEqual) {
    waitcursor::Scope wait;
    const int slot = SlotOfDisc(disc);
    if (slot == 0 || m_discEditable[static_cast<std::size_t>(slot - 1)] == 0) {
        return kErrNotEditable;
    }
    if (m_registrationBusy != 0) {
        return kErrNotNow;
    }
    // The deck writes to the disc it has loaded: a title meant for another
    // disc of a changer would land on the wrong one.
    if (slot != m_status.disc) {
        return kErrNotNow;
    }
    if (Command() == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    // WriteTitleA replaces this copy with the converted text, so the database gets what was sent
    // to the deck and not what the caller typed.
    std::string written = text;
    const int rc = flag != 0 ? WriteTitleA(which, written, disc, skipIfEqual)
                             : WriteTitleB(which, written, disc, skipIfEqual);
    if (rc != 0) {
        return rc;
    }
    // which 1 (a sub-text) is the database's track 0: no track, and never
    // the current track that a track argument of 0 means elsewhere.
    int result = kErrNoTracks;
    if (which == 0) {
        result = CComponent::SetDiscTitle(flag, written, disc);
    } else if (which >= 2) {
        result = CComponent::SetTrackTitle(flag, which - 1, written, disc);
    }
    // The text stored so far as the subject of an undo no longer matches the disc after a title
    // was written, so the undo is dropped.
    m_undo.operation = 0;
    return result;
}

// Double-byte text is turned down before anything is sent. The comparison with the stored title
// comes after the conversion, so a title that differs only in what MakeAsciiTitle changes is not
// written again.
int CMdDeck::WriteTitleA(int which, std::string& text, int disc, int skipIfEqual) {
    if (TitleHasDbcs(text)) {
        return kErrDbcsTitle;
    }
    std::string ascii;
    MakeAsciiTitle(text, ascii);
    text = ascii;
    if (skipIfEqual != 0 && IsTitleEqual(kTitleA, which, text)) {
        return 0;
    }
    const int track = which == 0 ? 0 : which - 1;
    return InEditMode([&](bool& wrote) {
        CDeviceCmd* cmd = Command();
        int space = 0;
        if (const int rc = cmd->QueryTitleSpace(m_status.disc, track, 0, space); rc != 0) {
            return rc;
        }
        std::string sent = text;
        int prefix = 0;
        int attr = 0;
        // The prefix is sent only while record option field 1 is set and the track has attribute 2
        // or 3. It takes space on the disc but is left out of the text given back, so the database
        // holds the title without it.
        if (track != 0 && m_recordOptionFields[1] != 0) {
            GetTrackLengthAndAttr(disc, track, attr);
            if (attr == 2 || attr == 3) {
                sent = "LP:" + text;
                prefix = 3;
            }
        }
        // The prefix is counted on its own: a title with a device length of 10 needs 13 free with
        // it.
        if (space < prefix + GetTitleDeviceLength(text)) {
            return kErrNoSpaceA;
        }
        wrote = true;
        return cmd->WriteTitle(m_status.disc, track, 0, sent);
    });
}

int CMdDeck::WriteTitleB(int which, const std::string& text, int disc, int skipIfEqual) {
    (void)disc;
    if (skipIfEqual != 0 && IsTitleEqual(kTitleB, which, text)) {
        return 0;
    }
    const int current = SlotOfDisc(0);
    // A disc whose q8 has 1 in its low four bits takes no title B; WriteBackTitles makes the same
    // test before it reads one.
    if (current != 0 && (m_toc[static_cast<std::size_t>(current - 1)].q8 & 0x0F) == 1) {
        return kErrLanguages;
    }
    const int track = which == 0 ? 0 : which - 1;
    return InEditMode([&](bool& wrote) {
        CDeviceCmd* cmd = Command();
        int space = 0;
        if (const int rc = cmd->QueryTitleSpace(m_status.disc, track, 1, space); rc != 0) {
            return rc;
        }
        std::string device;
        // The space is compared with the filtered bytes, since those are what is sent, and their
        // number may differ from that of the text.
        FilterTitleCharsB(text, device);
        if (space < static_cast<int>(device.size())) {
            return kErrNoSpaceB;
        }
        wrote = true;
        return cmd->WriteTitle(m_status.disc, track, 2, device);
    });
}

void CMdDeck::WriteBackTitles() {
    const int slot = SlotOf(0);
    // Without a slot the index is 0 just to stay inside the arrays. The tests of slot below come
    // before the entry is used.
    const std::size_t i = static_cast<std::size_t>(slot > 0 ? slot - 1 : 0);
    const bool stored =
        slot != 0 && m_slotState[i] == kSlotRead && m_database != nullptr && m_dbIndex[i] >= 0;
    std::string text;
    if ((m_reportBits & 0x01) != 0) {
        // A title the deck did not give is not taken for an empty one.
        int request = 0;
        ReadTitleAAnswered(0, text, 0, request);
        if (stored && (request == 0 || request == CDeviceCmd::kErrTextTooLong)) {
            m_database->SetDiscTitle(m_dbIndex[i], 0, text);
        }
    }
    // Bit 1 stands for title B as bit 0 does for title A; HandleReport gathers both from the 0xC7
    // reports until they are cleared at the end. The slot test must stay ahead of m_toc[i].
    if ((m_reportBits & 0x02) != 0 && slot != 0 && (m_toc[i].q8 & 0x0F) != 1) {
        if (ReadTitleB(0, text, 0) == 0 && stored) {
            m_database->SetDiscTitle(m_dbIndex[i], 1, text);
        }
    }
    SendHint(Target(), hint::kDiscListChanged, 0);
    m_reportBits = 0;
    m_undo.operation = 128;
    NoteEditJournal();
}

int CMdDeck::SetDiscSubText(int flag, const std::string& text, int disc) {
    return WriteTitle(flag, 1, text, disc, 1);
}

int CMdDeck::SetDiscTitle(int flag, const std::string& text, int disc) {
    // In registration state 1 the text is kept by the registration and nothing is sent to the
    // deck.
    if (RegistrationState() == 1) {
        return m_registration->SetText(static_cast<short>(flag), text, disc);
    }
    return WriteTitle(flag, 0, text, disc, 1);
}

int CMdDeck::SetTrackTitleReg(int flag, int track, const std::string& text, int disc) {
    // A track beyond the record is not on the disc yet, so its title goes to the registration.
    // Without one, the call does nothing and returns 0.
    const int record = RecordOf(disc);
    if (m_database == nullptr || record < 0 || track > m_database->GetTrackCount(record)) {
        // A registered track's title belongs to the registration.
        return RegistrationState() != 0
                   ? m_registration->SetTrackText(static_cast<short>(flag), track, text, disc)
                   : 0;
    }
    return WriteTitle(flag, track + 1, text, disc, 1);
}

// -1 says that the disc has no record, which is not the same as a record with 0 tracks.
// GetTrackTitle and GetTrackWord depend on the difference.
int CMdDeck::RecordTrackCount(int disc) {
    const int record = RecordOf(disc);
    return m_database != nullptr && record >= 0 ? m_database->GetTrackCount(record) : -1;
}

// Tracks up to the last one of the TOC are answered from the disc, later ones by the registration.
// When neither knows the track, the result is 0 and attr is left unchanged, so callers set it
// beforehand.
int CMdDeck::GetTrackLengthAndAttr(int disc, int track, int& attr) {
    const int t = TrackOf(track);
    if (t <= GetToc(disc).last) {
        return CComponent::GetTrackLengthAndAttr(disc, track, attr);
    }
    if (RegistrationState() != 0) {
        return m_registration->GetTrackTimeAndMode(disc, t, &attr);
    }
    return 0;
}

int CMdDeck::GetTrackLength(int disc, int track) {
    const int t = TrackOf(track);
    // Here the key draws the line between disc and registration, not the TOC.
    if (t <= GetDiscKey(disc).bytes[1]) {
        return CComponent::GetTrackLength(disc, track);
    }
    // The track being recorded after the last one is as long as the deck
    // has recorded it so far; its TOC gives its length once it ends.
    if (RegistrationState() == CRecRegistration::kStateAfterLastRecording && t == m_currentTrack &&
        SlotOfDisc(disc) == SlotOfDisc(0)) {
        // An unknown play time is -1 and would otherwise come out as a negative length.
        return std::max(m_playTime, 0);
    }
    return RegistrationState() != 0 ? m_registration->GetTrackTime(disc, t) : 0;
}

void CMdDeck::GetDiscTitle(int flag, std::string& out, int disc) {
    const int registration = RegistrationState();
    if (registration == 1 || registration == 2) {
        m_registration->GetText(static_cast<short>(flag), out, disc);
        return;
    }
    CComponent::GetDiscTitle(flag, out, disc);
}

// The titles of a disc and of its registered tracks form one numbering. With 8 tracks in the
// record, track 10 is asked of the registration under the number 10, not as its second entry. A
// slot that was not read, or has no record, gives an empty title.
void CMdDeck::GetTrackTitle(int flag, int track, std::string& out, int disc) {
    const int count = RecordTrackCount(disc);
    if (GetSlotState(disc) != kSlotRead || count < 0) {
        out.clear();
        return;
    }
    const int t = TrackOf(track);
    if (t <= count) {
        CComponent::GetTrackTitle(flag, track, out, disc);
    } else if (RegistrationState() != 0) {
        m_registration->GetTrackText(static_cast<short>(flag), t, out, disc);
    } else {
        out.clear();
    }
}

WORD CMdDeck::GetTrackWord(int track, int disc) {
    const int count = RecordTrackCount(disc);
    if (count < 0) {
        return 0;
    }
    if (track <= count) {
        return CComponent::GetTrackWord(track, disc);
    }
    return RegistrationState() != 0 && GetSlotState(disc) == kSlotRead
               ? m_registration->GetTrackFlags(track, disc)
               : 0;
}

// Writes to the place GetTrackWord reads from: the component for tracks of the record, the
// registration beyond them. The registration's state is not asked here, so flags reach it in state
// 0 too.
void CMdDeck::SetTrackWord(int track, WORD word, int disc) {
    const int count = RecordTrackCount(disc);
    if (track <= count) {
        CComponent::SetTrackWord(track, word, disc);
    } else if (m_registration != nullptr && m_address == kAddressA &&
               GetSlotState(disc) == kSlotRead) {
        m_registration->SetTrackFlags(track, word, disc);
    }
}

// ---- Reports ---------------------------------------------------------------

int CMdDeck::OnNotify(WPARAM code, LPARAM key) {
    if (CDevice::OnNotify(code, key) == 0) {
        return 0;
    }
    // A report has arrived, so the stored state is current again. Play relies on this: while the
    // state is unknown it sends the command even if the deck seems to be playing.
    m_stateUnknown = false;
    // Deck B's 0xB9xx reports take the branches of deck A's 0xB8xx.
    HandleReport(static_cast<int>(code & ~WPARAM{0x0100}) & 0xFF, key);
    return 1;
}

// code is the low byte of the report, so 0xB870 and 0xB970 both arrive as 0x70. Depending on the
// report, key either carries small values in its own bytes or names data held by the driver, which
// fetch copies into the buffer.
void CMdDeck::HandleReport(int code, LPARAM key) {
    BYTE data[DeviceEvent::kMaxData] = {};
    // Gives the number of bytes, or -1 without a driver. Each case that goes on to use the buffer
    // tests that number first, so a short or failed fetch changes nothing.
    auto fetch = [&]() -> int {
        return m_driver != nullptr ? m_driver->GetEventData(static_cast<WORD>(key), data) : -1;
    };
    // Byte 0 is the lowest. For report 0x74 a key of 0x0501 means byte 0 = 1 and byte 1 = 5, which
    // sets the fade-in to 5.
    const auto byte = [key](int i) { return static_cast<int>((key >> (8 * i)) & 0xFF); };
    switch (code) {
        case 0x31:
            m_operationReport = static_cast<int>(key);
            if (key != 0) {
                SendHint(CUpdateHint::kSystem, hint::kMdReport31, 0);
            }
            if (byte(1) == 2) {
                m_deckEditSeen = 1;
            }
            break;
        case 0x50:
            if (const int n = fetch(); n >= 3) {
                OnTrackReport(data);
            }
            break;
        case 0x51:
            if (const int n = fetch(); n >= 4) {
                OnTimeReport(data);
            }
            break;
        case 0x57:
            m_recordLevel = static_cast<BYTE>(byte(0));
            break;
        case 0x70:
            if (const int n = fetch(); n >= MdStatus::kSize) {
                // The system unit sees the status before DecodeStatus takes it over, while
                // m_status still holds the former one.
                if (m_systemUnit != nullptr && m_address == kAddressA) {
                    m_systemUnit->OnMdPowerOffStatus(data, n);
                }
                DecodeStatus(data);
            }
            break;
        case 0x71:
            if (const int n = fetch(); n >= MdTocRecord::kSize) {
                OnTocReport(data);
            }
            break;
        case 0x72:
            if (const int n = fetch(); n >= 5) {
                // Must come before the copy below: OnDiscListChanged finds the changed slots by
                // comparing the new bits with the old list.
                if (m_info.slotCount > 1 && data[1] != m_discList[1]) {
                    OnDiscListChanged(data[1]);
                }
                std::copy_n(data, 5, m_discList.begin());
            }
            break;
        case 0x74:
            if (byte(0) == 1) {
                m_fadeIn = byte(1);
            } else if (byte(0) == 2) {
                m_fadeOut = byte(1);
            }
            break;
        case 0xC2:
            if (m_editFlagA == 0) {
                fetch();
            }
            break;
        case 0x90:
            // The answer to a range sent without waiting: a dialog that
            // wanted it has fetched it already, else it goes here.
            if (m_driver != nullptr) {
                m_driver->DropEventData(static_cast<WORD>(key));
            }
            break;
        case 0xCE:
            if (m_editFlagB == 0) {
                fetch();
            }
            break;
        case 0xC4:
            // A changed TOC is reported as an error only when it is not the program's own doing:
            // neither an edit that still waits for its TOC nor a registration.
            if (m_tocRereadPending == 0 && RegistrationState() == 0) {
                SendHint(CUpdateHint::kSystem, hint::kError, kErrTocChanged);
                m_deckEditSeen = 0;
            }
            break;
        case 0xC7:
            m_reportBits = static_cast<BYTE>(m_reportBits | byte(0));
            SendHint(CUpdateHint::kSystem, hint::kDiscNameChanged, 0);
            break;
        case 0xC8:
            if (byte(0) != 0) {
                SendHint(CUpdateHint::kSystem, hint::kGroupFunction, 0);
            }
            break;
        case 0xD1:
            if (byte(0) != 0 && (byte(3) & 0x0F) <= 1) {
                m_synchroSeen = 1;
            }
            break;
        default:
            break;
    }
}

// Takes over a reported status and works through the differences from the previous one. The
// handlers find the new status in m_status and get the old one as an argument, so m_status is set
// before the first of them runs. A report that names a disc or track the deck cannot have is
// dropped whole: on a deck with one slot, a status for disc 2 changes nothing.
void CMdDeck::DecodeStatus(const BYTE* p) {
    const MdStatus old = m_status;
    MdStatus status = MdStatus::FromPayload(p);
    if (status.disc > kSlotCount || (m_info.slotCount > 0 && status.disc > m_info.slotCount)) {
        Log("status names disc " + std::to_string(status.disc) + ", dropped");
        return;
    }
    if (!IsTrackOnDisc(status.disc, status.track)) {
        Log("status names track " + std::to_string(status.track) + " of disc " +
            std::to_string(status.disc) + ", dropped");
        return;
    }
    m_status = status;
    // A newer status decoded while this one waits (the reads below pump)
    // has handled the state from there on.
    const unsigned serial = ++m_statusSerial;
    const auto superseded = [this, serial] { return m_statusSerial != serial; };
    // The deck has reported its play mode, so SetPlayMode starts from that byte again and no
    // longer from the one it sent last.
    m_sentPlayMode = -1;
    if (status.disc != old.disc) {
        m_readBackLoad = 0;  // another disc's load
    }
    m_currentDisc = status.disc;
    m_currentTrack = status.track;
    m_input = status.input;
    // 2. Play state.
    if (status.playState != old.playState) {
        switch (status.playState) {
            case kStateStopped:
                OnStopped(old);
                break;
            case kStatePlaying:
            case kStatePaused:
                SetTrackMark3(m_currentTrack, 1, 0);
                break;
            case kStateChangingDiscs:
                OnDiscChanging(old);
                break;
            case kStateRecording:
            case 27:
                OnRecordStart(old.playState);
                break;
            case kStateRecordPause:
                OnRecordPause(old);
                break;
            default:
                break;
        }
    }
    // Play states 48 to 51 are treated as one editing state. Entering it from below 48 clears the
    // mark of its end, and going back below 48 sets it; a move from 48 to 50 changes neither.
    const bool oldEdit = old.playState >= 48 && old.playState <= 51;
    const bool newEdit = status.playState >= 48 && status.playState <= 51;
    if (old.playState < 48 && newEdit) {
        m_editStateEnded = 0;
        m_deckEditSeen = 1;
    } else if (status.playState < 48 && oldEdit) {
        m_editStateEnded = 1;
    }
    // 3. Play mode.
    const int order = (status.playMode >> 3) & 0x03;
    m_playOrder = order;
    // Sent with each status whose order is not 0, not just when it changes.
    if (order != 0) {
        SendHint(CUpdateHint::kSystem, hint::kError, -8042, 3);
    }
    // XOR leaves the bits that differ. From 0x00 to 0x41 both this test and the one for the repeat
    // mode hold, and two hints go out.
    if (((status.playMode ^ old.playMode) & 0x40) != 0) {
        m_playModeBit6 = (status.playMode >> 6) & 1;
        SendHint(Target(), hint::kPlayModeBit, m_playModeBit6);
    }
    if (((status.playMode ^ old.playMode) & 0x07) != 0) {
        m_repeatMode = status.playMode & 0x07;
        SendHint(Target(), hint::kRepeatMode, m_repeatMode);
    }
    // 4. Record options.
    const BYTE changed = static_cast<BYTE>(status.recordOptions ^ old.recordOptions);
    if (changed & 0x08) {
        m_recordOptionFields[0] = (status.recordOptions & 0x08) != 0 ? 0 : 1;
        SendHint(Target(), hint::kRecordSettings, m_recordOptionFields[0]);
    }
    // Record option bit 2 also sets m_playModeBit6. If it changes in the same status as bit 6 of
    // the play mode, this later assignment is the one that stays.
    if (changed & 0x04) {
        m_recordOptionFields[4] = (status.recordOptions >> 2) & 1;
        m_playModeBit6 = m_recordOptionFields[4];
        SendHint(Target(), hint::kPlayModeBit, m_recordOptionFields[4]);
    }
    // These three are copied whether they changed or not, and no hint is sent for them.
    m_recordOptionFields[1] = (status.recordOptions >> 4) & 1;
    m_recordOptionFields[2] = status.recordOptions & 1;
    m_recordOptionFields[3] = (status.recordOptions >> 1) & 1;
    // 5. Record mode.
    if (status.recordMode != old.recordMode) {
        m_recordMode = status.recordMode;
        SendHint(Target(), hint::kRecordSettings, m_recordMode);
    }
    // 6. Ready byte.
    if (status.ready != old.ready) {
        OnReadyChanged(old.ready, true);
        if (superseded()) {
            return;
        }
    }
    // 7. Disc-load byte.
    if (status.discLoad != old.discLoad) {
        OnDiscLoadChanged();
        if (superseded()) {
            return;
        }
    }
    // 8.-10. Disc and track.
    const bool discChanged = old.disc != m_currentDisc;
    // A new disc outside a running load: the mark goes off the disc left behind, and the track
    // becomes 0. If the old track was 3, the comparison below then sees a change and clears its
    // marks too.
    if (discChanged && m_status.playState != kStateChangingDiscs && m_status.discLoad != 3) {
        SetTrackMark3(m_currentTrack, 0, old.disc);
        m_currentTrack = 0;
        m_undo.operation = 0;
        SendHint(Target(), hint::kCurrentDisc, m_currentDisc);
    }
    if (old.track != m_currentTrack) {
        if (old.track != 0) {
            SetTrackMark3(old.track, 0, m_pendingDisc);
            SetTrackMark2(old.track, 0, 0);
        }
        OnTrackNumberChanged(old.playState, old.input);
    }
    if (discChanged && m_discChangePending == 0) {
        if (m_status.playState == kStatePlaying) {
            SetTrackMark3(0, 0, old.disc);
        } else if (m_status.playState == kStateRecording) {
            SetTrackMark2(0, 0, old.disc);
        }
    }
    // 11. Recording input.
    if (((status.input ^ old.input) & 0x0F) != 0) {
        OnInputChanged();
    }
    // 12.
    if (status.playState != old.playState || discChanged || old.track != status.track) {
        // Sent once, after the marks are set, so that a window that redraws on it finds them in
        // place.
        SendHint(Target(), hint::kPlayState, m_status.playState);
    }
    // 13. A digital source lost while recording outside a registration.
    if (old.playState == kStateRecording && RegistrationState() == -1 &&
        (((old.input & 0x10) != 0 && (status.input & 0x10) == 0) ||
         ((old.input & 0x20) != 0 && (status.input & 0x20) == 0))) {
        SetTrackMark3(old.track, 0, 0);
        SetTrackMark2(old.track, 0, 0);
        OnTrackNumberChanged(old.playState, old.input);
    }
    // 14. Disc range.
    if (((status.playMode ^ old.playMode) & 0x20) != 0) {
        m_discRange = (status.playMode >> 5) & 1;
        SendHint(Target(), hint::kPlayOrder, m_discRange);
    }
    // A changer on another disc whose load was never reported (its first
    // statuses lost): the disc is read as at the end of a change, so that
    // its titles, the database record and the windows follow it.
    if (discChanged && m_info.slotCount > 1 && m_discChangePending == 0 &&
        status.discLoad == old.discLoad && !(old.ready == 1 && status.ready == 2) &&
        status.playState != kStateChangingDiscs && status.discLoad != 3 && status.discLoad != 4) {
        ReadCurrentDisc();
        SendHint(Target(), hint::kSlotChanged, m_currentDisc);
    }
}

// Puts the recording or playing mark on the new track. In record pause neither is set. While a
// disc change is pending, the windows are told of the disc it began on, as GetCurrentDisc does.
void CMdDeck::OnTrackNumberChanged(int oldState, BYTE oldInput) {
    (void)oldInput;
    if (oldState == kStateRecording && (m_status.input & 0x30) != 0) {
        return;
    }
    const BYTE state = m_status.playState;
    if (state == kStateRecording) {
        if (m_discChangePending != 0) {
            SetTrackMark2(0, 0, 0);
        } else {
            SetTrackMark2(m_currentTrack, 1, 0);
        }
    } else if (state != kStateRecordPause) {
        SetTrackMark3(m_currentTrack, 1, m_discChangePending != 0 ? m_pendingDisc : 0);
    }
    SendHint(Target(), hint::kCurrentTrack,
             m_discChangePending != 0 ? m_pendingDisc : m_currentDisc, m_currentTrack);
}

// The stop can also be the end of a disc change. In that case the new disc is read here and the
// windows are told after the change is no longer pending, since GetCurrentDisc returns the old
// disc until then.
void CMdDeck::OnStopped(const MdStatus& old) {
    SendHint(Target(), hint::kPlayTime, m_timeMode, 0, 0, 0);
    m_recordingLength = 0;
    m_playTime = -1;
    m_synchroSeen = 0;
    if (m_discChangePending != 0) {
        SetTrackMark3(0, 0, m_pendingDisc);
        // Must run while the change still counts as pending, because it drops the undo only in
        // that state.
        ForgetUndoOfDiscLeft();
        m_discChangePending = 0;
        // A read under way began after the change had cleared the slot: it
        // reads the disc that is in now, and is left to finish.
        if (m_discReading == 0) {
            ClearCurrentSlot();
        }
        ReadCurrentDisc();
        SendHint(Target(), hint::kSlotChanged, m_currentDisc);
    }
    if (m_status.p5 != 16 && RegistrationState() <= 0) {
        SetTrackMark3(0, 0, old.disc);
    }
}

void CMdDeck::OnDiscChanging(const MdStatus& old) {
    // A single deck's disc is leaving whatever the list says. Cleared before
    // the list request, which pumps: statuses held back until now may end
    // the change in it and read the new disc, which must not be cleared
    // after them.
    if (m_info.slotCount <= 1) {
        ClearCurrentSlot();
        ReadDiscListOf(m_info.slotCount);
    } else {
        // On a changer the list has to be fresh first: ClearCurrentSlot leaves a slot alone whose
        // disc is still listed as present, and with the old list a removed disc would stay.
        ReadDiscListOf(m_info.slotCount);
        ClearCurrentSlot();
    }
    SendHint(Target(), hint::kDiscChanging, 0);
    m_playTime = -1;
    if (old.playState == kStatePlaying || old.playState == kStatePaused) {
        SendHint(Target(), hint::kPlayTime, m_timeMode, 0, 0, 0);
    }
}

// A recording that starts in registration state -1, or out of play state 27, needs nothing here.
// In state -2 the titles of the track are written before its recording mark is set.
void CMdDeck::OnRecordStart(int oldState) {
    const int registration = RegistrationState();
    if (registration == -1 || oldState == 27) {
        return;
    }
    if (registration == -2) {
        WriteRecordedTrackTitles(m_currentTrack);
        SetTrackMark2(m_currentTrack, 1, 0);
    }
    const int slot = SlotOf(0);
    // kSlotChanged is left behind when the TOC could not be read. Once the deck records on the
    // disc, the slot counts as read, so that titles and flags of its tracks can be reached.
    if (slot != 0 && m_slotState[static_cast<std::size_t>(slot - 1)] == kSlotChanged) {
        m_slotState[static_cast<std::size_t>(slot - 1)] = kSlotRead;
    }
    m_undo.operation = 0;
}

// Handles record standby that no registration in a positive state is running. From a stopped deck
// it checks in turn whether a track would be overwritten, whether bit 0x10 of the input goes away
// and whether bit 0x20 is set; each failure stops the deck and sends an error.
void CMdDeck::OnRecordPause(const MdStatus& old) {
    if (RegistrationState() > 0) {
        return;
    }
    if (old.playState == kStateStopped) {
        const DiscKey& key = GetDiscKey(0);
        // A track number the key already covers would be recorded over. With 12 tracks on the
        // disc, standby on track 5 is stopped, while 13 goes on.
        if (m_currentTrack >= 1 && m_currentTrack <= key.bytes[1]) {
            waitcursor::Scope wait;
            PumpMessagesFor(kOverwriteStopMs);
            Stop();
            SendHint(CUpdateHint::kSystem, hint::kError, kErrOverwrite);
            return;
        }
        RefreshStatus();
        if ((m_status.input & 0x10) != 0) {
            waitcursor::Scope wait;
            // The bit may clear by itself after a moment, so the input is read up to
            // kUnlockedRounds times with a pause in between. The loop ends at the first read that
            // finds it clear.
            for (int round = 0; round < kUnlockedRounds && (m_status.input & 0x10) != 0; ++round) {
                RefreshStatus();
                PumpMessagesFor(kUnlockedPauseMs);
            }
            if ((m_status.input & 0x10) != 0) {
                Stop();
                SendHint(CUpdateHint::kSystem, hint::kError, kErrNoDigitalSignal);
                return;
            }
        }
        if ((m_status.input & 0x20) != 0) {
            Stop();
            SendHint(CUpdateHint::kSystem, hint::kError, kErrDigitalSource);
            return;
        }
        // Record standby entered at the deck: a recording after the last track.
        if (m_registration != nullptr && m_address == kAddressA) {
            m_registration->BeginRecordAfterLast();
        }
        return;
    }
    if (old.playState == kStateRecording) {
        SetTrackMark2(old.track, 0, old.disc);
        SendHint(CUpdateHint::kSystem, hint::kEditStep, 0);
    }
}

// decoded is true for a status that came as a report and false for one RefreshStatus asked for.
// The difference matters most for the move from 1 to 2: only a report starts reading the disc, so
// a refresh made by the reading itself does not start it again.
void CMdDeck::OnReadyChanged(BYTE old, bool decoded) {
    switch (m_status.ready) {
        case 0:
            // During a disc change the ready byte is 0 as well, but the deck is not counted as
            // busy then.
            m_busyState = m_status.playState == kStateChangingDiscs ? 0 : 1;
            if (!decoded || m_status.playState != kStateRecording) {
                SendHint(CUpdateHint::kSystem, hint::kBusy, 0);
            }
            break;
        case 1:
            if (!decoded) {
                m_busyState = 1;  // only a status read counts the deck busy here
            }
            SendHint(CUpdateHint::kSystem, hint::kBusy, 1);
            break;
        case 2:
            m_busyState = 0;
            if (decoded && old == 1) {
                OnDiscReadDone();
            }
            SendHint(CUpdateHint::kSystem, hint::kBusy, 0);
            break;
        case 4:
            m_busyState = 1;
            SendHint(CUpdateHint::kSystem, hint::kBusy, 2);
            break;
        default:
            break;
    }
}

// 3 and 4 begin a disc change, 1 and 2 end it. In between, m_pendingDisc keeps the disc it began
// on; m_discChangePending decides whether GetCurrentDisc returns that one.
void CMdDeck::OnDiscLoadChanged() {
    switch (m_status.discLoad) {
        case 1:
        case 2: {
            const bool read = m_pendingDisc != 0;
            ForgetUndoOfDiscLeft();
            if (read) {
                SetTrackMark3(0, 0, m_pendingDisc);
                // Cleared early for value 2, so that ReadCurrentDiscOnce does not pause before it
                // opens the disc for recording.
                if (m_status.discLoad == 2) {
                    m_pendingDisc = 0;
                }
                // Runs while the change is still pending, because ReadChangedDisc clears the slot
                // only in that case. The flag is reset right after.
                ReadChangedDisc();
                m_pendingDisc = 0;
            }
            m_discChangePending = 0;
            // The windows are told of the disc once the change is over: while
            // it is pending they are shown the disc it began on, and nothing
            // else draws them again when it ends.
            if (read) {
                SendHint(Target(), hint::kSlotChanged, m_currentDisc);
                SendHint(Target(), hint::kMdDiscChange, 1);
            }
            SendHint(Target(), hint::kMdDiscChange, 1);
            break;
        }
        case 4:
            // The disc in the slot is read in anew, maybe another one: the
            // slot's record is forgotten as at an eject, and stays in the
            // file with what the owner set on it for the disc to be found by
            // its key when it is read.
            ForgetSlotRecord(SlotOf(0));
            [[fallthrough]];
        case 3:
            m_readBackLoad = 0;
            m_discChangePending = 1;
            m_pendingDisc = m_currentDisc;
            SendHint(Target(), hint::kMdDiscChange, 0);
            break;
        default:
            break;
    }
}

void CMdDeck::ForgetUndoOfDiscLeft() {
    // The undo belongs to the disc its edit was made on; the statuses of a
    // load that name the new disc leave it, so the end of the change drops it.
    if (m_discChangePending != 0 && m_pendingDisc != 0 && m_pendingDisc != m_currentDisc) {
        m_undo.operation = 0;
    }
}

void CMdDeck::OnDiscReadDone() {
    ReadChangedDisc();
    SendHint(Target(), hint::kSlotChanged, m_currentDisc);
    SendHint(Target(), hint::kMdDiscChange, 1);
}

// A change that ends in playback empties the slot first, so that the read below cannot take the
// former disc for the present one. One that ends in recording keeps the slot and just marks the
// track.
void CMdDeck::ReadChangedDisc() {
    if (m_discChangePending != 0) {
        if (m_status.playState == kStatePlaying) {
            ClearCurrentSlot();
        } else if (m_status.playState == kStateRecording) {
            SetTrackMark2(m_currentTrack, 1, 0);
            SendHint(Target(), hint::kDiscReread, 0);
        }
    }
    ReadCurrentDisc();
}

// Forgets what was known of the current slot. On a changer this happens only if the disc list no
// longer shows a disc there. DiscLeft comes first, while the key and the record index still name
// the disc that went.
void CMdDeck::ClearCurrentSlot() {
    const int slot = SlotOfDisc(m_currentDisc);
    if (slot == 0 || (m_info.slotCount > 1 && IsSlotPresent(slot))) {
        return;
    }
    DiscLeft(slot);
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    m_toc[i] = MdTocRecord{};
    m_discKeys[i] = DiscKey{};
    m_recordLoaded[i] = 0;
    m_slotState[i] = kSlotEmpty;
    // -1 rather than 0: the time is unknown, not used up.
    m_recordable[i] = -1;
    // The marks are cleared before the track number and the record index go, since both are needed
    // to find the track.
    SetTrackMark3(m_currentTrack, 0, 0);
    SetTrackMark2(m_currentTrack, 0, 0);
    m_currentTrack = 0;
    m_undo.operation = 0;
    m_dbIndex[i] = -1;
    TrackWords(slot).clear();
    m_tocRereadPending = 0;  // no edit of this disc is left to read back
}

void CMdDeck::ReadCurrentDisc() {
    // Reading pumps messages, so a report can ask for a read while one is running. The inner call
    // leaves a note and returns at once, and the outer one looks at the note after its round.
    if (m_discReading != 0) {
        m_discReadWanted = 1;
        return;
    }
    m_discReading = 1;
    // Read again only when the read was undone meanwhile (the slot cleared
    // by a disc change that began during it); a few rounds at most.
    for (int round = 0; round < kDiscReadRounds; ++round) {
        m_discReadWanted = 0;
        ReadCurrentDiscOnce();
        const int slot = SlotOfDisc(m_currentDisc);
        if (m_discReadWanted == 0 || slot == 0 ||
            m_slotState[static_cast<std::size_t>(slot - 1)] == kSlotRead) {
            break;
        }
    }
    m_discReadWanted = 0;
    m_discReading = 0;
}

// One attempt at the disc now in: first the TOC, then its record from the database, and the titles
// from the deck only if no free record matches. It does nothing in registration states above 1. It
// may return with the slot unread, which the loop in ReadCurrentDisc checks.
void CMdDeck::ReadCurrentDiscOnce() {
    if (RegistrationState() > 1) {
        return;
    }
    waitcursor::Scope wait;
    const int slot = SlotOfDisc(m_currentDisc);
    if (slot == 0) {
        return;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    if (m_slotState[i] != kSlotRead && m_info.slotCount > 1 && m_pendingDisc != 0) {
        PumpMessagesFor(kReadSettleMs);
    }
    // A report handled during the pause may have read the disc already.
    if (m_slotState[i] != kSlotRead && m_readBackOwed[i] != 0) {
        // Its record is kept but stale: the read-back brings it up to date.
        ReadOwedBack();
    } else if (m_slotState[i] != kSlotRead) {
        if (ReadToc(slot) != 0) {
            m_slotState[i] = kSlotChanged;
        } else if (m_toc[i].loaded == 0 || m_toc[i].loaded == 0xFF) {
            m_slotState[i] = kSlotEmpty;
        } else {
            // Three times 255 stands for a time the deck does not have yet. The TOC is read once
            // more after a pause, and the slot counts as read whatever the second answer was.
            if (m_toc[i].hours == 255 && m_toc[i].minutes == 255 && m_toc[i].seconds == 255) {
                PumpMessagesFor(kReadSettleMs);
                ReadToc(slot);
            }
            m_slotState[i] = kSlotRead;
        }
    }
    UpdateEditable(slot);
    // The disc was loaded to be recorded on. It gets a record with an entry for its first track,
    // and no titles are read from it.
    if (m_status.discLoad == 2) {
        OpenDiscForRecording();
        SetTrackMark2(m_currentTrack, 1, 0);
        return;
    }
    if (m_recordLoaded[i] != 0) {
        if (m_database != nullptr && m_dbIndex[i] >= 0) {
            m_database->SetCurrentRecord(m_dbIndex[i]);
            CompleteLoadedRecord(slot);
        }
    } else if (m_slotState[i] == kSlotRead) {
        // The time display shows progress while titles are read, and the former mode is put back
        // at the end. The counter is reset with it, as ReadDiscTitles only adds to it.
        const int savedMode = m_timeDisplayMode;
        m_timeDisplayMode = kTimesProgress;
        m_titleProgress = 0;
        BuildDiscKey(m_toc[i], m_discKeys[i]);
        std::vector<int> unread;
        bool shared = false;
        const int record = FindDiscRecord(slot, unread, shared);
        if (record >= 0 && !IsDiscIndexLoaded(record)) {
            // Words of its own: whatever disc stood here before keeps its
            // selection and marks to itself.
            const int n = GetDiscTrackCount(0);
            TrackWords(slot).assign(static_cast<std::size_t>(n) + 1, 0);
            m_dbIndex[i] = record;
            m_recordLoaded[i] = 1;
            m_database->SetCurrentRecord(record);
            CompleteRecord(record, unread);
            ReadBackUnfitRecord(slot, shared);
        } else if (const int index = ReadDiscTextBusy(1); index >= 0) {
            // The slot can have been cleared while the titles were read, so its state is tested
            // again before the new record is tied to it.
            if (m_slotState[i] == kSlotRead) {
                m_dbIndex[i] = index;
                m_database->SetCurrentRecord(index);
            } else if (!IsDiscIndexLoaded(index)) {
                // A disc change began during the read: what it made of the
                // disc that went is no record.
                m_database->DeleteRecord(index);
            }
        }
        m_timeDisplayMode = savedMode;
        ReadRecordableSeconds(slot);
    }
    if (IsPlayingOrPaused()) {
        // Reading took time, and the deck may have moved on to another track. The status is asked
        // again so that the mark goes on the track that is playing now.
        RefreshStatus();
        SetTrackMark3(m_currentTrack, 1, 0);
    } else if (m_status.playState == kStateRecording || m_status.playState == kStateRecordPause) {
        RefreshStatus();
        SetTrackMark2(m_currentTrack, 1, 0);
    }
}

int CMdDeck::OpenDiscForRecording() {
    const int slot = SlotOfDisc(m_currentDisc);
    if (slot == 0) {
        return 0;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    // The TOC may already count the track about to be recorded. Setting it back to 0 before the
    // key is built stores the record as that of a blank disc, and the destructor deletes a record
    // that is still under such a key.
    if (m_toc[i].last == 1) {
        m_toc[i].last = 0;
    }
    if (m_dbIndex[i] < 0 && m_database != nullptr) {
        TrackWords(slot).assign(1, 0);
        std::string title;
        ReadTitleA(0, title, 0);
        BuildDiscKey(m_toc[i], m_discKeys[i]);
        DiscInfo info;
        info.genre = kNewGenre;
        info.attribute = kMdMedium;
        info.key = m_discKeys[i];
        CopyText(info.titleA, title);
        const int record = m_database->AddDisc(info);
        if (record >= 0) {
            m_database->SetDiscText340(record, {});
            m_database->SetCurrentRecord(record);
            ReadRecordableSeconds(slot);
            m_dbIndex[i] = record;
        }
    }
    // The entry of the first track being recorded.
    InsertTrackAfter(1);
    return 0;
}

// Sends the titles known for a track to the deck once its recording has begun, title B before
// title A. A refusal is tried again after a pause, up to kTitleAttempts times; another error is
// reported and ends the attempts for that title. The track's entry gets its mode here, with a
// length of 0 for now.
void CMdDeck::WriteRecordedTrackTitles(int track) {
    waitcursor::Scope wait;
    clk::Sleep(kRecordedTitleMs);
    TrackInfo info;
    info.attrB = static_cast<BYTE>(m_recordMode);
    info.attrC = kMdMedium;
    info.length = 0;
    bool any = false;
    for (const int flag : {kTitleB, kTitleA}) {
        std::string text;
        GetTrackTitle(flag, track, text, 0);
        if (text.empty()) {
            continue;
        }
        for (int attempt = 0; attempt < kTitleAttempts; ++attempt) {
            // The last argument switches off the comparison with the stored title, so the text is
            // sent even when the database already has the same one.
            const int rc = WriteTitle(flag, track + 1, text, 0, 0);
            if (rc == CDeviceCmd::kErrRefused) {
                PumpMessagesFor(kRecordedTitleMs);
                continue;
            }
            // Stored only when the deck took it; a failure is told.
            if (rc == 0) {
                CopyText(flag == kTitleA ? info.titleA : info.titleB, text);
                any = true;
            } else {
                SendHint(CUpdateHint::kSystem, hint::kError, rc);
            }
            break;
        }
    }
    const int slot = SlotOf(0);
    if (slot != 0 && m_database != nullptr && m_dbIndex[static_cast<std::size_t>(slot - 1)] >= 0) {
        m_database->SetTrackInfo(m_dbIndex[static_cast<std::size_t>(slot - 1)], track, &info, 1);
    }
    (void)any;
}

// The TOC of any valid slot is stored, but only that of the current, loaded disc goes further. It
// then either completes an edit of the program's own, or matches the key and changes nothing, or
// shows a disc changed at the deck, whose record is brought up to date.
void CMdDeck::OnTocReport(const BYTE* q) {
    const MdTocRecord toc = MdTocRecord::FromPayload(q);
    if (toc.disc < 1 || toc.disc > kSlotCount) {
        Log("TOC report names disc " + std::to_string(toc.disc) + ", dropped");
        return;
    }
    const std::size_t i = static_cast<std::size_t>(toc.disc - 1);
    m_toc[i] = toc;
    // The deck's own report of a disc shown as not read: the key a start
    // finds its record by.
    FollowTocWithOwedRecord(toc.disc);
    if (toc.disc != m_currentDisc || toc.loaded == 0 || toc.loaded == 0xFF ||
        m_status.playState == 20 || m_status.playState == 24) {
        return;
    }
    // An edit of the program's own whose TOC was not read back: this is it.
    if (m_tocRereadPending != 0) {
        FinishEditFromToc();
        SendHint(Target(), hint::kSlotChanged, m_currentDisc);
        return;
    }
    const DiscKey& key = m_discKeys[i];
    // The last track and the recorded time decide whether the disc changed; the first track is not
    // compared.
    if (toc.last == key.bytes[1] && toc.hours == key.bytes[2] && toc.minutes == key.bytes[3] &&
        toc.seconds == key.bytes[4]) {
        return;
    }
    // The disc changed on the deck: after an edit of the program's own its
    // record follows the new TOC; the windows are told.
    PostEditUpdate();
    SendHint(Target(), hint::kSlotChanged, m_currentDisc);
}

void CMdDeck::OnTrackReport(const BYTE* d) {
    if (!IsTrackOnDisc(m_currentDisc, d[2])) {
        Log("track report names track " + std::to_string(d[2]) + ", dropped");
        return;
    }
    m_currentTrack = d[2];
    // Stored in the status too, so that the next DecodeStatus does not see the same track change a
    // second time.
    m_status.track = d[2];
    if (m_status.playState == kStatePlaying) {
        SetTrackMark3(m_currentTrack, 1, 0);
    }
    SendHint(Target(), hint::kCurrentTrack,
             m_discChangePending != 0 ? m_pendingDisc : m_currentDisc, m_currentTrack);
    // A new track starts at 0. The time sent below comes from GetPlayTime, which may turn it into
    // another value depending on the time mode and the registration.
    m_playTime = 0;
    const int p = GetPlayTime();
    SendHint(Target(), hint::kPlayTime, m_timeMode, 0, p / 60, p % 60);
}

// d[0] is the time mode and d[1] to d[3] are hours, minutes and seconds: 0, 3, 25 gives 205
// seconds. In record pause the time is held at 0, whatever the deck counts.
void CMdDeck::OnTimeReport(const BYTE* d) {
    m_timeMode = d[0];
    if (d[1] == 0xFF && d[2] == 0xFF && d[3] == 0xFF) {
        m_playTime = -1;
    } else if (m_status.playState == kStateRecordPause) {
        m_playTime = 0;
    } else {
        m_playTime = d[1] * 3600 + d[2] * 60 + d[3];
    }
    const int p = GetPlayTime();
    if (p < 1) {
        SendHint(Target(), hint::kPlayTime, m_timeMode, 0, 0, 0);
    } else {
        SendHint(Target(), hint::kPlayTime, m_timeMode, p / 3600, p % 3600 / 60, p % 60);
    }
    // In registration state 3 the totals are sent with every tenth time report, which spares the
    // windows a redraw on each one.
    if (RegistrationState() == 3 && ++m_timeReportCount >= 10) {
        int total = 0, first = 0, second = 0;
        GetTimes(total, first, second, 0);
        SendHint(Target(), hint::kDeckTimes, total, first, second);
        m_timeReportCount = 0;
    }
}

// Bit slot - 1 stands for a slot, and XOR with the old bits finds the slots that changed. From
// 0x03 to 0x05 the result is 0x06: slot 2 lost its disc and slot 3 got one. A slot that was in use
// is emptied; one that was empty becomes unread until its disc is read.
void CMdDeck::OnDiscListChanged(BYTE bits) {
    if (m_info.slotCount <= 1) {
        return;
    }
    const BYTE old = m_discList[1];
    // Stored before the loop, so that what is called from it already finds the new list.
    m_discList[1] = bits;
    for (int slot = 1; slot <= m_info.slotCount; ++slot) {
        const BYTE bit = static_cast<BYTE>(1u << (slot - 1));
        if (((old ^ bits) & bit) == 0) {
            continue;
        }
        const std::size_t i = static_cast<std::size_t>(slot - 1);
        DiscLeft(slot);
        if (m_slotState[i] != kSlotEmpty) {
            m_slotState[i] = kSlotEmpty;
            m_toc[i] = MdTocRecord{};
            m_discKeys[i] = DiscKey{};
            m_recordLoaded[i] = 0;
            m_recordable[i] = -1;
            SetTrackMark3(m_currentTrack, 0, slot);
            m_undo.operation = 0;
            m_dbIndex[i] = -1;
            TrackWords(slot).clear();
            if (slot == m_currentDisc) {
                SendHint(Target(), hint::kDiscChanging, 0);
            }
        } else {
            m_slotState[i] = kSlotUnread;
        }
        SendHint(Target(), hint::kDiscListChanged, slot);
    }
}

void CMdDeck::OnInputChanged() {
    if (m_systemUnit == nullptr || m_systemUnit->GetConfiguration() != CSystemUnit::kConfigMdHub ||
        CanSelectInput()) {
        return;
    }
    struct Row {
        int nibble, code, function;
    };
    // Each row gives the input nibble, the code the system unit is asked for, and the function
    // used when it knows no PC function for that code. Nibble 8 asks for code 12 and falls back to
    // function 4. A nibble without a row sends nothing.
    static constexpr Row kRows[] = {{0, 9, 6}, {1, 10, 7}, {2, 11, 8}, {8, 12, 4}, {9, 13, 5}};
    for (const Row& r : kRows) {
        if (r.nibble == GetInputNibble()) {
            const int pc = m_systemUnit->FindPcFunctionByInput(r.code);
            SendHint(CUpdateHint::kSystem, hint::kFunctionChanged,
                     pc != CSystemUnit::kNone ? pc : r.function);
        }
    }
}

// ---- Transport -------------------------------------------------------------

void CMdDeck::SelectMdFunction() {
    if (m_systemUnit == nullptr) {
        return;
    }
    const int config = m_systemUnit->GetConfiguration();
    int function = CSystemUnit::kNone;
    m_systemUnit->GetCurrentFunction(function);
    // The function is switched only in the two MD configurations, and not while the deck records
    // or waits to record, as that would change the source under the recording. The outcome of the
    // switch is not looked at.
    if ((config == CSystemUnit::kConfigMdHub || config == CSystemUnit::kConfigMdSwitch) &&
        function != kFunctionMd && m_status.playState != kStateRecording &&
        m_status.playState != kStateRecordPause) {
        int out = CSystemUnit::kNone;
        m_systemUnit->SelectFunctionAndWait(kFunctionMd, out);
    }
}

// Chooses the track as follows: the current one, else the first selected one, else track 1. In a
// pause it hands over to Pause, and during a disc change it sends a plain play command without a
// track.
int CMdDeck::Play() {
    const BYTE state = m_status.playState;
    if (state == kStatePlaying) {
        // A state held from before an unanswered request may be stale.
        return m_stateUnknown ? CComponent::Play() : 0;
    }
    if (state == kStatePaused || state == kStateRecordPause) {
        return Pause();
    }
    int track = 0;
    if (state != kStateChangingDiscs) {
        track = m_currentTrack;
        if (track == 0 && m_selectionActive != 0) {
            TrackSelection selection;
            track = GetSelectedTracks(selection, 0) > 0 ? selection.tracks[0] : 1;
        } else if (track == 0) {
            track = 1;
        }
    }
    SelectMdFunction();
    return track > 0 ? CComponent::PlayTrack(0, track) : CComponent::Play();
}

int CMdDeck::PlayTrack(int disc, int track) {
    const int d = disc == 0 ? m_status.disc : disc;
    // Track 0 on the disc already current has nothing to start, so the windows are just told to
    // show that disc.
    if (d == GetCurrentDisc() && m_status.playState != kStateChangingDiscs && track == 0) {
        SendHint(Target(), hint::kSlotChanged, GetCurrentDisc());
        return 0;
    }
    const int slot = SlotOfDisc(d);
    // A last track of 0 in the key means a blank disc, so there is nothing to play. A slot in
    // state kSlotChanged is let through, because its TOC could not be read and the key says
    // nothing about it.
    if (track != 0 && slot != 0 && m_discKeys[static_cast<std::size_t>(slot - 1)].bytes[1] == 0 &&
        m_slotState[static_cast<std::size_t>(slot - 1)] != kSlotChanged && d == GetCurrentDisc()) {
        return 0;
    }
    SelectMdFunction();
    return CComponent::PlayTrack(disc, track);
}

int CMdDeck::Pause() {
    const int function = CurrentFunction();
    const bool stopped = m_status.playState == kStateStopped;
    // Deck A does not go from stop to pause while another function is selected. In other play
    // states the command is sent.
    if (m_address == kAddressA && function != kFunctionMd && stopped) {
        return 0;
    }
    if (stopped) {
        int track = m_currentTrack;
        if (track == 0 && m_selectionActive != 0) {
            TrackSelection selection;
            track = GetSelectedTracks(selection, 0) > 0 ? selection.tracks[0] : 1;
        }
        if (track > 0) {
            SelectMdFunction();
            return PauseAt(0, track);
        }
    }
    SelectMdFunction();
    return CComponent::Pause();
}

int CMdDeck::PauseAt(int disc, int track) {
    const int function = CurrentFunction();
    if (m_address == kAddressA && function != kFunctionMd && m_status.playState == kStateStopped) {
        return 0;
    }
    // A registration of its own starts the dubbing run instead.
    if (RegistrationState() == 1) {
        return m_registration->StartDubbing();
    }
    // A run in progress controls the deck itself, so the request is dropped with 0. States below 0
    // go on like a deck without a registration.
    if (RegistrationState() > 1) {
        return 0;
    }
    const int d = disc == 0 ? m_status.disc : disc;
    if (IsPlayingOrPaused() && d == m_status.disc) {
        return CComponent::Pause();
    }
    return CComponent::PauseAt(d, track);
}

int CMdDeck::Record() {
    const BYTE state = m_status.playState;
    // A deck that stands on a track is stopped first, since OnRecordPause treats standby on an
    // existing track as an overwrite and would end it. The recording states, 27 and 28 among them,
    // are not interrupted.
    if (m_currentTrack != 0 && state != kStateRecording && state != kStateRecordPause &&
        state != 27 && state != 28) {
        Stop();
        PumpMessagesFor(kRecordStopMs);
    }
    m_undo.operation = 0;
    return CComponent::Record();
}

int CMdDeck::Eject(int disc) {
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    // The disc number is passed on only if bit 0 of byte4 is set and the deck does not have
    // exactly one slot. Otherwise the current disc is ejected, whichever one was asked for.
    if (m_info.slotCount != 1 && (m_info.byte4 & 0x01) != 0) {
        return cmd->Eject(disc);
    }
    return cmd->EjectCurrent();
}

void CMdDeck::ResetPlayOrder() {
    StopAndResetPlayOrder(IsPlayingOrPaused(), kStopSettleMs);
}

int CMdDeck::StopAndSendC8() {
    // The pause gives the deck time to stop before the next command reaches it.
    if (m_status.playState != kStateStopped) {
        Stop();
        PumpMessagesFor(kStopSettleMs);
    }
    CDeviceCmd* cmd = Command();
    return cmd != nullptr ? cmd->SendOpC8(0) : CDeviceCmd::kErrClosed;
}

int CMdDeck::GetReadyTrack() {
    return IsReady(0) || m_discChangePending != 0 ? m_currentTrack : 0;
}

// The order bits stay in their place in the byte, so order 1 comes back as 0x08, not as 1.
int CMdDeck::GetPlayOrderBits() {
    return m_status.playMode & 0x18;
}

int CMdDeck::Fader() {
    CDeviceCmd* cmd = Command();
    return cmd != nullptr ? cmd->SendOp0B() : CDeviceCmd::kErrClosed;
}

int CMdDeck::SetDiscRangeA1(int flag) {
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    const int rc = cmd->SendOpA1(flag != 0 ? 0x20 : 0x00);
    if (rc == 0) {
        m_playOrder = flag;
    }
    return rc;
}

// ---- Slots, times and modes ------------------------------------------------

int CMdDeck::GetTime(int disc, int which) {
    // which selects the value: 0 recorded, 1 or 5 still recordable, 2 both together, 3 played of
    // the track, 4 left of the track. With 3600 s recorded, 1200 s recordable and 300 s of extra,
    // 0 gives 3600, 1 gives 900 and 2 gives 4800. -1 means that there is no such time.
    const int d = disc == 0 ? m_status.disc : disc;
    if (d < 1 || d > kSlotCount || !IsSlotPresent(d)) {
        return -1;
    }
    const std::size_t i = static_cast<std::size_t>(d - 1);
    const DiscKey& key = m_discKeys[i];
    const int recorded = m_slotState[i] == kSlotUnread ? 0 : KeySeconds(key);
    switch (which) {
        case 0:
            return recorded;
        case 1:
        case 5:
            return m_recordable[i] - m_recordedExtra[i];
        case 2:
            return recorded + m_recordable[i];
        case 3:
        case 4: {
            // Play times exist just for the disc in the last status; while a change is pending the
            // number may differ from it and is accepted.
            if (d != m_status.disc && m_discChangePending == 0) {
                return -1;
            }
            if (which == 3) {
                return m_status.track == 0 ? 0 : m_playTime;
            }
            if (RegistrationState() != 0) {
                return RegistrationState() == 3 ? m_recordingLength - m_playTime : 0;
            }
            if (m_status.track == 0) {
                return 0;
            }
            const int length = GetTrackLength(0, m_currentTrack);
            // A track of 240 s with 65 s played has 175 s left. An unknown play time, or one at or
            // past the length, has no meaningful rest.
            if (m_playTime < 0 || m_playTime >= length) {
                return -1;
            }
            return length - m_playTime;
        }
        default:
            return -1;
    }
}

// What the three values mean depends on m_timeDisplayMode. A mode without a case leaves them as
// they were, so callers pass variables set to 0.
void CMdDeck::GetTimes(int& total, int& first, int& second, int disc) {
    const int slot = SlotOf(disc);
    if (slot == 0 || m_slotState[static_cast<std::size_t>(slot - 1)] == kSlotEmpty ||
        !IsSlotPresent(slot)) {
        total = first = second = 0;
        return;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const DiscKey& key = m_discKeys[i];
    const int recorded = KeySeconds(key);
    switch (m_timeDisplayMode) {
        case kTimesProgress:
            total = GetTrackCount(disc) + 2;
            first = m_titleProgress;
            second = 0;
            break;
        case kTimesCapacity:
            total = GetTime(slot, 2);
            first = m_slotState[i] == kSlotRead ? recorded : 0;
            second = 0;
            break;
        case kTimesRegistration: {
            int extra = m_recordedExtra[i];
            if (m_status.playState == kStateRecording) {
                extra += m_playTime;
            }
            total = GetTime(slot, 2);
            // With 1800 s recorded, 200 s of extra, 40 s into a running recording and 900 s
            // registered, first is 2040 and second is 2700.
            first = recorded + extra;
            second = recorded + m_registered[i];
            break;
        }
        default:
            break;
    }
}

// While the ready byte is 0 or 1 the count comes from a loaded record only, without registered
// tracks. Otherwise an unread slot, and a current disc that is changing or not ready, give 0. In
// the normal case 8 tracks on the disc and 3 registered make 11.
int CMdDeck::GetTrackCount(int disc) {
    const int slot = SlotOf(disc);
    if (slot == 0) {
        return 0;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    if (m_status.ready == 0 || m_status.ready == 1) {
        return m_recordLoaded[i] != 0 ? CComponent::GetTrackCount(disc) : 0;
    }
    const bool current = slot == GetCurrentDisc();
    if (m_slotState[i] == kSlotUnread || (current && m_status.playState == kStateChangingDiscs) ||
        (current && !IsReady(0) && m_discChangePending == 0)) {
        return 0;
    }
    const int registered = RegistrationState() != 0 ? m_registration->GetSlotTrackCount(slot) : 0;
    return CComponent::GetTrackCount(disc) + registered;
}

int CMdDeck::GetCurrentDisc() {
    return m_discChangePending != 0 ? m_pendingDisc : m_currentDisc;
}

int CMdDeck::GetSlotCount() {
    return m_info.slotCount;
}

BYTE CMdDeck::GetPlayState() {
    return m_status.playState;
}

int CMdDeck::IsDiscPresent(int disc) {
    // Three answers: 1, 0, and -1 when the first byte of the disc list is 0. The result must not
    // be used as a plain truth value, since -1 would pass for a disc.
    if (m_discList[0] == 0) {
        return -1;
    }
    return IsSlotPresent(disc == 0 ? m_currentDisc : disc) ? 1 : 0;
}

// In time mode 1 the value depends on the registration. In state 3 it counts up towards 0: 30 s
// into a recording of 200 s gives -170. States other than 0 and 3 give 0.
int CMdDeck::GetPlayTime() {
    if (m_timeMode != 1) {
        return m_playTime;
    }
    switch (RegistrationState()) {
        case 0:
            return m_status.track != 0 ? m_playTime : 0;
        case 3:
            return m_playTime - m_recordingLength;
        default:
            return 0;
    }
}

int CMdDeck::SetPlayMode(int type, int value) {
    // Starts from the byte sent last as long as the deck has not reported back, so that two
    // settings in quick succession do not undo each other. From 0x00, repeat 1 sends 0x01, and
    // disc range 1 right after it sends 0x21.
    BYTE b = m_sentPlayMode >= 0 ? static_cast<BYTE>(m_sentPlayMode) : m_status.playMode;
    bool send = false;
    switch (type) {
        case 0:
            send = value != m_repeatMode;
            b = static_cast<BYTE>((b & ~0x07) | (value & 0x07));
            break;
        case 1:
            send = value != m_playOrder;
            b = static_cast<BYTE>((b & 0xE7) | ((value & 0x03) << 3));
            break;
        case 2:
            send = value != m_discRange;
            b = static_cast<BYTE>((b & ~0x20) | ((value & 0x01) << 5));
            break;
        case 3:
            send = value != m_playModeBit6;
            b = static_cast<BYTE>((b & ~0x40) | ((value & 0x01) << 6));
            break;
        default:
            break;
    }
    CDeviceCmd* cmd = Command();
    // Nothing is sent for a value already in force or an unknown type. The members themselves
    // change when the deck reports the new mode, not here.
    if (!send || cmd == nullptr) {
        return 0;
    }
    const int rc = cmd->SendOpA1(b);
    if (rc == 0) {
        m_sentPlayMode = b;
    }
    return rc;
}

int CMdDeck::IsReady(int) {
    return m_status.ready == 2 || m_status.ready == 3 ? TRUE : FALSE;
}

void CMdDeck::SetSelectionActive(int flag) {
    // A new selection starts with no edit made at the deck; HandleReport and DecodeStatus set the
    // mark again when they see one.
    if (flag != 0) {
        m_deckEditSeen = 0;
    }
    CComponent::SetSelectionActive(flag);
}

int CMdDeck::SetSelectionOwner(int bits, int on) {
    if (on != 0) {
        m_deckEditSeen = 0;
    }
    return CComponent::SetSelectionOwner(bits, on);
}

// Reads the current disc again into a new record. Much can happen while it waits for the deck, so
// the slot, its state and its record are compared with those found at the start before the result
// is used.
void CMdDeck::ReloadDisc() {
    if (m_discReading != 0) {
        return;  // the disc is being read already
    }
    waitcursor::Scope wait;
    SendHint(CUpdateHint::kSystem, hint::kBusy, 1);
    // Makes a disc change that comes in during the reload leave a note in m_discReadWanted instead
    // of reading the disc at the same time. The note is acted on at the end.
    m_discReading = 1;
    m_discReadWanted = 0;
    const int slot = SlotOf(0);
    const std::size_t i = static_cast<std::size_t>(slot > 0 ? slot - 1 : 0);
    int state = m_slotState[i];
    const int record = m_dbIndex[i];
    // The disc as the reload found it; a disc change that began meanwhile
    // reads the new disc itself.
    const auto unchanged = [&] {
        return SlotOf(0) == slot && m_slotState[i] == state && m_dbIndex[i] == record &&
               m_discChangePending == 0 && m_status.playState != kStateChangingDiscs;
    };
    // The old record stays until the disc is read into a new one.
    CDeviceCmd* cmd = Command();
    if (slot != 0 && cmd != nullptr && ReadToc(slot) == 0) {
        // A disc shown as not read after a run is read whole like any other:
        // the TOC just read is the disc as it is now, every title is read
        // anew, and the owed read-back is then done with.
        const bool owed = m_readBackOwed[i] != 0 && unchanged();
        // Lets the code at the end tell whether the slot still holds the disc the reload began
        // with.
        const unsigned serial = m_discSerial[i];
        if (owed) {
            // Both are set together because unchanged compares the slot with this variable and
            // would otherwise report a change that was made right here.
            m_slotState[i] = state = kSlotRead;
        }
        m_titleProgress = 0;
        const int savedMode = m_timeDisplayMode;
        m_timeDisplayMode = kTimesProgress;
        if (m_remoteEditMode == 0) {
            cmd->SetEditMode(2);
            PumpMessagesFor(kEditModeMs);
        }
        bool reread = false;
        if (unchanged() && RereadIntoNewRecord(slot, [this] { return ReadDiscTextBusy(1); }) >= 0) {
            // The disc as it is now: no edit is left to undo or to read back.
            m_undo.operation = 0;
            m_tocRereadPending = 0;
            reread = true;
        }
        m_timeDisplayMode = savedMode;
        ReadRecordableSeconds(slot);
        if (m_remoteEditMode == 0) {
            cmd->SetEditMode(0);
        }
        if (owed && m_discSerial[i] == serial && m_slotState[i] == kSlotRead && SlotOf(0) == slot) {
            // A successful read settles the owed read-back. After a failed one the slot goes back
            // to unread, as it was marked read above just for the attempt.
            if (reread) {
                m_readBackOwed[i] = 0;
                m_recordedExtra[i] = 0;
            } else {
                m_slotState[i] = kSlotUnread;
            }
            UpdateEditable(slot);
            SendHint(Target(), hint::kTrackCount, GetTrackCount(0));
            SendHint(Target(), hint::kSlotChanged, m_currentDisc);
        }
    }
    m_discReading = 0;
    // A disc change reported during the reload: the disc now in is read.
    if (m_discReadWanted != 0) {
        m_discReadWanted = 0;
        ReadCurrentDisc();
        SendHint(Target(), hint::kSlotChanged, m_currentDisc);
    }
    SendHint(Target(), hint::kDiscListChanged, 0);
    int total = 0, first = 0, second = 0;
    GetTimes(total, first, second, 0);
    SendHint(Target(), hint::kDeckTimes, total, first, second);
    SendHint(CUpdateHint::kSystem, hint::kBusy, 0);
}

// ---- Addresses and times ---------------------------------------------------

void CMdDeck::AddressToGroups(int cluster, int sector, int group, int& out) {
    // Counted in half groups and halved at the end, so that a single sector, 5.5 groups, can be
    // added. Cluster 1, sector 4, group 3 gives (352 + 44 + 6) / 2 = 201.
    out = (cluster * 2 * kGroupsPerCluster + sector * kGroupsPerSectorPair + group * 2) / 2;
}

// The inverse of AddressToGroups for even sectors, the only ones it returns: 201 gives cluster 1,
// rest 25, hence sector 4 and group 3.
void CMdDeck::GroupsToAddress(int groups, int& cluster, int& sector, int& group) {
    cluster = groups / kGroupsPerCluster;
    sector = ((groups % kGroupsPerCluster) / kGroupsPerSectorPair) * 2;
    group = (groups % kGroupsPerCluster) % kGroupsPerSectorPair;
}

// The time is in tenths of a millisecond and is cut down to a whole group. One second is 10000,
// which gives 100000 / 1161 = 86 groups, or cluster 0, sector 14, group 9.
void CMdDeck::TimeToAddress(unsigned time, int& cluster, int& sector, int& group) {
    // In 64 bits: the tenfold of a time past about 71 minutes would wrap.
    const std::uint64_t groups = std::uint64_t{time} * 10u / kGroupUnits;
    GroupsToAddress(static_cast<int>(groups), cluster, sector, group);
}

namespace {

// How many times longer a group lasts in a record mode than in SP. Unknown modes count as SP.
unsigned ModeFactor(int mode) {
    return mode == 1 || mode == 2 ? 2u : mode == 3 ? 4u : 1u;
}

}  // namespace

void CMdDeck::TimeToNearestAddress(unsigned time, int mode, int& cluster, int& sector, int& group) {
    // Rounded, not cut: a time GroupsToTime gave (cut down) comes back to its
    // own group.
    const std::uint64_t units = std::uint64_t{kGroupUnits} * ModeFactor(mode);
    // Seven groups in mode 0 last 812 after cutting. Cut again, 8120 / 1161 would be 6; with half
    // a unit added, 8700 / 1161 gives 7.
    const std::uint64_t groups = (std::uint64_t{time} * 10u + units / 2) / units;
    GroupsToAddress(static_cast<int>(groups), cluster, sector, group);
}

void CMdDeck::GroupsToTime(int cluster, int sector, int group, unsigned& out, int mode) const {
    int groups = 0;
    AddressToGroups(cluster, sector, group, groups);
    if (mode < 0) {
        // A negative mode stands for that of the last status, taken from p6. Cluster 1, sector 4,
        // group 3 is 201 groups and gives 46672 in mode 1, about 4.67 s.
        mode = m_status.p6 == 1 || m_status.p6 == 2 ? 1 : m_status.p6 == 3 ? 3 : 0;
    }
    const unsigned factor = ModeFactor(mode);
    // In 64 bits, so that every position of the address range has its time.
    out = static_cast<unsigned>(static_cast<std::uint64_t>(groups) * kGroupUnits * factor / 10u);
}

// Turns an address into hours, minutes, seconds and frames of 11.6 ms. A cluster outside 0 to
// 0x7FFF returns 1 with a zeroed clock. From 60000 seconds on the result is also 1, but the clock
// is filled in.
int CMdDeck::AddressToClock(int cluster, int sector, int group, MdClock& out) {
    out = MdClock{};
    if (cluster >= 0x8000 || cluster < 0) {
        return 1;
    }
    // Whole seconds and ten-thousandths of each bit, added per bit: the sum
    // is the sum of the rounded-down entries.
    long long s = 0, f = 0;
    auto add = [&](long long tenThousandths) {
        s += tenThousandths / 10000;
        f += tenThousandths % 10000;
    };
    // Bit k of the sector stands for 2^(k-1) sector pairs. Bit 0 is left out, as half a pair has
    // no entry of its own.
    for (int k = 1; k <= 4; ++k) {
        if (sector & (1 << k)) {
            add((1LL << (k - 1)) * kGroupsPerSectorPair * kGroupUnits / 10);
        }
    }
    for (int k = 0; k <= 14; ++k) {
        if (cluster & (1 << k)) {
            add((1LL << k) * kGroupsPerCluster * kGroupUnits / 10);
        }
    }
    s += f / 10000;
    // A remainder that holds at least one full frame is raised by one. Cluster 1 lasts 20433,
    // which is 2 s and a remainder of 433; 433 / 116 is 3, so the frame becomes 4.
    int frame = static_cast<int>((f % 10000) / 116);
    if (frame != 0) {
        ++frame;
        // A remainder of 9976 or more gives 86 before rounding, 87 after.
        if (frame >= 86) {
            frame = 0;
            ++s;
        }
    }
    // The group is added as frames. One subtraction of 86 is enough, since the frame is at most 85
    // before and a group number within a sector pair is at most 10.
    frame += group;
    if (frame >= 86) {
        frame -= 86;
        ++s;
    }
    out.frame = frame;
    out.seconds = static_cast<int>(s % 60);
    out.minutes = static_cast<int>((s / 60) % 60);
    out.hours = static_cast<int>(s / 3600);
    return s >= 60000 ? 1 : 0;
}

// ---- Recording settings ----------------------------------------------------

int CMdDeck::SetRecordOption(int bit, int on) {
    const BYTE options = m_status.recordOptions;
    if (((options >> bit) & 1) == (on != 0 ? 1 : 0)) {
        return 0;
    }
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    // The bit is known to differ at this point, so XOR sets it to the wanted value: bit 0 on
    // options 0x10 gives 0x11. The record mode travels in the same command and must be sent along
    // unchanged.
    if (const int rc = cmd->SetRecordSetting(options ^ (1 << bit), m_status.recordMode); rc != 0) {
        return rc;
    }
    // Reads the options back from the deck instead of assuming them. RefreshStatus does not touch
    // the option fields, so they are taken over separately.
    RefreshStatus();
    TakeRecordOptions(m_status.recordOptions);
    return 0;
}

// Changes the mode on the deck and then corrects the times that depend on it. The current disc's
// recordable time is asked from the deck, while those of the other slots of a changer are worked
// out from the old values.
int CMdDeck::SetRecordMode(int mode) {
    if (mode == m_recordMode) {
        return 0;
    }
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    const int registration = RegistrationState();
    if (const int rc = cmd->SetRecordSetting(m_status.recordOptions, mode); rc != 0) {
        return rc;
    }
    const int old = m_recordMode;
    RefreshStatus();
    m_recordMode = mode;
    const int current = SlotOfDisc(0);
    if (m_discList[0] == 0 || current == 0 ||
        m_discEditable[static_cast<std::size_t>(current - 1)] == 0) {
        return 0;
    }
    // On a changer the other read discs hold more or less time in the new mode.
    if (m_info.slotCount > 1 && ((old ^ mode) & 1) != 0) {
        struct Scale {
            int from, to;
            int mulR, divR, mulG, divG;
        };
        // The first fraction of a row is for the recordable time, the second for the registered
        // one. From mode 0 to mode 3, 1000 s recordable become 4000, and 400 s registered become
        // 100. Between modes 1 and 2 there is no row, and the times stay.
        static constexpr Scale kScales[] = {
            {1, 0, 1, 2, 2, 1}, {3, 0, 1, 4, 4, 1}, {0, 1, 2, 1, 1, 2},
            {3, 2, 1, 2, 2, 1}, {0, 3, 4, 1, 1, 4}, {2, 3, 2, 1, 1, 4},
        };
        const Scale* scale = nullptr;
        for (const Scale& s : kScales) {
            if (s.from == old && s.to == mode) {
                scale = &s;
            }
        }
        for (int slot = 1; scale != nullptr && slot <= m_info.slotCount; ++slot) {
            const std::size_t i = static_cast<std::size_t>(slot - 1);
            // The loaded disc is left out because the deck is asked for its time below. Slots that
            // were not read, have no loaded record or have no positive time hold nothing to
            // convert.
            if (slot == m_status.disc || m_slotState[i] != kSlotRead || m_recordLoaded[i] == 0 ||
                m_recordable[i] <= 0) {
                continue;
            }
            m_recordable[i] = m_recordable[i] * scale->mulR / scale->divR;
            if (m_registered[i] != 0 && registration == 1) {
                m_registered[i] = m_registered[i] * scale->mulG / scale->divG;
            }
        }
    }
    int seconds = 0;
    const int result = cmd->GetTimeValue(current, seconds);
    if (result == 0) {
        m_recordable[static_cast<std::size_t>(current - 1)] = seconds;
    }
    if (registration == 1 && m_registered[static_cast<std::size_t>(current - 1)] != 0) {
        for (int slot = 1; slot <= kSlotCount; ++slot) {
            const std::size_t i = static_cast<std::size_t>(slot - 1);
            // In the new mode the registered tracks may no longer fit. Registered time that
            // reaches the recordable time counts as too much already, and the registration is
            // ended at the first such slot.
            if (m_recordLoaded[i] != 0 && m_recordable[i] != 0 &&
                m_registered[i] >= m_recordable[i]) {
                SendHint(CUpdateHint::kSystem, hint::kError, -8013);
                m_registration->EndRegistration();
                return result;
            }
        }
    }
    if (registration == 1) {
        SendHint(Target(), hint::kTrackCount, GetTrackCount(0));
    }
    SendHint(Target(), hint::kDeckTimes, 0);
    return result;
}

// The copy kept here follows only when the deck accepted the value. which is 1 for the fade-in and
// 2 for the fade-out, as in Init.
int CMdDeck::SetFadeTime(int which, int value) {
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    const int rc = cmd->SetFadeTime(which, value);
    if (rc == 0 && which == 1) {
        m_fadeIn = value;
    } else if (rc == 0 && which == 2) {
        m_fadeOut = value;
    }
    return rc;
}

int CMdDeck::SetRecordLevel(int value) {
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    const int rc = cmd->SetRecordLevel(value);
    if (rc == 0) {
        m_recordLevel = static_cast<BYTE>(value);
    }
    return rc;
}

BOOL CMdDeck::SelectInput(int input) {
    // FALSE also means that the input is selected already, not just that the command failed. A
    // negative m_input is an unknown input and is never taken for the wanted one. m_input itself
    // changes with the next status.
    if (m_input >= 0 && (m_input & 0x0F) == input) {
        return FALSE;
    }
    CDeviceCmd* cmd = Command();
    return cmd != nullptr && cmd->SetInputSource(input, 0) == 0 ? TRUE : FALSE;
}

int CMdDeck::ReadInputLevel(int& out) {
    CDeviceCmd* cmd = Command();
    return cmd != nullptr ? cmd->GetLevelValue(GetInputNibble(), out) : CDeviceCmd::kErrClosed;
}

int CMdDeck::ReadLevelTable(int& io) {
    CDeviceCmd* cmd = Command();
    return cmd != nullptr ? cmd->ExchangeLevelValue(GetInputNibble(), io) : CDeviceCmd::kErrClosed;
}

int CMdDeck::SendC2(int a, int b) {
    CDeviceCmd* cmd = Command();
    return cmd != nullptr ? cmd->SendOpC2(a, b) : CDeviceCmd::kErrClosed;
}

void CMdDeck::SetRemoteEditMode(int mode) {
    if (CDeviceCmd* cmd = Command()) {
        cmd->SetEditMode(mode);
    }
    // While this is set, InEditMode and ReloadDisc neither enter nor leave the edit mode, so that
    // it lasts over several of their calls. It is set even when there is no channel to send the
    // command on.
    m_remoteEditMode = mode != 0 ? 1 : 0;
}

// Clears the way for an edit: an operation the deck has reported is cancelled, the selection
// becomes active and a recording or record pause is stopped. The cancel comes first, before the
// deck gets the stop.
void CMdDeck::PrepareForEdit() {
    CDeviceCmd* cmd = Command();
    if (m_operationReport != 0 && cmd != nullptr) {
        cmd->CancelEdit();
    }
    m_selectionActive = 1;
    if (m_status.playState == kStateRecording || m_status.playState == kStateRecordPause) {
        Stop();
    }
    // A synchro recording of the changer would go on under the edit.
    if (m_synchroSeen != 0 && m_registration != nullptr && m_address == kAddressA) {
        m_registration->StopCdChanger();
    }
}

int CMdDeck::SetEditFlagA(int value) {
    // While this flag is set, HandleReport leaves the data of report 0xC2 unfetched; flag B does
    // the same for 0xCE.
    if (m_editFlagA != value) {
        m_editFlagA = value;
    }
    return m_editFlagA;
}

int CMdDeck::SetEditFlagB(int value) {
    if (m_editFlagB != value) {
        m_editFlagB = value;
    }
    return m_editFlagB;
}

BOOL CMdDeck::CanSelectInput() const {
    // The bit is a restriction: set means that the input cannot be chosen, and OnInputChanged acts
    // only on such decks.
    return (m_info.byte6 & 0x04) == 0 ? TRUE : FALSE;
}

BOOL CMdDeck::IsCapabilityBit3Clear() const {
    return (m_info.byte6 & 0x08) == 0 ? TRUE : FALSE;
}

BOOL CMdDeck::CanRecordDigital() const {
    // All three restriction bits have to be clear. A byte6 of 0x20 allows digital recording, and
    // 0x08 forbids it.
    return (m_info.byte6 & (0x10 | 0x04 | 0x08)) == 0 ? TRUE : FALSE;
}

// With a flag other than 0, bits 0x10 and 0x08 of byte5 must be clear as well. With flag 0 the
// selected input decides: 8 and 9 need digital recording, and other inputs are accepted.
BOOL CMdDeck::CanRecordFromInput(int flag) const {
    if (flag != 0) {
        return (m_info.byte5 & (0x10 | 0x08)) != 0 ? FALSE : CanRecordDigital();
    }
    const int input = GetInputNibble();
    return input == 8 || input == 9 ? CanRecordDigital() : TRUE;
}

int CMdDeck::HasInfoBit5() const {
    return (m_info.byte6 & 0x20) != 0 ? 1 : 0;
}

BOOL CMdDeck::IsSingleDeckIdle() const {
    // Tests bit 0x20 of byte6 and that no timer recording is on; the play state has no part in the
    // answer.
    return HasInfoBit5() != 0 && m_timerRecording == 0 ? TRUE : FALSE;
}

int CMdDeck::GetTocBit1(int disc) const {
    return (GetToc(disc).protection & 0x02) != 0 ? 1 : 0;
}

void CMdDeck::GetRegisteredSlotMask(int& out) const {
    out = 0;
    // States of 0 and below give an empty mask. This test also makes sure that m_registration is
    // set before the loop uses it.
    if (RegistrationState() < 1) {
        return;
    }
    for (int slot = 1; slot <= m_info.slotCount; ++slot) {
        if (m_registration->GetSlotTrackCount(slot) != 0) {
            // Bit slot - 1 stands for a slot: registered tracks in slots 1 and 3 give 0x05.
            out |= 1 << (slot - 1);
        }
    }
}
