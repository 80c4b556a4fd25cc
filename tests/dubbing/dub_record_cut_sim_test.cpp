// A synchro dub of two CD tracks to a blank MD, the program killed at each
// of the run's database writes: the deck holds the recorded disc, the
// record only part of the run. The next start lists the disc as the deck
// holds it, with one record under its key and none left under the blank
// disc's key.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/comm_driver.h"
#include "model/cd_player.h"
#include "model/disc_database.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "platform/core/messages.h"
#include "sim/simulator.h"
#include "tests/doc/doc_test_support.h"
#include "tests/sim/sim_link.h"

namespace {

namespace fs = std::filesystem;

constexpr double kSpeed = 20.0;
// How long a run may take in the system's time.
constexpr int kRunMs = 120000;

sim::Scenario CdAndBlankMd() {
    sim::Scenario s = sim::Builtin("QX-A230");
    sim::Disc cd;
    cd.slot = 1;
    cd.seconds = {6, 5, 7};
    cd.hasText1 = true;
    cd.text1.title = "Album";
    cd.text1.tracks = {"One", "Two", "Three"};
    s.cdDiscs = {cd};
    sim::MdDisc md;
    md.slot = 1;
    md.recordableS = 600;
    s.mdA.discs = {md};
    s.mdA.info[1] = 1;
    return s;
}

// The document of a started program; the main window offers each
// notification in the main frame's order.
class Rig : public simtest::SimLink {
public:
    explicit Rig(const sim::Scenario& scenario)
        : SimLink(scenario, kSpeed),
          frame([this](UINT m, WPARAM w, LPARAM l) { return OnMessage(m, w, l); }) {
        doctest::UseProgramProfile();
        EXPECT_EQ(CheckPresence(), 0);
        doc = std::make_unique<COrvalisDoc>();
        doc->SetMainWindow(frame.Handle());
        doc->SetConnection(&driver, driver.GetAttendFlags());
        driver.SetNotifyWindow(frame.Handle());
        driver.SetNotifyClasses(0xFF);
        EXPECT_EQ(doc->CreateComponents(), 0);
        driver.SetNotifyMode(1);
        reg = doc->GetRecRegistration();
        md = doc->GetMdDeckA();
        cd = doc->GetCdPlayer();
        db = md->GetDiscDatabase();
        msg::PumpFor(500);
    }
    ~Rig() {
        // Killed: nothing the program does at its end reaches the file.
        db->SetWriteLimit(0);
        doc.reset();
    }
    bool PumpUntil(const std::function<bool()>& done, int ms = kRunMs) {
        return msg::GetPump().WaitWhilePumping(done, ms);
    }
    sim::MdDisc DeckDisc() { return simulator.GetState().mdA.discs.at(0); }

    msg::QueueTarget frame;
    std::unique_ptr<COrvalisDoc> doc;
    CRecRegistration* reg = nullptr;
    CMdDeck* md = nullptr;
    CCdPlayer* cd = nullptr;
    CDiscDatabase* db = nullptr;

private:
    LRESULT OnMessage(UINT m, WPARAM w, LPARAM l) {
        if (m != WM_USER || !doc) {
            return 0;
        }
        if (CSystemUnit* unit = doc->GetSystemUnit()) {
            unit->OnNotify(w, l);
        }
        if (reg->OnNotify(w, l) == 0) {
            cd->OnNotify(w, l);
            md->OnNotify(w, l);
        }
        return 0;
    }
};

std::vector<int> TrackNumbers(CDiscDatabase& db, int record) {
    std::vector<int> out;
    DiscRecord disc;
    EXPECT_EQ(db.ReadRecord(record, disc), 0);
    for (std::int32_t at = disc.firstChild; at != kNoLink && out.size() < 300;) {
        DiscRecord track;
        EXPECT_EQ(db.ReadRecord(at, track), 0);
        out.push_back(track.trackNumber);
        at = track.next;
    }
    EXPECT_EQ(disc.childCount, out.size());
    return out;
}

TEST(DubCutOff, TheNextStartListsTheDubbedDiscAsTheDeckHoldsIt) {
    const fs::path file = COrvalisDoc::DatabaseFolder() / "md1.2db";
    bool whole = false;
    long cut = 1;
    for (; cut < 80 && !whole; ++cut) {
        SCOPED_TRACE("cut after write " + std::to_string(cut));
        std::error_code ec;
        fs::remove(file, ec);
        sim::Scenario later;
        {
            Rig rig(CdAndBlankMd());
            ASSERT_EQ(rig.md->GetDiscKey(0).bytes[1], 0);
            for (int t = 1; t <= 3; ++t) {
                const WORD word = rig.cd->GetTrackWord(t, 1);
                rig.cd->SetTrackWord(t,
                                     static_cast<WORD>(t <= 2 ? word | CComponent::kTrackSelected
                                                              : word & ~CComponent::kTrackSelected),
                                     1);
            }
            ASSERT_EQ(rig.reg->Register(rig.cd, FALSE, 1, 1), 0);
            rig.db->SetWriteLimit(cut);
            ASSERT_EQ(rig.reg->StartDubbing(), 0);
            ASSERT_TRUE(rig.PumpUntil([&] { return rig.reg->GetState() == 0; }))
                << "the run did not end";
            msg::PumpFor(500);
            ASSERT_EQ(rig.DeckDisc().tracks.size(), 2u);
            // A write that still goes through: the run was stored whole.
            const int record = rig.md->GetDiscDbIndex(0);
            whole = record >= 0 && rig.db->SetDiscText340(record, "whole") == 0;
            later = rig.simulator.GetState();
        }
        Rig rig(later);
        const sim::MdDisc disc = rig.DeckDisc();
        const int record = rig.md->GetDiscDbIndex(0);
        ASSERT_GE(record, 0);
        EXPECT_EQ(TrackNumbers(*rig.db, record), (std::vector<int>{1, 2}));
        ASSERT_EQ(rig.md->GetTrackCount(0), 2);
        for (int t = 1; t <= 2; ++t) {
            SCOPED_TRACE(t);
            const sim::MdTrack& track = disc.tracks[static_cast<std::size_t>(t - 1)];
            EXPECT_GT(track.seconds, 0u);
            EXPECT_EQ(rig.md->GetTrackLength(0, t), static_cast<int>(track.seconds));
            std::string title;
            rig.md->GetTrackTitle(CComponent::kTitleA, t, title, 0);
            EXPECT_EQ(title, track.titleA);
        }
        const DiscKey key = rig.md->GetDiscKey(0);
        std::vector<int> under;
        ASSERT_EQ(rig.db->FindDiscsByKey(&key, under), 0);
        EXPECT_EQ(under, std::vector<int>{record});
        // The dubbed MD was the only blank one: what the cut run left under
        // the blank key goes at the start's reads.
        const DiscKey blank{};
        ASSERT_EQ(rig.db->FindDiscsByKey(&blank, under), 0);
        EXPECT_EQ(under, std::vector<int>{});
    }
    EXPECT_TRUE(whole) << "the run took more writes than were cut";
    EXPECT_GT(cut, 10);
}

// Records of blank discs that earlier runs of the program, killed, never
// dropped: one is taken by the blank MD in the deck, the other kept while a
// blank disc is in. Once the dub makes the disc's own record, no blank disc
// is left in the deck and nothing stays under the blank key.
TEST(DubCutOff, TheDubbedDiscsRecordTakesTheBlankKeysLeftoversWithIt) {
    const fs::path file = COrvalisDoc::DatabaseFolder() / "md1.2db";
    std::error_code ec;
    fs::remove(file, ec);
    fs::create_directories(file.parent_path(), ec);
    {
        CDiscDatabase db;
        ASSERT_EQ(db.Create(file, kDbKindMd), 0);
        ASSERT_EQ(db.Open(file), 0);
        DiscInfo info;
        ASSERT_GE(db.AddDisc(info), 0);
        ASSERT_GE(db.AddDisc(info), 0);
        db.Close();
    }
    Rig rig(CdAndBlankMd());
    const DiscKey blank{};
    std::vector<int> under;
    ASSERT_EQ(rig.db->FindDiscsByKey(&blank, under), 0);
    ASSERT_EQ(under.size(), 2u);
    for (int t = 1; t <= 3; ++t) {
        const WORD word = rig.cd->GetTrackWord(t, 1);
        rig.cd->SetTrackWord(t,
                             static_cast<WORD>(t <= 2 ? word | CComponent::kTrackSelected
                                                      : word & ~CComponent::kTrackSelected),
                             1);
    }
    ASSERT_EQ(rig.reg->Register(rig.cd, FALSE, 1, 1), 0);
    ASSERT_EQ(rig.reg->StartDubbing(), 0);
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.reg->GetState() == 0; })) << "the run did not end";
    msg::PumpFor(500);
    ASSERT_EQ(rig.md->GetTrackCount(0), 2);
    ASSERT_EQ(rig.db->FindDiscsByKey(&blank, under), 0);
    EXPECT_EQ(under, std::vector<int>{});
}

}  // namespace
