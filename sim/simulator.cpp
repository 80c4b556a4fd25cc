/*
 * Runs the simulated bus on a service thread that exchanges bytes with the program over a
 * pseudo-terminal or a packet socket. What arrives is sorted into frames and junk, logged, and the
 * frames go to the bus; its answers enter a schedule by due time, from which the same thread
 * writes them out, whole or in pieces. Callers on other threads change the scenario or work the
 * units under one mutex, and a byte in a pipe wakes the service thread to work out its next wait
 * afresh. Start opens the link before the thread exists, and Stop joins the thread before the link
 * is closed.
 */
#include "sim/simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/clock.h"
#include "sim/bus.h"
#include "sim/frame_cutter.h"
#include "sim/packet_socket.h"
#include "sim/serial_line.h"

namespace sim {

namespace {

// How often a closed serial line is looked at for the program opening it.
constexpr std::uint64_t kLineCheckMs = 10;

// Sorts bytes for the log. In a frame the first byte counts the bytes after it, so a first byte of
// 4 needs exactly five bytes in all. An event is never the result, so raw bytes that match nothing
// still go out, marked as junk.
RecordKind Classify(const std::vector<std::uint8_t>& b) {
    if (b.size() >= 3 && b[0] == 0x00 && b[1] == 0x60) {
        return RecordKind::kKitControl;
    }
    if (b.size() >= 5 && b[0] >= 4 && b[0] <= 64 && b.size() == std::size_t(b[0]) + 1 &&
        (b[1] == 0x00 || b[1] == 0x60)) {
        return RecordKind::kFrame;
    }
    return RecordKind::kJunk;
}

// A deck switched off while it changed discs finishes the change when it is
// switched on again: a state taken mid-change starts with the disc loaded
// (play state 19 changing, 16 stopped; ready 1 reading, 2 read; disc load 3
// and 4 on the way in, 1 loaded).
void FinishDiscChange(MdDeckState& deck) {
    // Any one of the three signs is enough, since a load shows in the play state or in the disc
    // load byte.
    const bool changing = deck.status[4] == 19 || deck.status[12] == 3 || deck.status[12] == 4;
    if (!changing) {
        // A deck told to stay unready stays so.
        return;
    }
    // A change seen from the disc load byte alone keeps its play state; just the state 19 is
    // turned into stopped.
    if (deck.status[4] == 19) {
        deck.status[4] = 16;
    }
    deck.status[11] = 2;
    deck.status[12] = 1;
}

// Works on its own copy, so the scenario the caller passed in keeps its half-done disc change.
Scenario SwitchedOn(Scenario s) {
    FinishDiscChange(s.mdA);
    FinishDiscChange(s.mdB);
    return s;
}

}  // namespace

// The threads meet here: the service thread runs Run and what it calls, while other threads come
// in through the CSimulator methods. Those take m_mutex for the state, the bus and the schedule,
// and leave the link itself to the service thread as long as it runs.
class CSimulator::Impl {
public:
    // m_state must stay declared above m_bus: members are built in the order of their declaration,
    // and the bus is given the state when it is built.
    explicit Impl(const Scenario& scenario) : m_state(SwitchedOn(scenario)), m_bus(m_state) {}
    // A std::thread destroyed while still joinable ends the process, so the thread is joined
    // first.
    ~Impl() { Stop(); }

    int Start();
    void Stop();
    void Schedule(const std::vector<Outgoing>& outs);
    void Wake();
    void Run();
    // Something the user does at the units, on the clock of now: what it
    // sends goes out; its answer is whether the unit took it.
    bool AtUnits(const std::function<bool(CBus&, std::vector<Outgoing>&)>& act);
    // The same at an MD deck (false without that deck, or switched off).
    bool AtMdDeck(std::uint8_t address,
                  const std::function<bool(CMdDeck&, std::vector<Outgoing>&)>& act);
    // The units move on with the clock and send what changed.
    void AdvanceUnits();

    // Service thread only.
    void ServiceOutput();
    void Deliver(const std::vector<std::uint8_t>& bytes, bool& delivered);
    // For the serial line this is what the last CheckOpen found, not a fresh look, so a write can
    // still fail after it said true.
    bool LineUp() const {
        return m_state.transport == Transport::kSerial ? m_serial.IsOpen() : m_usb.IsConnected();
    }
    void HandleSerial(short revents);
    void HandleUsb(const pollfd* listenFd, const pollfd* clientFd);
    void ReadUsbClient();
    void TakeFrame(const std::vector<std::uint8_t>& frame, std::string note);
    void LogPieces(std::vector<CutPiece>& pieces);
    void CheckSettings();
    void LogEvent(std::string note);

    // Something waiting to go out. With piece 0, or a piece no smaller than the bytes, it goes in
    // one write; otherwise in writes of that many bytes, gapMs apart.
    struct Item {
        std::vector<std::uint8_t> bytes;
        RecordKind kind = RecordKind::kFrame;
        std::string note;
        std::size_t piece = 0;
        std::uint32_t gapMs = 0;
    };

    mutable std::mutex m_mutex;  // state, bus, schedule, split settings
    Scenario m_state;
    CBus m_bus;
    // Keyed by the due time on the simulated clock. Items due at the same millisecond keep the
    // order in which they were added, while one with a shorter delay overtakes those queued before
    // it.
    std::multimap<std::uint64_t, Item> m_schedule;
    // 0 leaves frames whole.
    std::size_t m_splitPiece = 0;
    std::uint32_t m_splitGapMs = 0;

    CFrameLog m_log;
    CSerialLine m_serial;
    CPacketSocket m_usb;
    std::string m_devicePath;
    CFrameCutter m_cutter;
    std::string m_lastSettings;

    // A frame going out in pieces; nothing else is written until it is done.
    bool m_inflight = false;
    std::vector<std::uint8_t> m_inflightBytes;
    // Bytes already gone, which is also where the next piece starts.
    std::size_t m_inflightOffset = 0;
    std::size_t m_inflightPiece = 0;
    std::uint32_t m_inflightGap = 0;
    // The clock time before which the next piece may not go.
    std::uint64_t m_inflightNext = 0;

    std::thread m_thread;
    // Set by Start and cleared by Stop, not by the thread itself.
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    // A request from another thread; Run takes it and clears it in one step, so each request
    // closes the link once.
    std::atomic<bool> m_closeLink{false};
    // A copy of the link's state that other threads can read without touching m_serial or m_usb.
    std::atomic<bool> m_lineOpen{false};
    // The pipe behind Wake: the service thread polls end 0, and Wake writes to end 1.
    int m_wake[2] = {-1, -1};
};

// A failure leaves m_running false and the link closed or never opened, so Start may be called
// again. A pipe that cannot be made is reported with the error code of the chosen transport.
int CSimulator::Impl::Start() {
    if (m_running) {
        return kSimErrRunning;
    }
    if (m_state.transport == Transport::kSerial) {
        if (!m_serial.Open()) {
            return kSimErrPty;
        }
        m_devicePath = m_serial.SlavePath();
    } else {
        if (!m_usb.Listen(m_state.socketPath)) {
            return kSimErrSocket;
        }
        m_devicePath = m_usb.Path();
    }
    // Both ends must not block: Run reads the pipe until it is empty, which would hang on a
    // blocking end, and Wake must not hold up its caller when the pipe is full.
    if (::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        m_serial.Close();
        m_usb.Close();
        return m_state.transport == Transport::kSerial ? kSimErrPty : kSimErrSocket;
    }
    // Cleared before the thread exists, because after an earlier Stop it is still true and Run
    // would return at once.
    m_stop = false;
    m_running = true;
    m_thread = std::thread([this] { Run(); });
    return 0;
}

// The order matters: the flag is set before the wake, so that the woken thread sees it, and the
// descriptors are closed after the join, because until then the thread may be polling them.
// Without a running thread it does nothing.
void CSimulator::Impl::Stop() {
    if (!m_running) {
        return;
    }
    m_stop = true;
    Wake();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_serial.Close();
    m_usb.Close();
    for (int& fd : m_wake) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    m_lineOpen = false;
    m_running = false;
}

// A byte written while the service thread is busy stays in the pipe, so its next poll returns at
// once and no wake is lost. The result of the write can be ignored: when the pipe is full, a wake
// is pending already.
void CSimulator::Impl::Wake() {
    if (m_wake[1] >= 0) {
        char c = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wake[1], &c, 1);
    }
}

void CSimulator::Impl::Schedule(const std::vector<Outgoing>& outs) {
    // Called with m_mutex held.
    const std::uint64_t now = clk::Now();
    for (const Outgoing& o : outs) {
        Item item{o.bytes, o.kind, o.note, o.piece, o.gapMs};
        // The split setting reaches serial frames that bring no piece size of their own; a unit's
        // own split answer keeps its size and gap. Events are not written to the line, so there is
        // nothing to split.
        if (item.piece == 0 && m_splitPiece > 0 && m_state.transport == Transport::kSerial &&
            o.kind != RecordKind::kEvent) {
            item.piece = m_splitPiece;
            item.gapMs = m_splitGapMs;
        }
        m_schedule.emplace(now + o.delayMs, std::move(item));
    }
    Wake();
}

void CSimulator::Impl::AdvanceUnits() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Outgoing> outs;
    m_bus.Advance(clk::Now(), outs);
    // Schedule also wakes the service thread, which is the caller here. Calling it with nothing to
    // send would leave a byte in the pipe on each round, and Run would spin without ever waiting.
    if (!outs.empty()) {
        Schedule(outs);
    }
}

void CSimulator::Impl::LogEvent(std::string note) {
    FrameRecord r;
    r.timeMs = clk::Now();
    r.direction = Direction::kToProgram;
    r.kind = RecordKind::kEvent;
    r.note = std::move(note);
    m_log.Add(std::move(r));
}

void CSimulator::Impl::Deliver(const std::vector<std::uint8_t>& bytes, bool& delivered) {
    if (m_state.transport == Transport::kSerial) {
        delivered = m_serial.Write(bytes);
    } else {
        delivered = m_usb.Send(bytes);
    }
}

// Sends what is due and returns at the first thing that is not. A frame in pieces comes before the
// schedule, so nothing can slip in between its bytes. The clock is read again on each turn, which
// picks up what fell due during a slow write.
void CSimulator::Impl::ServiceOutput() {
    for (;;) {
        std::uint64_t now = clk::Now();
        if (m_inflight) {
            if (now < m_inflightNext) {
                return;
            }
            // The last piece may be shorter: ten bytes in pieces of four go as 4, 4 and 2.
            std::size_t n = std::min(m_inflightPiece, m_inflightBytes.size() - m_inflightOffset);
            std::vector<std::uint8_t> piece(m_inflightBytes.begin() + m_inflightOffset,
                                            m_inflightBytes.begin() + m_inflightOffset + n);
            bool delivered = false;
            Deliver(piece, delivered);
            m_inflightOffset += n;
            // The gap counts from this write rather than from the planned time, so a late piece
            // pushes the following ones back and the gaps do not shrink.
            m_inflightNext = now + m_inflightGap;
            if (m_inflightOffset >= m_inflightBytes.size()) {
                m_inflight = false;
            }
            continue;
        }
        Item item;
        {
            // The lock covers just the taking of the item. A serial write may wait the better part
            // of a second for a program that does not read, and callers of GetState or Modify must
            // not wait with it.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_schedule.empty() || m_schedule.begin()->first > now) {
                return;
            }
            item = std::move(m_schedule.begin()->second);
            m_schedule.erase(m_schedule.begin());
        }
        FrameRecord r;
        r.timeMs = now;
        r.direction = Direction::kToProgram;
        r.kind = item.kind;
        r.note = item.note;
        // An event sits in the schedule so that it is logged at its due time, in order with the
        // frames around it; it puts nothing on the line.
        if (item.kind == RecordKind::kEvent) {
            m_log.Add(std::move(r));
            continue;
        }
        r.bytes = item.bytes;
        if (item.piece > 0 && item.bytes.size() > item.piece) {
            // Logged whole when its first piece goes; the rest follows gapMs apart.
            std::size_t pieces = (item.bytes.size() + item.piece - 1) / item.piece;
            // The count is rounded up: ten bytes in fours give (10 + 4 - 1) / 4 = 3 pieces.
            r.note += (r.note.empty() ? "" : ", ") + std::string("in ") + std::to_string(pieces) +
                      " pieces";
            r.delivered = LineUp();
            m_log.Add(std::move(r));
            m_inflight = true;
            m_inflightBytes = std::move(item.bytes);
            m_inflightOffset = 0;
            m_inflightPiece = item.piece;
            m_inflightGap = item.gapMs;
            // Due now, so the next turn of this loop writes the first piece without a gap before
            // it.
            m_inflightNext = now;
            continue;
        }
        // Logged before the write, so that whoever got the bytes finds them in the log.
        r.delivered = LineUp();
        // Kept apart because the record is moved into the log on the next line.
        bool write = r.delivered;
        m_log.Add(std::move(r));
        if (write) {
            bool delivered = false;
            Deliver(item.bytes, delivered);
            // The record is in the log already, so a failed write is told by an event of its own
            // after it.
            if (!delivered) {
                LogEvent("write failed");
            }
        }
    }
}

// The request is logged before the bus sees it, so it stands ahead of its answers in the log. It
// takes m_mutex itself, and that mutex is not recursive, so callers must not hold it.
void CSimulator::Impl::TakeFrame(const std::vector<std::uint8_t>& frame, std::string note) {
    FrameRecord r;
    r.timeMs = clk::Now();
    r.direction = Direction::kFromProgram;
    r.kind = RecordKind::kFrame;
    r.bytes = frame;
    r.note = std::move(note);
    m_log.Add(std::move(r));
    std::vector<Outgoing> outs;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The units are brought up to the present first: changes that fell due before the frame are
    // queued ahead of its answers, and the frame meets the state of now.
    m_bus.Advance(clk::Now(), outs);
    m_bus.OnFrame(frame, outs);
    Schedule(outs);
}

// Keeps the order in which the bytes came, frames and junk alike. Junk is logged but never reaches
// the bus. The list is emptied at the end.
void CSimulator::Impl::LogPieces(std::vector<CutPiece>& pieces) {
    for (CutPiece& p : pieces) {
        if (p.frame) {
            TakeFrame(p.bytes, std::move(p.note));
            continue;
        }
        FrameRecord r;
        r.timeMs = clk::Now();
        r.direction = Direction::kFromProgram;
        r.kind = RecordKind::kJunk;
        r.bytes = std::move(p.bytes);
        r.note = std::move(p.note);
        m_log.Add(std::move(r));
    }
    pieces.clear();
}

// Called when bytes arrive rather than at the opening, when the program may not have set the line
// up yet. A line is logged when the settings differ from the last ones seen; as each opening
// clears those, its first bytes log them again.
void CSimulator::Impl::CheckSettings() {
    bool proper = false;
    std::string text = m_serial.DescribeSettings(&proper);
    if (text != m_lastSettings) {
        m_lastSettings = text;
        LogEvent(std::string(proper ? "line settings: " : "line settings (wrong): ") + text);
    }
}

// Must be called even when poll had nothing for the line, because a closed line is not polled and
// its opening is noticed here. On the round that finds it open, revents is 0, and the reading is
// left to the next round.
void CSimulator::Impl::HandleSerial(short revents) {
    if (!m_serial.IsValid()) {
        return;
    }
    if (!m_serial.IsOpen()) {
        // CheckOpen tells that something changed, IsOpen which way; both are needed to know it as
        // an opening.
        if (m_serial.CheckOpen() && m_serial.IsOpen()) {
            m_lineOpen = true;
            // Bytes left over from an earlier opening would otherwise be taken as the start of the
            // new program's first frame.
            m_cutter.Reset();
            m_lastSettings.clear();
            LogEvent("line opened");
            std::vector<Outgoing> outs;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bus.OnLineOpened(outs);
            Schedule(outs);
        } else {
            return;
        }
    }
    if (!(revents & (POLLIN | POLLHUP | POLLERR))) {
        return;
    }
    std::vector<std::uint8_t> bytes;
    // Read can hand over bytes and report the hang-up in the same call, so the bytes are dealt
    // with before the closing below.
    bool alive = m_serial.Read(bytes);
    if (!bytes.empty()) {
        CheckSettings();
        std::vector<CutPiece> pieces;
        m_cutter.Feed(bytes.data(), bytes.size(), clk::Now(), pieces);
        LogPieces(pieces);
    }
    if (!alive) {
        // Looks again instead of trusting the hang-up: a program that has opened the slave again
        // by now keeps the line open, and neither a closing nor an opening is logged.
        m_serial.CheckOpen();
        if (!m_serial.IsOpen()) {
            m_lineOpen = false;
            std::vector<CutPiece> pieces;
            // With the largest possible time every deadline has passed, so the cutter gives up its
            // unfinished bytes now. This repeats until none are left, which puts them in the log
            // ahead of the closing.
            m_cutter.Tick(std::numeric_limits<std::uint64_t>::max(), pieces);
            while (m_cutter.HasPartial()) {
                m_cutter.Tick(std::numeric_limits<std::uint64_t>::max(), pieces);
            }
            LogPieces(pieces);
            LogEvent("line closed");
        }
    }
}

void CSimulator::Impl::HandleUsb(const pollfd* listenFd, const pollfd* clientFd) {
    // The old client's packets and hang-up first, so that a program that
    // closes the kit and opens it again at once finds it free.
    if (clientFd && (clientFd->revents & (POLLIN | POLLHUP | POLLERR))) {
        ReadUsbClient();
    }
    if (listenFd && (listenFd->revents & POLLIN)) {
        int rc = m_usb.Accept();
        if (rc == 1) {
            m_lineOpen = true;
            LogEvent("client connected");
        } else if (rc == 2) {
            LogEvent("second client refused");
        }
    }
}

// Reads packets until none is waiting or the client is gone. A packet is judged by itself, without
// the cutter, so a frame spread over two packets is not put together.
void CSimulator::Impl::ReadUsbClient() {
    for (;;) {
        std::vector<std::uint8_t> p;
        bool got = false;
        std::size_t fullSize = 0;
        if (!m_usb.ReadPacket(p, got, fullSize)) {
            m_lineOpen = false;
            LogEvent("client disconnected");
            return;
        }
        if (!got) {
            return;
        }
        std::string note;
        if (fullSize > CPacketSocket::kTransferSize) {
            note = "packet of " + std::to_string(fullSize) + " bytes, longer than a transfer";
        }
        // Cannot be mistaken for a frame, whose first byte is at least 4.
        if (p[0] == 0x00 && p.size() >= 3 && p[1] == 0x60) {
            FrameRecord r;
            r.timeMs = clk::Now();
            r.direction = Direction::kFromProgram;
            r.kind = RecordKind::kKitControl;
            r.bytes = p;
            r.note = note;
            m_log.Add(std::move(r));
            std::vector<Outgoing> outs;
            // Released at the end of this turn, before a following frame has TakeFrame lock the
            // same mutex.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bus.OnKitControl(p, outs);
            Schedule(outs);
            continue;
        }
        if (p[0] >= 4 && p[0] <= 64 && p.size() >= std::size_t(p[0]) + 1 && p[1] == 0x00 &&
            p[2] == 0x60) {
            std::size_t length = std::size_t(p[0]) + 1;
            // Bytes past the frame are noted and cut off. With a first byte of 5 the frame has 6
            // bytes, so a packet of 8 is noted with 2 bytes after the frame and shortened to 6.
            if (p.size() > length) {
                note += (note.empty() ? "" : ", ") + std::to_string(p.size() - length) +
                        " bytes after the frame";
            }
            p.resize(length);
            TakeFrame(p, note);
            continue;
        }
        FrameRecord r;
        r.timeMs = clk::Now();
        r.direction = Direction::kFromProgram;
        r.kind = RecordKind::kJunk;
        r.bytes = p;
        r.note = note.empty() ? "packet is not a frame" : note;
        m_log.Add(std::move(r));
    }
}

// Each round carries out a requested closing, moves the units on, sends what is due, and then
// sleeps in poll until the earliest thing to do, input, or a wake. The units come before the
// output so that what they send without delay goes out in the same round.
void CSimulator::Impl::Run() {
    while (!m_stop) {
        if (m_closeLink.exchange(false)) {
            // The serial pair is not created again in this run, so its path is dead afterwards; on
            // USB it is the client that is dropped.
            if (m_state.transport == Transport::kSerial) {
                m_serial.Close();
                LogEvent("link closed under the program");
            } else if (m_usb.IsConnected()) {
                m_usb.DropClient();
                LogEvent("link closed under the program");
            }
            m_lineOpen = false;
        }
        AdvanceUnits();
        ServiceOutput();

        const std::uint64_t now = clk::Now();
        // The earliest time at which something is due; the largest value stands for nothing at
        // all.
        std::uint64_t next = std::numeric_limits<std::uint64_t>::max();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_schedule.empty()) {
                next = m_schedule.begin()->first;
            }
            next = std::min(next, m_bus.NextChangeMs());
        }
        if (m_inflight) {
            next = std::min(next, m_inflightNext);
        }
        // A deadline of 0 means the cutter waits for nothing; taken as a time it would keep poll
        // from ever waiting.
        if (m_cutter.NextDeadline() != 0) {
            next = std::min(next, m_cutter.NextDeadline());
        }
        bool serialClosed = m_serial.IsValid() && !m_serial.IsOpen();
        if (serialClosed) {
            next = std::min(next, now + kLineCheckMs);
        }
        // The upper limit of a sleep, even when nothing is due.
        std::chrono::nanoseconds wait = clk::kWaitSlice;
        if (next != std::numeric_limits<std::uint64_t>::max()) {
            wait = std::min<std::chrono::nanoseconds>(
                next > now ? clk::Get().RealDuration(next - now) : std::chrono::nanoseconds(0),
                wait);
        }
        if (serialClosed) {
            // The closed line is looked at every few real milliseconds too.
            wait =
                std::min<std::chrono::nanoseconds>(wait, std::chrono::milliseconds(kLineCheckMs));
        }

        pollfd fds[3];
        nfds_t n = 0;
        fds[n++] = {m_wake[0], POLLIN, 0};
        int serialIdx = -1, listenIdx = -1, clientIdx = -1;
        // A closed line is left out: poll reports a hang-up whether asked for it or not, so the
        // master would end each wait at once. The short wait set above replaces it.
        if (m_serial.IsValid() && m_serial.IsOpen()) {
            serialIdx = static_cast<int>(n);
            fds[n++] = {m_serial.Fd(), POLLIN, 0};
        }
        if (m_usb.ListenFd() >= 0) {
            listenIdx = static_cast<int>(n);
            fds[n++] = {m_usb.ListenFd(), POLLIN, 0};
        }
        if (m_usb.ClientFd() >= 0) {
            clientIdx = static_cast<int>(n);
            fds[n++] = {m_usb.ClientFd(), POLLIN, 0};
        }
        int timeoutMs =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count());
        // The conversion drops fractions, so 0.4 ms would become 0 and the loop would spin until
        // the time came. One millisecond is the least it sleeps when there is any time left.
        if (timeoutMs == 0 && wait.count() > 0) {
            timeoutMs = 1;
        }
        ::poll(fds, n, timeoutMs);
        if (fds[0].revents & POLLIN) {
            // Empties the pipe, so several wakes count as one and the next poll can sleep again.
            char buf[64];
            while (::read(m_wake[0], buf, sizeof buf) > 0) {
            }
        }
        if (m_serial.IsValid()) {
            HandleSerial(serialIdx >= 0 ? fds[serialIdx].revents : 0);
        }
        if (m_usb.ListenFd() >= 0) {
            HandleUsb(listenIdx >= 0 ? &fds[listenIdx] : nullptr,
                      clientIdx >= 0 ? &fds[clientIdx] : nullptr);
        }
        // After the reading, so that bytes which have just arrived can complete a frame before its
        // time runs out.
        if (m_cutter.HasPartial()) {
            std::vector<CutPiece> pieces;
            m_cutter.Tick(clk::Now(), pieces);
            LogPieces(pieces);
        }
    }
}

// ---- CSimulator ----

CSimulator::CSimulator(const Scenario& scenario) : m_impl(std::make_unique<Impl>(scenario)) {}

CSimulator::~CSimulator() {
    Stop();
}

int CSimulator::Start() {
    return m_impl->Start();
}

void CSimulator::Stop() {
    m_impl->Stop();
}

bool CSimulator::IsRunning() const {
    return m_impl->m_running;
}

Transport CSimulator::GetTransport() const {
    return m_impl->m_state.transport;
}

// Filled in by Start, since the system or the socket chooses the path; empty before the first
// Start.
std::string CSimulator::GetDevicePath() const {
    return m_impl->m_devicePath;
}

std::string CSimulator::GetEnvName() const {
    return GetTransport() == Transport::kSerial ? "TESSALY_COM1" : "TESSALY_USB_SOCKET";
}

bool CSimulator::IsLineOpen() const {
    return m_impl->m_lineOpen;
}

// The timeout runs on the simulated clock, while the looks are 2 real milliseconds apart. The line
// is tested before the deadline, so a timeout of 0 still answers true for an open line.
bool CSimulator::WaitLineOpen(std::uint32_t timeoutMs) const {
    const std::uint64_t deadline = clk::Now() + timeoutMs;
    while (!m_impl->m_lineOpen) {
        if (clk::Now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

CFrameLog& CSimulator::Log() {
    return m_impl->m_log;
}

// A copy taken under the lock; altering it does not touch the running units, for which Modify is
// there.
Scenario CSimulator::GetState() const {
    std::lock_guard<std::mutex> lock(m_impl->m_mutex);
    return m_impl->m_state;
}

// The change runs with m_mutex held, so it must not call back into methods that lock it, such as
// GetState or SetSilent; it would wait for itself.
void CSimulator::Modify(const std::function<void(Scenario&)>& change) {
    std::lock_guard<std::mutex> lock(m_impl->m_mutex);
    // The line is fixed once started.
    Transport transport = m_impl->m_state.transport;
    change(m_impl->m_state);
    m_impl->m_state.transport = transport;
    m_impl->Wake();  // a unit may change by itself sooner now
}

void CSimulator::SetSilent(std::uint8_t address, bool silent) {
    Modify([&](Scenario& s) { s.controls[ControlAddress(address)].silent = silent; });
}

// The end is fixed on the simulated clock at the call, so a second call replaces the first one's
// end, even with an earlier one. The lasting silence of SetSilent is a separate field and stays as
// it is.
void CSimulator::SetSilentFor(std::uint8_t address, std::uint32_t ms) {
    const std::uint64_t until = clk::Now() + ms;
    Modify([&](Scenario& s) { s.controls[ControlAddress(address)].silentUntilMs = until; });
}

void CSimulator::SetLate(std::uint8_t address, std::uint32_t ms) {
    Modify([&](Scenario& s) { s.controls[ControlAddress(address)].lateMs = ms; });
}

// Code 0 takes the refusal of this opcode away; other opcodes keep theirs.
void CSimulator::SetRefusal(std::uint8_t address, std::uint8_t opcode, std::uint8_t code) {
    Modify([&](Scenario& s) {
        if (code == 0) {
            s.controls[ControlAddress(address)].refusals.erase(opcode);
        } else {
            s.controls[ControlAddress(address)].refusals[opcode] = code;
        }
    });
}

void CSimulator::SetAnswerFault(std::uint8_t address, AnswerFault fault, int count,
                                std::vector<std::uint8_t> garbage) {
    Modify([&](Scenario& s) {
        UnitControl& c = s.controls[ControlAddress(address)];
        c.fault = fault;
        // Without a fault no answers are left to spoil, whatever count was passed.
        c.faultCount = fault == AnswerFault::kNone ? 0 : count;
        c.garbage = std::move(garbage);
    });
}

void CSimulator::AddSwitch(std::uint8_t address, const PartwaySwitch& partway) {
    Modify([&](Scenario& s) { s.controls[ControlAddress(address)].switches.push_back(partway); });
}

// Removes the whole entry, with its silence, delay, refusals, fault and switches.
void CSimulator::ClearControls(std::uint8_t address) {
    Modify([&](Scenario& s) { s.controls.erase(ControlAddress(address)); });
}

// Read when a frame is scheduled, so frames already waiting keep the way they were to be written.
// A piece of 0 ends the splitting.
void CSimulator::SetSplitWrites(std::size_t piece, std::uint32_t gapMs) {
    std::lock_guard<std::mutex> lock(m_impl->m_mutex);
    m_impl->m_splitPiece = piece;
    m_impl->m_splitGapMs = gapMs;
}

void CSimulator::SendReport(std::uint8_t replyAddress, std::uint8_t code,
                            const std::vector<std::uint8_t>& data, std::uint32_t delayMs) {
    std::lock_guard<std::mutex> lock(m_impl->m_mutex);
    Outgoing o;
    o.delayMs = delayMs;
    o.bytes = m_impl->m_bus.Frame(replyAddress, code, data);
    o.note = "report";
    m_impl->Schedule({o});
}

// The piece size equal to the whole length works twice: being non-zero it keeps Schedule from
// putting in the split setting, and being no smaller than the bytes it makes ServiceOutput write
// them at once.
void CSimulator::SendRaw(const std::vector<std::uint8_t>& bytes, std::uint32_t delayMs) {
    std::lock_guard<std::mutex> lock(m_impl->m_mutex);
    Outgoing o;
    o.delayMs = delayMs;
    o.bytes = bytes;
    o.kind = Classify(bytes);
    o.note = "raw";
    o.piece = bytes.size();  // exactly one write, whatever the split setting
    m_impl->Schedule({o});
}

// The value goes high byte first: 300 is 0x012C and is sent as 00 60 11 01 2C.
void CSimulator::SendSendDelay(std::uint16_t value) {
    SendRaw({0x00, 0x60, 0x11, static_cast<std::uint8_t>(value >> 8),
             static_cast<std::uint8_t>(value & 0xFF)});
}

// Merely asks for it and returns; the service thread closes the link on its next round, as it may
// be using it right now.
void CSimulator::CloseLink() {
    m_impl->m_closeLink = true;
    m_impl->Wake();
}

void CSimulator::SwitchOff() {
    std::lock_guard<std::mutex> lock(m_impl->m_mutex);
    std::vector<Outgoing> outs;
    m_impl->m_bus.SwitchOff(outs);
    m_impl->Schedule(outs);
}

}  // namespace sim

namespace sim {

// Runs the act with m_mutex held, so the act must not call the locking methods of CSimulator. The
// units are advanced first, so that the act meets them as they are now. What was gathered is
// scheduled even when the act is refused, because advancing may have produced reports of its own.
bool CSimulator::Impl::AtUnits(const std::function<bool(CBus&, std::vector<Outgoing>&)>& act) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Outgoing> outs;
    m_bus.Advance(clk::Now(), outs);
    const bool taken = act(m_bus, outs);
    Schedule(outs);  // wakes the service thread: the unit's next step may come sooner now
    return taken;
}

void CSimulator::CdOpenTray(int slot) {
    m_impl->AtUnits([&](CBus& bus, std::vector<Outgoing>& o) {
        bus.CdChanger().OpenTray(slot, o);
        return true;
    });
}

// The pointer leads into the caller's disc, which outlives the call because AtUnits runs the act
// before it returns.
void CSimulator::CdCloseTray(const std::optional<Disc>& disc) {
    m_impl->AtUnits([&](CBus& bus, std::vector<Outgoing>& o) {
        bus.CdChanger().CloseTray(disc ? &*disc : nullptr, o);
        return true;
    });
}

bool CSimulator::Impl::AtMdDeck(std::uint8_t address,
                                const std::function<bool(CMdDeck&, std::vector<Outgoing>&)>& act) {
    return AtUnits([&](CBus& bus, std::vector<Outgoing>& o) {
        CMdDeck* deck = bus.MdDeck(address);
        // The order of the tests keeps the act from running without a deck or with the system
        // switched off; both give false. The power is read under the lock that AtUnits holds.
        return deck != nullptr && m_state.system.poweredOn && act(*deck, o);
    });
}

bool CSimulator::MdEditOnDeck(std::uint8_t address, const MdEdit& edit) {
    return m_impl->AtMdDeck(
        address, [&](CMdDeck& d, std::vector<Outgoing>& o) { return d.EditOnDeck(edit, o); });
}

bool CSimulator::MdChangeDisc(std::uint8_t address, int slot, MdAfterChange then, int track) {
    return m_impl->AtMdDeck(address, [&](CMdDeck& d, std::vector<Outgoing>& o) {
        return d.ChangeDisc(slot, then, track, o);
    });
}

bool CSimulator::MdExchangeDisc(std::uint8_t address, const MdDisc& disc, int takenOutOf) {
    return m_impl->AtMdDeck(address, [&](CMdDeck& d, std::vector<Outgoing>& o) {
        return d.ExchangeDisc(disc, o, takenOutOf);
    });
}

bool CSimulator::MdPutInDisc(std::uint8_t address, const MdDisc& disc) {
    return m_impl->AtMdDeck(
        address, [&](CMdDeck& d, std::vector<Outgoing>& o) { return d.PutInDisc(disc, o); });
}

bool CSimulator::MdEject(std::uint8_t address, int slot) {
    return m_impl->AtMdDeck(
        address, [&](CMdDeck& d, std::vector<Outgoing>& o) { return d.EjectButton(slot, o); });
}

bool CSimulator::MdRecordButton(std::uint8_t address) {
    return m_impl->AtMdDeck(address,
                            [](CMdDeck& d, std::vector<Outgoing>& o) { return d.RecordButton(o); });
}

void CSimulator::TimerSetActive(std::uint8_t active) {
    m_impl->AtUnits([&](CBus& bus, std::vector<Outgoing>& o) {
        bus.TimerUnit().SetActive(active, o);
        return true;
    });
}

// AtUnits does not look at the power, so it is tested here: switched off, the button does nothing
// and the answer is false.
bool CSimulator::TunerBandButton(int band) {
    return m_impl->AtUnits([&](CBus& bus, std::vector<Outgoing>& o) {
        return m_impl->m_state.system.poweredOn && bus.Tuner().BandButton(band, o);
    });
}

bool CSimulator::MdTurnInputLevel(std::uint8_t address, int input, std::int16_t level) {
    return m_impl->AtMdDeck(address, [&](CMdDeck& d, std::vector<Outgoing>& o) {
        return d.TurnInputLevel(input, level, o);
    });
}

bool CSimulator::MdStopButton(std::uint8_t address) {
    return m_impl->AtMdDeck(address,
                            [](CMdDeck& d, std::vector<Outgoing>& o) { return d.StopButton(o); });
}

}  // namespace sim
