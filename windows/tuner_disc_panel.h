#pragma once
// The display panel of a tuner window: the display panel's frame and bars
// with the tuner's column labels, the preset list of the current band or
// the band list (whichever the source panel's component list chooses: its
// tuner row the bands, a band row that band's presets), and under them the
// station text of the current preset.
#include <memory>

#include "platform/gui/bitmap.h"
#include "windows/disc_panel.h"

class CStationNameLabel;
class CTunerBandPane;
class CTunerPresetPane;

class CTunerDiscPanel : public CDiscPanel {
public:
    static constexpr int kPartOutside = 2048;
    static constexpr int kShownPresets = 0;
    static constexpr int kShownBands = 1;
    static constexpr WORD kCurrentPresetWord = 0x300;
    // The column labels: Preset No., Station Name, Frequency.
    static constexpr UINT kLabelBitmaps[3] = {560, 561, 562};

    CTunerDiscPanel(int kind, Wnd* owner, int flags);
    ~CTunerDiscPanel() override;

    void Draw(Dc* dc) override;
    // Marks the current preset, makes the lists and the label once.
    void CreatePanes() override;
    void DrawLabels(Dc* dc) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void SetRect(int left, int top, int right, int bottom) override;
    void DrawNameArea(Dc* dc) override;
    // -1 before the panes exist, kPartList in the lists' rectangle, else 2048.
    int HitTest(int x, int y) override;
    // 23 re-marks the current preset and draws the shown list and the label;
    // 22 chooses the shown list again.
    void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;
    int SetKind(int kind) override;
    // The band list while the component list's tuner row is current, else
    // the preset list; exactly one of their scroll bars shows.
    CListPane* SelectActiveList() override;

    // The tuner's row words: 0x300 on the current preset, 0 on the others.
    void MarkCurrentPreset();
    // The window's double click: to the band list while it is shown.
    void RelayClick(UINT flags, int x, int y);
    // The preset list drops its selection (ends its name edit).
    void ResetPresetSelection();
    CListPane* GetPresetList() const;
    CTunerPresetPane* GetPresetPane() const { return m_presets.get(); }
    CTunerBandPane* GetBandPane() const { return m_bands.get(); }
    CStationNameLabel* GetLabel() const { return m_label.get(); }
    const RECT& GetLabelRect() const { return m_labelRect; }

private:
    bool HasPanes() const;

    std::unique_ptr<CTunerPresetPane> m_presets;
    std::unique_ptr<CTunerBandPane> m_bands;
    std::unique_ptr<CStationNameLabel> m_label;
    struct LabelBitmap {
        RECT size{};
        Bitmap bitmap;
    };
    LabelBitmap m_labelBitmaps[3];
    RECT m_labelRect{};
};
