// The tuner preset memory dialog in the whole program against the simulated
// system: tuning by a typed frequency, storing a preset (the question before
// an overwrite, a refused store), the band and reception buttons, the
// status changes it follows, the ways it closes, the preset files it
// leaves, the synchronisation's question and progress box, and a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/component.h"
#include "model/device.h"
#include "model/orvalis_doc.h"
#include "model/station_database.h"
#include "model/station_prompts.h"
#include "model/tuner_unit.h"
#include "platform/gui/static_ctrl.h"
#include "platform/gui/test_input.h"
#include "tests/support/real_wait.h"
#include "tests/support/test_pictures.h"
#include "tests/windows/program_rig.h"
#include "timer/freq_mismatch_dlg.h"
#include "timer/preset_memory_dlg.h"
#include "timer/station_prompts_gui.h"
#include "ui/error_box.h"
#include "ui/showing_name.h"
#include "windows/tuner_panel.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Dlg = CPresetMemoryDlg;

// The band numbers do double duty: they index the simulator's bands and go out as the band byte of
// requests such as 0x03 and 0x50.
constexpr int kFm = CTunerUnit::kBandFm;
constexpr int kAm = CTunerUnit::kBandAm;
constexpr int kSw = CTunerUnit::kBandSw;

// The QX-A230; with SW, a band of six presets beside FM and AM.
sim::Scenario Scenario(bool shortWave, std::uint32_t settleMs = 0) {
    // Each rig gets its own scenario, so what a test changes in it does not reach the next test.
    sim::Scenario s = apptest::ModelScenario("QX-A230", sim::Transport::kSerial);
    s.tuner.settleMs = settleMs;
    if (shortWave) {
        s.tuner.info[2] = 0x03;
        sim::TunerBand& sw = s.tuner.bands[kSw];
        sw.low = 2300;
        sw.high = 26100;
        sw.step = 5;
        sw.frequency = 11735;
        sw.stations = {9580, 11735};
        // Preset n is at index n - 1. The list's length sets the band's highest preset number, so
        // the target field stops at 6 on SW.
        sw.presets = {9580, 11735, 0, 0, 0, 0};
    }
    return s;
}

// The first byte counts the bytes after it: the three fixed ones and the request. For {0xD5, 0x80,
// 3} the frame is 06 00 60 C1 D5 80 03.
Bytes TunerFrame(std::initializer_list<std::uint8_t> request) {
    Bytes frame{static_cast<std::uint8_t>(request.size() + 3), 0x00, 0x60, 0xC1};
    frame.insert(frame.end(), request);
    return frame;
}

// Laid out like a tuner frame, but with 0xC0 where those have 0xC1, so TunerFrame cannot build it.
const Bytes kAskDestination{0x04, 0x00, 0x60, 0xC0, 0x6B};

// The running program with shortcuts to its tuner and station database. Both pointers stay null
// when the program did not start, so a test must assert started before it uses them. They point
// into the document, and the rig does not own them.
struct Rig : wintest::Program {
    explicit Rig(bool shortWave = true, std::uint32_t settleMs = 0)
        : wintest::Program(Scenario(shortWave, settleMs)) {
        if (started) {
            tuner = app.GetDocument()->GetTuner();
            stations = app.GetDocument()->GetStationDatabase();
        }
    }
    // The log's present length, to be taken before the action under test. Given as from, it keeps
    // what the program sent earlier, at start-up for instance, out of the counts.
    std::size_t Mark() { return system.simulator.Log().Size(); }
    // Counts what is in the log at this moment, without waiting. A zero means something only after
    // Settle has given a late request time to arrive.
    std::size_t Sent(std::initializer_list<std::uint8_t> request, std::size_t from) {
        return system.simulator.Log().Count(sim::FromProgram(TunerFrame(request)), from);
    }
    // The count of the request once it has come to n (or the wait ran out).
    std::size_t SentBy(std::initializer_list<std::uint8_t> request, std::size_t from,
                       std::size_t n) {
        // The wait ends at n, but the count is taken afresh afterwards, so a surplus request
        // already logged shows up as more than n. With n of 0 the condition holds at once and
        // nothing is waited for.
        PumpUntil([&] { return Sent(request, from) >= n; }, kPatienceMs);
        return Sent(request, from);
    }
    // Where the request is in the log, waited for: the tuner's mode and
    // recall await no answer.
    long Where(std::initializer_list<std::uint8_t> request, std::size_t from) {
        // The result is a position in the log, so two of them can be compared for order. It is
        // negative when the request did not come in time.
        return realwait::WaitLogged(system.simulator.Log(), sim::FromProgram(TunerFrame(request)),
                                    kPatienceMs, from);
    }
    // Runs the dialog with the script inside its loop; the script ends it.
    int Run(const std::function<void(Dlg&)>& script) {
        Dlg dialog;
        // The hook is set on Dialog itself, not on this instance, and the cast below relies on the
        // dialog that runs it being a Dlg. Nothing else modal should therefore open while a script
        // runs.
        Dialog::SetModalHook([&](Dialog& d) {
            // Painted once, as a user first sees it.
            d.UpdateWindow();
            gui::test::Pump();
            script(static_cast<Dlg&>(d));
        });
        const int result = dialog.DoModal();
        // The hook refers to the caller's script, which may be gone once Run returns, so it must
        // not outlive this call.
        Dialog::SetModalHook(nullptr);
        // Read while the dialog object still exists: a null here shows that ending the dialog took
        // the window off the tuner, not the destructor.
        notifyAfter = tuner->GetNotifyWindow();
        return result;
    }
    bool OnBand(int band) {
        // Selecting a band sends a request, so none is made when the tuner is already there. The
        // wait below is then over at once.
        if (tuner->GetBand() != band) {
            tuner->SelectBand(band);
        }
        return PumpUntil([&] { return tuner->GetBand() == band; });
    }
    // Enter in the frequency field with text, once the system unit has been
    // asked for its destination code and a tune had time to follow.
    void Enter(Dlg& d, const std::string& text) {
        // Taken before the key, so that the question of an earlier Enter is not mistaken for this
        // one's.
        const std::size_t mark = Mark();
        d.GetFrequencyField().SetText(text);
        gui::test::Key(&d.GetFrequencyField().GetEdit(), VK_RETURN);
        // The question is expected whatever the text is, even for "abc", which no tune follows.
        // That gives the cases that send nothing a definite point to wait for.
        EXPECT_GE(realwait::WaitLogged(system.simulator.Log(), sim::FromProgram(kAskDestination),
                                       20000, mark),
                  0);
        // Without this a test that expects no tune could look at the log before a wrong one had
        // arrived.
        Settle();
    }
    static void Type(Dlg& d, const std::string& target, const std::string& name,
                     const std::string& url) {
        d.GetTargetField().SetText(target);
        d.GetNameField().SetText(name);
        d.GetUrlField().SetText(url);
    }
    static void Memory(Dlg& d) { gui::test::ClickItem(&d, Dlg::kIdMemory); }
    static void Close(Dlg& d) { gui::test::ClickItem(&d, Dlg::kIdMemoryCancel); }
    // A user's press and release on a part of the dialog.
    static void Press(Dlg& d, Dlg::Part part) {
        // The part's rectangle is in the dialog's own coordinates, as the click expects, and the
        // click goes to its middle.
        const RECT r = d.GetPart(part).GetRect();
        EXPECT_TRUE(gui::test::UserClicks(&d, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 1));
    }
    std::string Name(int n, int band) {
        std::string out;
        stations->GetPresetName(out, n, band);
        return out;
    }
    std::string Url(int n, int band) {
        std::string out;
        // GetStationText takes the band before the number, the reverse of GetPresetName. Both
        // helpers here take the number first.
        stations->GetStationText(out, band, n);
        return out;
    }
    std::string File(const char* name) {
        // Binary mode keeps the CR LF line ends that the tests compare. A file that cannot be
        // opened gives an empty string, which then fails the search for its text.
        std::ifstream in(stations->GetFolder() / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    CTunerUnit* tuner = nullptr;
    CStationDatabase* stations = nullptr;
    // The window the tuner reported to just after the last Run; null is expected once the dialog
    // has closed.
    HWND notifyAfter = nullptr;
};

TEST(PresetMemoryDlg, EnterTunesToTheTypedFrequencyByBandAndDestinationCode) {
    Rig rig;
    ASSERT_TRUE(rig.started);
    // The value sent is in the band's own unit: 10 kHz steps on FM, so 87.55 MHz is 8755, and kHz
    // on AM and SW, so 9.58 MHz is 9580.
    struct Case {
        int band;
        int destination;
        const char* text;
        int sent;  // -1 nothing
    };
    // The order matters, since the cases share one dialog and one tuner: the second "88.0 MHz"
    // sends nothing because the first has just tuned there, and "9.580 MHz" likewise follows
    // "9.58". The destination code decides the rounding on FM: 8755 goes out as 8760 under code 0
    // but unchanged under code 3, and 9004 becomes 9000 under code 7. "70000" on AM is above
    // 65535, the most two bytes can carry.
    const Case cases[] = {
        {kFm, 0, "87.55MHz", 8760}, {kFm, 3, "87.55MHz", 8755}, {kFm, 7, "90.04 MHz", 9000},
        {kFm, 3, "88.0 MHz", 8800}, {kFm, 3, "88.0 MHz", -1},  // the current frequency
        {kFm, 0, "abc", -1},        {kFm, 0, "700", -1},       // 70000 does not fit
        {kFm, 0, "-1", -1},         {kSw, 0, "9.58", 9580},     {kSw, 0, "9.580 MHz", -1},
        {kAm, 0, "1134", 1134},     {kAm, 0, "954 kHz", 954},   {kAm, 0, "70000", -1},
        {kAm, 0, "kHz", -1},
    };
    EXPECT_EQ(rig.Run([&](Dlg& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            ASSERT_TRUE(rig.OnBand(c.band));
            // Changed before Enter, because the program asks for the code anew on each one and
            // rounds by the answer.
            rig.system.simulator.Modify([&](sim::Scenario& s) {
                s.system.destination = static_cast<std::uint8_t>(c.destination);
            });
            const std::size_t mark = rig.Mark();
            rig.Enter(d, c.text);
            if (c.sent < 0) {
                EXPECT_EQ(
                    rig.system.simulator.Log().Count(sim::FromProgram(TunerFrame({0x50})), mark),
                    0u);
                continue;
            }
            // The frequency goes high byte first: 8760 is 0x2238, sent as 0x22, 0x38.
            EXPECT_EQ(rig.SentBy({0x50, static_cast<std::uint8_t>(c.band),
                                  static_cast<std::uint8_t>(c.sent >> 8),
                                  static_cast<std::uint8_t>(c.sent & 0xFF)},
                                 mark, 1),
                      1u);
            // The tuner object and the dialog's copy of the status are waited for separately.
            // Going on earlier would let the next case compare its text with an old frequency.
            EXPECT_TRUE(rig.PumpUntil([&] { return rig.tuner->GetFrequency() == c.sent; }));
            EXPECT_TRUE(rig.PumpUntil([&] { return d.GetStatus().frequency == c.sent; }));
        }
        // Enter leaves the dialog open; its target number is read again.
        d.GetTargetField().SetText("25");
        // The last case left the tuner on AM, which has ten presets. The text tunes nothing, yet
        // the 25 is read and brought down to 10.
        rig.Enter(d, "abc");
        EXPECT_EQ(d.GetTargetField().GetText(), "10");
        Rig::Close(d);
    }),
              IDCANCEL);
}

TEST(PresetMemoryDlg, MemoryStoresThePresetInTheTunerAndTheStationDatabase) {
    Rig rig;
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.OnBand(kFm));
    // The preset has no frequency on the PC: no question.
    rig.stations->SetPresetFrequency(3, kFm, 0);
    const std::size_t mark = rig.Mark();
    EXPECT_EQ(rig.Run([&](Dlg& d) {
        // The store takes the frequency the tuner is on, so the tune has to be complete before
        // Memory is pressed.
        rig.Enter(d, "90.1");
        ASSERT_TRUE(rig.PumpUntil([&] { return d.GetStatus().frequency == 9010; }));
        Rig::Type(d, "3", "Heron FM", "http://heron.example/live");
        Rig::Memory(d);
        // The recall is the last request of the store, so once the tuner reports preset 3 the
        // earlier steps are done too.
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.tuner->GetPresetNumber() == 3; }));
        rig.Settle();
        // The target moves on to the next preset while name and address stay as typed, and the
        // preset field shows the one just stored.
        EXPECT_EQ(d.GetTargetField().GetText(), "4");
        EXPECT_EQ(d.GetNameField().GetText(), "Heron FM");
        EXPECT_EQ(d.GetUrlField().GetText(), "http://heron.example/live");
        EXPECT_EQ(d.GetPresetField().GetText(), "3");
        Rig::Close(d);
    }),
              IDCANCEL);
    EXPECT_TRUE(rig.answers.boxes.empty());
    // Stored, read back, preset mode, recalled: in that order.
    const long store = rig.Where({0xD5, 0x80, 3}, mark);
    const long readBack = rig.Where({0x4A, 0x80, 3}, mark);
    const long mode = rig.Where({0xDE, 0x02}, mark);
    const long recall = rig.Where({0x51, 0x80, 3}, mark);
    // One check for a missing request is enough: a later one that never came has a negative
    // position and fails the comparison with the one before it.
    ASSERT_GE(store, 0);
    EXPECT_LT(store, readBack);
    EXPECT_LT(readBack, mode);
    EXPECT_LT(mode, recall);
    // The simulator's list counts from 0, so preset 3 is at index 2.
    EXPECT_EQ(rig.system.simulator.GetState().tuner.bands[kFm].presets[2], 9010);
    EXPECT_EQ(rig.tuner->GetPresetFrequency(kFm, 3), 9010);
    EXPECT_EQ(rig.Name(3, kFm), "Heron FM");
    EXPECT_EQ(rig.Url(3, kFm), "http://heron.example/live");
    EXPECT_EQ(rig.stations->GetPresetFrequency(3, kFm), 9010);
    // The preset file holds them already.
    const std::string fm = rig.File(CStationDatabase::kFmPresetFile);
    // The address line comes before its preset's line, and 9010 is written as 90.10 with two
    // decimals.
    EXPECT_NE(fm.find("URL\t=\thttp://heron.example/live\r\n90.10,   Heron FM\r\n"),
              std::string::npos)
        << fm;
    // The dialog reports to nothing once it is gone.
    EXPECT_EQ(rig.notifyAfter, nullptr);
    EXPECT_EQ(rig.app.GetActiveDialog(), nullptr);
}

// The preset file cannot be replaced (a folder stands in its place, which
// stops root as well): the tuner stores the preset, one box says the PC's
// file did not take it, and the next store once the way is free writes both.
TEST(PresetMemoryDlg, ANameThePresetFileDoesNotTakeIsToldAndStoredByTheNextWrite) {
    namespace fs = std::filesystem;
    Rig rig;
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.OnBand(kFm));
    // With no frequency on the PC neither store asks about overwriting, so the box counted below
    // can be put down to the file.
    for (int n : {3, 4}) {
        rig.stations->SetPresetFrequency(n, kFm, 0);
    }
    const fs::path file = rig.stations->GetFolder() / CStationDatabase::kFmPresetFile;
    // Appending with += adds to the file name itself, whereas / would make .kept an entry below
    // it. The real file is kept under this name so that it can be put back.
    const fs::path kept = fs::path(file) += ".kept";
    fs::rename(file, kept);
    fs::create_directory(file);
    std::size_t boxesAtFirst = 0;
    rig.Run([&](Dlg& d) {
        rig.Enter(d, "90.1");
        ASSERT_TRUE(rig.PumpUntil([&] { return d.GetStatus().frequency == 9010; }));
        Rig::Type(d, "3", "Heron FM", "");
        Rig::Memory(d);
        EXPECT_TRUE(rig.PumpUntil([&] { return !rig.answers.boxes.empty(); }));
        rig.Settle();
        // Taken while the folder is still in the way, so that a box from the second store would
        // show as a difference in the total after the dialog.
        boxesAtFirst = rig.answers.boxes.size();
        // The database in memory has the name although the file did not take it, and that is what
        // lets the next write save it.
        EXPECT_EQ(rig.Name(3, kFm), "Heron FM");
        fs::remove(file);
        fs::rename(kept, file);
        Rig::Type(d, "4", "Plover FM", "");
        Rig::Memory(d);
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.tuner->GetPresetNumber() == 4; }));
        rig.Settle();
        Rig::Close(d);
    });
    ASSERT_EQ(boxesAtFirst, 1u);
    EXPECT_EQ(rig.answers.boxes.size(), 1u);
    EXPECT_EQ(rig.answers.boxes[0].text, apptest::Text(CComponent::kTextDatabaseFailed));
    const std::string fm = rig.File(CStationDatabase::kFmPresetFile);
    // Heron FM belongs to the store whose write failed. Finding it shows that the second write
    // saved the whole band and not just preset 4.
    EXPECT_NE(fm.find("Heron FM"), std::string::npos) << fm;
    EXPECT_NE(fm.find("Plover FM"), std::string::npos) << fm;
}

TEST(PresetMemoryDlg, TheTargetStepsRoundAfterTheLastPresetAndBadNumbersStoreNothing) {
    Rig rig;
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.OnBand(kAm));
    rig.stations->SetPresetFrequency(10, kAm, 0);
    const std::size_t mark = rig.Mark();
    EXPECT_EQ(rig.Run([&](Dlg& d) {
        // No number, one below the range, one above AM's ten presets, and no digits at all.
        for (const char* bad : {"", "0", "11", "x"}) {
            Rig::Type(d, bad, "Wren", "");
            Rig::Memory(d);
        }
        rig.Settle();
        EXPECT_EQ(rig.Sent({0xD5}, mark), 0u);
        Rig::Type(d, "10", "Wren AM", "");
        Rig::Memory(d);
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.tuner->GetPresetNumber() == 10; }));
        // After the last preset the target goes to 1, not to 11.
        EXPECT_EQ(d.GetTargetField().GetText(), "1");
        Rig::Close(d);
    }),
              IDCANCEL);
    EXPECT_EQ(rig.SentBy({0xD5, 0x81, 10}, mark, 1), 1u);
    EXPECT_EQ(rig.Name(10, kAm), "Wren AM");
    // This test types no frequency, so 594 is simply what the simulated tuner was on in AM when
    // the preset was stored.
    EXPECT_EQ(rig.stations->GetPresetFrequency(10, kAm), 594);
}

TEST(PresetMemoryDlg, OnlyOkToTheOverwriteQuestionStores) {
    Rig rig;
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.OnBand(kFm));
    // A frequency on the PC is what makes the store ask first; the name is there to show whether
    // anything was overwritten.
    rig.stations->SetPresetFrequency(2, kFm, 9450);
    rig.stations->SetPresetName(2, kFm, "Kept");
    const std::size_t mark = rig.Mark();
    // Answers are used up in order. If the click made while another box is showing did ask, it
    // would take the OK and store too early.
    rig.answers.box = {IDCANCEL, IDOK};
    EXPECT_EQ(rig.Run([&](Dlg& d) {
        Rig::Type(d, "2", "New", "http://new.example/");
        Rig::Memory(d);  // Cancel
        {
            // Another box is up: no box, no consent.
            CShowingName showing(CErrorBox::kShowingName);
            Rig::Memory(d);
        }
        rig.Settle();
        EXPECT_EQ(rig.Sent({0xD5}, mark), 0u);
        EXPECT_EQ(rig.Name(2, kFm), "Kept");
        Rig::Memory(d);  // OK
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.Name(2, kFm) == "New"; }));
        Rig::Close(d);
    }),
              IDCANCEL);
    // Three clicks on Memory but two boxes: the one in the middle was turned away without a
    // question.
    ASSERT_EQ(rig.answers.boxes.size(), 2u);
    EXPECT_EQ(rig.answers.boxes[0].text, apptest::Text(Dlg::kTextOverwrite));
    EXPECT_EQ(rig.SentBy({0xD5, 0x80, 2}, mark, 1), 1u);
}

TEST(PresetMemoryDlg, ARefusedStoreShowsTheTunersTextAndLeavesTheDatabase) {
    Rig rig;
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.OnBand(kFm));
    rig.stations->SetPresetFrequency(5, kFm, 0);
    // A name without a frequency: the store goes ahead without a question, yet there is something
    // to lose if the refusal were ignored.
    rig.stations->SetPresetName(5, kFm, "Before");
    // The first two numbers pick out the store as it stands in the frame, 0xC1 closing the header
    // and 0xD5 opening the request.
    rig.system.simulator.SetRefusal(0xC1, 0xD5, 0x0E);
    rig.answers.box = {IDOK};
    const std::size_t mark = rig.Mark();
    EXPECT_EQ(rig.Run([&](Dlg& d) {
        Rig::Type(d, "5", "After", "http://after.example/");
        Rig::Memory(d);
        rig.Settle();
        // Nothing follows the refusal; the target stays.
        EXPECT_EQ(d.GetTargetField().GetText(), "5");
        Rig::Close(d);
    }),
              IDCANCEL);
    EXPECT_EQ(rig.SentBy({0xD5, 0x80, 5}, mark, 1), 1u);
    EXPECT_EQ(rig.Sent({0xDE}, mark), 0u);
    EXPECT_EQ(rig.Sent({0x51}, mark), 0u);
    ASSERT_EQ(rig.answers.boxes.size(), 1u);
    EXPECT_EQ(rig.answers.boxes[0].text, apptest::Text(CDevice::kTextCannotExecute));
    EXPECT_EQ(rig.Name(5, kFm), "Before");
    EXPECT_EQ(rig.Url(5, kFm), "");
    // The PC's frequency for the preset changes only with a store the tuner accepted, so it must
    // still be 0 here.
    EXPECT_EQ(rig.stations->GetPresetFrequency(5, kFm), 0);
    EXPECT_EQ(rig.system.simulator.GetState().tuner.bands[kFm].presets[4], 0);
}

TEST(PresetMemoryDlg, ABandChangeMovesTheButtonsAndClampsTheTarget) {
    Rig rig;
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.OnBand(kFm));
    const std::size_t mark = rig.Mark();
    EXPECT_EQ(rig.Run([&](Dlg& d) {
        EXPECT_TRUE(d.HasThirdBand());
        EXPECT_TRUE(d.GetPart(Dlg::kFmButton).IsPressed());
        d.GetTargetField().SetText("15");
        rig.Enter(d, "abc");  // reads the target
        EXPECT_EQ(d.GetTargetField().GetText(), "15");
        Rig::Press(d, Dlg::kAmButton);
        EXPECT_TRUE(rig.PumpUntil([&] { return d.GetStatus().band == kAm; }));
        EXPECT_TRUE(d.GetPart(Dlg::kAmButton).IsPressed());
        EXPECT_FALSE(d.GetPart(Dlg::kFmButton).IsPressed());
        EXPECT_EQ(d.GetTargetField().GetMax(), 10);
        // The target is clamped, not reset: 15 becomes AM's highest, 10, and that becomes 6 on SW.
        // A target within the new band's range would not show this.
        EXPECT_EQ(d.GetTargetField().GetText(), "10");
        // A press on the band it is on sends nothing.
        Rig::Press(d, Dlg::kAmButton);
        Rig::Press(d, Dlg::kSwButton);
        EXPECT_TRUE(rig.PumpUntil([&] { return d.GetStatus().band == kSw; }));
        EXPECT_TRUE(d.GetPart(Dlg::kSwButton).IsPressed());
        EXPECT_EQ(d.GetTargetField().GetText(), "6");
        Rig::Close(d);
    }),
              IDCANCEL);
    // AM was pressed twice, so a count of exactly one proves that the second press sent nothing.
    // The band needs no cast in the braces because kAm is a constant that fits a byte.
    EXPECT_EQ(rig.SentBy({0x03, kAm}, mark, 1), 1u);
    EXPECT_EQ(rig.SentBy({0x03, kSw}, mark, 1), 1u);
}

TEST(PresetMemoryDlg, WithoutSwAndLwTheThirdButtonIsAbsentAndItsPlaceDragsAfterCancelMemory) {
    Rig rig(false);
    ASSERT_TRUE(rig.started);
    const std::size_t mark = rig.Mark();
    EXPECT_EQ(rig.Run([&](Dlg& d) {
        EXPECT_FALSE(d.HasThirdBand());
        EXPECT_TRUE(d.GetPart(Dlg::kSwButton).IsHidden());
        // The point lies where the third band button would be. With the button hidden the press
        // falls through to the dialog's body, and the band must not change.
        EXPECT_TRUE(gui::test::UserClicks(&d, 94, 86, 1));
        rig.Settle();
        Rig::Close(d);
    }),
              IDCANCEL);
    EXPECT_EQ(rig.Sent({0x03}, mark), 0u);
    // One 0x0C for the body press, one for Memory Cancel.
    EXPECT_EQ(rig.SentBy({0x0C}, mark, 2), 2u);
}

TEST(PresetMemoryDlg, StereoMonoAndTheTunedLampFollowTheTunersStatus) {
    // The 600 ms of settling keep the tuner in its tuning state long enough for the dialog to show
    // the lamp unlit. With the default of 0 that state could pass unseen.
    Rig rig(true, 600);
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.OnBand(kFm));
    const auto tuned = [&] {
        TunerStatus status;
        rig.tuner->GetStatus(&status);
        return (status.modeFlags & CTunerUnit::kModeTuning) == 0;
    };
    // The dialog is expected to open with the lamp lit, so any tuning left from start-up or the
    // band change must be over first.
    ASSERT_TRUE(rig.PumpUntil(tuned));
    const std::size_t mark = rig.Mark();
    EXPECT_EQ(rig.Run([&](Dlg& d) {
        EXPECT_TRUE(d.GetPart(Dlg::kStereo).IsPressed());
        EXPECT_FALSE(d.GetPart(Dlg::kMono).IsPressed());
        EXPECT_TRUE(d.GetPart(Dlg::kTunedLamp).IsPressed());
        Rig::Press(d, Dlg::kMono);
        // Tuning at first, then locked, in mono.
        EXPECT_TRUE(rig.PumpUntil([&] { return !d.GetPart(Dlg::kTunedLamp).IsPressed(); }));
        EXPECT_TRUE(d.GetPart(Dlg::kMono).IsPressed());
        EXPECT_FALSE(d.GetPart(Dlg::kStereo).IsPressed());
        EXPECT_TRUE(rig.PumpUntil([&] { return d.GetPart(Dlg::kTunedLamp).IsPressed(); }));
        Rig::Press(d, Dlg::kStereo);
        EXPECT_TRUE(rig.PumpUntil([&] { return d.GetPart(Dlg::kStereo).IsPressed(); }));
        EXPECT_TRUE(rig.PumpUntil([&] { return d.GetPart(Dlg::kTunedLamp).IsPressed(); }));
        // A typed frequency settles the same way.
        d.GetFrequencyField().SetText("101.0");
        gui::test::Key(&d.GetFrequencyField().GetEdit(), VK_RETURN);
        EXPECT_TRUE(rig.PumpUntil([&] { return !d.GetPart(Dlg::kTunedLamp).IsPressed(); }));
        EXPECT_EQ(d.GetStatus().frequency, 10100);
        EXPECT_TRUE(rig.PumpUntil([&] { return d.GetPart(Dlg::kTunedLamp).IsPressed(); }));
        // Off FM neither is pressed.
        ASSERT_TRUE(rig.OnBand(kAm));
        EXPECT_TRUE(rig.PumpUntil([&] { return d.GetStatus().band == kAm; }));
        EXPECT_FALSE(d.GetPart(Dlg::kStereo).IsPressed());
        EXPECT_FALSE(d.GetPart(Dlg::kMono).IsPressed());
        Rig::Close(d);
    }),
              IDCANCEL);
    EXPECT_EQ(rig.SentBy({0x0A}, mark, 1), 1u);
    EXPECT_EQ(rig.SentBy({0x0B}, mark, 1), 1u);
}

TEST(PresetMemoryDlg, EveryWayOutEndsWithCancelAndLeavesNoNotifyWindow) {
    Rig rig;
    ASSERT_TRUE(rig.started);
    struct Case {
        const char* how;
        std::size_t cancels;  // 0x0C sent
    };
    // The two ways out that are buttons of the dialog send one 0x0C each; Escape and the program's
    // own end of the dialog send none.
    const Case cases[] = {{"close button", 1}, {"Memory Cancel", 1}, {"Escape", 0}, {"quit", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const std::size_t mark = rig.Mark();
        bool registered = false;
        const int result = rig.Run([&](Dlg& d) {
            // Noted while the dialog is open, to give the null checks after it a meaning: both
            // registrations were really made and then undone.
            registered =
                rig.app.GetActiveDialog() == &d && rig.tuner->GetNotifyWindow() == d.GetSafeHwnd();
            const std::string how = c.how;
            if (how == "close button") {
                // Released outside it: it still closes.
                const RECT r = d.GetPart(Dlg::kClose).GetRect();
                d.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 4, r.top + 4));
                // The checked state here marks the pointer being over the button. It comes and
                // goes with the moves alone, no mouse button being held.
                EXPECT_TRUE(d.GetPart(Dlg::kClose).IsChecked());
                d.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(r.left - 40, r.top + 40));
                EXPECT_FALSE(d.GetPart(Dlg::kClose).IsChecked());
                Rig::Press(d, Dlg::kClose);
            } else if (how == "Memory Cancel") {
                Rig::Close(d);
            } else if (how == "Escape") {
                gui::test::Key(&d, VK_ESCAPE);
            } else {
                // Posted, not sent, so the script returns first and the dialog's own loop then
                // deals with the message.
                rig.app.GetMainFrame()->PostMessage(CMainFrame::kMsgEndDialog, 0, 0);
            }
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(registered);
        EXPECT_EQ(rig.notifyAfter, nullptr);
        EXPECT_EQ(rig.app.GetActiveDialog(), nullptr);
        // For the ways that send nothing SentBy returns at once, so a late 0x0C has to be given
        // its time here.
        rig.Settle();
        EXPECT_EQ(rig.SentBy({0x0C}, mark, c.cancels), c.cancels);
    }
}

TEST(PresetMemoryDlg, TheTunerWindowsEditOpensItOnTheCurrentPreset) {
    Rig rig;
    ASSERT_TRUE(rig.started);
    rig.stations->SetPresetName(2, kFm, "Heron FM");
    rig.stations->SetPresetText(2, kFm, "http://heron.example/");
    CDiscWin* view = rig.PressToolbar(COrvalisView::kRowTuner);
    ASSERT_NE(view, nullptr);
    rig.tuner->SendCommand51(kFm, 2);
    // Edit opens the dialog on the tuner's current preset, so the recall must have come through
    // before the button is pressed.
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.tuner->GetPresetNumber() == 2; }));
    rig.Settle();
    std::string name, url, number;
    // Run is of no use here, because the program creates the dialog itself. The fields are copied
    // out and checked after it has closed; had it never opened, the strings would be empty and the
    // checks would fail.
    Dialog::SetModalHook([&](Dialog& d) {
        auto& dlg = static_cast<Dlg&>(d);
        d.UpdateWindow();
        gui::test::Pump();
        number = dlg.GetPresetField().GetText();
        name = dlg.GetNameField().GetText();
        url = dlg.GetUrlField().GetText();
        const QImage shot = d.grab().toImage();
        EXPECT_FALSE(testpictures::Save(shot, QStringLiteral("preset-memory-dialog")).isEmpty());
        // No picture label lies under a field, a band or reception button
        // or the TUNED lamp, and each lies on the dialog.
        auto placed = [&](const QWidget* w) {
            return QRect(w->mapTo(&d, QPoint(0, 0)), w->size());
        };
        auto part = [&](Dlg::Part which) {
            const RECT r = dlg.GetPart(which).GetRect();
            // The right and bottom of a RECT lie just outside it, so the differences are the width
            // and height that QRect takes.
            return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        };
        const std::vector<QRect> controls = {placed(&dlg.GetPresetField()),
                                             placed(&dlg.GetFrequencyField()),
                                             placed(&dlg.GetNameField()),
                                             placed(&dlg.GetUrlField()),
                                             placed(&dlg.GetTargetField()),
                                             part(Dlg::kTunedLamp),
                                             part(Dlg::kFmButton),
                                             part(Dlg::kAmButton),
                                             part(Dlg::kSwButton),
                                             part(Dlg::kStereo),
                                             part(Dlg::kMono)};
        // A point near the top edge, in the middle, serves as the sample of the dialog's grey. The
        // mask drops the alpha byte so that only the colour is compared.
        const QRgb body = shot.pixel(d.width() / 2, 3) & 0xFFFFFFu;
        // The left edge of a label's words: its first column that is not
        // the dialog's grey.
        auto inkLeft = [&](const QRect& at) {
            // Goes column by column, so the first differing pixel is in the leftmost column with
            // ink. QRect's right and bottom are the last pixels inside, hence <=. A label without
            // ink gives -1.
            for (int x = at.left(); x <= at.right(); ++x) {
                for (int y = at.top(); y <= at.bottom(); ++y) {
                    if ((shot.pixel(x, y) & 0xFFFFFFu) != body) {
                        return x;
                    }
                }
            }
            return -1;
        };
        int labels = 0;
        std::vector<int> wordsLeft;
        // Direct children only, since the labels sit on the dialog itself; the cast then leaves
        // out fields and other controls.
        for (const QWidget* child : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const auto* label = dynamic_cast<const StaticCtrl*>(child);
            if (label == nullptr) {
                continue;
            }
            const QRect at = placed(label);
            ++labels;
            EXPECT_TRUE(d.rect().contains(at)) << at.x() << "," << at.y();
            for (const QRect& control : controls) {
                EXPECT_FALSE(at.intersects(control))
                    << "label at " << at.x() << "," << at.y() << " " << at.width() << "x"
                    << at.height() << " over " << control.x() << "," << control.y() << " "
                    << control.width() << "x" << control.height();
            }
            // The separator has no words, but it has already been counted and checked for overlap
            // above.
            if (at.height() <= 6) {
                continue;  // the separator
            }
            // The words stand on the dialog's own grey, without a box.
            for (const QPoint corner :
                 {at.topLeft(), at.topRight(), at.bottomLeft(), at.bottomRight()}) {
                EXPECT_EQ(shot.pixel(corner) & 0xFFFFFFu, body)
                    << "label at " << at.x() << "," << at.y();
            }
            // The left-hand labels (all but those by the lamp and the
            // reception buttons) begin in one column.
            if (at.x() < d.width() / 4) {
                wordsLeft.push_back(inkLeft(at));
            }
        }
        // Fixed counts keep the checks above from passing on labels that were not found. The
        // second also ensures that the minimum and maximum below point at real elements.
        EXPECT_EQ(labels, 10);
        ASSERT_EQ(wordsLeft.size(), 6u);
        const auto [leftmost, rightmost] = std::minmax_element(wordsLeft.begin(), wordsLeft.end());
        // Three pixels of play allow for letters that begin at slightly different distances from
        // the edge of their label.
        EXPECT_LE(*rightmost - *leftmost, 3) << *leftmost << " to " << *rightmost;
        Rig::Close(dlg);
    });
    // A press and release on Edit.
    CTunerPanel* panel = view->GetTunerPanel();
    ASSERT_NE(panel, nullptr);
    const RECT r = panel->GetButtonRect(CTunerPanel::kEdit);
    const POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The hook is still set at this point, so the dialog that Edit opens runs the script above.
    EXPECT_TRUE(gui::test::UserClicks(view, pt.x, pt.y, 1));
    rig.Settle();
    Dialog::SetModalHook(nullptr);
    EXPECT_EQ(number, "2");
    EXPECT_EQ(name, "Heron FM");
    EXPECT_EQ(url, "http://heron.example/");
}

// The frequency question and the progress box of a synchronisation, as the
// program shows them, with what each writes.
struct SeenPrompts : CStationPromptsGui {
    void OpenProgress(int lower, int upper) override {
        CStationPromptsGui::OpenProgress(lower, upper);
        ranges.emplace_back(lower, upper);
    }
    void StepProgress(const std::string& text) override {
        CStationPromptsGui::StepProgress(text);
        // Without a progress box the entry is -1, which makes a step outside an open box visible
        // in the list.
        positions.push_back(GetProgress() != nullptr ? GetProgress()->GetPos() : -1);
    }
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> positions;
};

TEST(PresetMemorySync, EachAnswerOfTheFrequencyQuestionAndTheProgressBox) {
    Rig rig(false);
    ASSERT_TRUE(rig.started);
    SeenPrompts prompts;
    // The prompts object lives on this test's stack, so the earlier one is kept and put back
    // before the test ends.
    CStationPrompts* before = GetStationPrompts();
    SetStationPrompts(&prompts);
    // FM presets 1 to 6 differ from the tuner's; the rest have no frequency.
    for (int n = 1; n <= CStationDatabase::kFmPresets; ++n) {
        // Presets 1 to 6 get 10010 to 10060 in steps of 10, and 0 from 7 on. With AM cleared
        // below, the questions can come from these six alone.
        rig.stations->SetPresetFrequency(n, kFm, n <= 6 ? 10000 + 10 * n : 0);
        rig.stations->SetPresetName(n, kFm, "PC " + std::to_string(n));
    }
    for (int n = 1; n <= CStationDatabase::kAmPresets; ++n) {
        rig.stations->SetPresetFrequency(n, kAm, 0);
    }
    // Yes, No, closed, then All PC data for the three left.
    std::vector<std::string> questions;
    // Presets 1, 2 and 3 each take one answer. The fourth question, for preset 4, is answered for
    // 5 and 6 as well, which makes four in all.
    int asked = 0;
    Dialog::SetModalHook([&](Dialog& d) {
        questions.push_back(d.GetDlgItemText(CFreqMismatchDlg::kIdText));
        switch (asked++) {
            case 0:
                gui::test::ClickItem(&d, CFreqMismatchDlg::kIdYes);
                break;
            case 1:
                gui::test::ClickItem(&d, CFreqMismatchDlg::kIdNo);
                break;
            case 2:
                d.SendMessage(WM_CLOSE, 0, 0);
                break;
            // A question too many would also be answered here, so the synchronisation could still
            // end and the count of four would show the fault.
            default:
                gui::test::ClickItem(&d, IDOK);
                break;
        }
    });
    rig.stations->SyncWithComponent();
    Dialog::SetModalHook(nullptr);
    SetStationPrompts(before);
    EXPECT_EQ(asked, 4);
    ASSERT_EQ(questions.size(), 4u);
    EXPECT_NE(questions[0].find("PC 1"), std::string::npos) << questions[0];
    const auto presets = rig.system.simulator.GetState().tuner.bands[kFm].presets;
    // Yes: the PC's frequency in the tuner.
    EXPECT_EQ(presets[0], 10010);
    EXPECT_EQ(rig.stations->GetPresetFrequency(1, kFm), 10010);
    // No: the PC's preset cleared.
    EXPECT_EQ(rig.stations->GetPresetFrequency(2, kFm), 0);
    EXPECT_EQ(rig.Name(2, kFm), "");
    // Closed: both kept as they were.
    EXPECT_EQ(rig.stations->GetPresetFrequency(3, kFm), 10030);
    // Preset 3 stays at 10100 in the tuner and 10030 on the PC: closing the question leaves the
    // difference standing.
    EXPECT_EQ(presets[2], 10100);
    // All PC data: the rest written, one progress box of three steps.
    EXPECT_EQ(presets[3], 10040);
    EXPECT_EQ(presets[5], 10060);
    ASSERT_EQ(prompts.ranges.size(), 1u);
    // The three steps are presets 4, 5 and 6, written after the last answer. The single Yes for
    // preset 1 opened no progress box.
    EXPECT_EQ(prompts.ranges[0], std::make_pair(0, 3));
    EXPECT_EQ(prompts.positions, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(prompts.GetProgress(), nullptr);
}

}  // namespace
