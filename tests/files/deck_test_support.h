#pragma once
// The music-file deck on a player the test drives: files registered from the
// test's folder with lengths the test chooses, a main window that keeps the
// deck's timers and hands its notifications back to it as the main frame
// does, and a document that records the hints.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/audio_file_deck.h"
#include "model/update_sink.h"
#include "platform/core/folders.h"
#include "platform/core/messages.h"
#include "platform/devices/media_player.h"
#include "tests/doc/doc_test_support.h"
#include "tests/files/music_fixtures.h"

namespace filetest {

class FakePlayer;

// What the fake players can open: files that exist, with a length each.
struct FakeLibrary {
    std::map<fs::path, long> lengths;  // ms
    std::set<fs::path> broken;         // there, but no player takes them
    FakePlayer* live = nullptr;
    int opens = 0;
};

class FakePlayer : public MediaPlayer {
public:
    explicit FakePlayer(FakeLibrary& library) : m_library(library) { m_library.live = this; }
    ~FakePlayer() override {
        if (m_library.live == this) {
            m_library.live = nullptr;
        }
    }
    int Open(const fs::path& path) override {
        Close();
        ++m_library.opens;
        std::error_code ec;
        auto it = m_library.lengths.find(path);
        if (!fs::exists(path, ec) || m_library.broken.count(path) != 0 ||
            it == m_library.lengths.end()) {
            return kErrOpen;
        }
        m_end = it->second;
        m_open = true;
        path_ = path;
        return 0;
    }
    void Close() override {
        m_open = m_playing = false;
        m_position = m_end = 0;
    }
    bool IsOpen() const override { return m_open; }
    int Play() override {
        if (!m_open) {
            return kErrNotOpen;
        }
        if (m_position >= m_end) {
            m_position = 0;
        }
        m_playing = true;
        return 0;
    }
    int PlayFrom(long ms) override {
        if (!m_open) {
            return kErrNotOpen;
        }
        m_position = std::clamp(ms, 0L, m_end);
        m_playing = true;
        return 0;
    }
    int Pause() override { return Halt(); }
    int Resume() override {
        if (!m_open) {
            return kErrNotOpen;
        }
        m_playing = true;
        return 0;
    }
    int Stop() override { return Halt(); }
    int Seek(long ms) override {
        if (!m_open) {
            return kErrNotOpen;
        }
        m_playing = false;
        m_position = std::clamp(ms, 0L, m_end);
        return 0;
    }
    long GetPosition() override { return m_open ? m_position : 0; }
    long GetEnd() override { return m_open ? m_end : 0; }

    void Advance(long ms) {
        if (m_open && m_playing) {
            m_position = std::min(m_position + ms, m_end);
        }
    }
    bool IsPlaying() const { return m_open && m_playing; }
    const fs::path& Path() const { return path_; }

private:
    int Halt() {
        if (!m_open) {
            return kErrNotOpen;
        }
        m_playing = false;
        return 0;
    }
    FakeLibrary& m_library;
    bool m_open = false;
    bool m_playing = false;
    long m_position = 0;
    long m_end = 0;
    fs::path path_;
};

// The main frame and the document as the deck sees them.
class DeckRig : public CUpdateSink, public msg::Target {
public:
    DeckRig() : m_hwnd(msg::Register(this)) {}
    ~DeckRig() override { msg::Unregister(m_hwnd); }

    void Post(UINT message, WPARAM wParam, LPARAM lParam) override {
        m_queue.push_back({message, wParam, lParam});
    }
    LRESULT Send(UINT, WPARAM, LPARAM) override { return 0; }
    bool StartTimer(UINT_PTR id, UINT ms) override {
        timers[id] = ms;
        return true;
    }
    bool StopTimer(UINT_PTR id) override { return timers.erase(id) != 0; }

    void UpdateAllViews(const CUpdateHint& hint) override { hints.push_back(hint); }
    HWND GetMainWindow() override { return m_hwnd; }
    bool HasDevice(DeviceSlot) override { return false; }
    void StopDevice(DeviceSlot) override {}
    BOOL SelectMdInput(int) override { return FALSE; }

    HWND Handle() const { return m_hwnd; }

    struct Note {
        WPARAM code;
        LPARAM value;
    };
    // Hands the posted notifications to the deck, in order, as the main
    // frame's dispatch does; returns what was handed.
    std::vector<Note> Dispatch(CAudioFileDeck& deck) {
        std::vector<Note> handed;
        while (!m_queue.empty()) {
            const Queued q = m_queue.front();
            m_queue.pop_front();
            if (q.message == WM_USER) {
                handed.push_back({q.wParam, q.lParam});
                notes.push_back({q.wParam, q.lParam});
                deck.OnNotify(q.wParam, q.lParam);
            }
        }
        return handed;
    }
    // One tick of each running timer of the deck, after ms of playing.
    void Tick(CAudioFileDeck& deck, FakeLibrary& library, long ms) {
        if (library.live != nullptr) {
            library.live->Advance(ms);
        }
        for (UINT_PTR id : {CAudioFileDeck::kTimerPosition, CAudioFileDeck::kTimerForward,
                            CAudioFileDeck::kTimerBackward}) {
            if (timers.count(id) != 0) {
                deck.PostStepEvent(static_cast<int>(id - CAudioFileDeck::kTimerPosition) + 1);
                Dispatch(deck);
            }
        }
    }
    int Count(WPARAM code) const {
        return static_cast<int>(std::count_if(notes.begin(), notes.end(),
                                              [&](const Note& n) { return n.code == code; }));
    }

    std::map<UINT_PTR, UINT> timers;
    std::vector<CUpdateHint> hints;
    std::vector<Note> notes;

private:
    struct Queued {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    HWND m_hwnd;
    std::deque<Queued> m_queue;
};

// A deck over a music-file database of its own, playing fake players.
class DeckTest : public ::testing::Test {
protected:
    void SetUp() override {
        doctest::UseProgramProfile();
        media::SetPlayerFactory([this] { return std::make_unique<FakePlayer>(library); });
        fs::remove_all(Music());
        db = std::make_unique<doctest::TestDb>("vrmedia.2db", kDbKindFiles);
        deck = std::make_unique<CAudioFileDeck>(CAudioFileDeck::kAddress, nullptr, &rig, nullptr,
                                                &db->db, rig.Handle());
        ASSERT_EQ(deck->Init(), 0);
        album = deck->GetCurrentDisc();
        ASSERT_GE(album, 0);
    }
    void TearDown() override {
        deck.reset();
        media::SetPlayerFactory({});
    }

    // Under the short root: the files' paths go into the deck's records,
    // and must fit them by the test's count, not the machine's.
    static fs::path Music() { return coretest::ShortRoot() / "music"; }
    // A file of the music folder that the fake players open with length ms.
    std::string File(const std::string& name, long ms, const std::string& bytes = "x") {
        const fs::path path = Music() / name;
        WriteBytes(path, bytes);
        library.lengths[path] = ms;
        return folders::TextFromPath(path);
    }
    void AddAll(int to, const std::vector<std::pair<std::string, long>>& files) {
        for (const auto& [name, ms] : files) {
            ASSERT_EQ(deck->AddFileToAlbum(File(name, ms), to), 0) << name;
        }
    }
    std::string TitleB(int in, int track) {
        std::string a, b;
        db->db.GetTrackTitles(in, track, a, b);
        return b;
    }
    DiscKey Key(int of) {
        DiscKey key;
        db->db.GetDiscKey(of, &key);
        return key;
    }
    void Run(long ms, long step = 200) {
        for (long t = 0; t < ms; t += step) {
            rig.Tick(*deck, library, step);
        }
    }
    // The positions the deck posted since the notes were last cleared.
    std::vector<LPARAM> Positions() const {
        std::vector<LPARAM> out;
        for (const DeckRig::Note& n : rig.notes) {
            if (n.code == CAudioFileDeck::kNotifyPosition) {
                out.push_back(n.value);
            }
        }
        return out;
    }
    FakePlayer& Live() {
        EXPECT_NE(library.live, nullptr);
        return *library.live;
    }

    FakeLibrary library;
    DeckRig rig;
    std::unique_ptr<doctest::TestDb> db;
    std::unique_ptr<CAudioFileDeck> deck;
    int album = -1;
};

inline std::vector<BYTE> KeyBytes(const DiscKey& key) {
    return std::vector<BYTE>(key.bytes, key.bytes + 6);
}

}  // namespace filetest
