// Music files dropped from the shell on the File Media window's list, on a
// deck whose player the test drives: refused while it plays; with room for
// two more files three add two and stop at the limit's message; a folder is
// no target; a file the deck cannot open or a path too long for its record
// gets the deck's message and the next one follows; the path is used as
// dropped; every window hears of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/disc_record.h"
#include "platform/gui/message_box.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/test_input.h"
#include "tests/files/deck_test_support.h"
#include "windows/disc_panel.h"
#include "windows/disc_win.h"
#include "windows/disc_win_base.h"

namespace {

// A Recording Window frame that makes no view of its own: the test's view
// goes in.
struct EmptyFrame : CDiscWinBase {
    explicit EmptyFrame(int flags) : CDiscWinBase(flags) {}
    int OnCreate() override { return 0; }
};

using filetest::DeckTest;

// The File Media window over the test's deck.
class FilesWin : public CDiscWin {
public:
    explicit FilesWin(CComponent* deck) : m_deck(deck) {}
    CComponent* GetComponent() override { return m_deck; }

private:
    CComponent* m_deck;
};

struct Boxes {
    Boxes() {
        gui::SetMessageBoxScript([this](const gui::MessageBoxCall& call) {
            texts.push_back(call.text);
            return static_cast<int>(IDOK);
        });
    }
    ~Boxes() { gui::SetMessageBoxScript(nullptr); }
    std::vector<std::string> texts;
};

class DropTest : public DeckTest {
protected:
    void Open(int disc) {
        ASSERT_TRUE(frame.CreateFrame(nullptr, "Recording Window"));
        view = new FilesWin(deck.get());
        ASSERT_TRUE(view->CreateView(&frame, 0x102));
        frame.m_pView = view;
        view->SetComponent(0, 10);
        view->Layout(SIZE_RESTORED, 500, 405);
        view->SetCurrentDisc(disc, 0);
    }
    void TearDown() override {
        frame.DestroyWindow();
        DeckTest::TearDown();
    }
    void Drop(const std::vector<std::string>& paths) {
        const RECT list = view->GetDisplayPanel()->GetListRect();
        gui::test::DropFiles(view, paths, {(list.left + list.right) / 2, list.top + 8});
    }
    EmptyFrame frame{0x204};
    FilesWin* view = nullptr;
};

TEST_F(DropTest, FilesAreRefusedWhilePlayingAndStopAtTheFileLimit) {
    const int to = deck->AddFileAlbum(album);
    std::vector<std::pair<std::string, long>> many;
    for (int i = 0; i < CAudioFileDeck::kMaxFiles - 2; ++i) {
        many.push_back({"f" + std::to_string(i) + ".wav", 1000});
    }
    AddAll(to, many);
    deck->OpenAlbum(to);
    rig.Dispatch(*deck);
    Open(to);
    Boxes boxes;

    ASSERT_EQ(deck->Play(), 0);
    rig.Dispatch(*deck);
    ASSERT_EQ(deck->GetPlayState(), CComponent::kStatePlaying);
    Drop({File("x.wav", 1000)});
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{res::LoadString(63177)}));
    deck->Stop();
    rig.Dispatch(*deck);
    ASSERT_EQ(deck->GetPlayState(), CComponent::kStateStopped);

    boxes.texts.clear();
    const int before = rig.Count(0x3971);
    Drop({File("a.wav", 1000), File("b.wav", 1000), File("c.wav", 1000)});
    EXPECT_EQ(deck->GetTrackCount(to), CAudioFileDeck::kMaxFiles);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{res::LoadString(63174)}));
    rig.Dispatch(*deck);
    EXPECT_EQ(rig.Count(0x3971), before + 1);
}

TEST_F(DropTest, AFolderIsNoTarget) {
    const int folder = deck->AddFolder();
    ASSERT_GE(folder, 0);
    Open(folder);
    Boxes boxes;
    Drop({File("a.wav", 1000)});
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{res::LoadString(63161)}));
    EXPECT_EQ(deck->GetTrackCount(folder), 0);
}

TEST_F(DropTest, AnUnreadableFileDoesNotStopTheNextAndPathsAreUsedAsDropped) {
    Open(album);
    Boxes boxes;
    const std::string broken = File("Broken.WAV", 1000);
    library.broken.insert(Music() / "Broken.WAV");
    // Upper case and all: the file is found by the name it was dropped with.
    const std::string mixed = File("Mixed Case Song.WAV", 1000);
    // A path one byte longer than the record holds is refused before it is
    // opened.
    const std::string folder = Music().string() + "/";
    const std::string tooLong =
        folder + std::string(kTextWidth + 1 - folder.size() - 4, 'l') + ".wav";
    ASSERT_EQ(tooLong.size(), static_cast<std::size_t>(kTextWidth) + 1);
    Drop({File("100%s.txt", 1000), broken, tooLong, mixed});
    ASSERT_EQ(boxes.texts.size(), 3u);
    EXPECT_EQ(boxes.texts[0].rfind("100%s.txt", 0), 0u) << boxes.texts[0];
    std::string unreadable;
    deck->GetErrorText(CAudioFileDeck::kErrFileUnreadable, unreadable);
    EXPECT_EQ(boxes.texts[1], unreadable);
    std::string pathTooLong;
    deck->GetErrorText(CAudioFileDeck::kErrPathTooLong, pathTooLong);
    EXPECT_EQ(boxes.texts[2], pathTooLong);
    EXPECT_EQ(deck->GetTrackCount(album), 1);
}

}  // namespace
