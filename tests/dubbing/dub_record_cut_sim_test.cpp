// A synchro dub of two CD tracks to a blank MD, cut at each of the run's
// database writes: the deck holds the recorded disc, the record only part of
// the run. The next start lists the disc as the deck holds it, with one
// record under its key and none left under the blank disc's key. Cut by a
// failing write the program goes on with the run; killed, it leaves the
// deck recording on its own, with no title more than it had sent.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "link/comm_driver.h"
#include "model/cd_player.h"
#include "model/db_storage.h"
#include "model/disc_database.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "platform/core/messages.h"
#include "sim/simulator.h"
#include "tests/doc/doc_test_support.h"
#include "tests/sim/sim_link.h"
#include "tests/support/real_wait.h"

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

// The units of the simulated system, by bus address.
constexpr std::uint8_t kUnits[] = {0x40, 0x50, 0x90, 0xA4, 0xB0, 0xB1, 0xC0, 0xC1, 0xC2, 0xC3};

// The document of a started program; the main window offers each
// notification in the main frame's order.
class Rig : public simtest::SimLink {
public:
    explicit Rig(const sim::Scenario& scenario)
        : SimLink(scenario, kSpeed),
          frame([this](UINT m, WPARAM w, LPARAM l) { return OnMessage(m, w, l); }) {
        StartProgram();
    }
    ~Rig() {
        // Killed: nothing the program does at its end reaches the file.
        db->SetWriteLimit(0);
        doc.reset();
    }
    // The program's start on the units and the file as they are.
    void StartProgram() {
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
    // Killed: nothing more the program asks reaches the units or the file.
    // Started again at once, on the units and the file as the kill left
    // them.
    void KillAndStart() {
        driver.Close();
        doc.reset();
        msg::PumpFor(300);  // what the old link had posted goes nowhere
        for (const std::uint8_t unit : kUnits) {
            simulator.SetSilent(unit, false);
        }
        ASSERT_EQ(driver.Open(1), 0);
        StartProgram();
    }
    // Bounded in real time too: the clock runs fast and the machine may be
    // loaded.
    bool PumpUntil(const std::function<bool()>& done, int ms = kRunMs) {
        return realwait::PumpUntil(done, ms);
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

// CD tracks 1 and 2 of the three chosen for the dub.
void SelectFirstTwo(Rig& rig) {
    for (int t = 1; t <= 3; ++t) {
        const WORD word = rig.cd->GetTrackWord(t, 1);
        rig.cd->SetTrackWord(t,
                             static_cast<WORD>(t <= 2 ? word | CComponent::kTrackSelected
                                                      : word & ~CComponent::kTrackSelected),
                             1);
    }
}

// The dubbed disc's record holds its tracks numbered 1 to n and is the one
// record under its key. The dubbed MD was the only blank one: what the cut
// run left under the blank key goes at the start's reads.
void ExpectOneRecordOfTheDisc(Rig& rig) {
    const int record = rig.md->GetDiscDbIndex(0);
    ASSERT_GE(record, 0);
    std::vector<int> numbers;
    for (int t = 1; t <= rig.md->GetTrackCount(0); ++t) {
        numbers.push_back(t);
    }
    EXPECT_EQ(TrackNumbers(*rig.db, record), numbers);
    const DiscKey key = rig.md->GetDiscKey(0);
    std::vector<int> under;
    ASSERT_EQ(rig.db->FindDiscsByKey(&key, under), 0);
    EXPECT_EQ(under, std::vector<int>{record});
    const DiscKey blank{};
    ASSERT_EQ(rig.db->FindDiscsByKey(&blank, under), 0);
    EXPECT_EQ(under, std::vector<int>{});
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
            SelectFirstTwo(rig);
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
        ExpectOneRecordOfTheDisc(rig);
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
    SelectFirstTwo(rig);
    ASSERT_EQ(rig.reg->Register(rig.cd, FALSE, 1, 1), 0);
    ASSERT_EQ(rig.reg->StartDubbing(), 0);
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.reg->GetState() == 0; })) << "the run did not end";
    msg::PumpFor(500);
    ASSERT_EQ(rig.md->GetTrackCount(0), 2);
    ASSERT_EQ(rig.db->FindDiscsByKey(&blank, under), 0);
    EXPECT_EQ(under, std::vector<int>{});
}

// The program's md1.2db as a kill leaves it: once armed, `cut` writes
// reach the file and none after them, and at the last one `killed` runs.
class KilledFile final : public CDbStorage {
public:
    KilledFile(int fd, std::function<void()> killed)
        : m_file(std::make_unique<CFileStorage>(fd)), m_killed(std::move(killed)) {}
    void KillAfter(long cut) { m_left = cut; }
    bool Killed() const { return m_dead; }
    bool Read(BYTE* buf, std::size_t size, std::int64_t offset, std::size_t& got) override {
        return m_file->Read(buf, size, offset, got);
    }
    bool Write(const BYTE* data, std::size_t size, std::int64_t offset) override {
        if (m_dead || !m_file->Write(data, size, offset)) {
            return false;
        }
        if (m_left > 0 && --m_left == 0) {
            m_dead = true;
            m_killed();
        }
        return true;
    }
    std::int64_t Size() override { return m_file->Size(); }
    bool Clear() override { return !m_dead && m_file->Clear(); }
    std::unique_ptr<CDbStorage> NewJournal() override { return m_file->NewJournal(); }
    bool IsFile() const override { return true; }

private:
    std::unique_ptr<CDbStorage> m_file;
    std::function<void()> m_killed;
    long m_left = -1;
    bool m_dead = false;
};

// The program's md1.2db opened again on a file that a kill cuts: at the
// kill the units stop taking what the program asks, as they would with the
// program gone.
KilledFile* OpenToBeKilled(Rig& rig) {
    const fs::path path = rig.db->GetPath();
    rig.db->Close();
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    auto file = std::make_unique<KilledFile>(fd, [&rig] {
        for (const std::uint8_t unit : kUnits) {
            rig.simulator.SetSilent(unit, true);
        }
    });
    KilledFile* killed = file.get();
    EXPECT_EQ(rig.db->Open(std::move(file), path), 0);
    return killed;
}

// The track titles a database file holds, by track number, read from a
// copy of its bytes so that the file stays as it is for the next start.
std::map<int, std::string> TitlesHeld(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    auto bytes = std::make_shared<CMemoryStorage::Bytes>((std::istreambuf_iterator<char>(in)),
                                                         std::istreambuf_iterator<char>());
    std::map<int, std::string> out;
    CDiscDatabase db;
    EXPECT_EQ(db.Open(std::make_unique<CMemoryStorage>(bytes), path), 0);
    for (std::int32_t at = db.GetHeader().firstTop; at != kNoLink;) {
        DiscRecord disc;
        EXPECT_EQ(db.ReadRecord(at, disc), 0);
        for (std::int32_t t = disc.firstChild; t != kNoLink;) {
            DiscRecord track;
            EXPECT_EQ(db.ReadRecord(t, track), 0);
            if (track.textA[0] != 0) {
                out[track.trackNumber] =
                    std::string(track.textA, strnlen(track.textA, sizeof track.textA));
            }
            t = track.next;
        }
        at = disc.next;
    }
    return out;
}

// The synchro dub to a blank MD, the program killed after each of the
// run's writes: the deck records on as the kill left it, untitled where the
// program had not yet sent a title, and the program is started again at
// once. Once the deck has stopped, the disc is listed as the deck holds it,
// each track with the title the file held for it at the kill, or else the
// deck's; one record under its key and none under the blank key.
TEST(DubCutOff, AStartAfterAKillListsTheDiscWithTheTitlesTheFileHeld) {
    const fs::path file = COrvalisDoc::DatabaseFolder() / "md1.2db";
    bool whole = false;
    long cut = 1;
    for (; cut < 80 && !whole; ++cut) {
        SCOPED_TRACE("killed after write " + std::to_string(cut));
        std::error_code ec;
        fs::remove(file, ec);
        Rig rig(CdAndBlankMd());
        KilledFile* killed = OpenToBeKilled(rig);
        SelectFirstTwo(rig);
        ASSERT_EQ(rig.reg->Register(rig.cd, FALSE, 1, 1), 0);
        killed->KillAfter(cut);
        ASSERT_EQ(rig.reg->StartDubbing(), 0);
        ASSERT_TRUE(rig.PumpUntil([&] { return killed->Killed() || rig.reg->GetState() == 0; }))
            << "the run did not end";
        whole = !killed->Killed();
        if (whole) {
            break;
        }
        const std::map<int, std::string> held = TitlesHeld(file);
        rig.KillAndStart();
        // Each track's length and title, as listed and as they should be.
        using Rows = std::vector<std::pair<int, std::string>>;
        const auto listed = [&] {
            Rows rows;
            for (int t = 1; t <= rig.md->GetTrackCount(0); ++t) {
                std::string title;
                rig.md->GetTrackTitle(CComponent::kTitleA, t, title, 0);
                rows.emplace_back(rig.md->GetTrackLength(0, t), title);
            }
            return rows;
        };
        const auto expected = [&] {
            Rows rows;
            const sim::MdDisc disc = rig.DeckDisc();
            for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
                const auto stored = held.find(static_cast<int>(i + 1));
                rows.emplace_back(disc.tracks[i].seconds,
                                  stored != held.end() ? stored->second : disc.tracks[i].titleA);
            }
            return rows;
        };
        const auto stopped = [&] {
            return rig.simulator.GetState().mdA.status[4] == CComponent::kStateStopped;
        };
        msg::GetPump().WaitWhilePumping([&] { return stopped() && listed() == expected(); },
                                        rig.RealMs(30000));
        ASSERT_TRUE(stopped()) << "the deck did not stop";
        EXPECT_EQ(listed(), expected()) << "lengths as the deck holds them; titles as the file "
                                           "held them at the kill, else the deck's";
        ExpectOneRecordOfTheDisc(rig);
    }
    EXPECT_TRUE(whole) << "the run took more writes than were cut";
    EXPECT_GT(cut, 10);
}
}  // namespace
