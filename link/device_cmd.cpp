/*
 * Speaks the command protocol of the CD, MD, tuner, timer and system units over one CommDriver.
 * Build writes a request into the object's m_request buffer; it is then either just sent, or sent
 * and awaited in RunWait, which matches incoming frames by reply code while messages are pumped.
 * Replies land in a buffer laid out as length, address, code and data, from which the getters pick
 * their values, often through Fill. Where one request brings several replies, a single
 * EnterWait(0)/EnterWait(1) bracket runs from before the send to the last reply, so that none is
 * dispatched as a report in between.
 */
#include "link/device_cmd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "link/comm_driver.h"
#include "link/notify_table.h"
#include "link/serial_log_dlg.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/core/text.h"

namespace {

// Indexed by input number, 0 to 14. MapUnitFunction is the way back and must be kept in step with
// it. The code 0x07 stands at both 5 and 9, so the way back is not unique: MapUnitFunction answers
// 9, and GetCurrentFunction turns that case into 5.
constexpr BYTE kInputCodes[15] = {0x02, 0x04, 0x00, 0x19, 0x10, 0x07, 0x05, 0x0C,
                                  0x0D, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0E};

// Data byte n of a reply buffer [length][address][code][d0...].
inline int D(const BYTE* reply, int n) {
    // Skips the length, address and code bytes. RunWait clears the buffer before each receive, so
    // a position beyond a short reply reads as 0, not as a leftover of an earlier frame.
    return reply[3 + n];
}
// 16-bit values travel high byte first: 0x01, 0x2C gives 1 * 256 + 44 = 300. Hi and Lo split them
// the same way for requests.
inline int D16(const BYTE* reply, int n) {
    return D(reply, n) * 256 + D(reply, n + 1);
}
inline int Hi(int v) {
    return (v >> 8) & 0xFF;
}
inline int Lo(int v) {
    return v & 0xFF;
}

// Copies reply data into out.v in layout order, one entry per value. The layout must not have more
// than N entries, as nothing checks it here; with fewer, the remaining values keep what they held.
template <int N>
void Fill(ReplyValues<N>& out, const BYTE* reply, std::initializer_list<int> layout) {
    // layout: data positions, a negative one -p-1 for a 16-bit value at p.
    int i = 0;
    for (int pos : layout) {
        // The extra -1 in W keeps a 16-bit value at position 0 apart from a plain byte there: W(0)
        // is -1, and W(7) is -8, which turns back into 8 - 1 = 7.
        out.v[static_cast<size_t>(i++)] = pos >= 0 ? D(reply, pos) : D16(reply, -pos - 1);
    }
}
constexpr int W(int pos) {
    return -pos - 1;
}  // a 16-bit value from dpos, dpos+1

}  // namespace

CDeviceCmd::CDeviceCmd(int address, CommDriver* driver) : m_address(address), m_driver(driver) {}

// The driver is borrowed, not owned: the pointer is dropped and nothing is closed or deleted.
CDeviceCmd::~CDeviceCmd() {
    m_driver = nullptr;
}

// Hands back the old value so that a caller can raise the limit for one exchange and restore it,
// as ControlSynchro does. RunWait reads m_timeout on every pass, so a change made by a handler
// also affects a wait already running.
int CDeviceCmd::SetTimeout(int ms) {
    const int previous = m_timeout;
    m_timeout = ms;
    return previous;
}

// Gives -1 for a number outside 0 to 14, which SelectInput checks before it sends.
int CDeviceCmd::InputCode(int input) {
    return input >= 0 && input <= 14 ? kInputCodes[input] : -1;
}

// Maps a function code from a unit to an input number; 255 stands for a code that is not in the
// list.
int CDeviceCmd::MapUnitFunction(int code) {
    switch (code) {
        case 0x00:
            return 2;
        case 0x02:
            return 0;
        case 0x04:
            return 1;
        case 0x05:
            return 6;
        case 0x07:
            return 9;
        case 0x08:
            return 10;
        case 0x09:
            return 11;
        case 0x0A:
            return 12;
        case 0x0B:
            return 13;
        case 0x0C:
            return 7;
        case 0x0D:
            return 8;
        case 0x0E:
            return 14;
        case 0x10:
            return 4;
        case 0x19:
            return 3;
        default:
            return 255;
    }
}

// Does nothing without a driver, with log level 0 or without a monitor, so callers need not check
// first.
void CDeviceCmd::Log(const std::string& line) {
    if (m_driver != nullptr && m_driver->GetLogLevel() != 0 && m_driver->GetMonitor() != nullptr) {
        m_driver->GetMonitor()->AddLog(line, m_driver->GetLogLevel());
    }
}

// The one wait loop behind all the exchanges. It optionally sends a request, then takes frames for
// this unit until the reply code, a refusal, the stop code, a closed link, an abort or the timeout
// ends it. The flags choose which of these apply. A reply buffer passed in must hold kReplySize
// bytes, since that many are cleared before each receive. Handlers run during the wait and may
// start exchanges of their own, so the object's state can change under it.
int CDeviceCmd::RunWait(const BYTE* request, int length, BYTE replyCode, BYTE* reply, BYTE stopCode,
                        unsigned flags) {
    CommDriver& driver = *m_driver;
    // Replies carry the unit's address with bit 3 set: requests to 0x90 are answered from 0x98.
    const BYTE replyAddress = static_cast<BYTE>(m_address | 0x08);
    // The opcode follows the count and address bytes. It is 0 for a wait without a request; those
    // waits do not set kWaitOwnOpcode, so it is not compared there.
    const BYTE opcode = request != nullptr && length >= 3 ? request[2] : 0;
    BYTE local[kReplySize];
    BYTE* buffer = reply != nullptr ? reply : local;
    char line[64];
    // What a wait nested in another one passed over may be the enclosing
    // wait's reply: it goes back, in its order, when this wait ends.
    std::vector<std::vector<BYTE>> passedOver;
    const auto leave = [&](int result) {
        // Requeue puts a frame at the head of the queue, so the last one goes back first: of A
        // then B, B is returned before A, which leaves A in front again.
        for (auto it = passedOver.rbegin(); it != passedOver.rend(); ++it) {
            driver.Requeue(it->data(), static_cast<int>(it->size()));
        }
        // Every way out goes through leave, so the bracket opened below is closed exactly once,
        // also after a failed send.
        if (flags & kWaitBracket) {
            driver.EnterWait(1);
        }
        return result;
    };
    // The bracket opens before the send. A quick reply arriving between the send and a later
    // EnterWait(0) could be dispatched as a report, and the wait would then time out.
    if (flags & kWaitBracket) {
        driver.EnterWait(0);
    }
    // The re-send sends this wait's own request: a request made by a
    // handler meanwhile refills the object's buffer.
    const std::vector<BYTE> own =
        request != nullptr ? std::vector<BYTE>(request, request + length) : std::vector<BYTE>{};
    if (request != nullptr) {
        // A send that failed will never be answered: say so now.
        if (const int sent = driver.Send(own.data(), length); sent != 0) {
            return leave(sent);
        }
    }
    std::uint64_t start = clk::Now();
    bool resent = false;
    msg::Pump& pump = msg::GetPump();
    for (;;) {
        int got = 0;
        const auto elapsed = clk::Now() - start;
        // The extra millisecond carries the sleep past the limit: with a timeout of 1000 and 400
        // gone, 601 remain, so a full sleep ends at 1001 and the "<=" test further down no longer
        // sends the loop round again.
        const int left = elapsed > static_cast<std::uint64_t>(m_timeout)
                             ? 0
                             : m_timeout - static_cast<int>(elapsed) + 1;
        // Sleeps until a frame is queued, a message comes or the time is up;
        // handlers run meanwhile and may wait on requests of their own.
        pump.WaitWhilePumping(
            [&] {
                // A closed link or an abort must end the sleep as well, or the caller would sit
                // out the whole timeout. The reason is sorted out after the pump returns.
                if (!driver.IsOpen() || ((flags & kWaitAborted) && driver.IsAborted())) {
                    return true;
                }
                // Clearing before each receive makes the data bytes a short reply leaves out read
                // as 0 for D and Fill.
                std::memset(buffer, 0, kReplySize);
                got = driver.Receive(buffer, replyAddress, 0x00);
                return got > 0;
            },
            left);
        if (!driver.IsOpen()) {
            return leave(kErrClosed);
        }
        if ((flags & kWaitAborted) && driver.IsAborted()) {
            return leave(kErrAborted);
        }
        if (got > 0) {
            const BYTE code = buffer[2];
            const BYTE d0 = buffer[3];
            // Tested before the reply code, so with this flag a 0xC7 frame with either low bit set
            // is taken as status even if 0xC7 were the awaited code. Its bits are gathered in
            // m_statusBits, and the wait goes on without restarting its clock.
            if ((flags & kWaitStatusBits) && code == 0xC7 && (d0 & 0x03) != 0) {
                m_statusBits |= d0;
                continue;
            }
            if (code == replyCode) {
                return leave(0);
            }
            // With kWaitOwnOpcode a refusal counts only if its first data byte names the opcode of
            // this request; one that belongs to another request is passed over. Waits without a
            // request accept any refusal.
            if ((code == 0x0E || code == 0x0F) && (!(flags & kWaitOwnOpcode) || d0 == opcode)) {
                Log("## ERROR : 0x0E or 0x0F(no function or impracticable)\r\n");
                return leave(kErrRefused);
            }
            // The stop code is a reply that ends the exchange without the wanted data; the caller
            // sees the same result as for a closed link.
            if (stopCode != 0 && code == stopCode) {
                return leave(kErrClosed);
            }
            // A report the unit sent meanwhile (a refusal answers a request,
            // it reports nothing) still reaches its window after the wait.
            if (driver.GetWaitCounter() < 0) {
                // A counter below 0 means this wait lies within another bracket, as the Ask inside
                // StartDubbing does. The payload starts behind the length byte, hence buffer + 1
                // with got bytes.
                passedOver.emplace_back(buffer + 1, buffer + 1 + got);
            } else if (code != 0x0E && code != 0x0F && NotifyDataLength(replyAddress, code) >= 0) {
                driver.HoldForDispatch(buffer + 1, got);
            }
            continue;
        }
        // The pump can return early without a frame, for instance after a message. The time is not
        // up yet, so the loop sleeps for what is left.
        if (clk::Now() - start <= static_cast<std::uint64_t>(m_timeout)) {
            continue;
        }
        // One repeat at most, with a fresh clock: a unit that stays silent costs two full timeouts
        // before kErrNoReply.
        if ((flags & kWaitResend) && !resent) {
            std::snprintf(line, sizeof line, "## Retry(%02x:%02x)\r\n", replyAddress, replyCode);
            Log(line);
            resent = true;
            if (const int sent = driver.Send(own.data(), length); sent != 0) {
                return leave(sent);
            }
            start = clk::Now();
            continue;
        }
        std::snprintf(line, sizeof line, "## ERROR : Timeout occured(%02x:%02x)\r\n", replyAddress,
                      replyCode);
        Log(line);
        // Counts only exchanges that ran out of time, after the repeat where there is one;
        // refusals, aborts and failed sends are left out.
        ++m_noReplyCount;
        return leave(kErrNoReply);
    }
}

// For requests whose reply matters only as an acknowledgement: the data is dropped, and 0xC7
// status frames that arrive meanwhile are collected in m_statusBits.
int CDeviceCmd::Transact(const BYTE* request, int length, BYTE replyCode, BYTE stopCode) {
    return RunWait(request, length, replyCode, nullptr, stopCode,
                   kWaitStatusBits | kWaitOwnOpcode | kWaitAborted | kWaitResend | kWaitBracket);
}

// Unlike Transact it does not collect status bits, because the caller wants the data and 0xC7 can
// itself be the awaited reply, as in GetVolume.
int CDeviceCmd::TransactReply(const BYTE* request, int length, BYTE replyCode, BYTE* reply,
                              BYTE stopCode) {
    return RunWait(request, length, replyCode, reply, stopCode,
                   kWaitOwnOpcode | kWaitAborted | kWaitResend | kWaitBracket);
}

// Waits without sending, so there is nothing to repeat. It does not react to an abort, only to a
// closed link, a refusal, the stop code or the timeout.
int CDeviceCmd::WaitReply(BYTE replyCode, BYTE stopCode) {
    return RunWait(nullptr, 0, replyCode, nullptr, stopCode, kWaitBracket);
}

// Opens a bracket of its own. Inside a caller's bracket it is therefore a nested wait, and frames
// it does not want go back to the queue for the waits that follow.
int CDeviceCmd::WaitReplyInto(BYTE replyCode, BYTE* reply, BYTE stopCode) {
    return RunWait(nullptr, 0, replyCode, reply, stopCode, kWaitBracket | kWaitAborted);
}

// The caller's bracket raises the reply-wait counter on every exit, a refusal
// included; raising it here as well would lift an enclosing wait's counter
// and let its frames be dispatched away under it.
int CDeviceCmd::WaitNextReply(BYTE replyCode, BYTE* reply, BYTE stopCode) {
    return RunWait(nullptr, 0, replyCode, reply, stopCode, kWaitAborted);
}

// Lays out count, address, opcode and arguments in m_request and returns the length to send, which
// is count + 1: for {0x50, 1} the count is 3 and the length 4. Each value is cut to its low byte.
// Every call overwrites the previous request, so it must be sent, or copied as RunWait does,
// before the next Build.
int CDeviceCmd::Build(std::initializer_list<int> bytes) {
    int at = 2;
    for (int b : bytes) {
        m_request[at++] = static_cast<BYTE>(b);
    }
    m_request[0] = static_cast<BYTE>(at - 1);
    m_request[1] = static_cast<BYTE>(m_address);
    return at;
}

int CDeviceCmd::SendRequest(int length) {
    return m_driver->Send(m_request, length);
}

// Returns the result of the send alone: 0 says that the request went out, not that the unit
// carried it out.
int CDeviceCmd::SendOnly(std::initializer_list<int> bytes) {
    return SendRequest(Build(bytes));
}

// reply must hold kReplySize bytes, and its data means something only when the result is 0.
int CDeviceCmd::Ask(std::initializer_list<int> bytes, BYTE replyCode, BYTE* reply) {
    const int length = Build(bytes);
    return TransactReply(m_request, length, replyCode, reply);
}

int CDeviceCmd::AskT(std::initializer_list<int> bytes, BYTE replyCode) {
    const int length = Build(bytes);
    return Transact(m_request, length, replyCode);
}

// ---- Transport ------------------------------------------------------------

int CDeviceCmd::Play() {
    return SendOnly({0x00});
}
int CDeviceCmd::Stop() {
    return SendOnly({0x01});
}
int CDeviceCmd::Pause() {
    return SendOnly({0x03});
}
int CDeviceCmd::Record() {
    return SendOnly({0x07});
}
int CDeviceCmd::NextTrack() {
    return SendOnly({0x08});
}
int CDeviceCmd::PrevTrack() {
    return SendOnly({0x09});
}
int CDeviceCmd::FastForward() {
    return SendOnly({0x12});
}
int CDeviceCmd::FastReverse() {
    return SendOnly({0x13});
}
int CDeviceCmd::EndSearch() {
    return SendOnly({0x1F});
}

int CDeviceCmd::Eject(int disc) {
    // The disc number goes out in two bytes, 300 as 0x01, 0x2C. MD units use another opcode and a
    // trailing zero.
    if (IsMd()) {
        return SendOnly({0x04, Hi(disc), Lo(disc), 0x00});
    }
    return SendOnly({0x54, Hi(disc), Lo(disc)});
}

int CDeviceCmd::EjectCurrent() {
    // Sends disc number 0 in the form the address calls for. A unit that is neither in this range
    // nor an MD gets nothing, and the result is still 0.
    if (m_address >= 0x90 && m_address <= 0x95) {
        return SendOnly({0x54, 0x00, 0x00});
    }
    if (IsMd()) {
        return SendOnly({0x04, 0x00, 0x00, 0x00});
    }
    return 0;
}

void CDeviceCmd::SetPower(BOOL on) {
    SendOnly({on ? 0x2E : 0x2F});
}
int CDeviceCmd::SetEditMode(int mode) {
    return SendOnly({0x3E, mode});
}
// Waits for a 0x51 reply, unlike SetEditMode, which only sends.
int CDeviceCmd::SetTimeMode(int mode) {
    return AskT({0x28, mode}, 0x51);
}

int CDeviceCmd::SendOpA1(int value) {
    return SendOnly({0xA1, value});
}

int CDeviceCmd::SendOpC7(int a, int b, int c) {
    return SendOnly({0xC7, a, b, c});
}

int CDeviceCmd::SendOpC8(int value) {
    return SendOnly({0xC8, value});
}

// CueTrack sends the same request with 1 instead of 0 as its last byte. The CD form has one more
// argument, x, which MD units do not get. For other units nothing is sent and the result is 0.
int CDeviceCmd::PlayTrack(int disc, int track, int x) {
    if (IsCd()) {
        return SendOnly({0x50, Hi(disc), Lo(disc), track, x, 0x00});
    }
    if (IsMd()) {
        return SendOnly({0x50, Hi(disc), Lo(disc), track, 0x00});
    }
    return 0;
}

int CDeviceCmd::CueTrack(int disc, int track, int x) {
    if (IsCd()) {
        return SendOnly({0x50, Hi(disc), Lo(disc), track, x, 0x01});
    }
    if (IsMd()) {
        return SendOnly({0x50, Hi(disc), Lo(disc), track, 0x01});
    }
    return 0;
}

int CDeviceCmd::SendOpC0(int value) {
    return SendOnly({0xC0, value});
}

// ---- Identity -------------------------------------------------------------

int CDeviceCmd::ReadModelName(std::string& text) {
    text.clear();
    BYTE reply[kReplySize];
    const int result = Ask({0x6A}, 0x6A, reply);
    if (result == 0) {
        const BYTE* name = reply + 3;
        // The name ends at the first zero byte or after 14 characters, whichever comes first, so a
        // name that fills the field needs no terminator.
        text.assign(reinterpret_cast<const char*>(name),
                    static_cast<size_t>(std::find(name, name + 14, 0) - name));
    }
    // Runs after a failure too, when text is empty, so the window does not go on showing an
    // earlier name.
    if (m_driver->GetMonitor() != nullptr) {
        m_driver->GetMonitor()->SetModel(text);
    }
    return result;
}

int CDeviceCmd::QueryCapability(int& out1, int& out2, int& out3, int index) {
    BYTE reply[kReplySize];
    const int result = Ask({0xF4, index}, 0xF4, reply);
    if (result != 0) {
        return result;
    }
    // The unit repeats the index in its first data byte; a different one means the reply belongs
    // to another query. Only the low byte is compared, since only that was sent. The outputs stay
    // untouched on any failure.
    if (D(reply, 0) != (index & 0xFF)) {
        return kErrClosed;
    }
    out3 = D(reply, 4);
    out1 = D(reply, 5);
    out2 = D(reply, 6);
    return 0;
}

// ---- Texts and track times ---------------------------------------------------

int CDeviceCmd::ReadTextChunks(int variant, int textOffset, const std::function<int(int)>& build,
                               std::string& text) {
    // Fetches a text piece by piece: build writes the request for a chunk, counted from 1, into
    // m_request, and textOffset says where the characters begin in the reply data. If a later
    // chunk fails, text keeps what had been read up to then.
    text.clear();
    const size_t limit = variant == 0 ? 255 : 254;
    BYTE reply[kReplySize];
    for (int chunk = 1; chunk <= kMaxTextChunks; ++chunk) {
        const int length = build(chunk);
        if (const int result = TransactReply(m_request, length, 0x48, reply); result != 0) {
            return result;
        }
        const BYTE* bytes = reply + 3 + textOffset;
        // A zero at the very start means there is no text, which is a success with an empty
        // string.
        if (chunk == 1 && bytes[0] == 0) {
            return 0;
        }
        const size_t n = static_cast<size_t>(std::find(bytes, bytes + kTitleChunk, 0) - bytes);
        text.append(reinterpret_cast<const char*>(bytes), n);
        if (text.size() > limit) {
            text = cp932::Cut(text, limit);  // on a whole character
            return 0;
        }
        // A zero in the last place means the text ended within this chunk. A text that exactly
        // fills its chunks needs one more request, whose empty reply ends the loop here.
        if (bytes[kTitleChunk - 1] == 0) {
            return 0;
        }
    }
    // The chunks ran out without an end mark; text still holds all that was gathered.
    return kErrTextTooLong;
}

int CDeviceCmd::ReadText(int number, int item, int variant, std::string& text) {
    static constexpr int kS1[] = {0x00, 0x09, 0x69};
    static constexpr int kS2[] = {0x10, 0x01, 0x03};
    // The clamp keeps the table index valid: a variant of 5 picks the same pair as 2, namely 0x69
    // and 0x03.
    const int v = std::clamp(variant, 0, 2);
    if (IsCd()) {
        // The text offset equals the number of argument bytes behind the opcode: eight in the CD
        // request, five in the MD request below. The two must change together.
        return ReadTextChunks(
            variant, 8,
            [&](int chunk) {
                return Build(
                    {0x48, Hi(number), Lo(number), item, 0x00, 0x00, kS1[v], kS2[v], chunk});
            },
            text);
    }
    if (IsMd()) {
        return ReadTextChunks(
            variant, 5,
            [&](int chunk) {
                return Build({0x48, Hi(number), Lo(number), item, variant != 0 ? 1 : 0, chunk});
            },
            text);
    }
    text.clear();
    return kErrRefused;
}

int CDeviceCmd::ReadTextAlt(int number, int variant, std::string& text) {
    static constexpr int kS1[] = {0x00, 0x09, 0x69};
    static constexpr int kS2[] = {0x10, 0x01, 0x03};
    const int v = std::clamp(variant, 0, 2);
    // CD units only. The request differs from ReadText's in a fixed item 0 and a 1 in the byte
    // after it.
    if (!IsCd()) {
        text.clear();
        return kErrRefused;
    }
    return ReadTextChunks(
        variant, 8,
        [&](int chunk) {
            return Build({0x48, Hi(number), Lo(number), 0x00, 0x01, 0x00, kS1[v], kS2[v], chunk});
        },
        text);
}

// Sends one request and then skips replies until one names the wanted track. The waits have no
// bracket of their own, so each exit must close the one opened here. Every wait starts a new
// timeout, and the request is not repeated.
int CDeviceCmd::ReadTrackTimeExchange(int number, int track, BYTE replyCode, BYTE stopCode, bool md,
                                      TrackTime& out) {
    m_driver->EnterWait(0);
    const int length = Build({0x45, Hi(number), Lo(number), track});
    if (const int sent = SendRequest(length); sent != 0) {
        m_driver->EnterWait(1);
        return sent;
    }
    BYTE reply[kReplySize];
    for (;;) {
        if (const int result = WaitNextReply(replyCode, reply, stopCode); result != 0) {
            m_driver->EnterWait(1);
            return result;
        }
        // The reply carries the track in its third data byte; only the low byte of track was sent,
        // so only that is compared.
        if (D(reply, 2) == (track & 0xFF)) {
            break;
        }
    }
    Fill(out, reply, {W(0), 2, 3, 4, 5, 6});
    // The sixth value is kept for MD replies only; for CD units it is set to 0, whatever the frame
    // held there.
    if (!md) {
        out.v[5] = 0;
    }
    m_driver->EnterWait(1);
    return 0;
}

// CD and MD units answer the same request with different codes. For CD units 0x15 ends the wait
// with kErrClosed; the MD form has no stop code.
int CDeviceCmd::ReadTrackTime(int number, int track, TrackTime& out) {
    if (IsCd()) {
        return ReadTrackTimeExchange(number, track, 0x62, 0x15, false, out);
    }
    if (IsMd()) {
        return ReadTrackTimeExchange(number, track, 0x45, 0, true, out);
    }
    return kErrRefused;
}

void CDeviceCmd::AnnounceComponent(int on) {
    // Only the value 1 sends 0x25; anything else, other nonzero values included, sends 0x26. The
    // result of the send is dropped.
    if (IsCd() || IsMd()) {
        SendOnly({on == 1 ? 0x25 : 0x26});
    }
}

// ---- Dubbing --------------------------------------------------------------

int CDeviceCmd::StartDubbing(int a, int b, int c, int d, BOOL wait) {
    if (!IsCd()) {
        return kErrRefused;
    }
    // One bracket over the whole exchange: between the 0xD0 reply and the
    // 0xDA replies a receive pass would dispatch them away.
    m_driver->EnterWait(0);
    BYTE reply[kReplySize];
    int result = Ask({0xDD, a, Hi(b), Lo(b), c, d}, 0xD0, reply);
    if (result == 0 && wait) {
        // Six 0xDA replies must follow, each with its own timeout; the first wait that fails
        // decides the result. One that came in before the 0xD0 reply is not lost, because the
        // nested Ask puts it back into the queue.
        for (int i = 0; i < 6; ++i) {
            result = WaitReplyInto(0xDA, reply);
            if (result != 0) {
                break;
            }
        }
    }
    m_driver->EnterWait(1);
    return result;
}

int CDeviceCmd::ControlDubbing(int a, int b) {
    if (!IsCd()) {
        return kErrRefused;
    }
    return AskT({0xDB, a, b}, 0xD0);
}

// ---- System unit ------------------------------------------------------------

int CDeviceCmd::GetStatus(std::array<BYTE, 6>& out) {
    // Cleared first, so after a failure the caller sees zeros; most getters here leave their
    // output untouched instead.
    out.fill(0);
    BYTE reply[kReplySize];
    const int result = Ask({0x22}, 0x61, reply);
    if (result == 0) {
        std::copy(reply + 3, reply + 9, out.begin());
    }
    return result;
}

int CDeviceCmd::GetUnitState(std::array<BYTE, 4>& out) {
    out.fill(0);
    BYTE reply[kReplySize];
    const int result = Ask({0x0F}, 0x70, reply);
    if (result == 0) {
        std::copy(reply + 3, reply + 7, out.begin());
    }
    return result;
}

int CDeviceCmd::SelectInput(int input) {
    const int code = InputCode(input);
    if (code < 0) {
        return kErrRefused;  // no such input: nothing to send
    }
    // Input 3, for example, goes out as 0x50, 0x19, 0xFF, 0x00.
    return SendOnly({0x50, code, 0xFF, 0x00});
}

int CDeviceCmd::GetCurrentFunction(int& out) {
    BYTE reply[kReplySize];
    const int result = Ask({0x0F}, 0x70, reply);
    if (result == 0) {
        // Asked directly, the code 0x07 is input 5 (the notification path says 9).
        out = D(reply, 0) == 0x07 ? 5 : MapUnitFunction(D(reply, 0));
    }
    return result;
}

int CDeviceCmd::GetVolume(int& out) {
    // Goes through Ask, not AskT: Transact would take a 0xC7 reply with one of its two low bits
    // set for status, and volume 5 would never arrive.
    BYTE reply[kReplySize];
    const int result = Ask({0xC7}, 0xC7, reply);
    if (result == 0) {
        out = D(reply, 0);
    }
    return result;
}

int CDeviceCmd::SetVolume(int value) {
    return SendOnly({0xC8, value});
}

int CDeviceCmd::StepVolume(int direction) {
    // 0 sends 0x14, 1 sends 0x15, and every other value sends 0x1F.
    return SendOnly({direction == 0 ? 0x14 : direction == 1 ? 0x15 : 0x1F});
}

int CDeviceCmd::QueryOp6B(int& out) {
    BYTE reply[kReplySize];
    const int result = Ask({0x6B}, 0x6B, reply);
    if (result == 0) {
        out = D(reply, 0);
    }
    return result;
}

// ---- CD changer ---------------------------------------------------------------

int CDeviceCmd::ReadDiscList(int count, std::vector<DiscListRecord>& records) {
    records.clear();
    m_driver->EnterWait(0);
    const int length = Build({0x72});
    if (const int sent = SendRequest(length); sent != 0) {
        m_driver->EnterWait(1);
        return sent;
    }
    BYTE reply[kReplySize];
    int result = 0;
    // One reply covers 80 entries, so the count is rounded up: 200 takes three replies, 80 takes
    // one. With a count of 0 the request still goes out but nothing is awaited. After a failure,
    // records keeps those already read.
    for (int read = 0; 80 * read < count; ++read) {
        result = WaitNextReply(0x72, reply);
        if (result != 0) {
            break;
        }
        DiscListRecord record;
        std::copy(reply + 3, reply + 14, record.data.begin());
        records.push_back(record);
        // A zero first byte in the first record ends the reading with result 1, neither success
        // nor one of the wait errors; that record stays in the list.
        if (read == 0 && D(reply, 0) == 0) {
            result = 1;
            break;
        }
    }
    m_driver->EnterWait(1);
    return result;
}

int CDeviceCmd::GetChangerStatus(ChangerStatus& out) {
    BYTE reply[kReplySize];
    const int result = Ask({0x22}, 0x61, reply);
    if (result == 0) {
        // The same exchange as GetStatus, with the bytes sorted into fields: the first two form
        // one value, and data byte 5 is left out.
        Fill(out, reply, {W(0), 2, 3, 4, 6});
    }
    return result;
}

int CDeviceCmd::GetCdPlayState(CdPlayState& out) {
    BYTE reply[kReplySize];
    const int result = Ask({0x0F}, 0x70, reply);
    if (result == 0) {
        Fill(out, reply, {W(0), 2, 3, 4, 5, 6, 7, 8, 9});
    }
    return result;
}

int CDeviceCmd::GetCdToc(int disc, CdToc& out) {
    BYTE reply[kReplySize];
    const int result = Ask({0x0E, Hi(disc), Lo(disc)}, 0x71, reply);
    if (result == 0) {
        Fill(out, reply, {W(0), 2, 3, 4, 5, 6, 7, 8, 9, 10});
    }
    return result;
}

// ---- MD decks -------------------------------------------------------------------

int CDeviceCmd::GetMdInfoShort(MdInfo& out) {
    return GetMdInfo(out, FALSE);
}

int CDeviceCmd::GetMdInfo(MdInfo& out, BOOL longForm) {
    BYTE reply[kReplySize];
    const int result = Ask({0x22}, 0x61, reply);
    if (result != 0) {
        return result;
    }
    // The long layout has fifteen values and reads up to data byte 20, the low half of W(19). The
    // short one sets only the first five, so the rest of out keeps its earlier contents.
    if (longForm) {
        Fill(out, reply, {W(0), 2, 3, 4, 5, 6, W(7), 9, W(10), 12, W(13), 15, W(16), 18, W(19)});
    } else {
        Fill(out, reply, {W(0), 2, 3, 4, 5});
    }
    return 0;
}

int CDeviceCmd::GetDiscInfo(MdDiscInfo& out) {
    BYTE reply[kReplySize];
    const int result = Ask({0x0F}, 0x70, reply);
    if (result == 0) {
        Fill(out, reply, {W(0), 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    }
    return result;
}

int CDeviceCmd::GetTrackInfo(int track, MdTrackInfo& out) {
    BYTE reply[kReplySize];
    const int result = Ask({0x0E, Hi(track), Lo(track)}, 0x71, reply);
    if (result == 0) {
        Fill(out, reply, {W(0), 2, 3, 4, 5, 6, 7, 8, 9, 10, W(11)});
    }
    return result;
}

int CDeviceCmd::SetRecordSetting(int item, int value) {
    return AskT({0xA0, item, value}, 0x70);
}

// The range record travels as eleven bytes: fields 0, 1, 2 (two bytes), 3,
// 4, 5 (two bytes), 6, 7, 8.
int CDeviceCmd::EditTrack(MdRangeRecord& record, BOOL wait) {
    const auto& f = record.field;
    const int length = Build(
        {0x90, f[0], f[1], Hi(f[2]), Lo(f[2]), f[3], f[4], Hi(f[5]), Lo(f[5]), f[6], f[7], f[8]});
    // Without wait the record is only sent and stays as the caller passed it.
    if (!wait) {
        return SendRequest(length);
    }
    m_driver->EnterWait(0);
    if (const int sent = SendRequest(length); sent != 0) {
        m_driver->EnterWait(1);
        return sent;
    }
    BYTE reply[kReplySize];
    int result = WaitNextReply(0x90, reply);
    // A zero in the second data byte marks a first reply that another 0x90 must follow; both have
    // to arrive inside the same bracket.
    if (result == 0 && D(reply, 1) == 0) {
        result = WaitNextReply(0x90, reply);
    }
    if (result == 0) {
        // The reply has the layout of the request, so the record is overwritten with the values
        // the unit reports. That happens only on success.
        record.field = {D(reply, 0),   D(reply, 1), D16(reply, 2), D(reply, 4), D(reply, 5),
                        D16(reply, 6), D(reply, 8), D(reply, 9),   D(reply, 10)};
    }
    m_driver->EnterWait(1);
    return result;
}

int CDeviceCmd::UndoEdit(const MdRangeRecord& record) {
    const auto& f = record.field;
    return SendOnly(
        {0x91, f[0], f[1], Hi(f[2]), Lo(f[2]), f[3], f[4], Hi(f[5]), Lo(f[5]), f[6], f[7], f[8]});
}

// One request brings two replies, 0x32 and then 0x46, and the result is read from the second. A
// single bracket covers both, so the 0x46 cannot be dispatched before its wait begins.
int CDeviceCmd::BeginDivide(DividePoint& out) {
    m_driver->EnterWait(0);
    const int length = Build({0x32, 0x00, 0x00, 0x00});
    if (const int sent = SendRequest(length); sent != 0) {
        m_driver->EnterWait(1);
        return sent;
    }
    BYTE reply[kReplySize];
    int result = WaitNextReply(0x32, reply);
    if (result == 0) {
        result = WaitNextReply(0x46, reply);
    }
    if (result == 0) {
        Fill(out, reply, {W(0), 2, 3});
    }
    m_driver->EnterWait(1);
    return result;
}

// With the flag set it sends 0x33 and waits for the answer; without it, it sends 0x34 and returns
// at once. ConfirmCombine and EraseAB make the same choice.
int CDeviceCmd::ConfirmEdit(BOOL flag) {
    if (flag) {
        return AskT({0x33, 0x00, 0x00, 0x00}, 0x33);
    }
    return SendOnly({0x34});
}

int CDeviceCmd::SetDividePosition(int position, int a, int b) {
    return SendOnly({0x46, Hi(position), Lo(position), a, b});
}

int CDeviceCmd::EditStep1(int track) {
    return AskT({0x33, 0x01, track, 0x00}, 0x33);
}

int CDeviceCmd::EraseTracks(const EraseList& list) {
    // Sends one 16-byte half of the map. Build places the opcode, first and part at 2 to 4; the
    // map bytes fill 5 to 20 and the end mark goes to 21. Build counted only its own bytes, so the
    // count is set again: 21, for a length of 22.
    const auto send = [&](int part, int last) {
        const BYTE* half = list.map.data() + part * 16;
        Build({0xCF, list.first, part});
        for (int i = 0; i < 16; ++i) {
            m_request[5 + i] = half[i];
        }
        m_request[21] = static_cast<BYTE>(last);
        m_request[0] = 21;
        return Transact(m_request, 22, 0x33);
    };
    const auto any = [&](int part) {
        return std::any_of(list.map.begin() + part * 16, list.map.begin() + part * 16 + 16,
                           [](BYTE b) { return b != 0; });
    };
    const bool first = any(0);
    const bool second = any(1);
    // With bits in both halves, part 0 goes first with end mark 0, and part 1 closes with 1. If
    // part 0 fails, part 1 is not sent.
    if (first && second) {
        if (const int result = send(0, 0); result != 0) {
            return result;
        }
        return send(1, 1);
    }
    // A single part carries the end mark itself. A map without any bit set sends part 1.
    return send(first ? 0 : 1, 1);
}

int CDeviceCmd::EditStep2(int a, int b) {
    return AskT({0x33, 0x02, a, b}, 0x33);
}
int CDeviceCmd::BeginCombine(int a, int b) {
    return AskT({0x32, 0x03, a, b}, 0x32);
}

int CDeviceCmd::ConfirmCombine(int a, int b, BOOL flag) {
    if (flag) {
        return AskT({0x33, 0x03, a, b}, 0x33);
    }
    return SendOnly({0x34});
}

// Asked with 0x37, answered with 0x38, the opcode SetPoint uses to send a point.
int CDeviceCmd::GetPointInfo(int a, PointInfo& out) {
    BYTE reply[kReplySize];
    const int result = Ask({0x37, a}, 0x38, reply);
    if (result == 0) {
        Fill(out, reply, {0, W(1), 3, 4});
    }
    return result;
}

int CDeviceCmd::EraseAB(int a, BOOL flag) {
    if (flag) {
        return AskT({0x39, a}, 0x33);
    }
    return SendOnly({0x34});
}

int CDeviceCmd::SetPoint(int a, int b, int c, int d) {
    return SendOnly({0x38, a, Hi(b), Lo(b), c, d});
}

int CDeviceCmd::ConfirmMove() {
    return AskT({0x35}, 0x33);
}

int CDeviceCmd::WriteTitle(int number, int a, int b, const std::string& text) {
    // Always one chunk more than the full ones, so the last has at least one zero at its end, the
    // mark ReadTextChunks looks for. An empty text sends one chunk of zeros; a text of exactly
    // kTitleChunk bytes sends two.
    const int chunks = static_cast<int>(text.size()) / kTitleChunk + 1;
    for (int chunk = 1; chunk <= chunks; ++chunk) {
        Build({0x98, Hi(number), Lo(number), a, b, chunk});
        const size_t from = static_cast<size_t>(chunk - 1) * kTitleChunk;
        for (size_t i = 0; i < kTitleChunk; ++i) {
            m_request[8 + i] = from + i < text.size() ? static_cast<BYTE>(text[from + i]) : 0;
        }
        // Replaces the count Build made for the header alone: the text begins at byte 8 and the
        // request is 24 bytes long. Each chunk is acknowledged before the next, so after a failure
        // the earlier ones have already reached the unit.
        m_request[0] = 23;
        if (const int result = Transact(m_request, 24, 0x98); result != 0) {
            return result;
        }
    }
    return 0;
}

int CDeviceCmd::QueryTitleSpace(int number, int a, int b, int& out) {
    BYTE reply[kReplySize];
    const int result = Ask({0x97, Hi(number), Lo(number), a, b}, 0x97, reply);
    if (result == 0) {
        out = D16(reply, 4);
    }
    return result;
}

int CDeviceCmd::GetTimeValue(int number, int& out) {
    BYTE reply[kReplySize];
    const int result = Ask({0x54, Hi(number), Lo(number)}, 0x54, reply);
    if (result == 0) {
        // Hours, minutes and seconds become seconds: 1, 2, 3 gives 3600 + 120 + 3 = 3723.
        out = D(reply, 2) * 3600 + D(reply, 3) * 60 + D(reply, 4);
    }
    return result;
}

int CDeviceCmd::ControlSynchro(int a, int b, int c, int mode) {
    const int length = Build({0xD1, a, b, c, mode});
    // Only modes 0 and 1 have a state to wait for; the others are sent and done.
    if (mode != 0 && mode != 1) {
        return SendRequest(length);
    }
    const int previous = SetTimeout(kSynchroTimeoutMs);
    // The bracket spans the send, so the first reply cannot slip past as a
    // notification before the wait begins.
    m_driver->EnterWait(0);
    int result = SendRequest(length);
    BYTE reply[kReplySize];
    // Takes 0xD1 replies until the low four bits of data byte 3 show 0 for mode 0 or 2 for mode 1.
    // Each reply starts a new timeout, so the total can exceed kSynchroTimeoutMs. A failed send
    // skips the loop but still passes the two lines that close the bracket and restore the
    // timeout.
    while (result == 0) {
        result = WaitReplyInto(0xD1, reply);
        if (result == 0 && (D(reply, 3) & 0x0F) == (mode == 0 ? 0 : 2)) {
            break;
        }
    }
    m_driver->EnterWait(1);
    SetTimeout(previous);
    return result;
}

int CDeviceCmd::GetMdMode(int& out) {
    BYTE reply[kReplySize];
    const int result = Ask({0x0F}, 0x70, reply);
    if (result == 0) {
        // The same byte that GetDiscInfo returns as its last value.
        out = D(reply, 12);
    }
    return result;
}

int CDeviceCmd::SetInputSource(int a, int b) {
    return SendOnly({0xCD, a, b});
}

int CDeviceCmd::SendOpC2(int a, int b) {
    return SendOnly({0xC2, a, b});
}

int CDeviceCmd::GetFadeTime(int which, int& out) {
    BYTE reply[kReplySize];
    // The 0 after the opcode asks for the value, and the 1 in SetFadeTime writes it; the record
    // level pair works the same way.
    const int result = Ask({0x74, 0x00, which, 0x00}, 0x74, reply);
    if (result == 0) {
        out = D(reply, 1);
    }
    return result;
}

int CDeviceCmd::SetFadeTime(int which, int value) {
    return AskT({0x74, 0x01, which, value}, 0x74);
}

int CDeviceCmd::GetRecordLevel(int& out) {
    BYTE reply[kReplySize];
    const int result = Ask({0x57, 0x00, 0x00}, 0x57, reply);
    if (result == 0) {
        out = D(reply, 0);
    }
    return result;
}

int CDeviceCmd::SetRecordLevel(int value) {
    return AskT({0x57, 0x01, value}, 0x57);
}
int CDeviceCmd::CancelEdit() {
    return SendOnly({0xE4});
}

// Asked with 0xC4 but answered with 0xCE, the code ExchangeLevelValue uses in both directions.
int CDeviceCmd::GetLevelValue(int a, int& out) {
    BYTE reply[kReplySize];
    const int result = Ask({0xC4, a}, 0xCE, reply);
    if (result == 0) {
        out = D16(reply, 1);
    }
    return result;
}

// io goes out as the new value and comes back as the one the unit reports, which need not be
// equal. On failure it keeps what the caller put in.
int CDeviceCmd::ExchangeLevelValue(int a, int& io) {
    BYTE reply[kReplySize];
    const int result = Ask({0xCE, a, Hi(io), Lo(io), 0x00, 0x00}, 0xCE, reply);
    if (result == 0) {
        io = D16(reply, 1);
    }
    return result;
}

int CDeviceCmd::SendOp0B() {
    return SendOnly({0x0B});
}

// ---- Timer unit -------------------------------------------------------------------

int CDeviceCmd::GetTimerStatus(std::array<BYTE, 2>& out) {
    out.fill(0);
    BYTE reply[kReplySize];
    const int result = Ask({0x22}, 0x61, reply);
    if (result == 0) {
        out = {reply[3], reply[4]};
    }
    return result;
}

// The order of the twelve bytes is the wire order and must match ReadTimerProgram, so that a
// program read from the unit can be sent back unchanged.
int CDeviceCmd::SetTimerProgram(const TimerProgram& p) {
    return SendOnly({0xD4, p.number, p.schedule, p.startWeekday, p.startHour, p.startMinute,
                     p.endWeekday, p.endHour, p.endMinute, p.source, p.sourceDetail, p.destination,
                     p.destinationDetail});
}

int CDeviceCmd::GetTimerState(std::array<BYTE, 4>& out) {
    out.fill(0);
    BYTE reply[kReplySize];
    const int result = Ask({0xD2}, 0xD2, reply);
    if (result == 0) {
        std::copy(reply + 3, reply + 7, out.begin());
    }
    return result;
}

int CDeviceCmd::SelectTimerProgram(int number) {
    return SendOnly({0xD5, number});
}

// p.number is the input that picks the program; on success the whole record, the number included,
// is replaced by the reply.
int CDeviceCmd::ReadTimerProgram(TimerProgram& p) {
    BYTE reply[kReplySize];
    const int result = Ask({0xD3, p.number}, 0xD3, reply);
    if (result == 0) {
        // The twelve data bytes in order, as SetTimerProgram sends them back.
        p = TimerProgram{D(reply, 0), D(reply, 1), D(reply, 2),  D(reply, 3),
                         D(reply, 4), D(reply, 5), D(reply, 6),  D(reply, 7),
                         D(reply, 8), D(reply, 9), D(reply, 10), D(reply, 11)};
    }
    return result;
}

int CDeviceCmd::GetStandbySetting(int& out) {
    BYTE reply[kReplySize];
    const int result = Ask({0x23}, 0x62, reply);
    if (result == 0) {
        out = D(reply, 0);
    }
    return result;
}

int CDeviceCmd::GetClock(ClockSettings& clock) {
    BYTE reply[kReplySize];
    const int result = Ask({0x24}, 0x63, reply);
    if (result == 0) {
        // Passes the nine data bytes behind the reply header.
        DecodeClockBytes(reply + 3, 9, clock);
    }
    return result;
}

// The year takes two bytes, high first: 2024 is 0x07E8 and goes out as 0x07, 0xE8. The opcode
// equals the reply code that GetClock waits for.
int CDeviceCmd::SetClock(const ClockSettings& c) {
    return SendOnly(
        {0x63, Hi(c.year), Lo(c.year), c.month, c.day, c.hour, c.minute, c.extra, c.weekday});
}

// ---- Tuner ----------------------------------------------------------------------------

int CDeviceCmd::TuneUp(int kind) {
    // Kinds 0, 1 and 2 give 0x04, 0x06 and 0x08, and TuneDown uses the odd codes after them. Other
    // kinds send nothing and return 0. NextTrack also sends 0x08: what an opcode does depends on
    // the unit addressed.
    return kind >= 0 && kind <= 2 ? SendOnly({0x04 + 2 * kind}) : 0;
}

int CDeviceCmd::TuneDown(int kind) {
    return kind >= 0 && kind <= 2 ? SendOnly({0x05 + 2 * kind}) : 0;
}

int CDeviceCmd::SendOp0C() {
    return SendOnly({0x0C});
}
int CDeviceCmd::SelectBand(int band) {
    return SendOnly({0x03, band});
}
// Sends the query of GetTunerStatus without waiting, so the caller gets no data from it.
int CDeviceCmd::RequestStatus() {
    return SendOnly({0x0F});
}
int CDeviceCmd::SetOnOff(BOOL flag) {
    return SendOnly({flag ? 0x0B : 0x0A});
}

int CDeviceCmd::GetTunerStatus(TunerStatusReply& out) {
    BYTE reply[kReplySize];
    const int result = Ask({0x0F}, 0x70, reply);
    if (result == 0) {
        Fill(out, reply, {0, 1, 2, W(3), 5});
    }
    return result;
}

int CDeviceCmd::GetTunerInfo(TunerInfo& out) {
    BYTE reply[kReplySize];
    const int result = Ask({0x22}, 0x61, reply);
    if (result == 0) {
        Fill(out, reply, {0, 1, 2, 3, 4, 5, 6});
    }
    return result;
}

int CDeviceCmd::ReadPreset(TunerPresetRecord& preset) {
    BYTE reply[kReplySize];
    // The band goes out with bit 7 set, band 1 as 0x81. On success the whole record is replaced,
    // band and number included, by what the reply holds.
    const int result = Ask({0x4A, preset.band | 0x80, preset.number}, 0x4A, reply);
    if (result == 0) {
        preset = TunerPresetRecord{D(reply, 0), D(reply, 1), D(reply, 2), D16(reply, 3)};
    }
    return result;
}

// Sends only the band and the number, not the mode or frequency in the record. The reply is
// awaited as an acknowledgement and its data is dropped.
int CDeviceCmd::WritePreset(const TunerPresetRecord& preset) {
    BYTE reply[kReplySize];
    return Ask({0xD5, preset.band | 0x80, preset.number}, 0xD0, reply);
}

int CDeviceCmd::QueryOpDD(int& out) {
    BYTE reply[kReplySize];
    const int result = Ask({0xDD}, 0xDD, reply);
    if (result == 0) {
        out = D(reply, 0);
    }
    return result;
}

int CDeviceCmd::SendOpDE(int value) {
    return SendOnly({0xDE, value});
}

int CDeviceCmd::TuneFrequency(const TunerPresetRecord& preset) {
    return SendOnly({0x50, preset.mode, Hi(preset.frequency), Lo(preset.frequency)});
}

// The index goes out with bit 7 set, as the band does in the preset requests.
int CDeviceCmd::SetTunerOption(int index, int value) {
    return SendOnly({0x51, index | 0x80, value});
}
