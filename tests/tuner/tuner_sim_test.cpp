// The tuner end to end: the real link driver over the simulator's
// pseudo-terminal. Start-up with its capability, status, mode and preset
// requests, the tuning, seek, band and preset commands, and what the
// status and mode reports turn into (the document hint and the message to
// the notify window).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "model/tuner_unit.h"
#include "model/update_sink.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "sim/simulator.h"
#include "tests/sim/sim_link.h"
#include "tests/support/real_wait.h"

namespace {

using Bytes = std::vector<BYTE>;
using HintList = std::vector<std::vector<int>>;

constexpr double kFast = 10.0;  // the system's time runs ten times faster
constexpr int kWaitMs = 10000;  // of real time, or of the system's where that ends later

// The document as the tuner sees it: the hints it broadcast.
class HintSink : public CUpdateSink {
public:
    void UpdateAllViews(const CUpdateHint& hint) override {
        hints.push_back({hint.target, hint.code, hint.value});
    }
    HWND GetMainWindow() override { return nullptr; }
    bool HasDevice(DeviceSlot) override { return false; }
    void StopDevice(DeviceSlot) override {}
    BOOL SelectMdInput(int) override { return FALSE; }

    HintList hints;
};

// A tuner on the simulated bus with a driver connected to it. The main
// window offers the notifications to the tuner as the main frame does; a
// second window is the tuner's notify window and counts its messages.
class Rig : public simtest::SimLink {
public:
    explicit Rig(const sim::Scenario& scenario, double speed = kFast)
        : SimLink(scenario, speed),
          main([this](UINT m, WPARAM w, LPARAM l) {
              if (m == WM_USER && tuner) {
                  tuner->OnNotify(w, l);
              }
              return LRESULT{0};
          }),
          window([this](UINT m, WPARAM w, LPARAM l) {
              if (m == CTunerUnit::kMsgTunerChanged && w == 0 && l == 0) {
                  ++changes;
                  seen.push_back({Status(), doc.hints.size()});
              }
              return LRESULT{0};
          }) {
        driver.SetNotifyWindow(main.Handle());
        driver.SetNotifyClasses(0xFF);
        EXPECT_EQ(CheckPresence(), 0);
        tuner = std::make_unique<CTunerUnit>(CTunerUnit::kAddress, &driver, &doc);
        tuner->SetNotifyWindow(window.Handle());
    }
    ~Rig() {
        tuner.reset();
        driver.Close();  // before the windows go
    }
    // Initialize, then the notifications flow as after the program's start-up.
    int Init() {
        const int result = tuner->Initialize();
        driver.SetNotifyMode(1);
        return result;
    }
    bool PumpUntil(const std::function<bool()>& done, int ms = kWaitMs) {
        return realwait::PumpUntil(done, ms);
    }
    // Waits for the notify window's next n messages.
    bool WaitChanges(int n = 1) {
        const int target = changes + n;
        return PumpUntil([&] { return changes >= target; });
    }
    std::size_t Mark() { return simulator.Log().Size(); }
    std::size_t Sent(const Bytes& prefix, std::size_t from = 0) {
        return simulator.Log().Count(sim::FromProgram(prefix), from);
    }
    // A status report as the tuner sends it: preset band, preset, flag
    // byte, frequency.
    void Report(int presetBand, int preset, int flags, int frequency) {
        simulator.SendReport(
            0xC9, 0x70,
            {static_cast<BYTE>(presetBand), static_cast<BYTE>(preset), static_cast<BYTE>(flags),
             static_cast<BYTE>(frequency >> 8), static_cast<BYTE>(frequency & 0xFF), 0x00});
        EXPECT_TRUE(WaitChanges());
    }
    TunerStatus Status() {
        TunerStatus s;
        tuner->GetStatus(&s);
        return s;
    }
    // (band, preset) of every preset read the program sent since `from`.
    std::vector<std::pair<int, int>> PresetReads(std::size_t from = 0) {
        std::vector<std::pair<int, int>> out;
        const auto records = simulator.Log().Records();
        for (std::size_t i = from; i < records.size(); ++i) {
            const sim::FrameRecord& r = records[i];
            if (r.direction == sim::Direction::kFromProgram && r.bytes.size() >= 7 &&
                r.bytes[3] == 0xC1 && r.bytes[4] == 0x4A) {
                out.emplace_back(r.bytes[5], r.bytes[6]);
            }
        }
        return out;
    }

    // What the notify window saw with each message.
    struct Seen {
        TunerStatus status;
        std::size_t hints;  // sent by then
    };

    HintSink doc;
    std::vector<Seen> seen;
    msg::QueueTarget main;
    msg::QueueTarget window;
    std::unique_ptr<CTunerUnit> tuner;
    int changes = 0;
};

sim::Scenario WithInfo(std::array<std::uint8_t, 7> info) {
    sim::Scenario s = sim::Builtin("QX-A230");
    s.tuner.info = info;
    return s;
}

// The preset reads of start-up: band by band AM, FM, LW, MW, SW (with the
// 0x80 of the request), each from 1 to its count.
std::vector<std::pair<int, int>> ExpectedReads(const std::array<int, 7>& counts) {
    std::vector<std::pair<int, int>> out;
    for (int band : {1, 0, 2, 3, 4}) {
        for (int n = 1; n <= counts[static_cast<std::size_t>(band)]; ++n) {
            out.emplace_back(0x80 | band, n);
        }
    }
    return out;
}

// ---- Start-up --------------------------------------------------------------------------

TEST(TunerStartUp, PresetCountsFlagsAndBandsFromTheCapabilityReply) {
    struct Case {
        const char* what;
        std::array<std::uint8_t, 7> info;
        BYTE flags;                 // capability byte 0's low nibble
        std::array<int, 7> counts;  // bands 0 to 6
        std::vector<std::pair<std::string, int>> bands;
    };
    const Case cases[] = {
        {"nibbles 10 and 5: 20 FM, 10 AM",
         {0x00, 0, 0, 0, 0x5A, 0, 0},
         0x00,
         {20, 10, 0, 0, 0, 0, 0},
         {{"FM", 0}, {"AM", 1}}},
        {"nibble 1 gives none",
         {0x80, 0, 0, 0x11, 0x51, 0, 0},
         0x01,
         {0, 10, 0, 0, 0, 0, 0},
         {{"AM", 1}}},
        {"15 is limited to the table",
         {0x07, 0x02, 0x13, 0x5F, 0xFF, 0, 0},
         0x0E,
         {20, 10, 10, 10, 6, 0, 4},
         {{"FM", 0}, {"AM", 1}, {"MW", 3}}},
        {"MW without SW or LW is listed as AM",
         {0x04, 0, 0, 0x50, 0x5A, 0, 0},
         0x02,
         {20, 10, 0, 10, 0, 0, 0},
         {{"FM", 0}, {"AM", 1}, {"AM", 3}}},
        {"LW and SW follow MW",
         {0x00, 0, 0x02, 0x03, 0x00, 0, 0},
         0x00,
         {0, 0, 6, 0, 4, 0, 0},
         {{"SW", 4}, {"LW", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(WithInfo(c.info));
        const std::size_t mark = rig.Mark();
        // Preset reads the simulated tuner cannot answer are refused: they
        // leave their presets unread and do not fail the start-up.
        ASSERT_EQ(rig.Init(), 0);
        for (int band = 0; band <= 6; ++band) {
            EXPECT_EQ(rig.tuner->GetPresetCount(band), c.counts[static_cast<std::size_t>(band)])
                << "band " << band;
        }
        EXPECT_EQ(rig.tuner->GetPresetCount(7), 0);
        EXPECT_EQ(rig.tuner->GetPresetCount(-1), 0);
        TunerCapabilities caps{};
        caps[0] = 0xA0;  // the caller's upper nibble stays
        rig.tuner->GetCapabilities(caps);
        EXPECT_EQ(caps[0], 0xA0 | c.flags);
        for (int band = 0; band <= 6; ++band) {
            EXPECT_EQ(caps[static_cast<std::size_t>(7 - band)],
                      c.counts[static_cast<std::size_t>(band)]);
        }
        TunerBandList list;
        ASSERT_EQ(rig.tuner->GetBandList(list), static_cast<int>(c.bands.size()));
        for (std::size_t i = 0; i < TunerBandList::kSize; ++i) {
            const auto want =
                i < c.bands.size() ? c.bands[i] : std::pair<std::string, int>{"", 255};
            EXPECT_EQ(list.entries[i].name, want.first) << i;
            EXPECT_EQ(list.entries[i].code, want.second) << i;
        }
        EXPECT_EQ(rig.PresetReads(mark), ExpectedReads(c.counts));
        if (c.counts[2] != 0) {
            EXPECT_EQ(rig.tuner->GetPresetFrequency(2, 1), -1);  // refused: not read
        }
    }
}

TEST(TunerStartUp, ReadsTheStatusTheModeAndEveryPreset) {
    sim::Scenario s = sim::Builtin("QX-A230");
    s.tuner.preset = 2;
    s.tuner.bands[0].frequency = 9450;
    s.tuner.mode = 2;
    s.tuner.bands[1].presets[9] = 1602;
    Rig rig(s);
    ASSERT_EQ(rig.Init(), 0);
    TunerStatus status;
    status.modeFlags = 0x80;  // the caller's bit 7 stays
    rig.tuner->GetStatus(&status);
    EXPECT_EQ(status.presetBand, 0);
    EXPECT_EQ(status.presetNumber, 2);
    EXPECT_EQ(status.band, 0);
    EXPECT_EQ(status.frequency, 9450);
    // A stereo station (flag bit 3: mode bit 4), preset mode 2 in bits 5-6.
    EXPECT_EQ(status.modeFlags, 0x80 | 0x10 | 0x40);
    EXPECT_EQ(rig.tuner->GetBand(), 0);
    EXPECT_EQ(rig.tuner->GetPresetNumber(), 2);
    EXPECT_EQ(rig.tuner->GetFrequency(), 9450);
    EXPECT_EQ(rig.tuner->GetPresetFrequency(0, 1), 8800);
    EXPECT_EQ(rig.tuner->GetPresetFrequency(0, 2), 9450);
    EXPECT_EQ(rig.tuner->GetPresetFrequency(0, 4), 0);  // an empty memory
    EXPECT_EQ(rig.tuner->GetPresetFrequency(0, 20), 0);
    EXPECT_EQ(rig.tuner->GetPresetFrequency(1, 3), 1134);
    EXPECT_EQ(rig.tuner->GetPresetFrequency(1, 10), 1602);
    const std::pair<int, int> outside[] = {{0, 0}, {0, 21}, {1, 11}, {2, 1}, {5, 1}, {-1, 1}};
    for (auto [band, n] : outside) {
        EXPECT_EQ(rig.tuner->GetPresetFrequency(band, n), 0) << band << "/" << n;
    }
    EXPECT_TRUE(rig.doc.hints.empty());
}

TEST(TunerStartUp, AFailingRequestEndsItWithItsCode) {
    struct Case {
        BYTE refused;
        int result;
        Bytes notSent;  // the request that must not follow
    };
    const Case cases[] = {
        {0x22, -10001, {0x04, 0x00, 0x60, 0xC1, 0x0F}},
        {0x0F, -10001, {0x04, 0x00, 0x60, 0xC1, 0xDD}},
        {0xDD, -10001, {0x06, 0x00, 0x60, 0xC1, 0x4A}},
        {0x4A, 0, {}},  // only the presets stay unread
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        Rig rig(sim::Builtin("QX-A230"));
        rig.simulator.SetRefusal(0xC1, c.refused, 0x0F);
        const std::size_t mark = rig.Mark();
        EXPECT_EQ(rig.Init(), c.result);
        if (!c.notSent.empty()) {
            EXPECT_EQ(rig.Sent(c.notSent, mark), 0u);
        } else {
            EXPECT_EQ(rig.PresetReads(mark).size(), 30u);
            EXPECT_EQ(rig.tuner->GetPresetFrequency(0, 1), -1);
            EXPECT_EQ(rig.tuner->GetFrequency(), 8800);
        }
    }
}

// Silent after its mode: the first preset read goes unanswered (its re-send
// included) and no further preset is asked for.
TEST(TunerStartUp, ATunerThatFallsSilentIsAskedForNoFurtherPreset) {
    sim::Scenario s = sim::Builtin("QX-A230");
    sim::PartwaySwitch silent;
    silent.after = 0xDD;
    silent.silent = true;
    s.controls[0xC1].switches.push_back(silent);
    Rig rig(s, 100.0);
    const std::size_t mark = rig.Mark();
    const std::uint64_t start = clk::Now();
    EXPECT_EQ(rig.Init(), 0);
    const std::uint64_t took = clk::Now() - start;
    EXPECT_GE(took, 2u * CDeviceCmd::kDefaultTimeoutMs);
    EXPECT_LT(took, 3u * CDeviceCmd::kDefaultTimeoutMs);
    EXPECT_EQ(rig.PresetReads(mark), (std::vector<std::pair<int, int>>{{0x81, 1}, {0x81, 1}}));
    EXPECT_EQ(rig.tuner->GetPresetFrequency(1, 1), -1);
    EXPECT_EQ(rig.tuner->GetPresetFrequency(0, 1), -1);
}

// ---- Commands --------------------------------------------------------------------------

TEST(TunerCommands, TuningUpAndDownStepsTheFrequency) {
    sim::Scenario s = sim::Builtin("QX-A230");
    s.tuner.preset = 1;
    Rig rig(s);
    ASSERT_EQ(rig.Init(), 0);
    const std::size_t mark = rig.Mark();
    EXPECT_EQ(rig.tuner->SendCommand04(), 0);
    ASSERT_TRUE(rig.WaitChanges());
    EXPECT_EQ(rig.tuner->GetFrequency(), 8810);
    EXPECT_EQ(rig.tuner->GetPresetNumber(), 255);
    EXPECT_EQ(rig.tuner->SendCommand05(), 0);
    ASSERT_TRUE(rig.WaitChanges());
    EXPECT_EQ(rig.tuner->SendCommand05(), 0);
    ASSERT_TRUE(rig.WaitChanges());
    EXPECT_EQ(rig.tuner->GetFrequency(), 8790);
    EXPECT_EQ(rig.Sent({0x04, 0x00, 0x60, 0xC1, 0x04}, mark), 1u);
    EXPECT_EQ(rig.Sent({0x04, 0x00, 0x60, 0xC1, 0x05}, mark), 2u);
    EXPECT_EQ(rig.doc.hints, (HintList{{6, 23, 0}, {6, 23, 0}, {6, 23, 0}}));
    // The preset tables follow only what the tuner reports as a preset.
    EXPECT_EQ(rig.tuner->GetPresetFrequency(0, 1), 8800);

    // A status read asked for directly finds what changed meanwhile.
    rig.simulator.Modify([](sim::Scenario& st) { st.tuner.bands[0].frequency = 9000; });
    EXPECT_EQ(rig.tuner->RefreshStatus(), 0);
    EXPECT_EQ(rig.tuner->GetFrequency(), 9000);
}

TEST(TunerCommands, ASeekMovesInStepsAndStopsOnTheNextStation) {
    Rig rig(sim::Builtin("QX-A230"));
    ASSERT_EQ(rig.Init(), 0);
    struct Seek {
        int (CTunerUnit::*command)();
        int to;
    };
    for (const Seek& seek :
         {Seek{&CTunerUnit::SendCommand06, 9450}, Seek{&CTunerUnit::SendCommand07, 8800},
          Seek{&CTunerUnit::SendCommand07, 10100}}) {
        SCOPED_TRACE(seek.to);
        const int from = rig.tuner->GetFrequency();
        const bool up = seek.command == &CTunerUnit::SendCommand06;
        // Down from 88.00 the seek comes round from the top of the band.
        const int steps = up               ? (seek.to - from) / 10
                          : seek.to < from ? (from - seek.to) / 10
                                           : (from - 8750) / 10 + 1 + (10800 - seek.to) / 10;
        rig.doc.hints.clear();
        rig.seen.clear();
        EXPECT_EQ((rig.tuner.get()->*seek.command)(), 0);
        ASSERT_TRUE(rig.PumpUntil([&] {
            return rig.tuner->GetFrequency() == seek.to && (rig.Status().modeFlags & 0x02) == 0;
        }));
        // The start changes only the tuning bit (no hint); then one report
        // per step, each with its frequency and a hint.
        ASSERT_EQ(rig.seen.size(), static_cast<std::size_t>(steps + 1));
        EXPECT_EQ(rig.seen[0].hints, 0u);
        EXPECT_EQ(rig.seen[0].status.frequency, from);
        EXPECT_EQ(rig.seen[0].status.modeFlags & 0x02, 0x02);
        for (int i = 1; i <= steps; ++i) {
            const Rig::Seen& seen = rig.seen[static_cast<std::size_t>(i)];
            EXPECT_EQ(seen.hints, static_cast<std::size_t>(i)) << i;
            EXPECT_EQ(seen.status.modeFlags & 0x02, i < steps ? 0x02 : 0x00) << i;
        }
        EXPECT_EQ(rig.seen[1].status.frequency, up ? from + 10 : from - 10);
        EXPECT_EQ(rig.doc.hints, HintList(static_cast<std::size_t>(steps), {6, 23, 0}));
        EXPECT_EQ(rig.simulator.GetState().tuner.seek, 0);
    }
}

TEST(TunerCommands, PresetSelectReadAndWrite) {
    Rig rig(sim::Builtin("QX-A230"));
    ASSERT_EQ(rig.Init(), 0);
    const std::size_t mark = rig.Mark();
    EXPECT_EQ(rig.tuner->PresetUp(), 0);
    ASSERT_TRUE(rig.WaitChanges());
    EXPECT_EQ(rig.tuner->GetPresetNumber(), 1);
    EXPECT_EQ(rig.tuner->PresetUp(), 0);
    ASSERT_TRUE(rig.WaitChanges());
    EXPECT_EQ(rig.tuner->GetPresetNumber(), 2);
    EXPECT_EQ(rig.tuner->GetFrequency(), 9450);
    EXPECT_EQ(rig.tuner->PresetDown(), 0);
    ASSERT_TRUE(rig.WaitChanges());
    EXPECT_EQ(rig.tuner->GetPresetNumber(), 1);
    EXPECT_EQ(rig.Sent({0x04, 0x00, 0x60, 0xC1, 0x08}, mark), 2u);
    EXPECT_EQ(rig.Sent({0x04, 0x00, 0x60, 0xC1, 0x09}, mark), 1u);

    // Recall a preset of the other band.
    EXPECT_EQ(rig.tuner->SendCommand51(1, 3), 0);
    ASSERT_TRUE(rig.WaitChanges());
    EXPECT_EQ(rig.Sent({0x06, 0x00, 0x60, 0xC1, 0x51, 0x81, 0x03}, mark), 1u);
    EXPECT_EQ(rig.tuner->GetBand(), 1);
    EXPECT_EQ(rig.tuner->GetPresetNumber(), 3);
    EXPECT_EQ(rig.tuner->GetFrequency(), 1134);
    int band = -1, preset = -1;
    rig.tuner->RememberCurrentPreset(band, preset);
    EXPECT_EQ(std::pair(band, preset), std::pair(1, 3));
    EXPECT_EQ(rig.tuner->GetRememberedPreset(), 3);
    rig.tuner->ForgetRememberedPreset();
    EXPECT_EQ(std::pair(rig.tuner->GetRememberedBand(), rig.tuner->GetRememberedPreset()),
              std::pair(0, 0));

    // Store a frequency: tune the band to it, write the preset, read it back.
    struct Store {
        int band;
        int n;
        int frequency;
    };
    for (const Store& st : {Store{0, 5, 9000}, Store{1, 4, 1000}, Store{0, 20, 10790}}) {
        SCOPED_TRACE(st.frequency);
        const std::size_t at = rig.Mark();
        EXPECT_EQ(rig.tuner->SendCommand50(st.band, st.frequency), 0);
        ASSERT_TRUE(rig.PumpUntil([&] {
            return rig.tuner->GetBand() == st.band && rig.tuner->GetFrequency() == st.frequency;
        }));
        EXPECT_EQ(
            rig.Sent({0x07, 0x00, 0x60, 0xC1, 0x50, static_cast<BYTE>(st.band),
                      static_cast<BYTE>(st.frequency >> 8), static_cast<BYTE>(st.frequency & 0xFF)},
                     at),
            1u);
        EXPECT_EQ(rig.tuner->WritePreset(st.band, st.n), 0);
        EXPECT_EQ(rig.Sent({0x06, 0x00, 0x60, 0xC1, 0xD5, static_cast<BYTE>(0x80 | st.band),
                            static_cast<BYTE>(st.n)},
                           at),
                  1u);
        EXPECT_EQ(rig.PresetReads(at), (std::vector<std::pair<int, int>>{{0x80 | st.band, st.n}}));
        EXPECT_EQ(rig.tuner->GetPresetFrequency(st.band, st.n), st.frequency);
        // The tuner is on the preset it stored.
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.tuner->GetPresetNumber() == st.n; }));
        const sim::Scenario state = rig.simulator.GetState();
        const auto& presets = state.tuner.bands[static_cast<std::size_t>(st.band)].presets;
        EXPECT_EQ(presets[static_cast<std::size_t>(st.n - 1)], st.frequency);
    }

    // A preset the tuner does not have is refused, and nothing is read back.
    const std::size_t at = rig.Mark();
    EXPECT_EQ(rig.tuner->WritePreset(1, 11), -10001);
    EXPECT_TRUE(rig.PresetReads(at).empty());
}

TEST(TunerCommands, ABandChangeSendsHintValueOne) {
    Rig rig(sim::Builtin("QX-A230"));
    ASSERT_EQ(rig.Init(), 0);
    const std::size_t mark = rig.Mark();
    EXPECT_EQ(rig.tuner->SelectBand(1), 0);
    ASSERT_TRUE(rig.WaitChanges());
    EXPECT_EQ(rig.tuner->GetBand(), 1);
    EXPECT_EQ(rig.tuner->GetFrequency(), 594);
    // The next band after AM, in a tuner with FM and AM, is FM again.
    EXPECT_EQ(rig.tuner->SelectBand(CTunerUnit::kNextBand), 0);
    ASSERT_TRUE(rig.WaitChanges());
    EXPECT_EQ(rig.tuner->GetBand(), 0);
    EXPECT_EQ(rig.tuner->GetFrequency(), 8800);
    EXPECT_EQ(rig.Sent({0x05, 0x00, 0x60, 0xC1, 0x03, 0x01}, mark), 1u);
    EXPECT_EQ(rig.Sent({0x05, 0x00, 0x60, 0xC1, 0x03, 0xFF}, mark), 1u);
    EXPECT_EQ(rig.doc.hints, (HintList{{6, 23, 1}, {6, 23, 1}}));
}

// ---- Reports ---------------------------------------------------------------------------

TEST(TunerReports, WhatEachStatusChangeSends) {
    Rig rig(sim::Builtin("QX-A230"));
    ASSERT_EQ(rig.Init(), 0);
    ASSERT_EQ(rig.tuner->GetFrequency(), 8800);
    // Each report against the one before it (the first against 0, 255,
    // stereo 0x08, 88.00 MHz from the start-up).
    struct Step {
        const char* what;
        int presetBand, preset, flags, frequency;
        HintList hints;
    };
    const Step steps[] = {
        {"tuning bit alone", 0, 255, 0x48, 8800, {}},
        {"tuning bit back alone", 0, 255, 0x08, 8800, {}},
        {"frequency", 0, 255, 0x08, 8810, {{6, 23, 0}}},
        {"tuning bit with the frequency", 0, 255, 0x48, 8820, {{6, 23, 0}}},
        {"tuning bit with another mode bit", 0, 255, 0x80, 8820, {{6, 23, 0}}},
        {"nothing changed", 0, 255, 0x80, 8820, {{6, 23, 0}}},
        {"preset number", 0, 3, 0x80, 8820, {{6, 23, 0}}},
        {"preset band", 1, 3, 0x80, 8820, {{6, 23, 1}}},
        {"band", 1, 3, 0x81, 8820, {{6, 23, 1}}},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        rig.doc.hints.clear();
        rig.Report(st.presetBand, st.preset, st.flags, st.frequency);
        EXPECT_EQ(rig.doc.hints, st.hints);
    }
    // Reports of other units and codes the tuner has none for.
    EXPECT_EQ(rig.tuner->OnNotify(0xC870, 0), 0);
    EXPECT_EQ(rig.tuner->OnNotify(0xC171, 0), 1);
}

TEST(TunerReports, TheReportedPresetTakesTheFrequencyAndOutsideNumbersAreNotUsed) {
    Rig rig(sim::Builtin("QX-A230"));
    ASSERT_EQ(rig.Init(), 0);
    // The tuner on FM preset 2 at a new frequency, mono (mode bit 0) and
    // flag bit 3 (mode bit 4): the preset takes both.
    rig.Report(0, 2, 0x88, 9460);
    EXPECT_EQ(rig.tuner->GetPresetFrequency(0, 2), 9460);
    EXPECT_EQ(rig.Status().modeFlags, 0x11);

    struct Case {
        const char* what;
        int presetBand, preset, flags;
        TunerStatus read;  // through GetStatus
        int number;        // GetPresetNumber
        int band;          // GetBand
    };
    const Case cases[] = {
        {"preset 25 of 20 reads as 1", 0, 25, 0x00, {0, 1, 0, 0, 8000}, 1, 0},
        {"255 stays", 0, 255, 0x00, {0, 255, 0, 0, 8000}, 255, 0},
        {"AM preset 11 of 10 reads as 1", 1, 11, 0x01, {1, 1, 0, 1, 8000}, 1, 1},
        {"a band above 6 reads as 0", 0, 3, 0x07, {0, 3, 0, 0, 8000}, 3, 0},
        {"a preset band above 6 reads as 0x80", 0x0F, 25, 0x00, {0x80, 25, 0, 0, 8000}, 25, 0},
        {"mode bits 2 and 3 together read clear", 0, 1, 0x30, {0, 1, 0, 0, 8000}, 1, 0},
        {"mode bit 2 alone stays", 0, 1, 0x10, {0, 1, 0x04, 0, 8000}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.Report(c.presetBand, c.preset, c.flags, 8000);
        const TunerStatus s = rig.Status();
        EXPECT_EQ(s.presetBand, c.read.presetBand);
        EXPECT_EQ(s.presetNumber, c.read.presetNumber);
        EXPECT_EQ(s.modeFlags, c.read.modeFlags);
        EXPECT_EQ(s.band, c.read.band);
        EXPECT_EQ(s.frequency, 8000);
        EXPECT_EQ(rig.tuner->GetPresetNumber(), c.number);
        EXPECT_EQ(rig.tuner->GetBand(), c.band);
    }
    // Only the first report named a preset the tables have (preset 1 of the
    // mode-bit cases aside): nothing else was written.
    EXPECT_EQ(rig.tuner->GetPresetFrequency(0, 3), 10100);
    EXPECT_EQ(rig.tuner->GetPresetFrequency(1, 1), 594);
    EXPECT_EQ(rig.tuner->GetPresetFrequency(0, 1), 8000);
}

TEST(TunerReports, AModeReportChangesTheTuningModeWithoutAHint) {
    Rig rig(sim::Builtin("QX-A230"));
    ASSERT_EQ(rig.Init(), 0);
    const std::size_t mark = rig.Mark();
    EXPECT_EQ(rig.tuner->SendCommandDE(2), 0);
    ASSERT_TRUE(rig.WaitChanges());
    EXPECT_EQ(rig.Sent({0x05, 0x00, 0x60, 0xC1, 0xDE, 0x02}, mark), 1u);
    EXPECT_EQ(rig.Status().modeFlags & 0x60, 0x40);
    EXPECT_TRUE(rig.doc.hints.empty());

    // Without a notify window the reports still update the status.
    rig.tuner->SetNotifyWindow(nullptr);
    EXPECT_EQ(rig.tuner->SendCommandDE(1), 0);
    ASSERT_TRUE(rig.PumpUntil([&] { return (rig.Status().modeFlags & 0x60) == 0x20; }));
    EXPECT_EQ(rig.tuner->SendCommand04(), 0);
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.doc.hints.size() == 1; }));
    EXPECT_EQ(rig.tuner->GetFrequency(), 8810);

    // A status asked for without a wait comes as a report like any other.
    rig.doc.hints.clear();
    EXPECT_EQ(rig.tuner->RequestStatus(), 0);
    ASSERT_TRUE(rig.PumpUntil([&] { return !rig.doc.hints.empty(); }));
    EXPECT_EQ(rig.doc.hints, (HintList{{6, 23, 0}}));
}

}  // namespace
