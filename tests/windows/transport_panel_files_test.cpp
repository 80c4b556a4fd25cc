// The File registration button's walk over the chosen music files, on a
// deck whose player the test drives: each file is refused once while the
// deck plays; stopped, the files go in, an unsupported type is named by its
// last path component taken as text, and a file the deck cannot open gets
// the deck's message (so does a path too long for the record) while the
// next one still follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/file_dialog.h"
#include "platform/gui/message_box.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/wnd.h"
#include "tests/files/deck_test_support.h"
#include "windows/transport_panel.h"

namespace {

using filetest::DeckTest;

// The File Media window's panel, bound to the test's deck and album.
class FilesPanel : public CTransportPanel {
public:
    FilesPanel(Wnd* owner, CComponent* deck, int album)
        : CTransportPanel(kKindFiles, owner, 0x104) {
        m_component = deck;
        m_disc = album;
    }
};

struct Boxes {
    Boxes() {
        gui::SetMessageBoxScript([this](const gui::MessageBoxCall& call) {
            texts.push_back(call.text);
            return static_cast<int>(IDOK);
        });
    }
    ~Boxes() {
        gui::SetMessageBoxScript(nullptr);
        gui::SetFileDialogScript(nullptr);
    }
    std::vector<std::string> texts;
};

TEST_F(DeckTest, TheFileRegistrationWalkRefusesWhilePlayingAndGoesOnAfterAFailure) {
    const int to = deck->AddFileAlbum(album);
    AddAll(to, {{"a.wav", 10000}});
    deck->OpenAlbum(to);
    rig.Dispatch(*deck);
    ASSERT_EQ(deck->Play(), 0);
    rig.Dispatch(*deck);
    ASSERT_EQ(deck->GetPlayState(), CComponent::kStatePlaying);

    Wnd owner;
    owner.Create(nullptr, {0, 0, 400, 300}, WS_POPUP);
    FilesPanel panel(&owner, deck.get(), to);
    Boxes boxes;
    std::vector<std::string> chosen{File("b.wav", 1000), File("c.wav", 1000)};
    gui::SetFileDialogScript([&](const gui::FileDialogCall&) { return chosen; });
    panel.OnFileRegistration();
    const std::string refused = res::LoadString(63177);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{refused, refused}));
    EXPECT_EQ(deck->GetTrackCount(to), 1);

    deck->Stop();
    rig.Dispatch(*deck);
    ASSERT_EQ(deck->GetPlayState(), CComponent::kStateStopped);
    boxes.texts.clear();
    const std::string odd = File("100%s%n.txt", 1000);
    const std::string broken = File("broken.wav", 1000);
    library.broken.insert(Music() / "broken.wav");
    // A path longer than the record holds is refused before it is opened.
    const std::string tooLong = (Music() / (std::string(120, 'l') + ".wav")).string();
    chosen = {odd, broken, tooLong, File("d.wav", 1000)};
    panel.OnFileRegistration();
    ASSERT_EQ(boxes.texts.size(), 3u);
    EXPECT_EQ(boxes.texts[0].rfind("100%s%n.txt", 0), 0u) << boxes.texts[0];
    std::string unreadable;
    deck->GetErrorText(CAudioFileDeck::kErrFileUnreadable, unreadable);
    EXPECT_EQ(boxes.texts[1], unreadable);
    std::string pathTooLong;
    deck->GetErrorText(CAudioFileDeck::kErrPathTooLong, pathTooLong);
    EXPECT_FALSE(pathTooLong.empty());
    EXPECT_EQ(boxes.texts[2], pathTooLong);
    EXPECT_EQ(deck->GetTrackCount(to), 2);
}

// A database that fails its writes: the first file gets the database's
// message, and the walk ends there rather than tell the others as done.
TEST_F(DeckTest, AFileTheDatabaseFailsToRegisterIsToldAndEndsTheWalk) {
    Wnd owner;
    owner.Create(nullptr, {0, 0, 400, 300}, WS_POPUP);
    FilesPanel panel(&owner, deck.get(), album);
    Boxes boxes;
    const std::vector<std::string> chosen{File("a.wav", 1000), File("b.wav", 1000)};
    gui::SetFileDialogScript([&](const gui::FileDialogCall&) { return chosen; });
    db->db.SetWriteLimit(0);
    panel.OnFileRegistration();
    db->db.SetWriteLimit(-1);
    std::string failed;
    deck->GetErrorText(kDbErrWrite, failed);
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{failed}));
    EXPECT_EQ(deck->GetTrackCount(album), 0);
}

}  // namespace
