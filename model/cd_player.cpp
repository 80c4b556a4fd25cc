/*
 * Keeps a picture of a CD changer on the link (status, one TOC, key and database record per slot)
 * and turns the unit's reports into hints for the windows. Init fills the picture by polling;
 * afterwards OnNotify feeds it from reports, comparing new values with held ones to decide which
 * hints go out. A disc is learnt in a fixed order: ReadToc, BuildDiscKey, LookUpDisc, and for an
 * unknown disc ReadDiscText, which can read the current disc alone. Operations such as SetPlayMode
 * send a request and leave the held state alone until a report confirms it. Several waits and
 * reads let messages through, so held state can change in the middle of a method.
 */
#include "model/cd_player.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "model/disc_database.h"
#include "model/hint_codes.h"
#include "model/system_unit.h"
#include "model/title_text.h"
#include "model/update_sink.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "platform/core/wait_cursor.h"

namespace {

// Requests of a TOC whose reply names another disc.

constexpr int kTrackNone1 = 255;
constexpr int kTrackNone2 = 254;
constexpr int kFunctionCd = CSystemUnit::kFunctionCd;
constexpr int kFunctionTuner = 2;
constexpr BYTE kCdMedium = 1;

// Folds both "no track" codes into 0, so later code needs to test for zero alone: 254 and 255 give
// 0, 12 stays 12.
int StatusTrack(int track) {
    return track == kTrackNone1 || track == kTrackNone2 ? 0 : track;
}

// The pattern must hold exactly one %d. Formatting is done in UTF-8 and the result converted
// afterwards, because the names are kept as code page 932 text. The buffer easily holds the
// longest pattern here with a full int.
std::string Format(const char* utf8, int n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, utf8, n);
    return cp932::FromUtf8(buffer);
}

// The names a disc or track gets when its text does not give one.
std::string DiscName(int block, int disc, bool one) {
    // A unit with a single disc gets a plain name, since a number would tell nothing apart. Block
    // 1 stands for the Latin name, other values for the Japanese one.
    if (one) {
        return cp932::FromUtf8(block == 1 ? "disc" : "ディスク");
    }
    return Format(block == 1 ? "disc%d" : "ディスク%d", disc);
}
std::string ArtistName(int block, int disc) {
    return Format(block == 1 ? "artist%d" : "アーティスト%d", disc);
}
std::string TrackName(int block, int track) {
    return Format(block == 1 ? "track%d" : "トラック%d", track);
}

void Log(const std::string& line) {
    logs::Write("CD changer: " + line);
}

}  // namespace

// Reads ten bytes without a length check, so the caller must have them. The disc number comes high
// byte first: 00 03 is disc 3. The track is still raw here; TakeStatus folds its "no track" codes.
CdStatus CdStatus::FromPayload(const BYTE* p) {
    CdStatus s;
    s.disc = p[0] << 8 | p[1];
    s.track = p[2];
    s.p3 = p[3];
    s.playState = p[4];
    s.p5 = p[5];
    s.changer = p[6];
    s.playMode = p[7];
    s.p8 = p[8];
    s.p9 = p[9];
    return s;
}

// Reads eleven bytes, q[0] to q[10], which the caller must have; the four time bytes are q[5] to
// q[8].
CdTocRecord CdTocRecord::FromPayload(const BYTE* q) {
    CdTocRecord t;
    t.disc = q[0] << 8 | q[1];
    t.loaded = q[2];
    t.first = q[3];
    t.last = q[4];
    std::copy(q + 5, q + 9, t.time);
    t.cdText = q[9];
    t.ready = q[10];
    return t;
}

CCdPlayer::CCdPlayer(int address, CommDriver* driver, CUpdateSink* document,
                     CSystemUnit* systemUnit, CDiscDatabase* database)
    : CComponent(address, driver, document, systemUnit, database) {
    // A play time of -1 means not known, as opposed to 0 seconds; a pending eject of 0 means none,
    // since discs count from 1.
    m_kind = kKindCdChanger;
    m_playTime = -1;
    m_pendingEject = 0;
}

// Takes back the announcement Init made with 1. Without a command object there is nobody to tell.
CCdPlayer::~CCdPlayer() {
    if (CDeviceCmd* cmd = Command()) {
        cmd->AnnounceComponent(0);
    }
}

// The layout is relied on elsewhere: GetTrackCount returns bytes[1], Play takes its first track
// from bytes[0], and GetTime reads minutes and seconds from bytes[3] and bytes[4]. First track 1,
// last 12 and times 0, 45, 30, 0 give the key 1, 12, 0, 45, 30, 0.
void CCdPlayer::BuildDiscKey(const CdTocRecord& toc, DiscKey& key) {
    key.bytes[0] = toc.first;
    key.bytes[1] = toc.last;
    std::copy(toc.time, toc.time + 4, key.bytes + 2);
}

// A disc that maps to no slot yields a shared default record, so callers need no null test. For a
// real slot the reference points into m_toc and changes with the next TOC read; copy it if it must
// outlast one. Slots count from 1, the array from 0.
const CdTocRecord& CCdPlayer::GetToc(int disc) const {
    static const CdTocRecord kNone{};
    const int slot = SlotOf(disc);
    return slot != 0 ? m_toc[slot - 1] : kNone;
}

// ---- Helpers ---------------------------------------------------------------

int CCdPlayer::Configuration() const {
    return m_systemUnit != nullptr ? m_systemUnit->GetConfiguration() : CSystemUnit::kConfigSystem;
}

bool CCdPlayer::IsPlayingOrPaused() const {
    return m_status.playState == kStatePlaying || m_status.playState == kStatePaused;
}

// A status naming a disc outside 0 to kSlotCount is refused whole, because its disc number later
// indexes the slot arrays. Disc 0 is accepted and means no current disc. m_currentDisc and
// m_currentTrack are not touched here; the callers copy them when they are ready to.
bool CCdPlayer::TakeStatus(const CdStatus& status) {
    if (status.disc < 0 || status.disc > kSlotCount) {
        Log("status names disc " + std::to_string(status.disc) + ", dropped");
        return false;
    }
    m_status = status;
    m_status.track = StatusTrack(status.track);
    return true;
}

// Brings the polled reply into the byte layout of a status report, so that FromPayload is the one
// decoder for both. The disc is one value in the reply but two bytes in the layout, which shifts
// the rest by one: disc 3 fills p[0]=0 and p[1]=3, and the track in v[1] lands in p[2]. A result
// of 0 means the unit answered; if TakeStatus refused the reply, m_status still holds the old
// values.
int CCdPlayer::ReadStatus() {
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    CdPlayState reply;
    if (const int rc = cmd->GetCdPlayState(reply); rc != 0) {
        return rc;
    }
    BYTE p[CdStatus::kSize];
    p[0] = static_cast<BYTE>(reply.v[0] >> 8);
    p[1] = static_cast<BYTE>(reply.v[0] & 0xFF);
    for (int i = 1; i < CdPlayState::kCount; ++i) {
        p[i + 1] = static_cast<BYTE>(reply.v[static_cast<std::size_t>(i)]);
    }
    TakeStatus(CdStatus::FromPayload(p));
    return 0;
}

// Hands ReadTocOf two steps: the first sends the request and passes back the disc the reply names,
// the second stores the reply under the disc it is given. As in ReadStatus, the two-byte disc
// number shifts the other values up by one.
int CCdPlayer::ReadToc(int slot) {
    CdToc reply;
    return ReadTocOf(
        slot, "CD changer",
        [&](CDeviceCmd& cmd, int& disc) {
            const int rc = cmd.GetCdToc(slot, reply);
            disc = reply.v[0];
            return rc;
        },
        [&](int disc) {
            BYTE q[CdTocRecord::kSize];
            q[0] = static_cast<BYTE>(disc >> 8);
            q[1] = static_cast<BYTE>(disc & 0xFF);
            for (int i = 1; i < CdToc::kCount; ++i) {
                q[i + 1] = static_cast<BYTE>(reply.v[static_cast<std::size_t>(i)]);
            }
            m_toc[static_cast<std::size_t>(disc - 1)] = CdTocRecord::FromPayload(q);
        });
}

// Ties a slot to its database record by the disc's key; m_discKeys and m_toc of the slot must be
// filled before. False means the disc is unknown, or known but incomplete while another disc is
// current, and in both cases the slot's record index is left as it was.
bool CCdPlayer::LookUpDisc(int slot) {
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const int record = m_database != nullptr ? m_database->FindDiscByKey(&m_discKeys[i]) : -1;
    if (record < 0) {
        return false;
    }
    // An add cut off before its link left it out of the list of discs.
    m_database->ListDisc(record);
    // Copied, not referenced: reports handled during the track reads below can overwrite m_toc,
    // and the loop needs one steady first and last track.
    const CdTocRecord toc = m_toc[i];
    // A record that a read cut off left short is completed; only the
    // current disc's text and times can be read, so another disc stays
    // unread until its turn.
    std::vector<int> unread;
    m_database->GetUnreadTracks(record, toc.last, unread);
    if (!unread.empty() && slot != m_currentDisc) {
        return false;
    }
    std::vector<WORD>& words = TrackWords(slot);
    // One word per track number, with index 0 for the disc itself. A disc with first track 3 and
    // last track 10 gets 11 words, of which 1 and 2 are marked as tracks that do not exist.
    words.assign(static_cast<std::size_t>(toc.last) + 1, 0);
    for (int t = 1; t < toc.first && t <= toc.last; ++t) {
        words[static_cast<std::size_t>(t)] = kNoSuchTrack;
    }
    m_dbIndex[i] = record;
    m_recordLoaded[i] = 1;
    if (slot == m_currentDisc) {
        m_database->SetCurrentRecord(record);
    }
    // Completing a record takes several requests to the unit, so the player counts as busy
    // meanwhile. If a read is aborted, the loop stops and the tracks not reached stay as they
    // were; the slot still counts as found.
    if (!unread.empty()) {
        m_busy = 1;
        for (const int t : unread) {
            TrackInfo track;
            // Reports handled during the reads may have dropped the record.
            if (ReadTrackInfo(toc, t, track) != 0 || m_dbIndex[i] != record) {
                break;
            }
            m_database->CompleteTrack(record, t, track);
        }
        m_busy = 0;
        SendHint(CUpdateHint::kSystem, hint::kDiscTexts, record);
    }
    return true;
}

// The two bytes of the disc number arrive swapped within the key: 0x0300 is disc 3, while 0x0003
// would be disc 768 and is dropped. A result of 0 tells OnNotify to ignore the report.
int CCdPlayer::ReportedDisc(LPARAM key, WPARAM code) const {
    const int disc = static_cast<int>((key & 0xFF) << 8 | ((key >> 8) & 0xFF));
    if (disc < 1 || disc > kSlotCount) {
        char line[64];
        std::snprintf(line, sizeof line, "report %04X names disc %d, dropped",
                      static_cast<unsigned>(code), disc);
        Log(line);
        return 0;
    }
    return disc;
}

// ---- Start-up --------------------------------------------------------------

int CCdPlayer::Init() {
    // Without a command object start-up succeeds and leaves the player with its initial state.
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return 0;
    }
    // 1. The disc count and the status.
    ChangerStatus changer;
    if (const int rc = cmd->GetChangerStatus(changer); rc != 0) {
        return rc;
    }
    // The count bounds loops over arrays of kSlotCount entries, so a larger figure from the unit
    // must not get through.
    m_discCount = std::clamp(changer.v[0], 0, kSlotCount);
    if (m_discCount != changer.v[0]) {
        Log("changer holds " + std::to_string(changer.v[0]) + " discs, taken as " +
            std::to_string(m_discCount));
    }
    if (const int rc = ReadStatus(); rc != 0) {
        return rc;
    }
    // A changer that leaves a request unanswered is asked nothing more here:
    // its unread discs stay unread until a report or the user asks for them,
    // and the start-up goes on with the next unit at once.
    const int unanswered = cmd->GetNoReplyCount();
    // Compares the count of unanswered requests with its value from just after the first two
    // succeeded. One silence from here on is enough to skip the remaining optional requests.
    const auto silent = [cmd, unanswered] { return cmd->GetNoReplyCount() != unanswered; };
    // 2. The changer settles.
    const bool listed = m_systemUnit != nullptr && !m_systemUnit->IsUnlisted();
    const int listResult = ReadDiscListOf(m_discCount);
    if (listResult == CDeviceCmd::kErrAborted) {
        return listResult;
    }
    // The high nibble of the changer byte must be 2: 0x23 is settled, 0x13 is not.
    auto settled = [this] { return (m_status.changer & 0xF0) == 0x20; };
    // Decides whether to wait at all. A listed unit is waited for when its disc list was read, is
    // filled in and the changer has not settled. An unlisted one is waited for only while the CD
    // function is selected and no disc change is under way. A silent changer is not waited for.
    bool wait = silent() ? false
                : listed ? listResult == 0 && m_discList[0] != 0 && !settled()
                         : CurrentFunction() == kFunctionCd &&
                               m_status.playState != kStateChangingDiscs && !settled() &&
                               m_discList[0] != 0;
    // The limit is tested before a pass with a counter from 0, so at most kSettlePasses + 1 passes
    // run; a limit of 10 would allow 11. Start-up then goes on with the unsettled changer.
    // Selecting the tuner on a listed unit, or a disc change, ends the wait early.
    for (int passes = 0; wait; ++passes) {
        if ((listed && CurrentFunction() == kFunctionTuner) ||
            m_status.playState == kStateChangingDiscs || passes > kSettlePasses) {
            break;
        }
        PumpMessagesFor(kSettleFirstMs);
        // A changer that no longer answers, or a link that closed (during a
        // wait, or before a request, whose send then fails), will not settle:
        // start-up goes on with what it has. A busy changer may refuse.
        const auto gone = [](int rc) { return rc != 0 && rc != CDeviceCmd::kErrRefused; };
        // Status and disc list are both renewed in a pass, since the condition at its end needs
        // both. An abort leaves Init altogether, whereas a lost answer merely ends the wait.
        int rc = ReadStatus();
        if (rc == CDeviceCmd::kErrAborted) {
            return rc;
        }
        if (gone(rc)) {
            Log("no status while the changer settles, the wait ends");
            break;
        }
        PumpMessagesFor(kSettleSecondMs);
        rc = ReadDiscListOf(m_discCount);
        if (rc == CDeviceCmd::kErrAborted) {
            return rc;
        }
        if (gone(rc)) {
            Log("no disc list while the changer settles, the wait ends");
            break;
        }
        wait = m_discList[0] != 0 && !settled();
    }
    // 3. The current disc and track, the play mode.
    m_currentDisc = m_status.disc;
    m_currentTrack = m_status.track;
    if (m_currentTrack != 0) {
        SetTrackMark3(m_currentTrack, 1, 0);
    }
    TakePlayModeByte(m_status.playMode);
    // 4. Only Continue is kept.
    if (m_playOrder != 0 && !silent()) {
        StopAndResetPlayOrder(m_status.playState != kStateStopped, kStopSettleMs);
    }
    // 5. The discs.
    for (int slot = 1; slot <= m_discCount; ++slot) {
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
            continue;
        }
        // Without a usable TOC no key can be built, so the slot keeps the state it had.
        // OnTrayClosed likewise treats a loaded byte of 0xFF as a disc not read yet.
        if (rc != 0 || m_toc[i].loaded == 0 || m_toc[i].loaded == 0xFF) {
            continue;
        }
        BuildDiscKey(m_toc[i], m_discKeys[i]);
        if (LookUpDisc(slot)) {
            m_slotState[i] = kSlotRead;
        } else if (slot == m_currentDisc) {
            // Must be set before the text is read: ReadDiscText asks GetTrackCount for the number
            // of tracks, and that gives 0 while the slot is marked unread.
            m_slotState[i] = kSlotRead;
            if (const int record = ReadDiscTextBusy(1); record >= 0) {
                m_dbIndex[i] = record;
            }
        } else {
            // Text can be requested for the current disc alone, so an unknown disc in another slot
            // waits until it becomes current; OnDiscLoaded then reads it.
            m_slotState[i] = kSlotUnread;
        }
    }
    // 6.-8.
    cmd->AnnounceComponent(1);
    SendHint(CUpdateHint::kCdChanger, hint::kPlayState, m_status.playState);
    if (m_currentDisc != 0 && m_currentTrack != 0) {
        SetTrackMark3(m_currentTrack, 1, 0);
    }
    cmd->AnnounceComponent(1);
    // Reading the discs may have taken long, so the status is asked for once more, and the track
    // and play mode are brought in line with it.
    if (!silent()) {
        ReadStatus();
    }
    if (m_status.track == 0) {
        m_currentTrack = 0;
    }
    if (m_status.playState == kStateChangingDiscs && SlotOf(0) != 0) {
        m_slotState[static_cast<std::size_t>(SlotOf(0) - 1)] = kSlotTrayOpen;
    }
    TakePlayModeByte(m_status.playMode);
    // A silent changer does not make Init fail. The fact is only noted here, and
    // TellSilenceAtStart passes it on when it is called.
    m_silentAtStart = silent();
    return 0;
}

// Reports a silence noted by Init. If a notification from the unit has arrived in between,
// OnNotify has cleared the flag and nothing is shown.
void CCdPlayer::TellSilenceAtStart() {
    if (m_silentAtStart) {
        TellSilenceOnce();
    }
    m_silentAtStart = false;
}

// One message per silence, however many requests go unanswered. The flag is cleared by the next
// notification accepted in OnNotify or by an answered check in ConfirmDiscRequest, after which a
// new silence is told again.
void CCdPlayer::TellSilenceOnce() {
    if (!m_silenceTold) {
        m_silenceTold = true;
        SendHint(CUpdateHint::kSystem, hint::kError, CDeviceCmd::kErrNoReply);
    }
}

// ---- Disc text -------------------------------------------------------------

int CCdPlayer::ReadDiscTextBusy(int flag) {
    // With flag 0 m_busy is not raised here, but it is cleared at the end in both cases, also when
    // the read fails.
    if (flag != 0) {
        m_busy = 1;
    }
    const int result = ReadDiscText();
    m_busy = 0;
    return result;
}

// Fills title and artist of the current disc from one text block. Block 1 is folded by
// FoldLatin1Title and goes to titleA, another block goes to titleB. The artist goes to textC for
// either, so when ReadDiscText reads block 1 and then block 2, the second artist stands. The
// caller need only look for kErrAborted: after other errors the default names are in place.
int CCdPlayer::ReadCdDiscText(DiscInfo& info, int block) {
    CDeviceCmd* cmd = Command();
    if (m_abortRequested != 0 || cmd == nullptr) {
        return CDeviceCmd::kErrAborted;
    }
    // A block without a title or artist gets the default name, however the
    // unit says so.
    std::string text;
    int rc = cmd->ReadText(m_currentDisc, 0, block, text);
    if (rc == CDeviceCmd::kErrAborted) {
        return rc;
    }
    if (rc != 0 || text.empty()) {
        text = DiscName(block, m_currentDisc, false);
    }
    std::string title = text;
    if (block == 1) {
        FoldLatin1Title(text, title);
        CopyText(info.titleA, title);
    } else {
        CopyText(info.titleB, title);
    }
    // An abort can be requested while the title is being read, so it is tested again before the
    // next request goes out.
    if (m_abortRequested != 0) {
        return CDeviceCmd::kErrAborted;
    }
    rc = cmd->ReadTextAlt(m_currentDisc, block, text);
    if (rc == CDeviceCmd::kErrAborted) {
        return rc;
    }
    if (rc != 0 || text.empty()) {
        text = ArtistName(block, m_currentDisc);
    }
    std::string artist = text;
    if (block == 1) {
        FoldLatin1Title(text, artist);
    }
    CopyText(info.textC, artist);
    CopyText(info.jacketSam, "");
    CopyText(info.jacketOrg, "");
    CopyText(info.url, "");
    return rc;
}

// Works as ReadCdDiscText does, for one track of the current disc: an empty or failed text is
// replaced by the numbered default name, and the result matters to the caller only when it is
// kErrAborted.
int CCdPlayer::ReadCdTrackText(TrackInfo& info, int block, int track) {
    CDeviceCmd* cmd = Command();
    if (m_abortRequested != 0 || cmd == nullptr) {
        return CDeviceCmd::kErrAborted;
    }
    std::string text;
    const int rc = cmd->ReadText(m_currentDisc, track, block, text);
    if (rc == CDeviceCmd::kErrAborted) {
        return rc;
    }
    if (rc != 0 || text.empty()) {
        text = TrackName(block, track);
    }
    if (block == 1) {
        std::string folded;
        FoldLatin1Title(text, folded);
        CopyText(info.titleA, folded);
    } else {
        CopyText(info.titleB, text);
    }
    return rc;
}

// The high nibble of the ready byte tells which text blocks the disc carries: 2 for block 1, 3 for
// block 2, 4 for both. A ready byte of 0x31 therefore gives true for block 2 and false for block
// 1, provided the TOC reports CD text at all.
bool CCdPlayer::HasTextBlock(const CdTocRecord& toc, int block) {
    const int nibble = toc.ready & 0xF0;
    return toc.HasCdText() && (nibble == 0x40 || nibble == (block == 1 ? 0x20 : 0x30));
}

// Builds one track's record from scratch. The requests go to m_currentDisc, so toc must be that
// disc's. Anything other than 0 means the read was aborted and the record is not to be stored; a
// failed text or time request still gives 0, with a default name or kNoLength in its place.
int CCdPlayer::ReadTrackInfo(const CdTocRecord& toc, int t, TrackInfo& track) {
    track = TrackInfo{};
    track.attrC = kCdMedium;
    // Numbers below the disc's first track are kept as entries without title or length, so that a
    // track's number and its place in the record agree.
    if (t < toc.first) {
        track.length = kNoLength;
        return 0;
    }
    const bool block1 = HasTextBlock(toc, 1);
    const bool block2 = HasTextBlock(toc, 2);
    // Default names go in for both languages first, so a disc with one text block, or none, still
    // has both titles.
    CopyText(track.titleA, TrackName(1, t));
    CopyText(track.titleB, TrackName(2, t));
    if ((block1 && ReadCdTrackText(track, 1, t) == CDeviceCmd::kErrAborted) ||
        (block2 && ReadCdTrackText(track, 2, t) == CDeviceCmd::kErrAborted)) {
        return -1;
    }
    CDeviceCmd* cmd = Command();
    if (m_abortRequested != 0 || cmd == nullptr) {
        return CDeviceCmd::kErrAborted;
    }
    TrackTime time;
    const int rc = cmd->ReadTrackTime(m_currentDisc, t, time);
    if (rc == CDeviceCmd::kErrAborted) {
        return -1;
    }
    // Three bytes of 255 mean the unit knows no time. 1:02:03 becomes 3723 seconds. The cap at
    // 65534 keeps the value within a WORD: 20 hours are 72000 seconds, which would otherwise wrap
    // to 6464.
    const int h = time.v[2], m = time.v[3], s = time.v[4];
    track.length = rc != 0 || (h == 255 && m == 255 && s == 255)
                       ? kNoLength
                       : static_cast<WORD>(std::min(h * 3600 + m * 60 + s, 0xFFFE));
    return 0;
}

// Reads the current disc into a new database record and returns the record's index; callers take a
// negative result as failure. Disc texts are read before the record is added, so an abort up to
// there leaves nothing behind. An abort among the tracks leaves a short record, which LookUpDisc
// completes when it next finds the disc current.
int CCdPlayer::ReadDiscText() {
    if (m_abortRequested != 0) {
        return -1;
    }
    CDeviceCmd* cmd = Command();
    const int slot = SlotOf(0);
    if (cmd == nullptr || slot == 0 || m_database == nullptr) {
        return -1;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    if (ReadToc(slot) == CDeviceCmd::kErrAborted) {
        return -1;
    }
    const CdTocRecord& toc = m_toc[i];
    BuildDiscKey(toc, m_discKeys[i]);
    const int count = GetTrackCount(0);

    DiscInfo info;
    info.genre = kNewGenre;
    info.attribute = kCdMedium;
    info.key = m_discKeys[i];
    std::vector<WORD>& words = TrackWords(slot);
    // Starts with the word for the disc itself; the loop appends one per track, so words[t]
    // belongs to track t.
    words.assign(1, 0);

    const bool one = m_discCount == 1;
    const bool block1 = HasTextBlock(toc, 1);
    const bool block2 = HasTextBlock(toc, 2);
    CopyText(info.titleA, DiscName(1, m_currentDisc, one));
    CopyText(info.titleB, DiscName(2, m_currentDisc, one));
    CopyText(info.textC, ArtistName(1, m_currentDisc));
    if ((block1 && ReadCdDiscText(info, 1) == CDeviceCmd::kErrAborted) ||
        (block2 && ReadCdDiscText(info, 2) == CDeviceCmd::kErrAborted)) {
        return -1;
    }

    const int record = m_database->AddDisc(info);
    if (record < 0) {
        return record;
    }
    m_database->SetDiscText340(record, {});
    // Has to come before the loop, whose database calls pass -1 in place of the record's index.
    m_database->SetCurrentRecord(record);

    for (int t = 1; t <= count; ++t) {
        m_database->InsertBlankTrack(-1, t - 1);
        TrackInfo track;
        if (const int rc = ReadTrackInfo(toc, t, track); rc != 0) {
            return rc;
        }
        m_database->SetTrackInfo(-1, t, &track, 1);
        words.push_back(t < toc.first ? kNoSuchTrack : 0);
    }
    m_recordLoaded[i] = 1;
    SendHint(CUpdateHint::kSystem, hint::kDiscTexts, record);
    return record;
}

// ---- Status ----------------------------------------------------------------

int CCdPlayer::RefreshStatus() {
    // Polls the status and takes over disc and track, but sends no hint beyond the busy one and
    // sets no track marks; OnStatusReport does those. Busy goes out only when bits 0x30 of the
    // changer byte change: from 0x20 to 0x10 gives busy 1, back to 0x20 gives busy 0, and 0x30
    // gives no hint.
    const CdStatus previous = m_status;
    if (const int rc = ReadStatus(); rc != 0) {
        return rc;
    }
    m_currentDisc = m_status.disc;
    m_currentTrack = m_status.track;
    if (((previous.changer ^ m_status.changer) & 0x30) != 0) {
        switch (m_status.changer & 0x30) {
            case 0x00:
            case 0x20:
                SendHint(CUpdateHint::kSystem, hint::kBusy, 0);
                break;
            case 0x10:
                SendHint(CUpdateHint::kSystem, hint::kBusy, 1);
                break;
            default:
                break;
        }
    }
    return 0;
}

void CCdPlayer::ReloadDisc() {
    const int slot = SlotOf(0);
    // A disc whose read failed has no TOC yet; a reload is how it gets read.
    if (slot == 0 || m_status.playState == kStateChangingDiscs ||
        (m_toc[slot - 1].ready == 0 && m_slotState[slot - 1] != kSlotUnread)) {
        return;
    }
    waitcursor::Scope wait;
    SendHint(CUpdateHint::kSystem, hint::kBusy, 1);
    // The windows are told that the reload ended whichever way it ends; the
    // old record stays until the disc is read into a new one.
    if (RefreshStatus() != CDeviceCmd::kErrAborted) {
        // Looked up again because the refresh may have made another disc current.
        const int current = SlotOf(0);
        if (current != 0 && ReadToc(current) == 0) {
            const std::size_t i = static_cast<std::size_t>(current - 1);
            if (m_slotState[i] == kSlotUnread && IsSlotPresent(current)) {
                // Read now for the first time: its key, and its record if known.
                BuildDiscKey(m_toc[i], m_discKeys[i]);
                // Set ahead of the lookup and text read for the same reason as in Init: an unread
                // slot counts as having no tracks.
                m_slotState[i] = kSlotRead;
                if (!LookUpDisc(current)) {
                    RereadIntoNewRecord(current, [this] { return ReadDiscTextBusy(1); });
                }
            } else {
                RereadIntoNewRecord(current, [this] { return ReadDiscTextBusy(1); });
            }
        }
    }
    SendHint(CUpdateHint::kSystem, hint::kBusy, 0);
    SendHint(CUpdateHint::kCdChanger, hint::kDiscReread, 0);
}

// Runs after report 0x52. The first loop still uses the old m_currentDisc and settles the other
// slots; only then does RefreshStatus bring in the new disc. A current slot already marked read is
// left alone, otherwise its TOC, key and record are fetched in that order.
void CCdPlayer::OnDiscLoaded() {
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        if (slot == m_currentDisc) {
            continue;
        }
        int& state = m_slotState[static_cast<std::size_t>(slot - 1)];
        if (!IsSlotPresent(slot)) {
            state = kSlotEmpty;
        } else if (state == kSlotTrayOpen) {
            state = kSlotChanged;
        }
    }
    if (IsPlayingOrPaused()) {
        SetTrackMark3(m_currentTrack, 1, 0);
    }
    RefreshStatus();
    const int slot = SlotOf(0);
    if (slot == 0 || m_slotState[static_cast<std::size_t>(slot - 1)] == kSlotRead) {
        return;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    if (ReadToc(slot) != 0) {
        // Not read: shown so, and a reload reads it.
        m_slotState[i] = kSlotUnread;
        return;
    }
    BuildDiscKey(m_toc[i], m_discKeys[i]);
    m_slotState[i] = kSlotRead;
    if (!LookUpDisc(slot)) {
        if (const int record = ReadDiscTextBusy(1); record >= 0) {
            m_dbIndex[i] = record;
        }
    }
}

// Forgets the TOC, key and track of the current slot, since its disc is on its way out. A
// tray-open mark on another slot is turned into unread, so afterwards no slot but the current one
// carries that mark.
void CCdPlayer::OnDiscChanging() {
    const int current = SlotOf(0);
    if (current != 0) {
        const std::size_t i = static_cast<std::size_t>(current - 1);
        m_slotState[i] = kSlotTrayOpen;
        m_toc[i] = CdTocRecord{};
        m_discKeys[i] = DiscKey{};
        m_currentTrack = 0;
        // Cleared in m_status as well, so that OnStatusReport, which compares it with the previous
        // status after this call, sees the track as gone.
        m_status.track = 0;
    }
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        if (slot == current) {
            continue;
        }
        int& state = m_slotState[static_cast<std::size_t>(slot - 1)];
        if (!IsSlotPresent(slot)) {
            state = kSlotEmpty;
        } else if (state == kSlotTrayOpen) {
            state = kSlotUnread;
        }
    }
    SendHint(CUpdateHint::kCdChanger, hint::kDiscChanging, 0);
}

// The play mode byte holds the repeat mode in bits 0 to 2, the play order in bits 3 and 4 and the
// disc range in bit 5. 0x2A is range 1, order 1 and repeat 2. Changed fields are found by XOR with
// the previous byte. Orders 1 and 2 lead to a kErrPlayOrder hint instead of the usual one, even
// when the byte is unchanged, as long as no dubbing runs and the CD function is selected.
void CCdPlayer::OnPlayModeChanged(BYTE previous) {
    const BYTE b = m_status.playMode;
    const bool cd = CurrentFunction() == kFunctionCd;
    const int order = b & 0x18;
    auto warn = [this] { SendHint(CUpdateHint::kSystem, hint::kError, kErrPlayOrder, 1); };
    if (b == previous) {
        if (m_dubbingActive == 0 && cd && (order == 0x08 || order == 0x10)) {
            warn();
        }
        return;
    }
    if (((b ^ previous) & 0x20) != 0) {
        m_discRange = (b >> 5) & 0x01;
        SendHint(CUpdateHint::kCdChanger, hint::kDiscRange, m_discRange);
        if (order != 0) {
            if (m_dubbingActive == 0) {
                m_playOrder = order >> 3;
                warn();
            }
            return;
        }
    }
    if (((b ^ previous) & 0x18) != 0) {
        if (order == 0x08 || order == 0x10) {
            // During dubbing, or while another function is selected in the system configuration,
            // m_playOrder keeps its old value and the user is not warned.
            if (m_dubbingActive != 0 || (!cd && Configuration() == CSystemUnit::kConfigSystem)) {
                return;
            }
            m_playOrder = order >> 3;
            warn();
            return;
        }
        m_playOrder = order >> 3;
        SendHint(CUpdateHint::kCdChanger, hint::kPlayOrder, m_playOrder);
    }
    if (((b ^ previous) & 0x07) != 0) {
        m_repeatMode = b & 0x07;
        SendHint(CUpdateHint::kCdChanger, hint::kRepeatMode, m_repeatMode);
    }
}

// Like the two senders below, gives kErrClosed when there is no command object.
int CCdPlayer::ControlDubbing(int unit, int value) {
    CDeviceCmd* cmd = Command();
    return cmd != nullptr ? cmd->ControlDubbing(unit, value) : CDeviceCmd::kErrClosed;
}

int CCdPlayer::SendDubbingStep(int unit, int disc, int track) {
    CDeviceCmd* cmd = Command();
    return cmd != nullptr ? cmd->StartDubbing(unit, disc, track, 0, FALSE) : CDeviceCmd::kErrClosed;
}

int CCdPlayer::SendPlayModeByte(int value) {
    CDeviceCmd* cmd = Command();
    return cmd != nullptr ? cmd->SendOpC7(value, 0, 0) : CDeviceCmd::kErrClosed;
}

void CCdPlayer::DecodeStatus(const BYTE* payload) {
    OnStatusReport(CdStatus::FromPayload(payload));
}

// Compares a status report with the one before and passes on the differences. A refused report
// ends here, with nothing changed. The disc change is dealt with first because OnDiscChanging
// clears the slot and track that the comparisons below then see.
void CCdPlayer::OnStatusReport(const CdStatus& status) {
    const CdStatus previous = m_status;
    if (!TakeStatus(status)) {
        return;
    }
    m_currentDisc = m_status.disc;
    m_currentTrack = m_status.track;
    if (m_status.playState == kStateChangingDiscs) {
        OnDiscChanging();
    }
    OnPlayModeChanged(previous.playMode);
    if (m_status.disc != previous.disc && m_status.playState != kStateChangingDiscs) {
        SetTrackMark3(previous.track, 0, 0);
        SendHint(CUpdateHint::kCdChanger, hint::kCurrentDisc, m_currentDisc);
    }
    // With a changer byte of 0 the new track is held but neither marked nor announced.
    if (m_status.track != previous.track && m_status.changer != 0) {
        SetTrackMark3(previous.track, 0, 0);
        if (m_currentTrack != 0) {
            SetTrackMark3(m_currentTrack, 1, 0);
        }
        SendHint(CUpdateHint::kCdChanger, hint::kCurrentTrack, m_currentDisc, m_currentTrack);
    }
    if (m_status.playState != previous.playState) {
        // OnStopped runs before the play state hint, so that windows reacting to the hint find
        // slot states, track mark and play time already reset.
        if (m_status.playState == kStateStopped) {
            OnStopped();
        }
        SendHint(CUpdateHint::kCdChanger, hint::kPlayState, m_status.playState);
    }
    if (((m_status.changer ^ previous.changer) & 0x30) != 0) {
        switch (m_status.changer & 0x30) {
            case 0x20:
                SendHint(CUpdateHint::kSystem, hint::kBusy, 0);
                if (m_dubbingActive != 0) {
                    SendHint(CUpdateHint::kCdChanger, hint::kSlotChanged, m_currentDisc);
                }
                break;
            case 0x10:
                SendHint(CUpdateHint::kSystem, hint::kBusy, 1);
                break;
            case 0x00:
                SendHint(CUpdateHint::kSystem, hint::kBusy, 0);
                break;
            default:
                break;
        }
    }
}

// Reached from report 0x01 as well as from a status report, so it may run twice for one stop; the
// second run finds no tray-open slot and sends just the play time hint. A slot whose tray was open
// becomes unread because its disc may be another one now.
void CCdPlayer::OnStopped() {
    bool changed = false;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        int& state = m_slotState[static_cast<std::size_t>(slot - 1)];
        if (state == kSlotTrayOpen) {
            state = kSlotUnread;
            changed = true;
        } else if (slot != m_currentDisc && !IsSlotPresent(slot)) {
            state = kSlotEmpty;
        }
    }
    SetTrackMark3(m_currentTrack, 0, 0);
    m_playTime = -1;
    if (changed) {
        SendHint(CUpdateHint::kCdChanger, hint::kSlotChanged, m_currentDisc);
    }
    SendHint(CUpdateHint::kCdChanger, hint::kPlayTime, m_timeMode);
}

// The TOC is stored for whichever slot it names. If it says the current disc of a stopped player
// is not loaded, the disc list is read again before the slot is declared empty; a disc still
// listed keeps its state.
void CCdPlayer::OnTocReport(const CdTocRecord& toc) {
    if (toc.disc < 1 || toc.disc > kSlotCount) {
        Log("TOC report names disc " + std::to_string(toc.disc) + ", dropped");
        return;
    }
    m_toc[static_cast<std::size_t>(toc.disc - 1)] = toc;
    if (toc.loaded == 0 && m_status.playState == kStateStopped && toc.disc == m_currentDisc) {
        ReadDiscListOf(m_discCount);
        if (!IsSlotPresent(toc.disc)) {
            m_slotState[static_cast<std::size_t>(toc.disc - 1)] = kSlotEmpty;
            SendHint(CUpdateHint::kSystem, hint::kBusy, 0);
            SendHint(CUpdateHint::kCdChanger, hint::kSlotChanged, m_currentDisc);
        }
    }
}

// The report does not say which tray opened, so that is worked out: after a wait for the unit, the
// TOCs are read again and the first slot held as read whose TOC is no longer ready is taken.
void CCdPlayer::OnTrayOpened() {
    {
        waitcursor::Scope wait;
        PumpMessagesFor(kTrayWaitMs);
    }
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        if (IsSlotPresent(slot)) {
            ReadToc(slot);
        }
    }
    int opened = 0;
    for (int slot = 1; slot <= kSlotCount && opened == 0; ++slot) {
        const std::size_t i = static_cast<std::size_t>(slot - 1);
        if (m_slotState[i] == kSlotRead && m_toc[i].ready == 0) {
            opened = slot;
        }
    }
    // No slot stood out, so the disc noted by Eject is taken. If there is none, no slot changes
    // and the windows are merely told to refresh.
    if (opened == 0 && m_pendingEject >= 1 && m_pendingEject <= kSlotCount) {
        opened = m_pendingEject;
    }
    if (opened != 0) {
        m_discKeys[static_cast<std::size_t>(opened - 1)] = DiscKey{};
        m_slotState[static_cast<std::size_t>(opened - 1)] = kSlotTrayOpen;
    }
    SendHint(CUpdateHint::kCdChanger, hint::kDiscListChanged, 0);
}

// Leaves the current slot alone; OnDiscLoaded reads that one. For the others, a slot no longer
// listed becomes empty, and one whose TOC comes back with loaded 0xFF becomes unread. The noted
// eject is finished with either way.
void CCdPlayer::OnTrayClosed() {
    PumpMessagesFor(kTrayWaitMs);
    ReadDiscListOf(m_discCount);
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        if (slot == m_currentDisc) {
            continue;
        }
        const std::size_t i = static_cast<std::size_t>(slot - 1);
        if (!IsSlotPresent(slot)) {
            m_slotState[i] = kSlotEmpty;
        } else if (ReadToc(slot) == 0 && m_toc[i].loaded == 0xFF) {
            m_slotState[i] = kSlotUnread;
        }
    }
    m_pendingEject = 0;
    SendHint(CUpdateHint::kCdChanger, hint::kDiscListChanged, 0);
}

// Needs four bytes: time mode, hours, minutes, seconds. A failed fetch gives a length of -1 and is
// dropped by the same test. 0, 3, 25 becomes 205 seconds and is sent as 3 and 25. Three bytes of
// 255 become -1, which goes out as 0 minutes and -1 seconds.
void CCdPlayer::OnTime(const BYTE* data, int length) {
    if (length < 4) {
        return;
    }
    m_timeMode = data[0];
    const int h = data[1], m = data[2], s = data[3];
    m_playTime = h == 255 && m == 255 && s == 255 ? -1 : (h * 60 + m) * 60 + s;
    SendHint(CUpdateHint::kCdChanger, hint::kPlayTime, m_timeMode, 0, m_playTime / 60,
             m_playTime % 60);
}

// Gives 0 when the base class does not accept the notification and 1 otherwise, also for codes
// without a case. An accepted notification proves that the unit is alive, so the notes about
// silence and doubtful state are dropped before the report is handled. Only the low byte of the
// code selects the case.
int CCdPlayer::OnNotify(WPARAM code, LPARAM key) {
    if (CDevice::OnNotify(code, key) == 0) {
        return 0;
    }
    m_silenceTold = false;  // it answers again
    m_silentAtStart = false;
    m_stateUnknown = false;
    BYTE data[DeviceEvent::kMaxData] = {};
    // The low 16 bits of the key name the stored event. The result is its length, or -1 without a
    // driver, and the cases below compare it with the size they decode before they touch the held
    // state.
    auto fetch = [&]() -> int {
        return m_driver != nullptr ? m_driver->GetEventData(static_cast<WORD>(key), data) : -1;
    };
    switch (code & 0xFF) {
        case 0x01:
            OnStopped();
            break;
        case 0x20:
            OnTrayOpened();
            break;
        case 0x21:
            OnTrayClosed();
            break;
        case 0x50:
            fetch();
            break;
        case 0x51:
            OnTime(data, fetch());
            break;
        case 0x52: {
            const int disc = ReportedDisc(key, code);
            if (disc == 0) {
                break;
            }
            // Marks are cleared in all slots first, because the disc that was playing may no
            // longer be the current one; the mark is set again below if the player is still
            // playing or paused.
            for (int slot = 1; slot <= kSlotCount; ++slot) {
                SetTrackMark3(0, 0, slot);
            }
            OnDiscLoaded();
            SendHint(CUpdateHint::kCdChanger, hint::kSlotChanged, disc);
            if (IsPlayingOrPaused()) {
                SetTrackMark3(m_currentTrack, 1, 0);
                SendHint(CUpdateHint::kCdChanger, hint::kCurrentTrack, m_currentDisc,
                         m_currentTrack);
            }
            break;
        }
        case 0x53: {
            const int disc = ReportedDisc(key, code);
            if (disc == 0) {
                break;
            }
            if (m_discCount == 1) {
                m_discList[1] = 0;
            }
            SendHint(CUpdateHint::kCdChanger, hint::kSlotChanged, disc);
            break;
        }
        case 0x54: {
            const int disc = ReportedDisc(key, code);
            if (disc == 0) {
                break;
            }
            const int slot = SlotOf(0);
            if (slot != 0 && m_toc[static_cast<std::size_t>(slot - 1)].loaded != 0) {
                SetTrackMark3(m_currentTrack, 0, 0);
                m_discEditable[static_cast<std::size_t>(slot - 1)] = 1;
            }
            SendHint(CUpdateHint::kCdChanger, hint::kCurrentDisc, disc);
            SendHint(CUpdateHint::kCdChanger, hint::kDiscReread, disc);
            break;
        }
        case 0x70:
            if (fetch() >= CdStatus::kSize) {
                OnStatusReport(CdStatus::FromPayload(data));
            }
            break;
        case 0x71:
            if (fetch() >= CdTocRecord::kSize) {
                OnTocReport(CdTocRecord::FromPayload(data));
            }
            break;
        case 0x72:
            // The list is replaced as a whole or not at all, so a short event cannot mix old and
            // new entries.
            if (fetch() >= static_cast<int>(m_discList.size())) {
                std::copy_n(data, m_discList.size(), m_discList.begin());
            }
            break;
        default:
            break;
    }
    return 1;
}

// ---- Operations ------------------------------------------------------------

int CCdPlayer::Play() {
    if (m_status.playState == kStatePlaying) {
        // Held from before a request the changer left unanswered, "playing"
        // may be stale: the request goes out.
        return m_stateUnknown ? CComponent::Play() : 0;
    }
    // A paused player is resumed by sending the pause request.
    if (m_status.playState == kStatePaused) {
        return Pause();
    }
    // From a stop the current track is taken, then the first selected track, then the first track
    // in the disc's key. If that is still 0, the plain play request leaves the choice to the unit.
    int track = m_currentTrack;
    if (track == 0 && m_selectionActive != 0) {
        TrackSelection selection;
        track = GetSelectedTracks(selection, 0) > 0 ? selection.tracks[0] : GetDiscKey(0).bytes[0];
    }
    return track > 0 ? PlayTrack(0, track) : CComponent::Play();
}

// The CD function has to be selected before a track can be started. If the selection ends on
// another function, nothing is played and its result is returned, so 0 does not prove that a play
// request went out.
int CCdPlayer::PlayTrack(int disc, int track) {
    if (m_systemUnit != nullptr && CurrentFunction() != kFunctionCd) {
        int function = CSystemUnit::kNone;
        const int rc = m_systemUnit->SelectFunctionAndWait(kFunctionCd, function);
        if (rc != 0 || function != kFunctionCd) {
            return rc;
        }
    }
    return ConfirmDiscRequest(disc, CComponent::PlayTrack(disc, track));
}

// While ConfirmDiscRequest waits for an answer, the requested disc is given out as the current
// one.
int CCdPlayer::GetCurrentDisc() {
    return m_requestedDisc != 0 ? m_requestedDisc : CComponent::GetCurrentDisc();
}

// Shows a requested disc at once and takes it back if the changer does not answer. Requests that
// failed, name no valid disc or name the current one pass straight through, as does one made while
// another is waiting. With disc 1 current and 3 requested, windows see 3; after a failed check
// they see 1 again.
int CCdPlayer::ConfirmDiscRequest(int disc, int sent) {
    CDeviceCmd* cmd = Command();
    if (sent != 0 || cmd == nullptr || disc < 1 || disc > kSlotCount || disc == m_status.disc ||
        m_requestedDisc != 0) {
        return sent;
    }
    // Set before the hint, so that a window asking GetCurrentDisc in response gets the new disc.
    // It is cleared again before the second hint for the same reason.
    m_requestedDisc = disc;
    SendHint(CUpdateHint::kCdChanger, hint::kSlotChanged, disc);
    // Only whether it answers: its reports carry the change.
    CdPlayState reply;
    const int rc = cmd->GetCdPlayState(reply);
    m_requestedDisc = 0;
    if (rc == 0) {
        m_silenceTold = false;
        return 0;
    }
    if (rc == CDeviceCmd::kErrNoReply) {
        TellSilenceOnce();
    }
    SendHint(CUpdateHint::kCdChanger, hint::kSlotChanged, m_currentDisc);
    return rc;
}

// A stopped player is set to pause at the start of a track, chosen as in Play except that the last
// resort is track 1. PauseAt calls back into Pause only while playing or paused, so the two cannot
// call each other without end.
int CCdPlayer::Pause() {
    if (m_status.playState != kStateStopped) {
        return CComponent::Pause();
    }
    int track = m_currentTrack;
    if (track == 0 && m_selectionActive != 0) {
        TrackSelection selection;
        track = GetSelectedTracks(selection, 0) > 0 ? selection.tracks[0] : 1;
    }
    return track > 0 ? PauseAt(0, track) : CComponent::Pause();
}

// Unlike PlayTrack this does not switch functions: with another function selected and the player
// stopped, it gives 0 and sends nothing. On the disc already playing or paused the track number is
// ignored and a plain pause is sent.
int CCdPlayer::PauseAt(int disc, int track) {
    if (CurrentFunction() != kFunctionCd && m_status.playState == kStateStopped) {
        return 0;
    }
    if (disc == 0) {
        disc = m_status.disc;
    }
    if (IsPlayingOrPaused() && disc == m_status.disc) {
        return Pause();
    }
    return ConfirmDiscRequest(disc, CComponent::PauseAt(disc, track));
}

int CCdPlayer::Eject(int disc) {
    const int rc = CComponent::Eject(disc);
    // Remembers which disc was ejected while another one plays, as the tray report carries no
    // disc. OnTrayOpened falls back on it and OnTrayClosed clears it.
    if (Configuration() == CSystemUnit::kConfigMdSwitch && disc >= 1 && disc <= kSlotCount &&
        disc != m_currentDisc && IsPlayingOrPaused()) {
        m_pendingEject = disc;
    }
    return rc;
}

void CCdPlayer::ResetPlayOrder() {
    StopAndResetPlayOrder(IsPlayingOrPaused(), kResetOrderMs);
}

// Gives -1 for whatever is not known, including discs not read yet. Selector 0 is the disc's total
// from its key, so 45 and 30 give 2730 seconds; 3 is the time played and 4 the time left in the
// track. With a length of 245 and 205 played, 40 remain; a play time beyond the length gives -1.
int CCdPlayer::GetTime(int disc, int which) {
    const int d = disc == 0 ? m_status.disc : disc;
    if (d < 1 || d > kSlotCount || m_slotState[static_cast<std::size_t>(d - 1)] != kSlotRead) {
        return -1;
    }
    const DiscKey& key = m_discKeys[static_cast<std::size_t>(d - 1)];
    switch (which) {
        case 0:
            return key.bytes[3] * 60 + key.bytes[4];
        case 3:
        case 4: {
            if (disc != m_status.disc) {
                return -1;
            }
            if (which == 3) {
                return m_status.track == 0 ? 0 : m_playTime;
            }
            const int length = GetTrackLength(0, m_currentTrack);
            if (m_playTime < 0 || m_playTime > length) {
                return -1;
            }
            return length - m_playTime;
        }
        default:
            return -1;
    }
}

// Title A takes no double-byte characters. This and the two setters below test for them before
// calling the base class, so a refused text changes nothing.
int CCdPlayer::SetDiscSubText(int flag, const std::string& text, int disc) {
    if (flag == kTitleA && TitleHasDbcs(text)) {
        return kErrDbcsTitle;
    }
    return CComponent::SetDiscSubText(flag, text, disc);
}

int CCdPlayer::SetDiscTitle(int flag, const std::string& text, int disc) {
    if (flag == kTitleA && TitleHasDbcs(text)) {
        return kErrDbcsTitle;
    }
    return CComponent::SetDiscTitle(flag, text, disc);
}

int CCdPlayer::SetTrackTitle(int flag, int track, const std::string& text, int disc) {
    if (flag == kTitleA && TitleHasDbcs(text)) {
        return kErrDbcsTitle;
    }
    return CComponent::SetTrackTitle(flag, track, text, disc);
}

// Returns the last track number from the key, not a count of existing tracks: a disc with tracks 3
// to 10 gives 10. Loops over it must therefore expect numbers below the first track, which are
// marked kNoSuchTrack.
int CCdPlayer::GetTrackCount(int disc) {
    const int slot = SlotOf(disc);
    if (slot == 0 || m_slotState[static_cast<std::size_t>(slot - 1)] == kSlotUnread) {
        return 0;
    }
    return m_discKeys[static_cast<std::size_t>(slot - 1)].bytes[1];
}

int CCdPlayer::GetSlotCount() {
    return m_discCount;
}

BYTE CCdPlayer::GetPlayState() {
    return m_status.playState;
}

// Three results: -1 while the disc list is not filled in, otherwise 1 or 0. Disc 0 means the
// current one.
int CCdPlayer::IsDiscPresent(int disc) {
    if (m_discList[0] == 0) {
        return -1;
    }
    return IsSlotPresent(disc == 0 ? m_currentDisc : disc) ? 1 : 0;
}

// Builds the new byte from the last one reported, so the fields not asked for stay as they are:
// 0x2A with order 0 becomes 0x22, with repeat 5 it becomes 0x2D. Nothing is stored here; the
// members follow in OnPlayModeChanged when the unit reports the change. A value already held is
// not sent, and the result is then 0.
int CCdPlayer::SetPlayMode(int type, int value) {
    BYTE b = m_status.playMode;
    bool send = false;
    switch (type) {
        case 0:
            if (value != m_repeatMode) {
                b = static_cast<BYTE>((b & ~0x07) | (value & 0x07));
                send = true;
            }
            break;
        case 1:
            if (value != m_playOrder) {
                b = static_cast<BYTE>((b & 0xE7) | ((value & 0x03) << 3));
                // Order 0 goes out even when it is already held, since the order bits in the
                // unit's byte may differ from m_playOrder, which OnPlayModeChanged does not update
                // in every case.
                send = true;
            } else if (value == 0) {
                b = static_cast<BYTE>(b & 0xE7);
                send = true;
            }
            break;
        case 2:
            if (value != m_discRange) {
                b = static_cast<BYTE>((b & ~0x20) | ((value & 0x01) << 5));
                send = true;
            }
            break;
        default:
            break;
    }
    CDeviceCmd* cmd = Command();
    if (!send || cmd == nullptr) {
        return 0;
    }
    return cmd->SendOpC7(b, 0, 0);
}

// Disc 0 means the current disc of the last status; a number outside the slots counts as not
// ready.
int CCdPlayer::IsReady(int disc) {
    const int d = disc == 0 ? m_status.disc : disc;
    if (d < 1 || d > kSlotCount) {
        return FALSE;
    }
    return m_toc[static_cast<std::size_t>(d - 1)].ready != 0 ? TRUE : FALSE;
}
