// The Erase dialog without a link: its erase map, and a dialog without a
// deck that touches nothing and still ends with IDOK.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "mdedit/erase_dlg.h"
#include "ui/ui_app.h"

namespace {

TEST(EraseDlgMap, ListedTracksAreTheirBitsAndNothingElse) {
    struct Case {
        std::vector<int> tracks;
        std::vector<std::pair<int, BYTE>> bytes;  // the bytes that are not 0
    } const cases[] = {
        {{1, 3, 200}, {{0, 0x05}, {24, 0x80}}},
        {{8, 9}, {{0, 0x80}, {1, 0x01}}},
        {{255}, {{31, 0x40}}},
        {{0, 256, -1}, {}},  // not tracks
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.tracks));
        BYTE map[32];
        std::fill(std::begin(map), std::end(map), BYTE{0xEE});
        CEraseDlg::BuildTrackMap(c.tracks.data(), static_cast<int>(c.tracks.size()), map);
        BYTE want[32] = {};
        for (const auto& [at, value] : c.bytes) {
            want[at] = value;
        }
        EXPECT_TRUE(std::equal(std::begin(map), std::end(map), std::begin(want)));
    }
}

TEST(EraseDlgWithoutDeck, OkEndsTheDialogAndCancelCancels) {
    ASSERT_EQ(GetUiApp(), nullptr);
    for (const int answer : {IDOK, IDCANCEL}) {
        Dialog::SetModalHook(
            [answer](Dialog& d) { d.SendMessage(WM_COMMAND, MAKELONG(answer, BN_CLICKED), 0); });
        CEraseDlg dlg(3, nullptr, nullptr, 1);
        EXPECT_EQ(dlg.DoModal(), answer);
        EXPECT_EQ(dlg.GetMdDeck(), nullptr);
        EXPECT_EQ(dlg.GetPromptKind(), CEraseDlg::kPromptWhole);
    }
    Dialog::SetModalHook(nullptr);
}

}  // namespace
