/*
 * Keeps a PC-side copy of the tuner's capabilities, status and preset frequencies, filled by
 * requests through CDeviceCmd and refreshed by reports that come in through OnNotify. Capabilities
 * must be read first: the counts in m_caps decide which presets Preset() gives out, and so what
 * StoreStatus and ReadPreset can store. Polled replies and status reports both pass through
 * StoreStatus, but only reports tell the document and the notify window. The status getters work
 * on the copy and replace out-of-range bytes with usable values. Without a command object,
 * requests return NoCommand()'s code.
 */
#include "model/tuner_unit.h"

#include <algorithm>
#include <utility>

#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "model/device.h"
#include "model/hint_codes.h"
#include "model/update_hint.h"
#include "model/update_sink.h"
#include "platform/core/messages.h"
#include "platform/core/wait_cursor.h"

namespace {

constexpr BYTE kReportStatus = 0x70;
constexpr BYTE kReportMode = 0xDD;

// The band whose low nibble a preset band byte holds, -1 when it names none.
int BandOfPresetByte(BYTE presetBand) {
    // The high nibble is ignored: 0x83 gives band 3, while the cleared value 0xFF gives 15, which
    // is past kBandLast, and so -1.
    const int band = presetBand & 0x0F;
    return band <= CTunerUnit::kBandLast ? band : -1;
}

// Mode flag bits 0-4 from the status's flag byte (its bits 0-2 are the band).
BYTE ModeBitsOf(int flagByte) {
    // The bits do not map in straight order. Flag byte 0x91 gives mode 0x05 (0x80 to bit 0, 0x10
    // to bit 2), and its low bits name band 1.
    BYTE mode = 0;
    mode |= (flagByte & 0x80) ? 0x01 : 0;
    mode |= (flagByte & 0x40) ? 0x02 : 0;
    mode |= (flagByte & 0x10) ? 0x04 : 0;
    mode |= (flagByte & 0x20) ? 0x08 : 0;
    mode |= (flagByte & 0x08) ? 0x10 : 0;
    return mode;
}

// Preset count from one nibble of the capability reply: two per step, none
// for 0 and 1, never more than the table holds.
BYTE CountOf(int nibble, int tableSize) {
    // Nibble 7 gives 14 for FM but 10 for the other bands. The cap keeps every number that
    // Preset() accepts inside its array.
    return static_cast<BYTE>(nibble <= 1 ? 0 : std::min(2 * nibble, tableSize));
}

}  // namespace

CTunerUnit::CTunerUnit(int address, CommDriver* driver, CUpdateSink* document)
    : m_address(address), m_document(document), m_driver(driver) {
    // Without a link there is nothing to send through.
    if (address != 0 && driver != nullptr) {
        m_cmd = std::make_unique<CDeviceCmd>(address, driver);
    }
}

// Defined here because the header only forward-declares CDeviceCmd, and unique_ptr needs the
// complete type to delete it.
CTunerUnit::~CTunerUnit() = default;

// ---- Set-up -----------------------------------------------------------------------------

void CTunerUnit::ClearState() {
    // With all counts at zero, Preset() returns nullptr for every band until ReadCapabilities has
    // run.
    m_caps.fill(0);
    m_status.presetBand = 255;
    m_status.presetNumber = 0;
    m_status.modeFlags &= kModeKept;
    m_status.band = 255;
    m_status.frequency = 0;
    auto clear = [](auto& table) {
        for (TunerPreset& p : table) {
            // Only the two mode bits are dropped; the frequency -1 marks the preset as not yet
            // read.
            p.flags &= ~0x03;
            p.frequency = -1;
        }
    };
    clear(m_am);
    clear(m_fm);
    clear(m_sw);
    clear(m_mw);
    clear(m_lw);
    m_rememberedBand = 0;
    m_rememberedPreset = 0;
}

int CTunerUnit::Initialize() {
    ClearState();
    if (!m_cmd) {
        return 0;  // no tuner to read: the program runs without one
    }
    // This has to come before the status, since StoreStatus can mark the current preset only when
    // the band's count is known.
    if (const int result = ReadCapabilities(); result != 0) {
        return result;
    }
    if (const int result = ReadStatus(); result != 0) {
        return result;
    }
    if (const int result = ReadMode(); result != 0) {
        return result;
    }
    ReadAllPresets();
    return 0;
}

int CTunerUnit::ReadCapabilities() {
    TunerInfo info;
    if (const int result = m_cmd->GetTunerInfo(info); result != 0) {
        return result;
    }
    const int d0 = info.v[0];
    const int d1 = info.v[1];
    const int d2 = info.v[2];
    const int d3 = info.v[3];
    const int d4 = info.v[4];
    BYTE flags = 0;
    // Bits 7, 2, 1 and 0 of the first byte are packed into bits 0 to 3: 0x85 becomes 0x0B.
    flags |= (d0 & 0x80) ? 0x01 : 0;
    flags |= (d0 & 0x04) ? 0x02 : 0;
    flags |= (d0 & 0x02) ? 0x04 : 0;
    flags |= (d0 & 0x01) ? 0x08 : 0;
    m_caps[0] = flags;
    // Two bands share a reply byte, and a band's count sits at index 7 - band, as GetPresetCount
    // expects. With d4 = 0xA5, FM gets 10 from the low nibble, and AM gets 20 from the high one,
    // capped to 10.
    m_caps[7 - kBandFm] = CountOf(d4 & 0x0F, kFmPresets);
    m_caps[7 - kBandAm] = CountOf((d4 >> 4) & 0x0F, kOtherPresets);
    m_caps[7 - kBandLw] = CountOf(d3 & 0x0F, kOtherPresets);
    m_caps[7 - kBandMw] = CountOf((d3 >> 4) & 0x0F, kOtherPresets);
    m_caps[7 - kBandSw] = CountOf(d2 & 0x0F, kOtherPresets);
    m_caps[7 - 5] = CountOf((d2 >> 4) & 0x0F, kOtherPresets);
    m_caps[7 - 6] = CountOf(d1 & 0x0F, kOtherPresets);
    return 0;
}

int CTunerUnit::ReadStatus() {
    TunerStatusReply reply;
    if (const int result = m_cmd->GetTunerStatus(reply); result != 0) {
        return result;
    }
    StoreStatus(reply.v[0], reply.v[1], reply.v[2], reply.v[3]);
    return 0;
}

int CTunerUnit::ReadMode() {
    int mode = 0;
    if (const int result = m_cmd->QueryOpDD(mode); result != 0) {
        return result;
    }
    // Only bits 5 and 6 are replaced, so a reply of 2 sets 0x40 and leaves the status flag bits
    // and bit 7 alone.
    m_status.modeFlags = static_cast<BYTE>((m_status.modeFlags & ~0x60) | ((mode & 0x03) << 5));
    return 0;
}

void CTunerUnit::ReadAllPresets() {
    waitcursor::Scope busy;
    // A tuner that leaves a read unanswered is asked for no further preset:
    // those stay unread, instead of each holding the program 20 s.
    const int unanswered = m_cmd ? m_cmd->GetNoReplyCount() : 0;
    for (int band : {kBandAm, kBandFm, kBandLw, kBandMw, kBandSw}) {
        for (int n = 1; n <= GetPresetCount(band); ++n) {
            // Compared with the count on entry, so requests left unanswered earlier do not stop
            // the loop. Other failures do not stop it either.
            if (m_cmd && m_cmd->GetNoReplyCount() != unanswered) {
                return;
            }
            ReadPreset(band, n);
        }
    }
}

void CTunerUnit::StoreStatus(int presetBand, int presetNumber, int flagByte, int frequency) {
    m_status.presetBand = static_cast<BYTE>(presetBand);
    m_status.presetNumber = static_cast<BYTE>(presetNumber);
    m_status.band = static_cast<BYTE>(flagByte & 0x07);
    // The mask 0xE0 keeps the tuning mode in bits 5-6 and the caller's bit 7, which the flag byte
    // does not carry. The band is stored before this because the preset lookup below uses it.
    m_status.modeFlags = static_cast<BYTE>((m_status.modeFlags & 0xE0) | ModeBitsOf(flagByte));
    m_status.frequency = frequency;
    // A preset number the band does not have is kept in the status only.
    if (TunerPreset* p = Preset(m_status.band, m_status.presetNumber)) {
        p->frequency = frequency;
        // Mode bit 4 moves down to preset bit 1: flag byte 0x88 gives mode bits 0x11 and preset
        // flags 0x03.
        p->flags = static_cast<BYTE>((p->flags & ~0x03) | (m_status.modeFlags & 0x01) |
                                     ((m_status.modeFlags & 0x10) ? 0x02 : 0));
    }
}

void CTunerUnit::GetErrorText(int code, std::string& text) const {
    CDevice::LinkErrorText(code, text);
}

int CTunerUnit::RefreshStatus() {
    if (!m_cmd) {
        return NoCommand();
    }
    // A failed status read keeps the old status and does not stop the mode query, whose result
    // alone is returned.
    ReadStatus();
    return ReadMode();
}

int CTunerUnit::ReadPreset(int band, int n) {
    TunerPreset* p = Preset(band, n);
    // A preset the band does not have counts as success, and this is decided before the link is
    // looked at.
    if (p == nullptr) {
        return 0;
    }
    if (!m_cmd) {
        return NoCommand();
    }
    TunerPresetRecord record{band, n, 0, 0};
    const int result = m_cmd->ReadPreset(record);
    if (result == 0) {
        // The mask keeps the value in 0 to 65535, so a preset that was read can never look like
        // the unread mark -1. A failed read leaves the earlier frequency in place.
        p->frequency = record.frequency & 0xFFFF;
    }
    return result;
}

// ---- Reading ----------------------------------------------------------------------------

TunerPreset* CTunerUnit::Preset(int band, int n) {
    // The const overload does the lookup; the cast only takes off the const that as_const added.
    return const_cast<TunerPreset*>(std::as_const(*this).Preset(band, n));
}

const TunerPreset* CTunerUnit::Preset(int band, int n) const {
    // An unknown band has count 0, so any n fails here. Bands 5 and 6 may have a count but no
    // table, and end in the default case.
    if (n < 1 || n > GetPresetCount(band)) {
        return nullptr;
    }
    const auto i = static_cast<std::size_t>(n - 1);
    switch (band) {
        case kBandFm:
            return &m_fm[i];
        case kBandAm:
            return &m_am[i];
        case kBandLw:
            return &m_lw[i];
        case kBandMw:
            return &m_mw[i];
        case kBandSw:
            return &m_sw[i];
        default:
            return nullptr;
    }
}

void CTunerUnit::GetCapabilities(TunerCapabilities& out) const {
    // The high nibble of the caller's byte 0 is kept, so out must hold a defined value on entry.
    out[0] = static_cast<BYTE>((out[0] & 0xF0) | (m_caps[0] & 0x0F));
    std::copy(m_caps.begin() + 1, m_caps.end(), out.begin() + 1);
}

int CTunerUnit::GetPresetCount(int band) const {
    // Bands 0 to 6 map to indexes 7 down to 1, which never reach the flag bits at index 0.
    return band >= 0 && band <= kBandLast ? m_caps[static_cast<std::size_t>(7 - band)] : 0;
}

int CTunerUnit::GetPresetFrequency(int band, int n) const {
    const TunerPreset* p = Preset(band, n);
    // 0 means there is no such preset, -1 that it exists but has not been read.
    return p != nullptr ? p->frequency : 0;
}

int CTunerUnit::GetBand() const {
    // The three band bits can also hold 7, and a cleared status holds 255; both come out as 0, the
    // FM code.
    return m_status.band <= kBandLast ? m_status.band : 0;
}

int CTunerUnit::GetPresetNumber() const {
    const int band = BandOfPresetByte(m_status.presetBand);
    const int n = m_status.presetNumber;
    // With 10 FM presets a stored number 14 is given as 1. kNoPreset passes unchanged, as does any
    // number whose band byte names no band.
    if (band >= 0 && n != kNoPreset && n > GetPresetCount(band)) {
        return 1;
    }
    return n;
}

void CTunerUnit::GetStatus(TunerStatus* out) const {
    if (out == nullptr) {
        return;
    }
    // Bit 7 belongs to the caller and must be saved before the whole struct is overwritten.
    const BYTE kept = out->modeFlags & kModeKept;
    *out = m_status;
    if (BandOfPresetByte(m_status.presetBand) < 0) {
        out->presetBand = 0x80;
    }
    out->presetNumber = static_cast<BYTE>(GetPresetNumber());
    BYTE mode = m_status.modeFlags & static_cast<BYTE>(~kModeKept);
    // Bits 2 and 3 are not handed out together: when both are set, both are cleared, so 0x0D
    // becomes 0x01.
    if ((mode & 0x0C) == 0x0C) {
        mode &= static_cast<BYTE>(~0x0C);
    }
    out->modeFlags = static_cast<BYTE>(mode | kept);
    out->band = static_cast<BYTE>(GetBand());
}

WORD CTunerUnit::GetPresetRowWord(int n) const {
    return n >= 1 && n <= kRowCount ? m_rowWords[static_cast<std::size_t>(n - 1)] : WORD{0};
}

int CTunerUnit::GetBandList(TunerBandList& list) const {
    list = TunerBandList{};
    auto add = [&list](const char* name, int code) {
        // Bands beyond the third are dropped, so the order of the add calls below decides which
        // ones are listed.
        if (list.count < TunerBandList::kSize) {
            list.entries[static_cast<std::size_t>(list.count)] = {name, code};
            ++list.count;
        }
    };
    // MW goes by the name "AM" unless SW or LW is there too: a tuner with FM and MW alone lists FM
    // and AM.
    const bool swOrLw = GetPresetCount(kBandSw) != 0 || GetPresetCount(kBandLw) != 0;
    if (GetPresetCount(kBandFm) != 0) {
        add("FM", kBandFm);
    }
    if (GetPresetCount(kBandAm) != 0) {
        add("AM", kBandAm);
    }
    if (GetPresetCount(kBandMw) != 0) {
        add(swOrLw ? "MW" : "AM", kBandMw);
    }
    if (GetPresetCount(kBandSw) != 0) {
        add("SW", kBandSw);
    }
    if (GetPresetCount(kBandLw) != 0) {
        add("LW", kBandLw);
    }
    return list.count;
}

// ---- Local state ------------------------------------------------------------------------

void CTunerUnit::SetPresetRowWord(int n, WORD word) {
    if (n >= 1 && n <= kRowCount) {
        m_rowWords[static_cast<std::size_t>(n - 1)] = word;
    }
}

void CTunerUnit::RememberCurrentPreset(int& band, int& preset) {
    // These are the raw status bytes, without the corrections of GetBand and GetPresetNumber, so
    // 255 can come back.
    m_rememberedBand = m_status.presetBand;
    m_rememberedPreset = m_status.presetNumber;
    band = m_rememberedBand;
    preset = m_rememberedPreset;
}

void CTunerUnit::ForgetRememberedPreset() {
    m_rememberedBand = 0;
    m_rememberedPreset = 0;
}

// ---- Commands ---------------------------------------------------------------------------

int CTunerUnit::NoCommand() const {
    return CDeviceCmd::kErrClosed;
}

// Like the other commands up to SendCommandDE, this leaves m_status untouched; a change shows up
// once a report or RefreshStatus stores it.
int CTunerUnit::SelectBand(int band) {
    return m_cmd ? m_cmd->SelectBand(band) : NoCommand();
}
int CTunerUnit::SendCommand04() {
    return m_cmd ? m_cmd->TuneUp(0) : NoCommand();
}
int CTunerUnit::SendCommand05() {
    return m_cmd ? m_cmd->TuneDown(0) : NoCommand();
}
int CTunerUnit::SendCommand06() {
    return m_cmd ? m_cmd->TuneUp(1) : NoCommand();
}
int CTunerUnit::SendCommand07() {
    return m_cmd ? m_cmd->TuneDown(1) : NoCommand();
}
int CTunerUnit::PresetUp() {
    return m_cmd ? m_cmd->TuneUp(2) : NoCommand();
}
int CTunerUnit::PresetDown() {
    return m_cmd ? m_cmd->TuneDown(2) : NoCommand();
}
int CTunerUnit::SendCommand0A() {
    return m_cmd ? m_cmd->SetOnOff(FALSE) : NoCommand();
}
int CTunerUnit::SendCommand0B() {
    return m_cmd ? m_cmd->SetOnOff(TRUE) : NoCommand();
}
int CTunerUnit::SendCommand0C() {
    return m_cmd ? m_cmd->SendOp0C() : NoCommand();
}
int CTunerUnit::RequestStatus() {
    return m_cmd ? m_cmd->RequestStatus() : NoCommand();
}
int CTunerUnit::SendCommand50(int band, int frequency) {
    // The request carries the band in the record's mode field.
    return m_cmd ? m_cmd->TuneFrequency(TunerPresetRecord{0, 0, band, frequency}) : NoCommand();
}
int CTunerUnit::SendCommand51(int index, int value) {
    return m_cmd ? m_cmd->SetTunerOption(index, value) : NoCommand();
}
int CTunerUnit::SendCommandDE(int value) {
    return m_cmd ? m_cmd->SendOpDE(value) : NoCommand();
}

int CTunerUnit::WritePreset(int band, int n) {
    if (!m_cmd) {
        return NoCommand();
    }
    const int result = m_cmd->WritePreset(TunerPresetRecord{band, n, 0, 0});
    if (result != 0) {
        return result;
    }
    // The copy takes what the tuner now holds. The result is ignored because the write itself has
    // succeeded.
    ReadPreset(band, n);
    return 0;
}

// ---- Notifications ----------------------------------------------------------------------

int CTunerUnit::OnNotify(WPARAM code, LPARAM param) {
    // The address sits above the low byte, and its bit 3 is ignored: for address 0xC1, codes
    // 0xC170 and 0xC970 are both status reports.
    if (static_cast<int>((code >> 8) & ~WPARAM{0x08}) != m_address) {
        return 0;
    }
    switch (static_cast<BYTE>(code & 0xFF)) {
        case kReportStatus:
            OnStatusReport(param);
            break;
        case kReportMode:
            // The one data byte travels in the parameter itself.
            m_status.modeFlags =
                static_cast<BYTE>((m_status.modeFlags & ~0x60) | ((param & 0x03) << 5));
            // A mode report reaches the notify window only; no hint goes to the document.
            NotifyWindow();
            break;
        default:
            break;
    }
    // An unknown report code from this address still counts as the tuner's.
    return 1;
}

void CTunerUnit::OnStatusReport(LPARAM key) {
    BYTE d[DeviceEvent::kMaxData] = {};
    if (m_driver == nullptr || m_driver->GetEventData(static_cast<WORD>(key & 0xFFFF), d) < 5) {
        return;  // the payload is gone or too short: nothing to store
    }
    // This must be a copy taken before StoreStatus, which overwrites m_status.
    const TunerStatus old = m_status;
    // The frequency comes high byte first: 0x27 and 0x74 give 39 * 256 + 116 = 10100, which is
    // 101.00 MHz on FM.
    StoreStatus(d[0], d[1], d[2], d[3] * 256 + d[4]);
    const TunerStatus& now = m_status;
    const bool bandChanged = old.presetBand != now.presetBand || old.band != now.band;
    const bool othersChanged = bandChanged || old.presetNumber != now.presetNumber ||
                               old.frequency != now.frequency ||
                               ((old.modeFlags ^ now.modeFlags) & ~kModeTuning) != 0;
    const bool tuningChanged = ((old.modeFlags ^ now.modeFlags) & kModeTuning) != 0;
    // A change of the tuning bit alone reaches the notify window only.
    if ((!tuningChanged || othersChanged) && m_document != nullptr) {
        // A report that changes nothing is broadcast too, since tuningChanged is then false. The
        // value 1 tells the views that the band changed.
        m_document->Broadcast(CUpdateHint::kTuner, hint::kTunerChanged, bandChanged ? 1 : 0);
    }
    NotifyWindow();
}

void CTunerUnit::NotifyWindow() {
    if (m_notifyWindow != nullptr) {
        // The message carries no data, so the window has to read the new status through the
        // getters; it is stored by now.
        msg::SendMessage(m_notifyWindow, kMsgTunerChanged, 0, 0);
    }
}
