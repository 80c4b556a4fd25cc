// Whatever the units send, through the components: the document with every
// component on an in-memory link, its start-up with each request's answer
// taken from the input, then the input's reports through the link driver's
// dispatch and the main frame's, as the program gets them. Counts, numbers
// and lengths in those payloads index the components' arrays: nothing may
// read or write outside them, and every wait must end.
//
// No thread, no line and no real wait: the clock moves only when something
// sleeps, a wait runs out or the input says time passes in one, and the
// answering stub hands each request's answer to the driver as the receive
// thread would.
//
// Input: [units][records...]. Units: bit 0 the CD changer, 1 MD deck A, 2 MD
// deck B, 3 the tuner answered the attention request, 5 the system unit did
// not; bit 4 the kit is on USB; bit 6 the PC-side sources hold something to
// dub: the PC's CD drive (on the systems with its input) a disc, the
// music-file deck an album of three files, both playing in the clock's time.
// A record is [n][n payload bytes: address, code, data] (n at most 62). Each
// request takes the records up to the next empty one (n = 0) as its answer;
// once start-up is done, every further record is a report, or, with the
// address 0xFF, what the user does next: [FF][action][arguments] (Act), whose
// requests take their answers from the records that follow, as start-up's
// do. A wait that its answers did not meet takes the records up to the next
// empty one as what the units sent while it lasted, [FE][ms low][ms high] the
// time passing between them. So a run goes on from a report into a
// registration and its dubbing run, an MD edit and the re-read of the TOC
// after it, and the disc titles read back after the deck said it changed
// them (the main view does that once its message is answered).
//
// The seeds are runs against the simulated units, recorded by this target:
//   TESSALY_FUZZ_RECORD=<file> TESSALY_FUZZ_SCENARIO=<scenario file>
//   unit_reports_fuzz <any file>
// writes what the simulator answered and reported in a run on that scenario
// (a QX-A230 without one). A line "# script: <step>; <step>..." of the
// scenario file gives what the user does and how long the units play
// (RecordingSource); without one the units play as the first seeds had them.
// A line "# pc sources" gives the run the PC-side sources (units bit 6).
// Each seed <name>.bin is the run on sim/scenarios/fuzz-<name>.txt,
// md-changer.bin on md-changer.txt.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_scratch.h"
#include "link/comm_driver.h"
#include "link/link_transport.h"
#include "link/link_ui.h"
#include "link/notify_table.h"
#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/db_storage.h"
#include "model/device_factory.h"
#include "model/disc_database.h"
#include "model/doc_view.h"
#include "model/hint_codes.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/pc_cd_drive.h"
#include "model/rec_registration.h"
#include "model/station_database.h"
#include "model/system_unit.h"
#include "model/update_hint.h"
#include "platform/core/clock.h"
#include "platform/core/folders.h"
#include "platform/core/log.h"
#include "platform/core/messages.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/devices/cd_audio.h"
#include "platform/devices/cd_audio_sim.h"
#include "platform/devices/media_player.h"
#include "sim/bus.h"
#include "sim/scenario.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;

constexpr int kMaxPayload = 62;
// The address of a record that is the user's next action.
constexpr BYTE kUserAction = 0xFF;
constexpr UINT kMsgNotify = WM_USER;
constexpr UINT kMsgQuit = WM_USER + 13;
constexpr BYTE kTimerUnit = 0xCA;

// ---- Time and waits -----------------------------------------------------------

// Time stands still but for sleeps and waits that run out.
class StillClock : public clk::Clock {
public:
    std::uint64_t Now() override { return m_now; }
    void Sleep(std::uint32_t ms) override { m_now += ms; }
    std::chrono::nanoseconds RealDuration(std::uint64_t) override { return {}; }
    void Advance(std::uint64_t ms) { m_now += ms; }

private:
    std::uint64_t m_now = 1'000'000;
};

StillClock g_clock;

// What the units send while a wait runs that is not met at once (Run).
bool WaitOnUnits(const std::function<bool()>& done, int timeoutMs);

// A wait dispatches what is pending and looks; what the units send while it
// lasts comes from the source (WaitOnUnits), and otherwise it has run out.
class StillPump : public msg::Pump {
public:
    bool DispatchPending() override { return msg::DispatchQueued(); }
    bool WaitWhilePumping(const std::function<bool()>& done, int timeoutMs) override {
        DispatchPending();
        if (done()) {
            return true;
        }
        return WaitOnUnits(done, timeoutMs);
    }
    void Wake() override {}
};

// ---- Where answers and reports come from ---------------------------------------

class Source {
public:
    using Deliver = std::function<void(const BYTE* payload, std::size_t length)>;
    virtual ~Source() = default;
    // The answer to a request frame, each payload handed to deliver in the
    // order the units sent them.
    virtual void Answer(const BYTE* frame, int length, const Deliver& deliver) = 0;
    // The next report once start-up is done; false when there is none.
    virtual bool NextReport(Bytes& payload) = 0;
    // What the units send while the program waits up to timeoutMs for done,
    // and the time passing meanwhile (elapse). Returns whether done was met.
    // give hands a payload over and says whether that met the wait; once
    // it has, the rest are handed over with queue, as they came.
    using Give = std::function<bool(const BYTE* payload, std::size_t length)>;
    using Elapse = std::function<void(std::uint64_t ms)>;
    virtual bool DuringWait(const std::function<bool()>& done, std::uint64_t timeoutMs,
                            const Give& give, const Deliver& queue, const Elapse& elapse) = 0;
};

// Input records in a wait: one with this address is time passing, [FE][ms
// low][ms high]; the others are what the units sent.
constexpr BYTE kTimePasses = 0xFE;

// The input's records.
class InputSource : public Source {
public:
    InputSource(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    void Answer(const BYTE*, int, const Deliver& deliver) override {
        const BYTE* record;
        std::size_t n;
        while (Next(record, n) && n > 0) {
            deliver(record, n);
        }
    }
    bool NextReport(Bytes& payload) override {
        const BYTE* record;
        std::size_t n;
        while (Next(record, n)) {
            if (n > 0) {
                payload.assign(record, record + n);
                return true;
            }
        }
        return false;
    }
    // The records up to the next empty one; the time they give is bounded
    // by the wait's.
    bool DuringWait(const std::function<bool()>& done, std::uint64_t timeoutMs, const Give& give,
                    const Deliver& queue, const Elapse& elapse) override {
        std::uint64_t waited = 0;
        bool met = false;
        const BYTE* record;
        std::size_t n;
        while (Next(record, n) && n > 0) {
            if (record[0] == kTimePasses) {
                const std::uint64_t ms = std::min<std::uint64_t>(
                    timeoutMs - waited, (n > 1 ? record[1] : 0) | (n > 2 ? record[2] << 8 : 0));
                waited += ms;
                if (!met) {
                    elapse(ms);
                }
            } else if (met) {
                queue(record, n);
            } else {
                met = give(record, n);
            }
        }
        if (met || done()) {
            return true;
        }
        elapse(timeoutMs - waited);
        return done();
    }

private:
    // The next record, where it stands in the input.
    bool Next(const BYTE*& record, std::size_t& n) {
        if (m_at >= m_size) {
            return false;
        }
        const std::size_t want = m_data[m_at] % (kMaxPayload + 1);
        ++m_at;
        n = std::min<std::size_t>(want, m_size - m_at);
        record = m_data + m_at;
        m_at += n;
        return true;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// What the user does (the second byte of a user's record, modulo their count;
// the arguments follow).
enum Action : BYTE {
    // [whole disc][disc][MD disc][tracks 1-8 selected, a bit each][source]; source 0 the
    // CD changer, 1 the PC's CD drive, 2 the music files (their album is the one there is)
    kActRegister,
    kActStartRun,  // the registration's run
    kActEndRegistration,
    kActErase,    // [track] (0: every track) of deck A's disc
    kActMove,     // [from][to]
    kActCombine,  // [first][second]
    // [moves][seconds...]: at the point the deck offers, or after the point was moved
    // (moves % 4) times to the seconds given; with moves bit 2 the divide is cancelled
    kActDivide,
    kActUndo,
    kActFunction,  // [function] the system unit's input
    kActPass,      // [ms low][ms high]: time passes for the program and the units alike
    kActPlay,      // [component][disc][track] plays (track 0: the disc from its start)
    kActStop,      // [component]
    kActionCount
};

// The units byte's bit of the PC-side sources.
constexpr int kUnitsPcSources = 0x40;

// The simulated units, for making seeds: each answer and report is written
// down as the input that replays this run.
class RecordingSource : public Source {
public:
    RecordingSource(sim::Scenario scenario, const std::string& out, const std::string& script,
                    bool pcSources)
        : m_scenario(std::move(scenario)),
          m_bus(m_scenario),
          m_out(std::fopen(out.c_str(), "wb")),
          m_pcSources(pcSources) {
        if (m_out == nullptr) {
            std::fprintf(stderr, "unit_reports_fuzz: cannot write %s\n", out.c_str());
            std::exit(2);
        }
        ParseScript(script);
    }
    ~RecordingSource() override { std::fclose(m_out); }
    int Units() const {
        const auto u = m_scenario.units;
        return ((u & sim::kUnitCd) ? 1 : 0) | ((u & sim::kUnitMdA) ? 2 : 0) |
               ((u & sim::kUnitMdB) ? 4 : 0) | ((u & sim::kUnitTuner) ? 8 : 0) |
               ((u & sim::kUnitSystem) ? 0 : 0x20) | (m_pcSources ? kUnitsPcSources : 0);
    }
    void WriteUnits() { std::fputc(Units(), m_out); }
    // What the units sent since the last request comes with the answer: the
    // units move on as the program's time does while it waits.
    void Answer(const BYTE* frame, int length, const Deliver& deliver) override {
        std::vector<sim::Outgoing> out;
        CatchUp(out);
        m_bus.OnFrame(sim::Bytes(frame, frame + length), out);
        for (const Bytes& p : Payloads(out)) {
            Write(p);
            deliver(p.data(), p.size());
        }
        std::fputc(0, m_out);
    }
    // What the units sent meanwhile, then the script's next step: the user's
    // action, or the units playing on for a while.
    bool NextReport(Bytes& payload) override {
        if (m_passed) {
            // What the units sent while the time passed.
            m_passed = false;
            std::vector<sim::Outgoing> out;
            CatchUp(out);
            Queue(out);
        }
        while (m_pending.empty() && !m_steps.empty()) {
            Step step = m_steps.front();
            if (step.kind == Step::kPass) {
                const std::uint64_t ms = TakeStepMs();
                payload = {kUserAction, kActPass, static_cast<BYTE>(ms & 0xFF),
                           static_cast<BYTE>(ms >> 8)};
                Write(payload);
                m_passed = true;
                return true;
            }
            if (step.kind == Step::kAction) {
                m_steps.pop_front();
                payload = step.action;
                Write(payload);
                return true;
            }
            if (step.kind == Step::kUnitsPlay) {
                m_steps.pop_front();
                std::vector<sim::Outgoing> out;
                for (const Bytes& request :
                     {Bytes{0x04, 0x00, 0x60, 0x90, 0x00}, Bytes{0x04, 0x00, 0x60, 0xB0, 0x00},
                      Bytes{0x04, 0x00, 0x60, 0xC1, 0x04}}) {
                    m_bus.OnFrame(sim::Bytes(request.begin(), request.end()), out);
                }
                Queue(out);
                continue;
            }
            // Waiting: the units move on a step at a time.
            m_played += TakeStepMs();
            std::vector<sim::Outgoing> out;
            CatchUp(out);
            Queue(out);
        }
        if (m_pending.empty()) {
            return false;
        }
        payload = m_pending.front();
        m_pending.pop_front();
        Write(payload);
        return true;
    }

    // The units move on to their next change, or to the end of the wait,
    // and what they send is handed over at once.
    bool DuringWait(const std::function<bool()>& done, std::uint64_t timeoutMs, const Give& give,
                    const Deliver& queue, const Elapse& elapse) override {
        std::uint64_t waited = 0;
        std::uint64_t unwritten = 0;
        bool met = false;
        while (waited < timeoutMs && !met) {
            const std::uint64_t next = m_bus.NextChangeMs();
            std::uint64_t ms = timeoutMs - waited;
            if (next > m_busNow && next - m_busNow < ms) {
                ms = next - m_busNow;
            }
            ms = std::min<std::uint64_t>(ms, 0xFFFF - unwritten);
            elapse(ms);
            waited += ms;
            unwritten += ms;
            std::vector<sim::Outgoing> out;
            CatchUp(out);
            const std::vector<Bytes> payloads = Payloads(out);
            if (!payloads.empty() || unwritten == 0xFFFF) {
                WriteTime(unwritten);
                unwritten = 0;
            }
            for (const Bytes& p : payloads) {
                Write(p);
                if (met) {
                    queue(p.data(), p.size());
                } else {
                    met = give(p.data(), p.size());
                }
            }
            met = met || done();
        }
        if (met && unwritten > 0) {
            WriteTime(unwritten);
        }
        std::fputc(0, m_out);
        return met;
    }

private:
    static constexpr std::uint64_t kStepMs = 250;

    void WriteTime(std::uint64_t ms) {
        Write(Bytes{kTimePasses, static_cast<BYTE>(ms & 0xFF), static_cast<BYTE>(ms >> 8)});
    }

    struct Step {
        enum Kind { kAction, kUnitsPlay, kWait, kPass } kind = kWait;
        Bytes action;
        std::uint64_t ms = 0;
    };

    // "units play" (the user starts them at the units: the changer plays its
    // second disc, deck A plays, the tuner seeks), "wait <ms>" (the units
    // play on while the program's time stands), "pass <ms>" (time passes
    // for both: the PC-side sources play meanwhile), or
    // an action and its arguments: "register <whole> <disc> <md disc>
    // <track bits> [<source>]", "start", "end", "erase <track>", "move <from> <to>",
    // "combine <a> <b>", "divide [<moves> <seconds>...]", "undo", "function <n>",
    // "play <source> <disc> <track>", "stop <source>".
    void ParseScript(const std::string& script) {
        static const struct {
            const char* word;
            Action action;
        } kWords[] = {
            {"register", kActRegister}, {"start", kActStartRun}, {"end", kActEndRegistration},
            {"erase", kActErase},       {"move", kActMove},      {"combine", kActCombine},
            {"divide", kActDivide},     {"undo", kActUndo},      {"function", kActFunction},
            {"play", kActPlay},         {"stop", kActStop}};
        std::size_t at = 0;
        while (at < script.size()) {
            std::size_t end = script.find(';', at);
            if (end == std::string::npos) {
                end = script.size();
            }
            std::vector<std::string> words;
            std::string word;
            for (std::size_t i = at; i <= end; ++i) {
                if (i == end || script[i] == ' ') {
                    if (!word.empty()) {
                        words.push_back(word);
                    }
                    word.clear();
                } else {
                    word += script[i];
                }
            }
            at = end + 1;
            if (words.empty()) {
                continue;
            }
            Step step;
            if (words[0] == "units" && words.size() == 2 && words[1] == "play") {
                step.kind = Step::kUnitsPlay;
            } else if (words[0] == "wait" && words.size() == 2) {
                step.ms = std::strtoull(words[1].c_str(), nullptr, 0);
            } else if (words[0] == "pass" && words.size() == 2) {
                step.kind = Step::kPass;
                step.ms = std::strtoull(words[1].c_str(), nullptr, 0);
            } else {
                step.kind = Step::kAction;
                for (const auto& w : kWords) {
                    if (words[0] == w.word) {
                        step.action = {kUserAction, w.action};
                    }
                }
                if (step.action.empty()) {
                    std::fprintf(stderr, "unit_reports_fuzz: script step \"%s\"?\n",
                                 words[0].c_str());
                    std::exit(2);
                }
                for (std::size_t i = 1; i < words.size(); ++i) {
                    step.action.push_back(
                        static_cast<BYTE>(std::strtoul(words[i].c_str(), nullptr, 0)));
                }
            }
            m_steps.push_back(std::move(step));
        }
    }
    // The units' time: the script's waits and the program's own.
    void CatchUp(std::vector<sim::Outgoing>& out) {
        const std::uint64_t now = m_played + (g_clock.Now() - m_clockStart);
        if (now > m_busNow) {
            m_busNow = now;
            m_bus.Advance(now, out);
        }
    }
    static std::vector<Bytes> Payloads(const std::vector<sim::Outgoing>& out) {
        std::vector<Bytes> payloads;
        for (const sim::Outgoing& o : out) {
            if (o.kind == sim::RecordKind::kFrame && o.bytes.size() >= 5 &&
                o.bytes.size() - 3 <= std::size_t(kMaxPayload)) {
                payloads.emplace_back(o.bytes.begin() + 3, o.bytes.end());
            }
        }
        return payloads;
    }
    void Queue(const std::vector<sim::Outgoing>& out) {
        for (Bytes& p : Payloads(out)) {
            m_pending.push_back(std::move(p));
        }
    }
    // At most one step's time off the front step, which goes once spent.
    std::uint64_t TakeStepMs() {
        const std::uint64_t ms = std::min<std::uint64_t>(kStepMs, m_steps.front().ms);
        m_steps.front().ms -= ms;
        if (m_steps.front().ms == 0) {
            m_steps.pop_front();
        }
        return ms;
    }
    void Write(const Bytes& payload) {
        std::fputc(static_cast<int>(payload.size()), m_out);
        std::fwrite(payload.data(), 1, payload.size(), m_out);
    }

    sim::Scenario m_scenario;
    sim::CBus m_bus;
    std::FILE* m_out;
    bool m_pcSources;
    std::deque<Bytes> m_pending;
    std::deque<Step> m_steps;
    bool m_passed = false;
    std::uint64_t m_played = 0;
    std::uint64_t m_clockStart = g_clock.Now();
    std::uint64_t m_busNow = 0;
};

// ---- The link --------------------------------------------------------------------

// A payload as the kit's frame brings it, to the driver.
void HandOver(CommDriver& driver, const BYTE* payload, std::size_t n) {
    BYTE frame[3 + kMaxPayload];
    frame[0] = static_cast<BYTE>(n + 2);
    frame[1] = 0x00;
    frame[2] = 0x60;
    std::memcpy(frame + 3, payload, n);
    driver.HandleReceived(frame, static_cast<int>(n + 3));
}

// Hands each request's answer to the driver at once, as the receive thread
// hands over what the read thread queued.
class AnsweringStub : public CLinkTransport {
public:
    AnsweringStub(Source& source, bool usb) : m_source(source), m_usb(usb) {}
    void SetDriver(CommDriver* driver) { m_driver = driver; }
    int Send(const BYTE* frame, int length) override {
        if (length < 1 || frame[0] == 0x00 || m_driver == nullptr) {
            return 0;  // the kit's own frames: nothing answers them here
        }
        m_source.Answer(frame, length, [this](const BYTE* payload, std::size_t n) {
            HandOver(*m_driver, payload, n);
        });
        return 0;
    }
    int WriteError() const override { return m_usb ? -10404 : -10304; }
    int Receive(BYTE*) override { return 0; }
    int Close() override { return 0; }
    void ResetLink() override {}
    bool IsUsb() const override { return m_usb; }

private:
    Source& m_source;
    CommDriver* m_driver = nullptr;
    bool m_usb;
};

struct QuietUi : ILinkUi {
    int MessageBox(const std::string&, UINT) override { return IDOK; }
    std::unique_ptr<ILinkMonitorView> CreateMonitorView() override { return nullptr; }
    int RunPortDialog(CSerialPortDlg&) override { return IDCANCEL; }
};

// ---- The document's surroundings ---------------------------------------------------

// A player that opens nothing: music files are not the units' bytes.
class NoPlayer : public MediaPlayer {
public:
    int Open(const fs::path&) override { return -1; }
    void Close() override {}
    bool IsOpen() const override { return false; }
    int Play() override { return -1; }
    int PlayFrom(long) override { return -1; }
    int Pause() override { return -1; }
    int Resume() override { return -1; }
    int Stop() override { return 0; }
    int Seek(long) override { return -1; }
    long GetPosition() override { return 0; }
    long GetEnd() override { return 0; }
};

// The music files of the PC-side sources' album, played in the clock's time:
// a file opens paused at its start with the length the table gives it.
class ClockPlayer : public MediaPlayer {
public:
    explicit ClockPlayer(const std::vector<std::pair<fs::path, long>>& lengths)
        : m_lengths(lengths) {}
    int Open(const fs::path& path) override {
        Close();
        for (const auto& [file, ms] : m_lengths) {
            if (file == path) {
                m_end = ms;
                m_open = true;
                return 0;
            }
        }
        return kErrOpen;
    }
    void Close() override {
        m_open = false;
        m_since = -1;
        m_at = m_end = 0;
    }
    bool IsOpen() const override { return m_open; }
    int Play() override { return PlayFrom(Position() >= m_end ? 0 : Position()); }
    int PlayFrom(long ms) override {
        if (!m_open) {
            return kErrNotOpen;
        }
        m_at = std::clamp(ms, 0L, m_end);
        m_since = static_cast<long long>(g_clock.Now());
        return 0;
    }
    int Pause() override { return Halt(); }
    int Resume() override { return m_open ? PlayFrom(Position()) : kErrNotOpen; }
    int Stop() override { return Halt(); }
    int Seek(long ms) override {
        if (!m_open) {
            return kErrNotOpen;
        }
        m_since = -1;
        m_at = std::clamp(ms, 0L, m_end);
        return 0;
    }
    long GetPosition() override { return m_open ? Position() : 0; }
    long GetEnd() override { return m_open ? m_end : 0; }

private:
    long Position() const {
        if (m_since < 0) {
            return m_at;
        }
        const long long played = static_cast<long long>(g_clock.Now()) - m_since;
        return static_cast<long>(std::min<long long>(m_at + played, m_end));
    }
    int Halt() {
        if (!m_open) {
            return kErrNotOpen;
        }
        m_at = Position();
        m_since = -1;
        return 0;
    }
    const std::vector<std::pair<fs::path, long>>& m_lengths;
    bool m_open = false;
    long long m_since = -1;
    long m_at = 0;
    long m_end = 0;
};

// The disc databases in memory, each a fresh empty file of its kind; no
// station database (its files have a target of their own, and it reads and
// writes them whole at every start and exit); the PC CD drive only with the
// PC-side sources (it answers from the PC, not from the bus).
class MemoryFactory : public CDeviceFactory {
public:
    // The databases the document asks for, in the order it asks.
    MemoryFactory(std::deque<const std::vector<BYTE>*> images, bool pcCd)
        : m_images(std::move(images)), m_pcCd(pcCd) {}
    std::unique_ptr<CDiscDatabase> NewDiscDatabase() override {
        auto db = std::make_unique<CDiscDatabase>();
        if (!m_images.empty()) {
            auto bytes = std::make_shared<CMemoryStorage::Bytes>(*m_images.front());
            m_images.pop_front();
            db->Open(std::make_unique<CMemoryStorage>(bytes), "fuzz.2db");
        }
        return db;
    }
    std::unique_ptr<CStationDatabase> NewStationDatabase(CTunerUnit*) override { return nullptr; }
    std::unique_ptr<CPcCdDrive> NewPcCdDrive(CommDriver* driver, CUpdateSink* document,
                                             CSystemUnit* unit, CDiscDatabase* database,
                                             HWND mainWindow) override {
        return m_pcCd ? CDeviceFactory::NewPcCdDrive(driver, document, unit, database, mainWindow)
                      : nullptr;
    }

private:
    std::deque<const std::vector<BYTE>*> m_images;
    bool m_pcCd;
};

std::vector<BYTE> EmptyDatabase(WORD kind, const fs::path& folder) {
    const fs::path file = folder / ("empty" + std::to_string(kind) + ".2db");
    CDiscDatabase db;
    if (db.Create(file, kind) != 0) {
        std::abort();
    }
    std::FILE* f = std::fopen(file.c_str(), "rb");
    std::vector<BYTE> bytes;
    for (int c; f != nullptr && (c = std::fgetc(f)) != EOF;) {
        bytes.push_back(static_cast<BYTE>(c));
    }
    if (f != nullptr) {
        std::fclose(f);
    }
    return bytes;
}

struct Surroundings {
    std::vector<BYTE> emptyDb[3];
    // The PC-side sources' album: files that are there, and how long each plays.
    std::vector<std::pair<fs::path, long>> music;
};

// The PC's CD drive of the run under way (a fresh one for each run, so
// that no run finds a disc where the one before left it).
std::shared_ptr<cdaudio::SimulatedDrive> g_pcDrive;

const Surroundings& SetUp() {
    static const Surroundings s = [] {
        // In memory where the system has it: the profile is read at start-up
        // and written at exit, which on a disk would wait on the disk.
        const std::string root = fuzzscratch::MakeFolder("tessaly-fuzz");
        if (root.empty()) {
            std::abort();
        }
        setenv("TESSALY_HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("TMPDIR", root.c_str(), 1);
        static QuietUi ui;
        static StillPump pump;
        SetLinkUi(&ui);
        clk::Set(&g_clock);
        msg::SetPump(&pump);
        logs::SetSink([](const std::string&) {});
        reg::Registry::Instance().Reset();
        profile::SetRoot(profile::kTessalyRoot);
        cdaudio::SetDriveSource([] { return g_pcDrive; });
        Surroundings out;
        for (WORD kind : {kDbKindCd, kDbKindMd, kDbKindFiles}) {
            out.emptyDb[kind] = EmptyDatabase(kind, root);
        }
        const fs::path music = fs::path(root) / "music";
        fs::create_directories(music);
        for (const auto& [name, ms] : {std::pair<const char*, long>{"one.mp3", 6000},
                                       {"two.mp3", 5000},
                                       {"three.wav", 7000}}) {
            std::ofstream(music / name) << "RIFF";
            out.music.emplace_back(music / name, ms);
        }
        return out;
    }();
    return s;
}

// ---- One run ------------------------------------------------------------------------

// What the main view does with the document's hints that start requests of
// their own: once the message that deck A changed disc titles is answered,
// they are read back.
class AnsweringView : public CDocView {
public:
    explicit AnsweringView(COrvalisDoc& doc) : m_doc(doc) {}
    void OnUpdate(CDocView*, LPARAM, const CUpdateHint* h) override {
        if (h != nullptr && h->code == hint::kDiscNameChanged) {
            if (CMdDeck* deck = m_doc.GetMdDeckA()) {
                deck->WriteBackTitles();
            }
        }
    }

private:
    COrvalisDoc& m_doc;
};

// A component of the registration's and the transport's actions: 0 the CD
// changer, 1 the PC's CD drive, 2 the music-file deck, 3 MD deck A (not a
// source of a registration); with the disc of an argument, as the windows
// offer them (the drive has one, the deck's is its album).
CComponent* SourceOf(COrvalisDoc& doc, int which, int value, int& disc) {
    switch (which % 4) {
        case 0:
            disc = value % (CRecRegistration::kSlots + 1);
            return doc.GetCdPlayer();
        case 3:
            disc = value % (CRecRegistration::kSlots + 1);
            return doc.GetMdDeckA();
        case 1:
            disc = 0;
            return doc.GetPcCdDrive();
        default: {
            CAudioFileDeck* files = doc.GetAudioFileDeck();
            disc = files != nullptr ? files->GetCurrentDisc() : 0;
            return files;
        }
    }
}

// The user's action of a record [FF][action][arguments]. Tracks and discs
// are ones the windows offer: the numbers are taken modulo what there is.
void Act(COrvalisDoc& doc, const Bytes& p) {
    auto arg = [&](std::size_t i) -> int { return i + 2 < p.size() ? p[i + 2] : 0; };
    CRecRegistration* reg = doc.GetRecRegistration();
    CMdDeck* md = doc.GetMdDeckA();
    const int mdTracks = md != nullptr ? md->GetTrackCount(0) : 0;
    auto mdTrack = [&](int value) { return mdTracks > 0 ? 1 + value % mdTracks : 1; };
    int disc = 0;
    switch (p[1] % kActionCount) {
        case kActRegister:
            if (CComponent* source = SourceOf(doc, arg(4) % 3, arg(1), disc);
                reg != nullptr && source != nullptr) {
                const int tracks = source->GetTrackCount(disc);
                for (int t = 1; t <= std::min(tracks, 8); ++t) {
                    const WORD word = source->GetTrackWord(t, disc);
                    const bool on = ((arg(3) >> (t - 1)) & 1) != 0;
                    source->SetTrackWord(t,
                                         static_cast<WORD>(on ? word | CComponent::kTrackSelected
                                                              : word & ~CComponent::kTrackSelected),
                                         disc);
                }
                reg->Register(source, (arg(0) & 1) ? TRUE : FALSE, disc,
                              arg(2) % (CRecRegistration::kSlots + 1));
            }
            break;
        case kActStartRun:
            if (reg != nullptr && reg->GetState() == CRecRegistration::kStateRegistered) {
                reg->StartDubbing();
            }
            break;
        case kActEndRegistration:
            if (reg != nullptr && reg->GetState() != CRecRegistration::kStateIdle) {
                reg->EndRegistration();
            }
            break;
        case kActErase:
            if (md != nullptr) {
                md->EraseTrack(arg(0) == 0 ? 0 : mdTrack(arg(0) - 1), 0);
            }
            break;
        case kActMove:
            if (md != nullptr && mdTracks > 0) {
                md->MoveTrack(mdTrack(arg(0)), mdTrack(arg(1)));
            }
            break;
        case kActCombine:
            if (md != nullptr && mdTracks > 1) {
                const int a = mdTrack(arg(0));
                const int b = mdTrack(arg(1));
                if (a != b && md->BeginCombine(a, b) == 0) {
                    md->Combine(a, b);
                }
            }
            break;
        case kActDivide:
            if (md != nullptr) {
                DividePoint point{};
                if (md->BeginDivide(point) == 0) {
                    // The divide dialog's point moved, as its slider and arrows move it.
                    for (int i = 0; i < (arg(0) & 3); ++i) {
                        int cluster = 0;
                        int sector = 0;
                        int group = 0;
                        CMdDeck::TimeToAddress(static_cast<unsigned>(arg(1 + i)) * 10000u, cluster,
                                               sector, group);
                        md->SetDividePoint(cluster, sector, group);
                    }
                    if ((arg(0) & 4) != 0) {
                        md->CancelEdit();
                    } else {
                        md->Divide();
                    }
                }
            }
            break;
        case kActUndo:
            if (md != nullptr) {
                md->Undo();
            }
            break;
        case kActFunction:
            if (CSystemUnit* unit = doc.GetSystemUnit()) {
                unit->SelectFunction(arg(0) % CSystemUnit::kFunctionCount);
            }
            break;
        case kActPlay:
            if (CComponent* source = SourceOf(doc, arg(0), arg(1), disc)) {
                // As the lists and the disc buttons ask: a track the disc has,
                // or 0 for its start.
                const int tracks = std::max(source->GetTrackCount(disc), 1);
                source->PlayTrack(disc, arg(2) == 0 ? 0 : 1 + (arg(2) - 1) % tracks);
            }
            break;
        case kActStop:
            if (CComponent* source = SourceOf(doc, arg(0), 0, disc)) {
                source->Stop();
            }
            break;
        default:
            break;
    }
}

constexpr int kPresentSystem = 0x10;

// Receive-thread passes: each dispatches up to ten queued payloads, then the
// user-interface thread handles what they posted. A pass that finds nothing
// queued and nothing to handle ends them: time stands still between passes,
// so every further pass would find the same.
void Pass(CommDriver& driver, int passes) {
    for (int pass = 0; pass < passes; ++pass) {
        const bool queued = driver.HasQueued();
        for (int i = 0; i < CommDriver::kDispatchPerPass && driver.HasQueued(); ++i) {
            driver.DispatchQueued();
        }
        if (!msg::DispatchQueued() && !queued) {
            return;
        }
    }
}

// The run under way, for the waits.
struct CurrentRun {
    Source* source = nullptr;
    CommDriver* driver = nullptr;
};
CurrentRun g_run;

// Time passes for the program as for the units: its timers tick (the
// PC-side sources step on theirs) and what they started is handled.
void PassTime(CommDriver& driver, std::uint64_t ms) {
    static constexpr std::uint64_t kTickMs = 50;
    for (std::uint64_t left = ms; left > 0;) {
        const std::uint64_t step = std::min(left, kTickMs);
        g_clock.Advance(step);
        left -= step;
        Pass(driver, 26);
    }
}

void Run(Source& source, int units) {
    const Surroundings& s = SetUp();
    const bool pcSources = (units & kUnitsPcSources) != 0;
    if (pcSources) {
        g_pcDrive = std::make_shared<cdaudio::SimulatedDrive>(4);
        g_pcDrive->InsertDisc({{6 * cdaudio::kFramesPerSecond, true},
                               {5 * cdaudio::kFramesPerSecond, true},
                               {7 * cdaudio::kFramesPerSecond, true}},
                              false);
        media::SetPlayerFactory([&s] { return std::make_unique<ClockPlayer>(s.music); });
    } else {
        g_pcDrive.reset();
        media::SetPlayerFactory([] { return std::make_unique<NoPlayer>(); });
    }
    auto stub = std::make_unique<AnsweringStub>(source, (units & 0x10) != 0);
    AnsweringStub* link = stub.get();
    CommDriver driver(0);
    g_run = {&source, &driver};
    link->SetDriver(&driver);
    driver.Attach(std::move(stub));
    driver.SetNotifyClasses(0x5B);

    std::unique_ptr<COrvalisDoc> doc;
    bool quit = false;
    msg::QueueTarget frame([&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == kMsgNotify) {
            COrvalisDoc::DispatchNotification([&] { return doc.get(); }, wParam, lParam);
            // Without a timer window the main frame drops a timer report's
            // stored payload.
            const BYTE address = static_cast<BYTE>(wParam >> 8);
            if (address == kTimerUnit && NotifyDataLength(address, BYTE(wParam)) > 4) {
                BYTE payload[DeviceEvent::kMaxData];
                driver.GetEventData(static_cast<WORD>(lParam), payload);
            }
        } else if (message == kMsgQuit) {
            quit = true;
        } else if (message == WM_TIMER && doc) {
            // The PC-side sources' step timers, as the main frame hands them on.
            if (wParam >= CPcCdDrive::kTimerPosition && wParam < CPcCdDrive::kTimerPosition + 3) {
                if (CPcCdDrive* pcCd = doc->GetPcCdDrive()) {
                    pcCd->PostStepEvent(static_cast<int>(wParam - CPcCdDrive::kTimerPosition) + 1);
                }
            } else if (wParam >= CAudioFileDeck::kTimerPosition &&
                       wParam < CAudioFileDeck::kTimerPosition + 3) {
                if (CAudioFileDeck* files = doc->GetAudioFileDeck()) {
                    files->PostStepEvent(static_cast<int>(wParam - CAudioFileDeck::kTimerPosition) +
                                         1);
                }
            }
        }
        return 0;
    });
    driver.SetNotifyWindow(frame.Handle());

    const int presence =
        ((units & 1) ? COrvalisDoc::kPresentCd : 0) | ((units & 2) ? COrvalisDoc::kPresentMdA : 0) |
        ((units & 4) ? COrvalisDoc::kPresentMdB : 0) |
        ((units & 8) ? COrvalisDoc::kPresentTuner : 0) | ((units & 0x20) ? 0 : kPresentSystem);
    // The databases the document opens, in its order: the changer's, deck
    // A's and B's when they answered, the PC CD drive's and the music files'.
    std::deque<const std::vector<BYTE>*> images;
    static constexpr struct {
        int presence;
        WORD kind;
    } kDbs[COrvalisDoc::kDbCount] = {{COrvalisDoc::kPresentCd, kDbKindCd},
                                     {COrvalisDoc::kPresentMdA, kDbKindMd},
                                     {COrvalisDoc::kPresentMdB, kDbKindMd},
                                     {0, kDbKindCd},
                                     {0, kDbKindFiles}};
    for (const auto& db : kDbs) {
        if (db.presence == 0 || (presence & db.presence) != 0) {
            images.push_back(&s.emptyDb[db.kind]);
        }
    }
    MemoryFactory factory(std::move(images), pcSources);
    doc = std::make_unique<COrvalisDoc>(&factory);
    AnsweringView view(*doc);
    doc->AddView(&view);
    doc->SetMainWindow(frame.Handle());
    doc->SetConnection(&driver, presence);

    const int rc = doc->CreateComponents();
    // The receive thread's passes: what start-up left queued goes out, not
    // posted yet.
    Pass(driver, 26);
    if (rc == 0) {
        CAudioFileDeck* files = doc->GetAudioFileDeck();
        if (pcSources && files != nullptr) {
            for (const auto& file : s.music) {
                files->AddFileToAlbum(folders::TextFromPath(file.first), files->GetCurrentDisc());
            }
        }
        driver.SetNotifyClasses(0xDB);
        driver.SetNotifyMode(1);
        Bytes payload;
        while (!quit && source.NextReport(payload)) {
            if (payload.size() >= 2 && payload[0] == kUserAction) {
                if (payload[1] % kActionCount == kActPass) {
                    PassTime(driver, (payload.size() > 2 ? payload[2] : 0) |
                                         (payload.size() > 3 ? payload[3] << 8 : 0));
                } else {
                    Act(*doc, payload);
                }
            } else {
                HandOver(driver, payload.data(), payload.size());
            }
            Pass(driver, 1);
        }
        // What is still queued is dispatched in later passes.
        Pass(driver, 26);
    }
    driver.SetNotifyMode(0);
    doc->RemoveView(&view);
    doc.reset();
    msg::DispatchQueued();
    driver.SetNotifyWindow(nullptr);
    g_run = {};
}

bool WaitOnUnits(const std::function<bool()>& done, int timeoutMs) {
    const std::uint64_t timeout = timeoutMs > 0 ? static_cast<std::uint64_t>(timeoutMs) : 1;
    if (g_run.source == nullptr) {
        g_clock.Advance(timeout);
        msg::DispatchQueued();
        return done();
    }
    CommDriver& driver = *g_run.driver;
    // A payload the wait takes (a reply) stays queued for it; any other is
    // dispatched as the receive thread would.
    return g_run.source->DuringWait(
        done, timeout,
        [&driver, &done](const BYTE* payload, std::size_t n) {
            HandOver(driver, payload, n);
            if (done()) {
                return true;
            }
            Pass(driver, 26);
            return done();
        },
        [&driver](const BYTE* payload, std::size_t n) { HandOver(driver, payload, n); },
        [](std::uint64_t ms) {
            g_clock.Advance(ms);
            msg::DispatchQueued();
        });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const char* out = std::getenv("TESSALY_FUZZ_RECORD")) {
        sim::Scenario scenario = sim::Builtin("QX-A230");
        std::string error;
        if (const char* file = std::getenv("TESSALY_FUZZ_SCENARIO");
            file != nullptr && sim::LoadScenario(file, scenario, &error) != 0) {
            std::fprintf(stderr, "unit_reports_fuzz: %s: %s\n", file, error.c_str());
            std::exit(2);
        }
        std::string script = "units play; wait 8000";
        bool pcSources = false;
        if (const char* file = std::getenv("TESSALY_FUZZ_SCENARIO")) {
            std::ifstream in(file);
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("# script:", 0) == 0) {
                    script = line.substr(9);
                } else if (line == "# pc sources") {
                    pcSources = true;
                }
            }
        }
        RecordingSource source(std::move(scenario), out, script, pcSources);
        source.WriteUnits();
        Run(source, source.Units());
        return 0;
    }
    if (size == 0) {
        return 0;
    }
    InputSource source(data + 1, size - 1);
    Run(source, data[0]);
    return 0;
}
