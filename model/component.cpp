/*
 * Holds what the components share: requests to the unit, the state of its disc slots, and the
 * titles, lengths and pictures kept in the disc database. Callers name a disc by number, with 0
 * for the current one; SlotOf turns it into a slot and RecordOf into a database record. Slot
 * state, disc key, record index and loaded flag sit in parallel arrays indexed by slot - 1 and
 * must change together. An audio file deck differs throughout: it has the single slot 1, and its
 * album number serves directly as the record index. Transport requests go to the command object
 * and mark the state unknown until the unit reports. Many methods here are plain defaults that a
 * derived component replaces.
 */
#include "model/component.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "link/device_cmd.h"
#include "model/disc_database.h"
#include "model/jacket_files.h"
#include "model/system_unit.h"
#include "model/update_sink.h"
#include "platform/core/folders.h"
#include "platform/core/log.h"
#include "platform/core/message_box.h"
#include "platform/core/messages.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"

namespace fs = std::filesystem;

namespace {

constexpr char kNoDiscTitle[] = "-No Disc-";
constexpr char kTrayOpenTitle[] = "-Tray Open-";
constexpr char kUnloadedTitle[] = "-Unloaded Disc-";

struct CodeText {
    int code;
    UINT id;
};

// Component codes and their string-table texts.
constexpr CodeText kCodeTexts[] = {
    {-8000, 63235}, {-8001, 63218}, {-8002, 63222}, {-8003, 63195}, {-8005, 63234}, {-8006, 63196},
    {-8007, 63188}, {-8008, 63187}, {-8009, 63186}, {-8010, 63198}, {-8011, 63199}, {-8012, 63200},
    {-8013, 63185}, {-8014, 63223}, {-8015, 63204}, {-8016, 63208}, {-8017, 63209}, {-8018, 63236},
    {-8021, 63193}, {-8022, 63237}, {-8023, 63233}, {-8024, 63250}, {-8025, 63238}, {-8026, 63239},
    {-8027, 63221}, {-8028, 63242}, {-8029, 63243}, {-8030, 63244}, {-8032, 63245}, {-8033, 63246},
    {-8034, 63247}, {-8035, 63248}, {-8036, 63249}, {-8037, 63250}, {-8038, 63251}, {-8039, 63216},
    {-8040, 63252}, {-8041, 63206}, {-8042, 63253}, {-8043, 63254}, {-8044, 63255}, {-8045, 63256},
    {-8046, 63257}, {-8047, 63258}, {-8048, 63259}, {-8052, 63197},
};
// The one component code whose text is not in the string table.
constexpr int kFunctionErrorCode = -8019;
constexpr char kFunctionErrorUtf8[] = "FUNCTIONエラー";

}  // namespace

CComponent::CComponent(int address, CommDriver* driver, CUpdateSink* document,
                       CSystemUnit* systemUnit, CDiscDatabase* database)
    : CDevice(address, driver, document), m_systemUnit(systemUnit), m_database(database) {
    // Record index 0 is valid, so -1 stands for no record.
    m_dbIndex.fill(-1);
    m_slotState.fill(kSlotUnread);
    m_jacketFolder = jacket::Folder();
}

CComponent::~CComponent() = default;

// Gives null while there is no driver, even if a command object exists, so callers test the result
// before each use.
CDeviceCmd* CComponent::Command() const {
    return m_driver != nullptr ? m_cmd.get() : nullptr;
}

// Slots count from 1, and 0 means no such slot. With m_currentDisc at 3, disc 0 gives slot 3; a
// disc above kSlotCount gives 0. Callers must test for 0 before indexing with slot - 1.
int CComponent::SlotOf(int disc) const {
    if (IsAudioFileDeck()) {
        return 1;
    }
    const int slot = disc == 0 ? m_currentDisc : disc;
    return slot >= 1 && slot <= kSlotCount ? slot : 0;
}

int CComponent::ReadTocOf(int slot, const char* unit,
                          const std::function<int(CDeviceCmd&, int&)>& ask,
                          const std::function<void(int)>& store) {
    constexpr int kAttempts = 3;
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    if (slot < 1 || slot > kSlotCount) {
        return CDeviceCmd::kErrRefused;
    }
    // The unit may answer with another disc's TOC than the one wanted. If slot 3 is wanted and
    // disc 2 answers first, disc 2 is stored as well and the question is put again, up to three
    // times. An error from ask, or a disc number out of range, ends the read at once.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int disc = 0;
        if (const int rc = ask(*cmd, disc); rc != 0) {
            return rc;
        }
        if (disc < 1 || disc > kSlotCount) {
            logs::Write(std::string(unit) + ": TOC of disc " + std::to_string(disc) + ", dropped");
            return CDeviceCmd::kErrClosed;
        }
        store(disc);
        if (disc == slot) {
            return 0;
        }
    }
    logs::Write(std::string(unit) + ": no TOC of disc " + std::to_string(slot));
    return CDeviceCmd::kErrClosed;
}

// On an audio file deck the number passes through as the record index, with 0 replaced by
// GetCurrentDisc. Elsewhere the slot's m_dbIndex entry is returned, which is -1 while the slot has
// no record.
int CComponent::RecordOf(int disc) {
    if (IsAudioFileDeck()) {
        const int album = disc == 0 ? GetCurrentDisc() : disc;
        return album >= 0 ? album : -1;
    }
    const int slot = SlotOf(disc);
    return slot != 0 ? m_dbIndex[slot - 1] : -1;
}

int CComponent::GetSlotState(int disc) const {
    const int slot = SlotOf(disc);
    return slot != 0 ? m_slotState[slot - 1] : kSlotEmpty;
}

const DiscKey& CComponent::GetDiscKey(int disc) const {
    // A static empty key lets the method return a reference even when there is no slot.
    static const DiscKey kNone{};
    const int slot = SlotOf(disc);
    return slot != 0 ? m_discKeys[slot - 1] : kNone;
}

// ---- Messages --------------------------------------------------------------

UINT CComponent::MessageIdOf(int code) {
    for (const CodeText& entry : kCodeTexts) {
        if (entry.code == code) {
            return entry.id;
        }
    }
    // Code -11012 is left out of both ranges, so unless the table lists it the result is 0 and
    // GetErrorText falls back to CDevice.
    if ((code >= -11020 && code <= -11013) || (code >= -11011 && code <= -11000)) {
        return kTextDatabaseFailed;
    }
    return 0;
}

void CComponent::GetErrorText(int code, std::string& text) {
    if (code == kFunctionErrorCode) {
        // The text is held as UTF-8 here and converted to code page 932 for the callers.
        text = cp932::FromUtf8(kFunctionErrorUtf8);
        return;
    }
    const UINT id = MessageIdOf(code);
    if (id == 0) {
        CDevice::GetErrorText(code, text);
        return;
    }
    text = msgbox::LoadString(id);
}

// ---- Transport -------------------------------------------------------------

// A transport request on the component's command object; kErrClosed while
// the component has none.
int CComponent::Transport(int (CDeviceCmd::*op)()) {
    CDeviceCmd* cmd = Command();
    return cmd != nullptr ? NoteAnswer((cmd->*op)()) : CDeviceCmd::kErrClosed;
}

int CComponent::NoteAnswer(int rc) {
    // The unit answers a transport request with its reports: until one
    // comes, what the request changed is not known.
    if (rc == 0 || rc == CDeviceCmd::kErrNoReply) {
        m_stateUnknown = true;
    }
    return rc;
}

int CComponent::Init() {
    return 0;
}

int CComponent::OnNotify(WPARAM code, LPARAM key) {
    return CDevice::OnNotify(code, key);
}

int CComponent::Stop() {
    // This forgets the marked track's number whatever the request returns; the mark bits in the
    // track words stay until SetTrackMark clears them.
    m_markedTrack = 0;
    return Transport(&CDeviceCmd::Stop);
}

int CComponent::Play() {
    return Transport(&CDeviceCmd::Play);
}

// A disc out of range, an empty slot or a track below the disc's first returns 0 with nothing
// sent, so 0 does not prove that playback began. Track 0 passes the check. When disc 0 leads to no
// valid slot the checks are skipped and the request goes out as it stands.
int CComponent::PlayTrack(int disc, int track) {
    if (disc < 0 || disc > kSlotCount) {
        return 0;
    }
    const int slot = SlotOf(disc);
    if (slot != 0) {
        if (m_slotState[slot - 1] == kSlotEmpty) {
            return 0;
        }
        if (track > 0 && track < m_discKeys[slot - 1].bytes[0]) {
            return 0;
        }
    }
    CDeviceCmd* cmd = Command();
    return cmd != nullptr ? NoteAnswer(cmd->PlayTrack(disc, track, 0)) : CDeviceCmd::kErrClosed;
}

int CComponent::Pause() {
    return Transport(&CDeviceCmd::Pause);
}

int CComponent::PauseAt(int disc, int track) {
    const int slot = SlotOf(disc);
    // Byte 0 of the key is the first track number. Unlike PlayTrack, no test for an empty slot is
    // made here.
    if (slot != 0 && track > 0 && track < m_discKeys[slot - 1].bytes[0]) {
        return 0;
    }
    CDeviceCmd* cmd = Command();
    return cmd != nullptr ? NoteAnswer(cmd->CueTrack(disc, track, 0)) : CDeviceCmd::kErrClosed;
}

int CComponent::NextTrack() {
    return Transport(&CDeviceCmd::NextTrack);
}

int CComponent::PrevTrack() {
    return Transport(&CDeviceCmd::PrevTrack);
}

int CComponent::FastForward() {
    return Transport(&CDeviceCmd::FastForward);
}

int CComponent::FastReverse() {
    return Transport(&CDeviceCmd::FastReverse);
}

int CComponent::EndSearch() {
    return Transport(&CDeviceCmd::EndSearch);
}

int CComponent::Record() {
    return Transport(&CDeviceCmd::Record);
}

int CComponent::Eject(int disc) {
    CDeviceCmd* cmd = Command();
    // The result bypasses NoteAnswer, so an eject does not set m_stateUnknown.
    return cmd != nullptr ? cmd->Eject(disc) : CDeviceCmd::kErrClosed;
}

void CComponent::SendC0Pair() {
    if (CDeviceCmd* cmd = Command()) {
        cmd->SendOpC0(19);
        cmd->SendOpC0(0);
    }
}

void CComponent::LeaveDubbing() {}

void CComponent::EnterDubbing() {}

void CComponent::ResetPlayOrder() {}

// ---- Times and titles ------------------------------------------------------

int CComponent::GetTrackLengthAndAttr(int disc, int track, int& attr) {
    track = TrackOf(track);
    const int record = RecordOf(disc);
    if (m_database == nullptr || record < 0) {
        return kNoLength;
    }
    // The mask keeps the length within 0 to 65535; a negative result such as -1 would come out as
    // 65535.
    const int length = m_database->GetTrackLength(record, track) & 0xFFFF;
    // For track 0, the disc as a whole, attr is not written, so the caller must preset it.
    if (track != 0) {
        attr = m_database->GetTrackAttrB(record, track);
    }
    return length;
}

int CComponent::GetTrackLength(int disc, int track) {
    int attr = 0;
    // The qualified name keeps to this class's own lookup even when a derived component has its
    // own version.
    return CComponent::GetTrackLengthAndAttr(disc, track, attr);
}

int CComponent::GetTime(int /*disc*/, int /*which*/) {
    return 0;
}

void CComponent::GetDiscTitle(int flag, std::string& out, int disc) {
    out.clear();
    if (!IsAudioFileDeck()) {
        const int slot = SlotOf(disc);
        if (slot == 0) {
            return;
        }
        // A slot in the read state goes on to the database; the other states give a fixed text
        // that stands in for a title. An audio file deck skips this test.
        switch (m_slotState[slot - 1]) {
            case kSlotRead:
                break;
            case kSlotTrayOpen:
                out = kTrayOpenTitle;
                return;
            case kSlotUnread:
                out = kUnloadedTitle;
                return;
            default:
                out = kNoDiscTitle;
                return;
        }
    }
    const int record = RecordOf(disc);
    if (m_database == nullptr || record < 0) {
        return;
    }
    std::string a;
    std::string b;
    m_database->GetDiscTitles(record, a, b);
    out = flag != 0 ? a : b;
}

void CComponent::GetDiscSubText(int /*flag*/, std::string& out, int /*disc*/) {
    out.clear();
}

void CComponent::GetTrackTitle(int flag, int track, std::string& out, int disc) {
    out.clear();
    track = TrackOf(track);
    const int record = RecordOf(disc);
    if (m_database == nullptr || record < 0) {
        return;
    }
    if (!IsAudioFileDeck()) {
        // A track beyond the record's count, or a slot not in the read state, leaves the title
        // empty.
        if (m_database->GetTrackCount(record) < track || GetSlotState(disc) != kSlotRead) {
            return;
        }
    }
    std::string a;
    std::string b;
    m_database->GetTrackTitles(record, track, a, b);
    out = flag != 0 ? a : b;
}

int CComponent::SetDiscSubText(int /*flag*/, const std::string& /*text*/, int /*disc*/) {
    return 0;
}

// Covers both a null and a closed database, so code that got 0 from here can use m_database
// without a further null test.
int CComponent::DatabaseState() const {
    return m_database != nullptr && m_database->IsOpen() ? 0 : kDbErrNotOpen;
}

// Database writes report their own failure, so that a typed title or a
// picture name that could not be stored is never taken for stored.
int CComponent::SetDiscTitle(int flag, const std::string& text, int disc) {
    if (const int result = DatabaseState(); result != 0) {
        return result;
    }
    const int record = RecordOf(disc);
    if (record >= 0 && (IsAudioFileDeck() || GetSlotState(disc) == kSlotRead)) {
        // Taking the minimum with 0 turns a positive database result into 0 and passes negative
        // errors on: 1 becomes 0, -11002 stays. When the slot has no record or is not read,
        // nothing is written and the result is also 0.
        return std::min(0, m_database->SetDiscTitle(record, flag == kTitleA ? 0 : 1, text));
    }
    return 0;
}

int CComponent::SetTrackTitle(int flag, int track, const std::string& text, int disc) {
    track = TrackOf(track);
    const int which = flag == kTitleA ? 0 : 1;
    if (IsAudioFileDeck()) {
        if (const int result = DatabaseState(); result != 0) {
            return result;
        }
        const int album = RecordOf(disc);
        return album >= 0 ? std::min(0, m_database->SetTrackTitle(album, track, which, text)) : 0;
    }
    const int slot = SlotOf(disc);
    if (slot == 0) {
        return 0;
    }
    // This test comes before the database check, so a track below the disc's first gives
    // kErrNoTracks even with the database closed.
    if (track < m_discKeys[slot - 1].bytes[0]) {
        return kErrNoTracks;
    }
    if (const int result = DatabaseState(); result != 0) {
        return result;
    }
    const int record = m_dbIndex[slot - 1];
    if (record >= 0 && m_slotState[slot - 1] == kSlotRead &&
        m_database->GetTrackCount(record) >= track) {
        return std::min(0, m_database->SetTrackTitle(record, track, which, text));
    }
    return 0;
}

// ---- Slots and tracks ------------------------------------------------------

int CComponent::RereadIntoNewRecord(int slot, const std::function<int()>& read) {
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const int old = m_dbIndex[i];
    const bool hadRecord = old >= 0 && m_database != nullptr;
    std::string textC, url, jacketSam, jacketOrg;
    int genre = kNewGenre;
    // These fields are fetched before the read and carried over to the new record, so that reading
    // the disc again does not lose them. The old record stays in place until the new one is
    // complete.
    if (hadRecord) {
        m_database->GetDiscTextC(old, textC);
        m_database->GetUrl(old, url);
        m_database->GetJacketSam(old, jacketSam);
        m_database->GetJacketOrg(old, jacketOrg);
        genre = m_database->GetDiscGenre(old);
    }
    // Words, key and loaded flag are copied by value because read() may overwrite them; the copies
    // are put back if the read stops.
    const std::vector<WORD> words = TrackWords(slot);
    const DiscKey key = m_discKeys[i];
    const int loaded = m_recordLoaded[i];
    const int current = m_database != nullptr ? m_database->GetCurrentRecord() : -1;
    const int record = read();
    // Reports handled during the read may have dropped the slot's record.
    const bool same = m_dbIndex[i] == old;
    if (record >= 0 && same) {
        if (hadRecord) {
            m_database->SetDiscTextC(record, textC);
            m_database->SetUrl(record, url);
            m_database->SetDiscGenre(record, genre);
            m_database->SetJacketSam(record, jacketSam);
            m_database->SetJacketOrg(record, jacketOrg);
            // The old record goes last, after its fields have been written to the new one.
            m_database->DeleteRecord(old);
        }
        m_dbIndex[i] = record;
        return record;
    }
    // The new record, or what a read that stopped left of it, goes.
    if (m_database != nullptr) {
        const int made = record >= 0 ? record : m_database->GetCurrentRecord();
        // The current record may be one that was there before the read. It is deleted only if it
        // is not the earlier current record, not the old one and not held by a slot.
        if (made >= 0 && made != current && made != old && !IsDiscIndexLoaded(made)) {
            m_database->DeleteRecord(made);
        }
        if (same) {
            m_database->SetCurrentRecord(current);
        }
    }
    // If the slot's record changed during the read, the saved values are out of date and must not
    // replace the newer ones.
    if (same) {
        TrackWords(slot) = words;
        m_discKeys[i] = key;
        m_recordLoaded[i] = loaded;
    }
    // A read that succeeded for a slot that changed meanwhile gives -1 instead of an index. With
    // old record 12, new record 40 and a slot now at -1, the caller gets -1 and 12 is not touched
    // here.
    return record >= 0 ? -1 : record;
}

int CComponent::GetDiscTrackCount(int disc) {
    const int slot = SlotOf(disc);
    if (slot == 0) {
        return 0;
    }
    const DiscKey& key = m_discKeys[slot - 1];
    if (key.bytes[1] == 0 || (!IsAudioFileDeck() && m_slotState[slot - 1] == kSlotUnread)) {
        return 0;
    }
    // Bytes 0 and 1 are the first and last track, both counted: 3 to 12 makes 10. The lower bound
    // of 0 covers a first track above the last.
    return std::max(0, key.bytes[1] - key.bytes[0] + 1);
}

int CComponent::GetTrackCount(int disc) {
    const int slot = SlotOf(disc);
    // Here the unread test applies to an audio file deck too, unlike in GetDiscTrackCount.
    if (slot == 0 || m_slotState[slot - 1] == kSlotUnread) {
        return 0;
    }
    return GetDiscTrackCount(disc);
}

int CComponent::GetCurrentDisc() {
    return m_currentDisc;
}

int CComponent::GetSlotCount() {
    return kSlotCount;
}

WORD CComponent::GetTrackWord(int track, int disc) {
    const int slot = SlotOf(disc);
    if (slot == 0 || track < 1) {
        return 0;
    }
    if (!IsAudioFileDeck() && m_slotState[slot - 1] != kSlotRead) {
        return 0;
    }
    const std::vector<WORD>& words = TrackWords(slot);
    // The words are indexed by the track number itself, not by track - 1; a track past the end
    // reads as 0.
    return static_cast<std::size_t>(track) < words.size() ? words[track] : 0;
}

void CComponent::SetTrackWord(int track, WORD word, int disc) {
    const int slot = SlotOf(disc);
    if (slot == 0 || track < 1) {
        return;
    }
    if (!IsAudioFileDeck() && m_slotState[slot - 1] != kSlotRead) {
        return;
    }
    std::vector<WORD>& words = TrackWords(slot);
    // An entry of kNoSuchTrack is never overwritten, so marks and selections cannot turn a missing
    // track into a real one.
    if (static_cast<std::size_t>(track) < words.size() && words[track] != kNoSuchTrack) {
        words[track] = word;
    }
}

void CComponent::ReloadDisc() {}

BYTE CComponent::GetPlayState() {
    return 0;
}

int CComponent::GetPlayModeBit5() {
    return m_discRange;
}

int CComponent::GetPlayModeBits34() {
    return m_playOrder;
}

int CComponent::GetPlayModeBits02() {
    return m_repeatMode;
}

int CComponent::IsDiscPresent(int /*disc*/) {
    return -1;
}

int CComponent::SetTimeMode(int mode) {
    const int slot = SlotOf(0);
    if (slot == 0 || m_slotState[slot - 1] == kSlotEmpty) {
        return 0;
    }
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    const int rc = cmd->SetTimeMode(mode);
    // The mode is remembered only after the unit accepted it, so m_timeMode does not run ahead of
    // the unit.
    if (rc == 0) {
        m_timeMode = mode;
    }
    return rc;
}

int CComponent::GetPlayTime() {
    return m_playTime;
}

int CComponent::SetPlayMode(int /*type*/, int /*value*/) {
    return 0;
}

int CComponent::IsReady(int /*disc*/) {
    return 0;
}

void CComponent::SetSelectionActive(int flag) {
    m_selectionActive = flag;
}

int CComponent::SetSelectionOwner(int bits, int on) {
    if (on != 0) {
        m_selectionOwners |= bits;
    } else {
        m_selectionOwners &= ~bits;
    }
    // The selection stays active while any owner bit is set: with bits 1 and 2 set, removing 1
    // leaves 2 and the flag at 1. This overwrites what SetSelectionActive stored.
    m_selectionActive = m_selectionOwners != 0 ? 1 : 0;
    return m_selectionOwners;
}

int CComponent::GetSelectedTracks(TrackSelection& out, int disc) {
    out = TrackSelection{};
    const int count = GetTrackCount(disc);
    int found = 0;
    // The loop stops at 255 entries. Found tracks are packed from index 0 in rising order, and the
    // result tells how many are filled.
    for (int track = 1; track <= count && found < 255; ++track) {
        if (GetTrackWord(track, disc) & kTrackSelected) {
            out.tracks[found++] = track;
        }
    }
    return found;
}

BOOL CComponent::IsTitleEqual(int flag, int which, const std::string& text) {
    std::string title;
    if (which == 0) {
        GetDiscTitle(flag, title, 0);
    } else if (which == 1) {
        GetDiscSubText(flag, title, 0);
    } else {
        // Values from 2 up name tracks shifted by one: 2 is track 1, 3 is track 2. The comparison
        // is with the current disc.
        GetTrackTitle(flag, which - 1, title, 0);
    }
    // Byte-wise equality compares whole characters of either width alike.
    return title == text ? TRUE : FALSE;
}

void CComponent::ClearMark(int track, int disc) {
    const WORD word = GetTrackWord(track, disc);
    // Bits outside kTrackMarkBits, such as the selection, survive. Track 0 is harmless because
    // SetTrackWord ignores it.
    SetTrackWord(track, static_cast<WORD>(word & ~kTrackMarkBits), disc);
}

void CComponent::SetTrackMark(int mark, int track, int on, int disc) {
    if (on != 0) {
        // One track carries the mark at a time, so the previous one is cleared first. For the same
        // track the masking below already replaces the old mark.
        if (m_markedTrack != track) {
            ClearMark(m_markedTrack, disc);
        }
        const WORD word = GetTrackWord(track, disc);
        // The mark is placed from bit 8 upwards: mark 2 is stored as 0x0200 beside the untouched
        // low bits.
        SetTrackWord(track, static_cast<WORD>((word & ~kTrackMarkBits) | (mark << 8)), disc);
        m_markedTrack = track;
        return;
    }
    // Switching off the playing mark with track 0 clears every track of the disc. For another
    // mark, a track below 1 means just the remembered one.
    if (mark == kMarkPlaying) {
        if (track != 0) {
            ClearMark(track, disc);
        } else {
            const int count = GetTrackCount(disc);
            for (int t = 1; t <= count; ++t) {
                ClearMark(t, disc);
            }
        }
    } else {
        ClearMark(track < 1 ? m_markedTrack : track, disc);
    }
    m_markedTrack = 0;
}

void CComponent::SetTrackMark3(int track, int on, int disc) {
    SetTrackMark(kMarkPlaying, track, on, disc);
}

void CComponent::SetTrackMark2(int track, int on, int disc) {
    SetTrackMark(kMarkRecording, track, on, disc);
}

// ---- Jacket pictures -------------------------------------------------------

int CComponent::SetJacketFromFile(const std::string& path, int disc, bool small) {
    if (const int result = DatabaseState(); result != 0) {
        return result;
    }
    // The copy never replaces another picture of the same name: it takes a
    // free name, or the name of the same picture copied before, short enough
    // for the record.
    std::string stored;
    if (!jacket::CopyIntoFolder(path, m_jacketFolder, stored, kJacketWidth)) {
        return kErrJacketCopy;
    }
    // The record keeps the bare file name; GetJacketPath joins it with m_jacketFolder again.
    const std::string name = folders::BaseName(stored);
    const int record = RecordOf(disc);
    if (record < 0) {
        return 0;
    }
    return std::min(
        0, small ? m_database->SetJacketSam(record, name) : m_database->SetJacketOrg(record, name));
}

int CComponent::SetJacketSamFromFile(const std::string& path, int disc) {
    return SetJacketFromFile(path, disc, true);
}

int CComponent::SetJacketOrgFromFile(const std::string& path, int disc) {
    return SetJacketFromFile(path, disc, false);
}

int CComponent::ClearJacketPictures(int disc) {
    if (const int result = DatabaseState(); result != 0) {
        return result;
    }
    const int record = RecordOf(disc);
    if (record < 0) {
        return 0;
    }
    const int sam = m_database->SetJacketSam(record, {});
    const int org = m_database->SetJacketOrg(record, {});
    // Both names are cleared even if the first write fails, and the lower result is returned: 0
    // and -11005 give -11005.
    return std::min({0, sam, org});
}

int CComponent::ClearJacketOrgName(int disc) {
    if (const int result = DatabaseState(); result != 0) {
        return result;
    }
    const int record = RecordOf(disc);
    return record < 0 ? 0 : std::min(0, m_database->SetJacketOrg(record, {}));
}

void CComponent::GetJacketName(std::string& out, int disc, bool small) {
    out.clear();
    const int record = RecordOf(disc);
    if (m_database != nullptr && record >= 0) {
        small ? m_database->GetJacketSam(record, out) : m_database->GetJacketOrg(record, out);
    }
}

void CComponent::GetJacketPath(std::string& out, int disc, bool small) {
    out.clear();
    // A path is given only for a slot in the read state, except on an audio file deck;
    // GetJacketName has no such test.
    if (!IsAudioFileDeck() && GetSlotState(disc) != kSlotRead) {
        return;
    }
    const int record = RecordOf(disc);
    if (m_database == nullptr || record < 0) {
        return;
    }
    fs::path path;
    if (small) {
        m_database->GetJacketSamPath(record, m_jacketFolder, path);
    } else {
        m_database->GetJacketOrgPath(record, m_jacketFolder, path);
    }
    if (!path.empty()) {
        out = folders::TextFromPath(path);
    }
}

void CComponent::GetJacketSamPath(std::string& out, int disc) {
    GetJacketPath(out, disc, true);
}

void CComponent::GetJacketOrgPath(std::string& out, int disc) {
    GetJacketPath(out, disc, false);
}

// ---- Database records ------------------------------------------------------

int CComponent::GetDiscDbIndex(int disc) {
    const int slot = SlotOf(disc);
    // The slot must be read and its record loaded before the index counts; a disc that passes but
    // has no tracks gives kErrDiscBlank instead.
    if (slot == 0 || m_slotState[slot - 1] != kSlotRead || m_recordLoaded[slot - 1] == 0) {
        return kErrDiscNotRead;
    }
    if (GetTrackCount(disc) <= 0) {
        return kErrDiscBlank;
    }
    return m_dbIndex[slot - 1];
}

int CComponent::GetSlotEntry(int disc) {
    const int slot = SlotOf(disc);
    // IsReady returns 0 in this class, so the entry reads as 0 unless a derived component supplies
    // its own answer.
    return slot != 0 && IsReady(0) ? m_discEditable[slot - 1] : 0;
}

int CComponent::GetDiscUrl(std::string& out, int disc) {
    out.clear();
    const int slot = SlotOf(disc);
    if (slot == 0) {
        return 0;
    }
    if (m_slotState[slot - 1] != kSlotRead) {
        // The result has several meanings: a slot state, a negative record index, a track count of
        // 0 or below, or what GetUrl returns. The text stays empty in all cases before the final
        // call.
        return m_slotState[slot - 1];
    }
    if (m_recordLoaded[slot - 1] == 0) {
        return 0;
    }
    const int record = m_dbIndex[slot - 1];
    if (record < 0) {
        return record;
    }
    const int count = GetTrackCount(disc);
    if (count <= 0) {
        return count;
    }
    return m_database != nullptr ? m_database->GetUrl(record, out) : 0;
}

BOOL CComponent::IsDiscIndexLoaded(int index) const {
    // Slots without a record hold -1, so a negative index would match them and has to be refused
    // before the search.
    if (index < 0) {
        return FALSE;
    }
    return std::find(m_dbIndex.begin(), m_dbIndex.end(), index) != m_dbIndex.end() ? TRUE : FALSE;
}

// ---- Changer helpers -------------------------------------------------------

void CComponent::SendHint(int target, int code, int value, int extra0, int extra1, int extra2) {
    if (m_document != nullptr) {
        m_document->Broadcast(target, code, value, extra0, extra1, extra2);
    }
}

bool CComponent::IsSlotPresent(int slot) const {
    // Byte 1 of the disc list has one bit per slot, slot 1 in the lowest: 0x05 means slots 1 and 3
    // hold a disc.
    return slot >= 1 && slot <= kSlotCount && (m_discList[1] & (1u << (slot - 1))) != 0;
}

int CComponent::ReadDiscListOf(int count) {
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    std::vector<DiscListRecord> records;
    const int rc = cmd->ReadDiscList(count, records);
    // The first record alone is kept. If none came, m_discList keeps its earlier contents, so the
    // caller must look at the result too.
    if (!records.empty()) {
        std::copy_n(records[0].data.begin(), m_discList.size(), m_discList.begin());
    }
    return rc;
}

void CComponent::TakePlayModeByte(BYTE mode) {
    // The byte splits into three fields: 0x2A gives repeat 2, play order 1 and disc range 1.
    m_repeatMode = mode & 0x07;
    m_playOrder = (mode >> 3) & 0x03;
    m_discRange = (mode >> 5) & 0x01;
}

int CComponent::CurrentFunction() const {
    // Preset so that a component without a system unit reports kNone.
    int function = CSystemUnit::kNone;
    if (m_systemUnit != nullptr) {
        m_systemUnit->GetCurrentFunction(function);
    }
    return function;
}

void CComponent::StopAndResetPlayOrder(bool playingOrPaused, int settleMs) {
    if (playingOrPaused) {
        Stop();
        // The wait handles messages, so reports that follow the stop can arrive before the play
        // order is changed. Handlers may alter the component's state meanwhile, and callers should
        // not rely on values read before this call.
        PumpMessagesFor(settleMs);
    }
    SetPlayMode(1, 0);
}

void CComponent::PumpMessagesFor(int ms) {
    msg::PumpFor(ms);
}
