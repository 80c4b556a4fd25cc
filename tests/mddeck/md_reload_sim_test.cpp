// A disc shown as not read after a run stopped while deck A refused its TOC,
// driven as a user drives the whole program: the Recording Window's ADD,
// Rec and Stop, the MD pane's Reload, a quit and the next start. The list
// shows the disc as not read from the first refused read-back; ADD says
// once that the disc cannot be read; a Reload reads the whole disc; a disc
// changed during the read-back's requests is read as any new disc; and a
// start after a quit finds the disc's record with the owner's texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/orvalis_app.h"
#include "app/orvalis_view.h"
#include "model/cd_player.h"
#include "model/disc_database.h"
#include "model/disc_key.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "platform/gui/test_input.h"
#include "sim/simulator.h"
#include "tests/app/app_test_support.h"
#include "tests/core/test_env.h"
#include "tests/windows/recording_rig.h"
#include "ui/track_list_pane.h"
#include "windows/disc_panel.h"
#include "windows/dubbing_win.h"
#include "windows/transport_panel.h"

namespace {

using apptest::Bytes;
using apptest::Text;

constexpr int kAdd = wintest::kTargetAdd;
constexpr int kRec = wintest::kTargetRec;
constexpr int kReload = 0;
constexpr char kArtist[] = "The Harbour Band";
constexpr int kGenre = 12;

// The changer's CD of four tracks, and an MD holding three.
sim::Scenario CdAndMd() {
    sim::Scenario s = apptest::ModelScenario("QX-A230", sim::Transport::kSerial);
    s.system.state[0] = 0x02;  // the CD input
    sim::Disc cd;
    cd.slot = 1;
    // The second track long enough that a run is still recording it when
    // Stop is pressed, however slow the machine.
    cd.seconds = {8, 400, 6, 4};
    cd.hasText1 = true;
    cd.text1.title = "Harbour Lights";
    cd.text1.tracks = {"One", "Two", "Three", "Four"};
    s.cdDiscs = {cd};
    sim::MdDisc md;
    md.slot = 1;
    md.titleA = "Mix";
    for (const char* title : {"Old 1", "Old 2", "Old 3"}) {
        md.tracks.push_back({30, 0, title, {}});
    }
    md.recordableS = 600;
    s.mdA.discs = {md};
    s.mdA.info[1] = 1;
    return s;
}

using wintest::Middle;

// A program folder of the test's own, so that its database starts empty
// and outlives the program for the next start.
class ProgramFolder {
public:
    ProgramFolder() {
        static int next = 0;
        m_dir = coretest::Root() / ("reload-" + std::to_string(next++));
        std::filesystem::create_directories(m_dir);
        if (const char* home = std::getenv("TESSALY_HOME")) {
            m_old = home;
        }
        ::setenv("TESSALY_HOME", m_dir.c_str(), 1);
    }
    ~ProgramFolder() { ::setenv("TESSALY_HOME", m_old.c_str(), 1); }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

private:
    std::filesystem::path m_dir;
    std::string m_old;
};

struct Program : wintest::RecordingProgram {
    explicit Program(const sim::Scenario& s) : RecordingProgram(s) {}

    CDubbingWin* OpenRecording() { return RecordingProgram::OpenRecording(4); }
    // CD tracks 1 and 2 dubbed onto the MD, stopped by the user during track
    // 2 while the deck refuses its TOC: the deck holds five tracks.
    void StopRunWhileTocRefused(CDubbingWin* view) {
        const int record = Md()->GetDiscDbIndex(1);
        ASSERT_GE(record, 0);
        ASSERT_TRUE(Add(view, {1, 2}).empty());
        ASSERT_EQ(Reg()->GetState(), CRecRegistration::kStateRegistered);
        PressTarget(view, kRec);
        ASSERT_TRUE(PumpUntil(
            [&] {
                return Reg()->GetState() == CRecRegistration::kStateRecording &&
                       Md()->GetCurrentTrack() == 5 && Deck().tracks.size() == 5 &&
                       Deck().tracks.back().seconds >= 3;
            },
            120000))
            << "the program never showed the second CD track recording";
        // The deck's own TOC report at the recording's end is held back
        // until the program has shown the disc not read: on a loaded machine
        // it could come before the refused request and stand in for its
        // answer.
        system.simulator.SetRefusal(0xB0, 0x0E, 0x0F);
        system.simulator.Modify([](sim::Scenario& st) { st.mdA.endTocReport = false; });
        answers.boxes.clear();
        ASSERT_TRUE(wintest::PressStopDuringRun(*this, view)) << "Stop was never taken";
        ASSERT_TRUE(PumpUntil([&] { return Reg()->GetState() == 0; }, 30000))
            << "the run did not end at the stop";
        ASSERT_TRUE(PumpUntil([&] { return Md()->GetSlotState(1) == CComponent::kSlotUnread; }))
            << "the disc was not shown not read after the refused read-back";
        // Then the report comes, as the deck sends it after the first refused
        // read-back, and the disc's record takes its key.
        const Bytes toc = DeckToc();
        system.simulator.SendReport(0xB8, 0x71, toc);
        DiscKey key;
        CMdDeck::BuildDiscKey(MdTocRecord::FromPayload(toc.data()), key);
        ASSERT_TRUE(PumpUntil([&] {
            DiscKey held;
            return Md()->GetDiscDatabase()->GetDiscKey(record, &held) >= 0 && held == key;
        })) << "the record did not take the key of the deck's TOC report";
        Settle();
        ASSERT_EQ(Deck().tracks.size(), 5u);
        EXPECT_TRUE(answers.boxes.empty()) << answers.boxes.front().text;
    }
    // The deck's TOC report of its disc, as the deck sends it.
    Bytes DeckToc() {
        const sim::MdDisc deck = Deck();
        std::uint32_t total = 0;
        for (const sim::MdTrack& t : deck.tracks) {
            total += t.seconds;
        }
        Bytes toc(MdTocRecord::kSize, 0x00);
        toc[1] = static_cast<std::uint8_t>(deck.slot);
        toc[2] = 0x01;
        toc[3] = deck.tracks.empty() ? 0 : 1;
        toc[4] = static_cast<std::uint8_t>(deck.tracks.size());
        toc[5] = static_cast<std::uint8_t>(total / 3600);
        toc[6] = static_cast<std::uint8_t>(total / 60 % 60);
        toc[7] = static_cast<std::uint8_t>(total % 60);
        toc[8] = deck.tocByte8;
        toc[9] = deck.protection;
        return toc;
    }
    // What the deck's side lists: the disc's title and its rows.
    std::string ShownTitle() {
        std::string title;
        Md()->GetDiscTitle(CComponent::kTitleA, title, 1);
        return title;
    }
    int ShownRows(CDubbingWin* view) {
        return view->GetTargetDisplayPanel()->GetTrackList()->GetTrackCount();
    }
    // Every track listed and stored with the deck's title and length.
    void ExpectTracksOfDeck() {
        const sim::MdDisc deck = Deck();
        CMdDeck* md = Md();
        ASSERT_EQ(md->GetSlotState(1), CComponent::kSlotRead);
        ASSERT_EQ(md->GetTrackCount(1), static_cast<int>(deck.tracks.size()));
        const int record = md->GetDiscDbIndex(1);
        ASSERT_GE(record, 0);
        CDiscDatabase* db = md->GetDiscDatabase();
        ASSERT_EQ(db->GetTrackCount(record), static_cast<int>(deck.tracks.size()));
        for (std::size_t i = 0; i < deck.tracks.size(); ++i) {
            const int t = static_cast<int>(i) + 1;
            SCOPED_TRACE(t);
            std::string title;
            md->GetTrackTitle(CComponent::kTitleA, t, title, 1);
            EXPECT_EQ(title, deck.tracks[i].titleA);
            EXPECT_EQ(md->GetTrackLength(1, t), static_cast<int>(deck.tracks[i].seconds));
            std::string a, b;
            db->GetTrackTitles(record, t, a, b);
            EXPECT_EQ(a, deck.tracks[i].titleA);
            EXPECT_EQ(db->GetTrackLength(record, t), static_cast<int>(deck.tracks[i].seconds));
        }
    }
    // The record of the loaded MD holds the owner's artist and genre.
    void ExpectOwnersTexts() {
        CMdDeck* md = Md();
        const int record = md->GetDiscDbIndex(1);
        ASSERT_GE(record, 0);
        std::string artist;
        md->GetDiscDatabase()->GetDiscTextC(record, artist);
        EXPECT_EQ(artist, kArtist);
        EXPECT_EQ(md->GetDiscDatabase()->GetDiscGenre(record), kGenre);
    }
    // The owner's artist and genre of the MD, as its disc information keeps
    // them.
    void SetOwnersTexts() {
        CMdDeck* md = Md();
        const int record = md->GetDiscDbIndex(1);
        ASSERT_GE(record, 0);
        ASSERT_EQ(md->GetDiscDatabase()->SetDiscTextC(record, kArtist), 0);
        ASSERT_GE(md->GetDiscDatabase()->SetDiscGenre(record, kGenre), 0);
    }
};

// A program started again on the units as the last one left them: the MD
// read, with the Recording Window open.
std::unique_ptr<Program> StartAgain(std::unique_ptr<Program>& old) {
    sim::Scenario state = old->system.simulator.GetState();
    state.controls.clear();
    old.reset();
    auto p = std::make_unique<Program>(state);
    EXPECT_TRUE(p->started);
    return p;
}

// The next start reads the disc, lists its tracks as the deck holds them and
// finds the texts its owner set.
void ExpectTheDiscFoundAtTheNextStart(std::unique_ptr<Program>& p) {
    p = StartAgain(p);
    CMdDeck* md = p->Md();
    ASSERT_TRUE(p->PumpUntil([&] { return md->GetSlotState(1) == CComponent::kSlotRead; }))
        << "the next start did not read the disc";
    p->Settle();
    ASSERT_NO_FATAL_FAILURE(p->ExpectTracksOfDeck());
    ASSERT_NO_FATAL_FAILURE(p->ExpectOwnersTexts());
}

}  // namespace

// From the first refused read-back the list shows the disc as not read; the
// ADD that gives the read-back up says so once; once the deck answers, one
// Reload reads every title and length of the disc, which the next start
// finds as they are.
TEST(MdReloadSim, AReloadOfADiscShownNotReadReadsTheWholeDisc) {
    ProgramFolder folder;
    auto p = std::make_unique<Program>(CdAndMd());
    ASSERT_TRUE(p->started);
    CDubbingWin* view = p->OpenRecording();
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(p->SetOwnersTexts());
    ASSERT_NO_FATAL_FAILURE(p->StopRunWhileTocRefused(view));
    EXPECT_EQ(p->ShownTitle(), "-Unloaded Disc-");
    EXPECT_EQ(p->ShownRows(view), 0);

    const std::vector<std::vector<std::string>> boxes = {p->Add(view, {3}), p->Add(view, {3})};
    EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{{Text(63237)}, {Text(63218)}}));
    EXPECT_EQ(p->ShownTitle(), "-Unloaded Disc-");

    p->system.simulator.SetRefusal(0xB0, 0x0E, 0);
    p->answers.boxes.clear();
    p->PressTarget(view, kReload);
    ASSERT_TRUE(p->PumpUntil([&] { return p->Md()->GetSlotState(1) == CComponent::kSlotRead; }))
        << "the Reload did not show the disc read";
    p->Settle();
    EXPECT_TRUE(p->answers.boxes.empty());
    EXPECT_EQ(p->ShownTitle(), "Mix");
    EXPECT_EQ(p->ShownRows(view), 5);
    ASSERT_NO_FATAL_FAILURE(p->ExpectTracksOfDeck());
    ASSERT_NO_FATAL_FAILURE(p->ExpectOwnersTexts());
    // Nothing is owed any more: ADD counts from the disc's five tracks.
    EXPECT_TRUE(p->Add(view, {3}).empty());
    EXPECT_EQ(p->Reg()->GetFirstNewTrack(), 6);
    p->Reg()->EndRegistration();

    ExpectTheDiscFoundAtTheNextStart(p);
}

// A program closed while the disc is shown not read: the next start finds
// the disc's record, with the artist and genre its owner set, and lists the
// disc as the deck holds it.
TEST(MdReloadSim, AStartAfterAQuitWhileTheDiscIsShownNotReadFindsItsRecord) {
    for (const bool givenUp : {false, true}) {
        SCOPED_TRACE(givenUp ? "after the give-up" : "before the give-up");
        ProgramFolder folder;
        auto p = std::make_unique<Program>(CdAndMd());
        ASSERT_TRUE(p->started);
        CDubbingWin* view = p->OpenRecording();
        ASSERT_NE(view, nullptr);
        ASSERT_NO_FATAL_FAILURE(p->SetOwnersTexts());
        ASSERT_NO_FATAL_FAILURE(p->StopRunWhileTocRefused(view));
        if (givenUp) {
            p->Add(view, {3});
            p->Add(view, {3});
        }
        EXPECT_EQ(p->ShownTitle(), "-Unloaded Disc-");

        ASSERT_NO_FATAL_FAILURE(ExpectTheDiscFoundAtTheNextStart(p));
    }
}

// The disc is exchanged at the deck while the owed read-back's requests
// wait: the read-back of the disc that went fails, and the disc now in is
// read and shown as any new disc, so that ADD registers onto it.
TEST(MdReloadSim, ADiscChangedDuringTheOwedReadBackIsShownRead) {
    ProgramFolder folder;
    // A slow change and slower answers: the change ends during the
    // read-back's requests, each of its reports coming during another one.
    sim::Scenario s = CdAndMd();
    s.mdA.changeMs = 20000;
    Program p(s);
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(p.StopRunWhileTocRefused(view));
    p.Add(view, {3});
    p.Add(view, {3});
    ASSERT_EQ(p.Md()->GetSlotState(1), CComponent::kSlotUnread);

    // The deck answers its TOC again; right after it the disc is exchanged,
    // and the answers come late enough for the change to end meanwhile.
    p.system.simulator.SetRefusal(0xB0, 0x0E, 0);
    sim::MdDisc other;
    other.slot = 1;
    other.titleA = "Other";
    other.tracks = {{20, 0, "First", {}}, {25, 0, "Second", {}}};
    other.recordableS = 500;
    sim::PartwaySwitch exchange;
    exchange.after = 0x0E;
    exchange.disc = other;
    p.system.simulator.AddSwitch(0xB0, exchange);
    p.system.simulator.SetLate(0xB0, 5000);
    const std::vector<std::string> boxes = p.Add(view, {3});
    p.system.simulator.SetLate(0xB0, 0);
    ASSERT_TRUE(p.PumpUntil([&] { return p.ShownTitle() == "Other"; }))
        << "the exchanged disc was not shown read: " << p.ShownTitle() << " state "
        << p.Md()->GetSlotState(1) << " deck " << p.Deck().titleA;
    p.Settle();
    EXPECT_EQ(p.Md()->GetSlotState(1), CComponent::kSlotRead);
    if (p.Reg()->GetState() != CRecRegistration::kStateRegistered) {
        // The ADD came before the new disc was in: the next one registers.
        EXPECT_TRUE(p.Add(view, {3}).empty());
    } else {
        EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(p.Reg()->GetState(), CRecRegistration::kStateRegistered);
    EXPECT_EQ(p.Reg()->GetFirstNewTrack(), 3);
    EXPECT_EQ(p.ShownRows(view), 3);  // the registered track after the disc's two
    p.Reg()->EndRegistration();
    ASSERT_TRUE(p.PumpUntil([&] { return p.ShownRows(view) == 2; }))
        << "the registered track stayed listed";
    ASSERT_NO_FATAL_FAILURE(p.ExpectTracksOfDeck());
}
