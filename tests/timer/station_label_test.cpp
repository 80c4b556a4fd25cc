// The station-name label of the tuner panel offscreen: its text rectangle
// and its fill, with nothing drawn over the fill while the tuner is on no
// preset (here: no document, so no tuner).
#include <gtest/gtest.h>

#include "platform/gui/dc.h"
#include "platform/gui/wnd.h"
#include "windows/station_name_label.h"

namespace {

TEST(StationNameLabel, FillsItsTextRectangleAndDrawsNoTextWithoutATuner) {
    Wnd owner;
    ASSERT_TRUE(owner.Create(nullptr, {0, 0, 240, 60}, WS_POPUP | WS_VISIBLE));
    CStationNameLabel label(CComponentPane::kKindTuner, &owner, CComponentPane::kSingleWindow);
    label.SetRect(10, 5, 230, 50);
    const RECT text = label.GetTextRect();
    EXPECT_EQ(text.left, 26);
    EXPECT_EQ(text.top, 16);
    EXPECT_EQ(text.right, 206);
    EXPECT_EQ(text.bottom, 33);
    Dc* dc = owner.GetDC();
    dc->FillSolidRect({0, 0, 240, 60}, RGB(0xCC, 0xCC, 0xCC));
    label.Draw(dc);
    for (int y = text.top; y < text.bottom; ++y) {
        for (int x = text.left; x < text.right; ++x) {
            ASSERT_EQ(dc->GetPixel(x, y), CStationNameLabel::kBackground) << x << "," << y;
        }
    }
    // Outside the text rectangle nothing changed.
    EXPECT_EQ(dc->GetPixel(text.left - 1, text.top), RGB(0xCC, 0xCC, 0xCC));
    EXPECT_EQ(dc->GetPixel(text.left, text.bottom), RGB(0xCC, 0xCC, 0xCC));
    owner.ReleaseDC(dc);
}

}  // namespace
