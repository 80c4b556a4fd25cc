#pragma once
// The recording level of MD deck A's current recording input: a vertical
// slider with "+" and "-" buttons in the deck's own level steps. Every
// change goes to the deck at once; the level text follows the deck's level
// reports and a scrolling graph its left and right levels. OK keeps the
// level, Cancel sends back the one the deck had at the opening. The dialog
// enters no edit mode and stays open over a function change.
#include <array>
#include <string>

#include "mdedit/level_graph.h"
#include "mdedit/md_edit_dlg.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/bitmap_button.h"
#include "platform/gui/font.h"

class CRecLevelDlg : public CMdEditDlg {
public:
    static constexpr UINT IDD = 850;
    static constexpr UINT kPlusId = 100;
    static constexpr UINT kMinusId = 101;
    // Levels are tenths of a dB; this one is no signal.
    static constexpr int kNoSignal = -32768;
    // A level the deck reports below its lowest step: the bottom of travel.
    static constexpr int kBottomLevel = -765;
    static constexpr int kLongCount = 481;
    static constexpr int kLongZero = 301;
    static constexpr int kShortCount = 160;
    static constexpr int kShortZero = 135;
    static constexpr int kTravel = 107;
    static constexpr int kZeroPixels = 54;
    static constexpr RECT kSliderRect{220, 56, 234, 163};
    static constexpr RECT kPlusRect{220, 39, 234, 53};
    static constexpr RECT kMinusRect{220, 168, 234, 182};
    // Right-aligned up to the graph's right edge; wider to the left than
    // the narrowest face needs, so that "-12.5dB" shows whole in any. It
    // ends where the graph's frame begins, 6 pixels above the graph, so
    // that its fill leaves the frame's top edge whole.
    static constexpr RECT kTextRect{135, 38, 209, 51};
    static constexpr POINT kGraphOrigin{26, 57};

    // The level-step tables, ascending; the slider's positions index them.
    static const std::array<short, kLongCount>& LongTable();
    static const std::array<short, kShortCount>& ShortTable();

    // A range: the table, the entries in use, the index of 0.0 dB and the
    // highest level allowed.
    struct Range {
        const short* table;
        int count;
        int zero;
        int maximum;
    };
    static Range Long18() { return {LongTable().data(), kLongCount, kLongZero, 180}; }
    static Range Fine12() { return {LongTable().data(), 422, kLongZero, 120}; }
    static Range Coarse12() { return {ShortTable().data(), kShortCount, kShortZero, 120}; }
    // The range for a model: its row in the model table (or an unlisted
    // model's name), the deck's recording input, and the maximum that the
    // deck gives for that input (-1 none).
    static Range ChooseRange(int modelIndex, bool unlisted, const std::string& name, int input,
                             int capabilityMaximum);

    // The slider's arithmetic of a range: the knob's top as pixels below the
    // slider's top for a level, a level for such a knob top, and the
    // neighbouring level a button steps to.
    static int LevelToKnobOffset(const Range& range, int level);
    static int KnobOffsetToLevel(const Range& range, int offset);
    static int StepLevel(const Range& range, int level, bool up);
    // The level text: "-6.0dB"; no signal is the minus-infinity sign
    // (code-page bytes) with "dB".
    static std::string LevelText(int level);

    explicit CRecLevelDlg(Wnd* parent);
    ~CRecLevelDlg() override;

    const Range& GetRange() const { return m_range; }
    int GetLevel() const { return m_level; }
    int GetStartingLevel() const { return m_startLevel; }
    RECT GetKnobRect() const { return m_knob; }
    const CLevelGraph& GetGraph() const { return m_graph; }

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    void OnDestroy() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDeviceNotify(WPARAM code, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnPaint() override;
    bool OnEraseBkgnd(Dc* dc) override;

private:
    RECT LevelToKnob(int level) const;
    int KnobToLevel(const RECT& knob) const;
    void SetLevel(int level);
    // The level to the deck unless a request runs; the answer is the level.
    void WriteLevel();
    void DrawSlider(Dc* dc);
    void DrawLevelText(Dc* dc);
    void DrawSliderNow();
    void DrawLevelTextNow();
    void DrawLevelGraph(const BYTE* report);
    CMdDeck* DeckA() const { return GetMdDeck(); }

    Range m_range = Long18();
    int m_level = 0;
    int m_startLevel = 0;
    bool m_dragging = false;
    bool m_busy = false;
    bool m_levelsAsked = false;
    RECT m_knob{};
    BitmapButton m_plus;
    BitmapButton m_minus;
    Bitmap m_track;
    Bitmap m_knobBitmap;
    CLevelGraph m_graph;
    Font m_arial;
};
