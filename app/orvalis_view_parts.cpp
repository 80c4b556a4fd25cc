// The main bar's parts: their rectangles, bitmaps and tooltips, which show
// for each input, the four display fields, the background and the tool bar
// row.
#include <cstdio>

#include "app/orvalis_app.h"
#include "app/orvalis_view.h"
#include "app/volume_bar.h"
#include "model/component.h"
#include "model/disc_database.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/font.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/tool_tip.h"
#include "ui/message_dlg.h"
#include "ui/skin_part.h"

namespace {

// One row of the button table: the bitmap, cell size and tip text id of a part. Width and height
// have to match the rectangle GetPartRect gives for the part; the band button, for instance, is 36
// by 17 in both places.
struct ButtonSpec {
    int part;
    int bitmap;
    int width;
    int height;
    UINT tip;
};

// The skin buttons: bitmap, cell and tooltip of each part.
constexpr ButtonSpec kButtons[] = {
    {COrvalisView::kPartClose, 542, 10, 10, 61284},
    {COrvalisView::kPartHelp, 543, 10, 10, 61285},
    {COrvalisView::kPartToolBarSwitch, 541, 16, 24, 61286},
    {COrvalisView::kPartMinimize, 574, 10, 10, 61305},
    {COrvalisView::kPartPlay, 413, 17, 14, 61287},
    {COrvalisView::kPartPause, 414, 14, 14, 61288},
    {COrvalisView::kPartStop, 415, 14, 14, 61289},
    {COrvalisView::kPartPrev, 416, 19, 14, 61290},
    {COrvalisView::kPartNext, 417, 19, 14, 61291},
    {COrvalisView::kPartPresetDown, 420, 15, 15, 61293},
    {COrvalisView::kPartPresetUp, 419, 15, 15, 61294},
    {COrvalisView::kPartBand, 612, 36, 17, 61295},
    {COrvalisView::kPartUrl, 613, 26, 15, 61296},
};
// The volume bar is a control of its own and has no row in kButtons, so its tip id stands apart.
constexpr UINT kVolumeTip = 61283;

// A part without a row in kButtons gets 0, so a new button needs its row there before a tip can be
// looked up for it.
UINT TipOf(int part) {
    for (const ButtonSpec& b : kButtons) {
        if (b.part == part) {
            return b.tip;
        }
    }
    return 0;
}

// The index into kRows is the row number, which CreateToolbarButton stores as the button's tag so
// that the tip can be found again from the button.
struct ToolbarRowLook {
    int bitmap;
    int width;
    int height;
    UINT tip;
};

// The tool bar rows, by row number.
constexpr ToolbarRowLook kRows[COrvalisView::kToolbarSlots] = {
    {544, 40, 38, 61297}, {546, 43, 38, 61298}, {551, 47, 38, 61302}, {549, 52, 38, 61304},
    {550, 42, 38, 61303}, {833, 60, 39, 61338}, {834, 65, 39, 61339}, {835, 85, 39, 61340},
    {836, 95, 39, 61341}, {837, 75, 39, 61342},
};
// Rows 0-5: the capability bit of the system unit's flags that each needs
// (OTHERS is decided apart).
constexpr DWORD kRowFlags[6] = {CSystemUnit::kFlagCd,    CSystemUnit::kFlagMd,
                                CSystemUnit::kFlagTuner, 0,
                                CSystemUnit::kFlagTimer, CSystemUnit::kFlagPcCd};
// One of these bits is enough to make the OTHERS row a candidate; BuildToolbarRows then still
// looks at the configuration.
constexpr DWORD kOtherInputFlags = CSystemUnit::kFlagFunction4 | CSystemUnit::kFlagFunction5 |
                                   CSystemUnit::kFlagFunction6 | CSystemUnit::kFlagFunction7 |
                                   CSystemUnit::kFlagFunction8;
// Distance between left edges, not the gap: a 40 wide button at 171 leaves 15 pixels before the
// next one at 226. Row 5 is 60 wide, more than a step, and fits because it is the last row placed
// this way.
constexpr int kToolbarStep = 55;

// The input icons by FunctionIndex.
constexpr int kInputIconIds[13] = {555, 556, 557, 722, 719, 719, 720, 720, 721, 555, 943, 714, 715};
// The input field starts at 49, 6, so this is 5 right and 1 down from its corner, the same offset
// the track and preset icons have in the track field.
constexpr POINT kInputIconAt{54, 7};
constexpr int kTrackIconId = 559;
constexpr int kPresetIconId = 643;

// The display fields' colours.
constexpr COLORREF kFieldFill = 0x954332;
// A COLORREF holds blue, green and red from high to low byte: 0x352A25 is red 0x25, green 0x2A,
// blue 0x35.
constexpr COLORREF kFieldTopLine = 0x352A25;
constexpr COLORREF kFieldLowLine = 0xDACAC0;
constexpr COLORREF kFieldBottomLine = 0xC5AB9B;
// Clears the icon: it covers 5 to 21 from the field's left edge, and the text begins at 22.
constexpr int kTextIndent = 22;
constexpr int kInputFontHeight = 12;
constexpr int kFieldFontHeight = 14;
// Indexed by the tuner's band number. Four characters leave room for three letters and the
// terminator, so a longer name needs a wider array.
constexpr char kBandNames[7][4] = {"FM", "AM", "LW", "MW", "SW", "TV", "UKV"};

COrvalisApp* App() {
    return GetApp();
}

COrvalisDoc* Doc() {
    return App() != nullptr ? App()->GetDocument() : nullptr;
}

// Null while there is no application or no document, so each caller tests the result.
CSystemUnit* Unit() {
    COrvalisDoc* doc = Doc();
    return doc != nullptr ? doc->GetSystemUnit() : nullptr;
}

// Without an application the input is kNone, which lets the fields and buttons be worked out
// without a separate test.
int CurrentInput() {
    return App() != nullptr ? App()->m_currentInput : CSystemUnit::kNone;
}

int TitleMode() {
    return App() != nullptr ? App()->m_titleMode : 1;
}

bool ToolBarOn() {
    return App() != nullptr && App()->m_toolBar != 0;
}

// Draws a bitmap's whole image at a point.
void DrawBitmap(Dc* dc, Bitmap* bitmap, int x, int y) {
    // A bitmap that is missing or did not load is skipped, and the rest of the bar is still drawn.
    if (bitmap == nullptr || bitmap->IsNull()) {
        return;
    }
    Dc memory;
    memory.CreateCompatibleDC(dc);
    memory.SelectObject(bitmap);
    dc->BitBlt(x, y, bitmap->Width(), bitmap->Height(), &memory, 0, 0, SRCCOPY);
}

void Line(Dc* dc, int left, int right, int y, COLORREF colour) {
    Pen pen(PS_SOLID, 1, colour);
    Pen* old = dc->SelectObject(&pen);
    dc->MoveTo(left, y);
    dc->LineTo(right, y);
    dc->SelectObject(old);
}

// The format must take exactly one int. With "%02d - ", 5 and "Name" the result is "05 - Name".
// The longest int, 11 characters, plus " - " and the terminator needs 15 of the 16 bytes.
std::string Format(const char* format, int number, const std::string& text) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, number);
    return buffer + text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Rectangles.

RECT COrvalisView::GetPartRect(int part, int w, bool tuner) {
    // Parts on the right are measured back from the width w, and the disc and track fields share
    // the space left over. At w = 1150 the disc field runs from 146 to 146 + 665 / 2 = 478, and
    // the track field from 1150 - 332 - 337 = 481 to 809.
    switch (part) {
        case kPartInput:
            return {49, 6, 140, 26};
        case kPartClose:
            return {w - 19, 5, w - 9, 15};
        case kPartHelp:
            return {w - 32, 16, w - 22, 26};
        case kPartToolBarSwitch:
            return {w - 50, 4, w - 34, 28};
        case kPartMinimize:
            return {w - 19, 16, w - 9, 26};
        case kPartVolume:
            return {w - 147, 6, w - 53, 25};
        case kPartDisc:
            return {146, 6, 146 + (w - 485) / 2, 26};
        case kPartTrack:
            return {w - (w - 486) / 2 - 337, 6, w - 341, 26};
        case kPartTime:
            // For the tuner the field reaches w - 270, where the band button begins. Otherwise it
            // stops at w - 281, 5 pixels short of the play button.
            return {w - 335, 6, tuner ? w - 270 : w - 281, 26};
        case kPartPlay:
            return {w - 276, 8, w - 259, 22};
        case kPartPause:
            return {w - 254, 8, w - 240, 22};
        case kPartStop:
            return {w - 234, 8, w - 220, 22};
        case kPartPrev:
            return {w - 217, 9, w - 198, 23};
        case kPartNext:
            return {w - 196, 9, w - 177, 23};
        // The preset and band buttons lie over the same stretch as the transport buttons: band
        // covers w - 270 to w - 234, play w - 276 to w - 259. The two groups must therefore not be
        // shown together.
        case kPartPresetDown:
            return {w - 226, 8, w - 211, 23};
        case kPartPresetUp:
            return {w - 199, 8, w - 184, 23};
        case kPartBand:
            return {w - 270, 7, w - 234, 24};
        case kPartUrl:
            return {w - 173, 8, w - 147, 23};
        default:
            return {0, 0, 0, 0};
    }
}

// The result depends on the window width and the current input, so a rectangle kept from before
// either changed may be out of date.
RECT COrvalisView::GetPartRect(int part) const {
    return GetPartRect(part, ClientWidth(), IsTunerInput());
}

int COrvalisView::ClientWidth() const {
    return GetClientRect().Width();
}

bool COrvalisView::IsTunerInput() const {
    return CurrentInput() == 2;
}

// These inputs share the transport buttons and the track icon.
bool COrvalisView::IsDiscInput() const {
    const int input = CurrentInput();
    return input == CSystemUnit::kFunctionCd || input == CSystemUnit::kFunctionMd ||
           input == CSystemUnit::kFunctionPcCd || input == CSystemUnit::kFunctionFileMedia;
}

// Null for a number out of range and for a part not created yet.
CSkinPart* COrvalisView::GetPart(int part) const {
    if (part < 0 || part >= static_cast<int>(m_parts.size())) {
        return nullptr;
    }
    return m_parts[static_cast<std::size_t>(part)].get();
}

CSkinPart* COrvalisView::GetToolbarButton(int slot) const {
    if (slot < 0 || slot >= kToolbarSlots) {
        return nullptr;
    }
    return m_toolbar[static_cast<std::size_t>(slot)].get();
}

// Slots are filled from 0 without gaps, so the first empty one is both the count and the place for
// the next button.
int COrvalisView::GetToolbarButtonCount() const {
    int n = 0;
    while (n < kToolbarSlots && m_toolbar[static_cast<std::size_t>(n)]) {
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------
// Creation.

void COrvalisView::CreateButtons() {
    // Runs once. The tool tip window comes first because CreateSkinParts adds four tools to it,
    // and the flag is set last because the other methods take it as the sign that the parts exist.
    if (m_buttonsCreated) {
        return;
    }
    // 1, 2.
    m_toolTips = std::make_unique<ToolTip>(this);
    const RECT volume = GetPartRect(kPartVolume);
    m_volumeBar =
        std::make_unique<CVolumeBar>(this, volume.left, volume.top, volume.right, volume.bottom);
    m_toolTips->AddTool(kPartVolume, volume, res::LoadString(kVolumeTip));
    // 3.
    for (int i = 0; i < 13; ++i) {
        m_inputIcons[static_cast<std::size_t>(i)].Load(kInputIconIds[i], 16, 16, kInputIconAt.x,
                                                       kInputIconAt.y, kInputIconAt.x + 16,
                                                       kInputIconAt.y + 16);
    }
    // Track and preset icon share one place, since the input decides which is drawn. At w = 1150
    // the field starts at 481, so they sit at 486, 7.
    const RECT track = GetPartRect(kPartTrack);
    m_trackIcon.Load(kTrackIconId, 16, 16, track.left + 5, track.top + 1, track.left + 21,
                     track.top + 17);
    m_presetIcon.Load(kPresetIconId, 16, 16, track.left + 5, track.top + 1, track.left + 21,
                      track.top + 17);
    // 4.
    CreateSkinParts();
    // 5.
    LayoutToolbar();
    m_buttonsCreated = true;
    Invalidate(true);
}

// The rectangle is taken at the present width; RelayoutParts moves the part when the width
// changes.
void COrvalisView::CreateSkinPart(int part, int bitmapId, int cellW, int cellH) {
    auto p = std::make_unique<CSkinPart>();
    p->Setup(GetPartRect(part), {0, 0, cellW, cellH}, bitmapId, -1);
    m_parts[static_cast<std::size_t>(part)] = std::move(p);
}

void COrvalisView::CreateSkinParts() {
    CSkinPart::LoadSharedSheet();
    for (const ButtonSpec& b : kButtons) {
        CreateSkinPart(b.part, b.bitmap, b.width, b.height);
    }
    // These four show for each input, so their tips stay in m_toolTips. The tips of the other
    // buttons are rebuilt by ShowPartsForInput.
    for (int part : {kPartClose, kPartHelp, kPartMinimize, kPartToolBarSwitch}) {
        m_toolTips->AddTool(static_cast<UINT>(part), GetPartRect(part),
                            res::LoadString(TipOf(part)));
    }
}

// Stores a row's own number if it is present and -1 if not. Without a unit the flags are 0, which
// leaves just the library, record window and options rows.
void COrvalisView::BuildToolbarRows() {
    CSystemUnit* unit = Unit();
    const DWORD flags = unit != nullptr ? unit->GetFlags() : 0;
    const int configuration = unit != nullptr ? unit->GetConfiguration() : 0;
    for (int row = 0; row < 6; ++row) {
        // An entry of 0 in kRowFlags can't pass this test; the OTHERS row gets its answer from the
        // block below.
        bool present = (flags & kRowFlags[row]) != 0;
        if (row == kRowOthers) {
            // Both MD configurations rule the row out, whatever input flags the unit reports.
            present = configuration != CSystemUnit::kConfigMdHub &&
                      configuration != CSystemUnit::kConfigMdSwitch &&
                      (flags & kOtherInputFlags) != 0;
        }
        m_toolbarRows[static_cast<std::size_t>(row)] = present ? row : -1;
    }
    m_toolbarRows[kRowFileMedia] = (flags & CSystemUnit::kFlagFileMedia) != 0 ? kRowFileMedia : -1;
    m_toolbarRows[kRowLibrary] = kRowLibrary;
    m_toolbarRows[kRowRecWindow] = kRowRecWindow;
    m_toolbarRows[kRowOptions] = kRowOptions;
}

void COrvalisView::CreateToolbarButton(int row, int x, int y) {
    // Appends at the first free slot, so the order of the calls fixes the slot numbers, and the
    // row has to be kept apart from the slot.
    int slot = GetToolbarButtonCount();
    if (slot >= kToolbarSlots) {
        return;
    }
    const ToolbarRowLook& look = kRows[row];
    auto button = std::make_unique<CSkinPart>();
    button->Setup({x, y, x + look.width, y + look.height}, {0, 0, look.width, look.height},
                  look.bitmap, -1);
    // Slot and row differ as soon as a row is left out: with row 0 absent, slot 0 holds row 1.
    // Tips and the record window test go by this tag.
    button->SetTag(static_cast<DWORD>(row));
    m_toolbar[static_cast<std::size_t>(slot)] = std::move(button);
}

void COrvalisView::LayoutToolbar() {
    // The rows must be known first, because their count centres the group.
    BuildToolbarRows();
    const int w = ClientWidth();
    int n = 0;
    for (int row = 0; row < 6; ++row) {
        if (m_toolbarRows[static_cast<std::size_t>(row)] >= 0) {
            ++n;
        }
    }
    // Centres the first group in the part of the bar left of w * 642 / 1150. With w = 1150 and 3
    // rows: (642 - 165 - 190) / 2 = 143, so the buttons start at 171, 226 and 281. Multiplying
    // before dividing keeps the integer result exact to a pixel.
    const int x0 = (w * 642 / 1150 - kToolbarStep * n - 190) / 2;
    int x = x0 + 28;
    int lastLeft = -1;
    for (int row = 0; row < 6; ++row) {
        if (m_toolbarRows[static_cast<std::size_t>(row)] < 0) {
            continue;
        }
        CreateToolbarButton(row, x, kToolbarY);
        lastLeft = x;
        x += kToolbarStep;
    }
    // Follows the last button of the group, at 281 + 80 = 361 in the example, or takes the group's
    // own start when no row is present.
    const int fileMediaLeft = lastLeft >= 0 ? lastLeft + 80 : x0 + 28;
    // Read before the button is added, so it is the slot that the file media button is about to
    // take. The library button is then at this slot + 1; drawing relies on that order.
    m_fileMediaSlot = GetToolbarButtonCount();
    CreateToolbarButton(kRowFileMedia, fileMediaLeft, kToolbarY);
    CreateToolbarButton(kRowLibrary, fileMediaLeft + 85, kToolbarY);
    CSystemUnit* unit = Unit();
    // Without a connected model the record window button is left out and the options button moves
    // into its slot.
    const bool connected = unit != nullptr && unit->GetModelIndex() != CSystemUnit::kNoConnectedRow;
    if (connected) {
        CreateToolbarButton(kRowRecWindow, w * 777 / 1150 - 47, kToolbarY);
    }
    CreateToolbarButton(kRowOptions, w * 1022 / 1150 - 37, kToolbarY);
}

void COrvalisView::FreeParts() {
    for (auto& p : m_parts) {
        p.reset();
    }
    for (auto& b : m_toolbar) {
        b.reset();
    }
    m_volumeBar.reset();
    m_sourceToolTips.reset();
    m_toolTips.reset();
    if (m_messageWindow) {
        // The window is destroyed before its object is released, and only if it still has a
        // handle.
        if (m_messageWindow->GetSafeHwnd()) {
            m_messageWindow->DestroyWindow();
        }
        m_messageWindow.reset();
    }
}

// ---------------------------------------------------------------------------
// What shows for the input.

void COrvalisView::ShowPartsForInput() {
    // Called before CreateButtons there are no parts to draw, and GetPart would give null below.
    if (!m_buttonsCreated) {
        return;
    }
    ClientDc dc(this);
    // 1.
    m_sourceToolTips = std::make_unique<ToolTip>(this);
    // Adds to the tool tip window made anew above, which drops the tips of the previous input
    // along with their rectangles.
    auto addTool = [this](int part) {
        m_sourceToolTips->AddTool(static_cast<UINT>(part), GetPartRect(part),
                                  res::LoadString(TipOf(part)));
    };
    // 2.
    const int transport[] = {kPartPlay, kPartPause, kPartStop, kPartPrev, kPartNext};
    const int tunerParts[] = {kPartPresetDown, kPartPresetUp, kPartBand};
    // One group is hidden whenever the other is drawn, as they overlap; an input that is neither
    // disc nor tuner hides both.
    if (IsDiscInput()) {
        for (int part : transport) {
            GetPart(part)->Draw(&dc);
            addTool(part);
        }
        for (int part : tunerParts) {
            GetPart(part)->Hide(&dc);
        }
    } else if (IsTunerInput()) {
        for (int part : transport) {
            GetPart(part)->Hide(&dc);
        }
        for (int part : tunerParts) {
            GetPart(part)->Draw(&dc);
            addTool(part);
        }
    } else {
        for (int part : transport) {
            GetPart(part)->Hide(&dc);
        }
        for (int part : tunerParts) {
            GetPart(part)->Hide(&dc);
        }
    }
    // The time field's width follows the input, so do the tools of the fields' neighbours.
    // 3.
    CSkinPart* sw = GetPart(kPartToolBarSwitch);
    // The switch takes its pressed look from the application's setting before it is drawn in the
    // loop below.
    sw->SetPressed(&dc, ToolBarOn() ? 1 : 0);
    for (int part : {kPartClose, kPartHelp, kPartToolBarSwitch, kPartMinimize}) {
        GetPart(part)->Draw(&dc);
    }
    // 4.
    UpdateUrlButton(&dc);
    // Drawn after its enabled state has been settled. Its tip is added even when the button is
    // disabled.
    GetPart(kPartUrl)->Draw(&dc);
    addTool(kPartUrl);
    // 5.
    if (ToolBarOn()) {
        for (int slot = 0; slot < GetToolbarButtonCount(); ++slot) {
            CSkinPart* button = GetToolbarButton(slot);
            button->Draw(&dc);
            // Tool ids are 100 plus the slot, while the text is looked up by the row in the tag,
            // because slots shift when rows are absent.
            m_sourceToolTips->AddTool(static_cast<UINT>(100 + slot), button->GetRect(),
                                      res::LoadString(kRows[button->GetTag()].tip));
        }
    }
}

// The button follows the current address: no text disables it, any text enables it.
void COrvalisView::UpdateUrlButton(Dc* dc) {
    CSkinPart* url = GetPart(kPartUrl);
    if (url == nullptr) {
        return;
    }
    std::string text;
    GetCurrentUrl(text);
    if (text.empty()) {
        url->Disable(dc);
    } else {
        url->Enable(dc);
    }
}

// Affects just the group that belongs to the current input, so the hidden group keeps its state.
void COrvalisView::EnableTransportButtons(Dc* dc, BOOL enable) {
    if (!m_buttonsCreated) {
        return;
    }
    auto set = [&](int part) {
        if (enable) {
            GetPart(part)->Enable(dc);
        } else {
            GetPart(part)->Disable(dc);
        }
    };
    if (IsDiscInput()) {
        for (int part : {kPartPlay, kPartStop, kPartPause, kPartNext, kPartPrev}) {
            set(part);
        }
    } else if (IsTunerInput()) {
        for (int part : {kPartPresetDown, kPartPresetUp, kPartBand}) {
            set(part);
        }
    } else {
        // Inputs without a button group leave the URL button as it is too.
        return;
    }
    // Enabling does not switch the URL button on outright: it still needs an address. Disabling
    // switches it off in either case.
    if (enable) {
        UpdateUrlButton(dc);
    } else {
        GetPart(kPartUrl)->Disable(dc);
    }
}

void COrvalisView::EnableSourceButtons(BOOL enable) {
    ClientDc dc(this);
    EnableTransportButtons(&dc, enable);
}

// Turns the component's play state into the checked looks of play and pause. Without a component
// both buttons keep their last look.
void COrvalisView::UpdatePlayState(Dc* dc) {
    CComponent* c = GetCurrentComponent();
    if (c == nullptr || !m_buttonsCreated) {
        return;
    }
    CSkinPart* play = GetPart(kPartPlay);
    CSkinPart* pause = GetPart(kPartPause);
    switch (c->GetPlayState()) {
        case 17:
        case 48:
        case 49:
            play->Check(dc);
            pause->Uncheck(dc);
            break;
        // Both buttons are checked in these two states.
        case 18:
        case 22:
            play->Check(dc);
            pause->Check(dc);
            break;
        // Looks like plain play, but the URL button is disabled as well. It stays so until a state
        // reaches the default branch or another method refreshes it.
        case 21:
            play->Check(dc);
            pause->Uncheck(dc);
            GetPart(kPartUrl)->Disable(dc);
            break;
        // Any other state releases both buttons and sets the URL button by the current address
        // again.
        default:
            play->Uncheck(dc);
            pause->Uncheck(dc);
            UpdateUrlButton(dc);
            break;
    }
}

void COrvalisView::RedrawPlayState() {
    ClientDc dc(this);
    UpdatePlayState(&dc);
}

// Brings buttons, fixed icons, volume bar and tool rectangles to the present width. It does not
// draw; the input icons stay put because their place does not depend on the width.
void COrvalisView::RelayoutParts() {
    if (!m_buttonsCreated) {
        return;
    }
    for (const ButtonSpec& b : kButtons) {
        const RECT r = GetPartRect(b.part);
        // Only the corner has to move, since the button rectangles keep their size at every width.
        GetPart(b.part)->MoveTo(r.left, r.top);
    }
    for (int part : {kPartClose, kPartHelp, kPartToolBarSwitch, kPartMinimize, kPartVolume}) {
        m_toolTips->SetToolRect(static_cast<UINT>(part), GetPartRect(part));
    }
    const RECT volume = GetPartRect(kPartVolume);
    m_volumeBar->Place(volume.left, volume.top, volume.right, volume.bottom);
    const RECT track = GetPartRect(kPartTrack);
    m_trackIcon.MoveTo(track.left + 5, track.top + 1);
    m_presetIcon.MoveTo(track.left + 5, track.top + 1);
    // Only the tools added for the current input are moved. The URL tool belongs to all inputs and
    // is set after the branches.
    if (m_sourceToolTips) {
        if (IsDiscInput()) {
            for (int part : {kPartPlay, kPartPause, kPartStop, kPartPrev, kPartNext}) {
                m_sourceToolTips->SetToolRect(static_cast<UINT>(part), GetPartRect(part));
            }
        } else if (IsTunerInput()) {
            for (int part : {kPartPresetDown, kPartPresetUp, kPartBand, kPartUrl}) {
                m_sourceToolTips->SetToolRect(static_cast<UINT>(part), GetPartRect(part));
            }
        }
        m_sourceToolTips->SetToolRect(kPartUrl, GetPartRect(kPartUrl));
    }
}

// ---------------------------------------------------------------------------
// Drawing.

void COrvalisView::DrawBackground(Dc* dc) {
    const int w = ClientWidth();
    const int tile = m_background.Width();
    // A width of 0 would keep x from advancing and the loop from ending.
    if (tile > 0) {
        for (int x = 0; x < w; x += tile) {
            DrawBitmap(dc, &m_background, x, 0);
        }
    }
    // The end pieces go over the tiles, and in a narrow window the left one covers the right one.
    DrawBitmap(dc, &m_backgroundRight, w - m_backgroundRight.Width(), 0);
    DrawBitmap(dc, &m_backgroundLeft, 0, 0);
    // At w = 1150 the separators stand at 5, 642, 900 and 1130; the two middle ones use the same
    // 1150 scale as LayoutToolbar.
    for (int x : {5, w * 642 / 1150, w * 900 / 1150, w - 20}) {
        DrawBitmap(dc, &m_separator, x, kToolbarY);
    }
    // Both lookups give null for a slot without a button, and then that separator is left out.
    if (CSkinPart* files = GetToolbarButton(m_fileMediaSlot)) {
        DrawBitmap(dc, &m_separator2, files->GetRect().left - 15, kToolbarY);
    }
    if (CSkinPart* library = GetToolbarButton(m_fileMediaSlot + 1)) {
        DrawBitmap(dc, &m_separator2, library->GetRect().left - 15, kToolbarY);
    }
}

// For a field from 6 to 26 the lines lie at 6, 24 and 25, all inside the rectangle, so the fill
// has to come first.
void COrvalisView::DrawFieldFrame(Dc* dc, const RECT& r) {
    dc->FillSolidRect(r, kFieldFill);
    Line(dc, r.left, r.right, r.top, kFieldTopLine);
    Line(dc, r.left, r.right, r.bottom - 2, kFieldLowLine);
    Line(dc, r.left, r.right, r.bottom - 1, kFieldBottomLine);
}

// The input and track fields have a left piece, the disc and time fields a right one, so each pair
// looks like one frame. The gap piece starts at r.right, outside the field, in the 6 pixels before
// its neighbour.
void COrvalisView::DrawFieldEnds(Dc* dc, const RECT& r, bool leftPiece) {
    if (leftPiece) {
        DrawBitmap(dc, &m_fieldLeft, r.left, r.top);
        DrawBitmap(dc, &m_fieldGap, r.right, r.top);
    } else {
        DrawBitmap(dc, &m_fieldRight, r.right - m_fieldRight.Width(), r.top);
    }
}

// The rectangle comes by value because DrawText takes its address and may change it.
void COrvalisView::DrawFieldText(Dc* dc, const std::string& text, RECT r, int height, UINT format) {
    if (text.empty() || r.right <= r.left) {
        return;
    }
    Font font;
    font.CreateFont(height, 400, false, false, "Arial");
    Font* old = dc->SelectObject(&font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(m_textColor);
    // DT_NOPREFIX shows an ampersand in a title as it is, and DT_VCENTER works only together with
    // DT_SINGLELINE.
    dc->DrawText(text, &r, format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    // The old font goes back before the local one is destroyed, so the context isn't left with a
    // dead font.
    dc->SelectObject(old);
}

// Disc changers get the disc number straight after the name: "CD" and disc 3 make "CD3". Without a
// component the number is 0.
std::string COrvalisView::InputFieldText() const {
    CSystemUnit* unit = Unit();
    std::string name;
    const int input = CurrentInput();
    if (unit != nullptr) {
        unit->GetFunctionName(input, name);
    }
    if (input == CSystemUnit::kFunctionCd || input == CSystemUnit::kFunctionMd ||
        input == CSystemUnit::kFunctionPcCd) {
        CComponent* c = GetCurrentComponent();
        name += std::to_string(c != nullptr ? c->GetCurrentDisc() : 0);
    }
    return name;
}

std::string COrvalisView::DiscFieldText() const {
    const int input = CurrentInput();
    if (IsTunerInput()) {
        CTunerUnit* tuner = GetTunerUnit();
        const int band = tuner != nullptr ? tuner->GetBand() : -1;
        // A missing tuner counts as band -1, and a band out of range leaves the field empty
        // instead of reading past the table.
        return band >= 0 && band <= CTunerUnit::kBandLast ? kBandNames[band] : "";
    }
    CComponent* c = GetCurrentComponent();
    if (c == nullptr) {
        return {};
    }
    std::string title;
    // CD and MD titles follow the user's title mode; the other inputs are asked with mode 0.
    if (input == CSystemUnit::kFunctionCd || input == CSystemUnit::kFunctionMd) {
        c->GetDiscTitle(TitleMode(), title, c->GetCurrentDisc());
    } else {
        c->GetDiscTitle(0, title, c->GetCurrentDisc());
    }
    return title;
}

std::string COrvalisView::TrackFieldText() const {
    const int input = CurrentInput();
    if (IsTunerInput()) {
        CTunerUnit* tuner = GetTunerUnit();
        // No preset means an empty field, not a number without a station.
        if (tuner == nullptr || tuner->GetPresetNumber() == CTunerUnit::kNoPreset) {
            return {};
        }
        std::string name;
        GetStationName(GetTunerPresets(), tuner->GetBand(), tuner->GetPresetNumber(), name);
        return Format("%02d - ", tuner->GetPresetNumber(), name);
    }
    CComponent* c = GetCurrentComponent();
    if (c == nullptr) {
        return {};
    }
    const int track = c->GetCurrentTrack();
    // Track 0 stands for no current track and leaves the field empty.
    if (track == 0) {
        return {};
    }
    std::string title;
    const bool unitTitles = input == CSystemUnit::kFunctionCd || input == CSystemUnit::kFunctionMd;
    c->GetTrackTitle(unitTitles ? TitleMode() : 0, track, title, c->GetCurrentDisc());
    // Track 7 named "Song" shows as "007 - Song"; presets use two digits.
    return Format("%03d - ", track, title);
}

void COrvalisView::DrawInputField(Dc* dc) {
    const RECT r = GetPartRect(kPartInput);
    DrawFieldFrame(dc, r);
    DrawFieldEnds(dc, r, true);
    const int input = CurrentInput();
    // An input outside the icon table, such as none, gets the frame and text but no icon.
    if (input >= 0 && input < 13) {
        m_inputIcons[static_cast<std::size_t>(input)].Draw(dc);
    }
    DrawFieldText(dc, InputFieldText(), {r.left + kTextIndent, r.top, r.right, r.bottom},
                  kInputFontHeight, DT_LEFT);
}

void COrvalisView::DrawDiscField(Dc* dc) {
    const RECT r = GetPartRect(kPartDisc);
    DrawFieldFrame(dc, r);
    DrawFieldEnds(dc, r, false);
    // The text stops before the right end piece, and a longer title is cut with an ellipsis.
    DrawFieldText(dc, DiscFieldText(),
                  {r.left + 2, r.top, r.right - m_fieldRight.Width(), r.bottom}, kFieldFontHeight,
                  DT_LEFT | DT_END_ELLIPSIS);
}

void COrvalisView::DrawTrackField(Dc* dc) {
    const RECT r = GetPartRect(kPartTrack);
    DrawFieldFrame(dc, r);
    DrawFieldEnds(dc, r, true);
    if (IsDiscInput()) {
        m_trackIcon.Draw(dc);
    } else if (IsTunerInput()) {
        m_presetIcon.Draw(dc);
    }
    DrawFieldText(dc, TrackFieldText(), {r.left + kTextIndent, r.top, r.right, r.bottom},
                  kFieldFontHeight, DT_LEFT | DT_END_ELLIPSIS);
}

void COrvalisView::DrawTimeField(Dc* dc) {
    const RECT r = GetPartRect(kPartTime);
    DrawFieldFrame(dc, r);
    DrawFieldEnds(dc, r, false);
    DrawFieldText(dc, TimeFieldText(), {r.left, r.top, r.right - 6, r.bottom}, kFieldFontHeight,
                  DT_CENTER);
}

// Draws one field straight to the window, without waiting for a paint; other part numbers do
// nothing.
void COrvalisView::RedrawField(int part) {
    if (!m_buttonsCreated) {
        return;
    }
    ClientDc dc(this);
    switch (part) {
        case kPartInput:
            DrawInputField(&dc);
            break;
        case kPartDisc:
            DrawDiscField(&dc);
            break;
        case kPartTrack:
            DrawTrackField(&dc);
            break;
        case kPartTime:
            DrawTimeField(&dc);
            break;
        default:
            break;
    }
}

// The play state is applied before the button loop, so the buttons are drawn with their final
// look. Hidden parts are skipped, which keeps the group of the other input off the bar.
void COrvalisView::DrawParts(Dc* dc) {
    DrawInputField(dc);
    DrawDiscField(dc);
    DrawTrackField(dc);
    DrawTimeField(dc);
    if (m_volumeBar) {
        m_volumeBar->Draw(dc);
    }
    UpdatePlayState(dc);
    for (const ButtonSpec& b : kButtons) {
        CSkinPart* part = GetPart(b.part);
        if (part != nullptr && !part->IsHidden()) {
            part->Draw(dc);
        }
    }
    DrawToolbar(dc);
}

// Adds up the used entries of the CD and first MD databases, and of the PC CD one if the unit has
// that flag. A database that isn't there counts as none.
int COrvalisView::CountLibraryDiscs() const {
    COrvalisDoc* doc = Doc();
    if (doc == nullptr) {
        return 0;
    }
    int count = 0;
    std::vector<int> dbs = {COrvalisDoc::kDbCd, COrvalisDoc::kDbMdA};
    CSystemUnit* unit = Unit();
    if (unit != nullptr && (unit->GetFlags() & CSystemUnit::kFlagPcCd) != 0) {
        dbs.push_back(COrvalisDoc::kDbPcCd);
    }
    for (int db : dbs) {
        if (CDiscDatabase* d = doc->GetDiscDatabase(db)) {
            count += d->GetUsedCount();
        }
    }
    return count;
}

void COrvalisView::DrawToolbar(Dc* dc) {
    if (!ToolBarOn()) {
        return;
    }
    CSystemUnit* unit = Unit();
    const int configuration = unit != nullptr ? unit->GetConfiguration() : 0;
    for (int slot = 0; slot < GetToolbarButtonCount(); ++slot) {
        CSkinPart* button = GetToolbarButton(slot);
        // The library button sits just after file media. Its state is worked out at each draw, so
        // it follows discs being added or removed.
        if (slot == m_fileMediaSlot + 1) {
            if (CountLibraryDiscs() == 0) {
                button->Disable(dc);
            } else {
                button->Enable(dc);
            }
        } else if (slot == m_fileMediaSlot + 2 && button->GetTag() == kRowRecWindow) {
            // The tag test is needed because this slot holds the options button when the record
            // window button was left out. With MD as input and a configuration above 0 the button
            // is disabled.
            if (CurrentInput() == CSystemUnit::kFunctionMd && configuration > 0) {
                button->Disable(dc);
            } else {
                button->Enable(dc);
            }
        }
        button->Draw(dc);
    }
}
