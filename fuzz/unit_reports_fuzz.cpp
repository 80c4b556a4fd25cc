// Whatever the units send, through the components: the document with every
// component on an in-memory link, its start-up with each request's answer
// taken from the input, then the input's reports through the link driver's
// dispatch and the main frame's, as the program gets them. Counts, numbers
// and lengths in those payloads index the components' arrays: nothing may
// read or write outside them, and every wait must end.
//
// No thread, no line and no real wait: the clock moves only when something
// sleeps or a wait runs out (at once), and the answering stub hands each
// request's answer to the driver as the receive thread would.
//
// Input: [units][records...]. Units: bit 0 the CD changer, 1 MD deck A, 2 MD
// deck B, 3 the tuner answered the attention request, 5 the system unit did
// not; bit 4 the kit is on USB. A record is [n][n payload bytes: address, code, data] (n at most
// 62). Each request takes the records up to the next empty one (n = 0) as its answer; once start-up
// is done, every further record is a report.
//
// The seeds are runs against the simulated units, recorded by this target:
//   TESSALY_FUZZ_RECORD=<file> TESSALY_FUZZ_SCENARIO=<scenario file>
//   unit_reports_fuzz <any file>
// writes what the simulator answered and reported in a run on that scenario
// (a QX-A230 without one). Each seed <name>.bin is the run on
// sim/scenarios/fuzz-<name>.txt, md-changer.bin on md-changer.txt.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/comm_driver.h"
#include "link/link_transport.h"
#include "link/link_ui.h"
#include "link/notify_table.h"
#include "model/db_storage.h"
#include "model/device_factory.h"
#include "model/disc_database.h"
#include "model/orvalis_doc.h"
#include "model/pc_cd_drive.h"
#include "model/station_database.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/messages.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/devices/media_player.h"
#include "sim/bus.h"
#include "sim/scenario.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;

constexpr int kMaxPayload = 62;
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

// Nothing arrives while a wait runs: what the units send came with the
// request (the stub) or comes between the steps of a report. So a wait
// dispatches what is pending, looks once, and otherwise has run out.
class StillPump : public msg::Pump {
public:
    bool DispatchPending() override { return msg::DispatchQueued(); }
    bool WaitWhilePumping(const std::function<bool()>& done, int timeoutMs) override {
        DispatchPending();
        if (done()) {
            return true;
        }
        g_clock.Advance(timeoutMs > 0 ? static_cast<std::uint64_t>(timeoutMs) : 1);
        DispatchPending();
        return done();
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
};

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

// The simulated units, for making seeds: each answer and report is written
// down as the input that replays this run.
class RecordingSource : public Source {
public:
    RecordingSource(sim::Scenario scenario, const std::string& out)
        : m_scenario(std::move(scenario)), m_bus(m_scenario), m_out(std::fopen(out.c_str(), "wb")) {
        if (m_out == nullptr) {
            std::fprintf(stderr, "unit_reports_fuzz: cannot write %s\n", out.c_str());
            std::exit(2);
        }
    }
    ~RecordingSource() override { std::fclose(m_out); }
    int Units() const {
        const auto u = m_scenario.units;
        return ((u & sim::kUnitCd) ? 1 : 0) | ((u & sim::kUnitMdA) ? 2 : 0) |
               ((u & sim::kUnitMdB) ? 4 : 0) | ((u & sim::kUnitTuner) ? 8 : 0) |
               ((u & sim::kUnitSystem) ? 0 : 0x20);
    }
    void WriteUnits() { std::fputc(Units(), m_out); }
    void Answer(const BYTE* frame, int length, const Deliver& deliver) override {
        std::vector<sim::Outgoing> out;
        m_bus.OnFrame(sim::Bytes(frame, frame + length), out);
        for (const Bytes& p : Payloads(out)) {
            Write(p);
            deliver(p.data(), p.size());
        }
        std::fputc(0, m_out);
    }
    // The units play for a while, as they do once started: the changer plays
    // its second disc, deck A plays, the tuner seeks; what they send
    // meanwhile is reported.
    bool NextReport(Bytes& payload) override {
        if (!m_started) {
            m_started = true;
            std::vector<sim::Outgoing> out;
            for (const Bytes& request :
                 {Bytes{0x04, 0x00, 0x60, 0x90, 0x00}, Bytes{0x04, 0x00, 0x60, 0xB0, 0x00},
                  Bytes{0x04, 0x00, 0x60, 0xC1, 0x04}}) {
                m_bus.OnFrame(sim::Bytes(request.begin(), request.end()), out);
            }
            Queue(out);
        }
        while (m_pending.empty() && m_played < kPlayMs) {
            m_played += kStepMs;
            std::vector<sim::Outgoing> out;
            m_bus.Advance(m_played, out);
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

private:
    static constexpr std::uint64_t kPlayMs = 8000;
    static constexpr std::uint64_t kStepMs = 250;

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
    void Write(const Bytes& payload) {
        std::fputc(static_cast<int>(payload.size()), m_out);
        std::fwrite(payload.data(), 1, payload.size(), m_out);
    }

    sim::Scenario m_scenario;
    sim::CBus m_bus;
    std::FILE* m_out;
    std::deque<Bytes> m_pending;
    bool m_started = false;
    std::uint64_t m_played = 0;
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

// The disc databases in memory, each a fresh empty file of its kind; no
// station database (its files have a target of their own, and it reads and
// writes them whole at every start and exit); no PC CD drive (it answers
// from the PC, not from the bus).
class MemoryFactory : public CDeviceFactory {
public:
    // The databases the document asks for, in the order it asks.
    explicit MemoryFactory(std::deque<const std::vector<BYTE>*> images)
        : m_images(std::move(images)) {}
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
    std::unique_ptr<CPcCdDrive> NewPcCdDrive(CommDriver*, CUpdateSink*, CSystemUnit*,
                                             CDiscDatabase*, HWND) override {
        return nullptr;
    }

private:
    std::deque<const std::vector<BYTE>*> m_images;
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
};

const Surroundings& SetUp() {
    static const Surroundings s = [] {
        // In memory where the system has it: the profile is read at start-up
        // and written at exit, which on a disk would wait on the disk.
        std::error_code shm;
        char tmpl[] = "/dev/shm/tessaly-fuzz-XXXXXX";
        if (!fs::is_directory("/dev/shm", shm)) {
            std::strcpy(tmpl, "/tmp/tessaly-fuzz-XXXXXX");
        }
        if (mkdtemp(tmpl) == nullptr) {
            std::abort();
        }
        static std::string root = tmpl;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(root, ec);
        });
        setenv("TESSALY_HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("TMPDIR", root.c_str(), 1);
        static QuietUi ui;
        static StillPump pump;
        SetLinkUi(&ui);
        clk::Set(&g_clock);
        msg::SetPump(&pump);
        logs::SetSink([](const std::string&) {});
        media::SetPlayerFactory([] { return std::make_unique<NoPlayer>(); });
        reg::Registry::Instance().Reset();
        profile::SetRoot(profile::kTessalyRoot);
        Surroundings out;
        for (WORD kind : {kDbKindCd, kDbKindMd, kDbKindFiles}) {
            out.emptyDb[kind] = EmptyDatabase(kind, root);
        }
        return out;
    }();
    return s;
}

// ---- One run ------------------------------------------------------------------------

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

void Run(Source& source, int units) {
    const Surroundings& s = SetUp();
    auto stub = std::make_unique<AnsweringStub>(source, (units & 0x10) != 0);
    AnsweringStub* link = stub.get();
    CommDriver driver(0);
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
    MemoryFactory factory(std::move(images));
    doc = std::make_unique<COrvalisDoc>(&factory);
    doc->SetMainWindow(frame.Handle());
    doc->SetConnection(&driver, presence);

    const int rc = doc->CreateComponents();
    // The receive thread's passes: what start-up left queued goes out, not
    // posted yet.
    Pass(driver, 26);
    if (rc == 0) {
        driver.SetNotifyClasses(0xDB);
        driver.SetNotifyMode(1);
        Bytes payload;
        while (!quit && source.NextReport(payload)) {
            HandOver(driver, payload.data(), payload.size());
            Pass(driver, 1);
        }
        // What is still queued is dispatched in later passes.
        Pass(driver, 26);
    }
    driver.SetNotifyMode(0);
    doc.reset();
    msg::DispatchQueued();
    driver.SetNotifyWindow(nullptr);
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
        RecordingSource source(std::move(scenario), out);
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
