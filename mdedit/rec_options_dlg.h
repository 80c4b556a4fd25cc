#pragma once
// The recording settings that MD deck A keeps: Smart Space and Track Mark
// Level Sync on or off, the sync level, and the fader's fade-in and
// fade-out times (1.0 to 15.0 s here). Read from the deck's remembered
// status at the opening, edited on radio cells, the level spin, two fader
// knobs and their fine arrows; OK sends only what differs from the deck's,
// Cancel nothing. It sees no device notifications.
#include "mdedit/md_edit_dlg.h"
#include "platform/gui/bitmap.h"
#include "ui/skin_part.h"
#include "ui/tmls_level_spin.h"

class CRecOptionsDlg : public CMdEditDlg {
public:
    static constexpr UINT IDD = 849;
    // Fade times in tenths of a second, and where their knobs may go.
    static constexpr int kFadeMin = 10;
    static constexpr int kFadeMax = 150;
    static constexpr int kFadeInXMin = 5;
    static constexpr int kFadeInXMax = 75;
    static constexpr int kFadeOutXMin = 120;
    static constexpr int kFadeOutXMax = 190;

    enum Part {
        kSmartOff,
        kSmartOn,
        kSyncOff,
        kSyncOn,
        kFadeInKnob,
        kFadeOutKnob,
        kFadeInDown,
        kFadeInUp,
        kFadeOutUp,
        kFadeOutDown,
        kPartCount
    };

    static int FadeInToX(int fadeIn) { return fadeIn / 2; }
    static int FadeOutToX(int fadeOut) { return 120 + (150 - fadeOut) / 2; }

    explicit CRecOptionsDlg(Wnd* parent);
    ~CRecOptionsDlg() override;

    int GetSmartSpace() const { return m_smartSpace; }
    int GetLevelSync() const { return m_levelSync; }
    int GetFadeIn() const { return m_fadeIn; }
    int GetFadeOut() const { return m_fadeOut; }
    int GetFadeInX() const { return m_fadeInX; }
    int GetFadeOutX() const { return m_fadeOutX; }
    RECT GetPartRect(Part part) const { return m_parts[part].GetRect(); }
    CTmlsLevelSpin& GetLevelSpin() { return m_spin; }

    // The fader steps, as the knobs and arrows make them.
    void DragFadeIn(int dx);
    void DragFadeOut(int dx);
    void FadeInDown();
    void FadeInUp();
    void FadeOutUp();
    void FadeOutDown();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;

private:
    void CreateParts();
    void DeleteParts();
    // A radio pair: the press on the cell that is not chosen swaps them.
    bool ClickPair(POINT pt, Part off, Part on, int& setting);
    // Holds the arrow down until the button is released, then one step.
    void RunArrow(Part arrow);
    void InvalidateFader(int half);  // -1 left, 1 right, 0 whole
    void InvalidateTime(bool fadeIn);
    void ArrowStep(bool fadeIn, int delta);
    void DrawTexts(Dc* dc);

    CTmlsLevelSpin m_spin;
    int m_smartSpace = 0;
    int m_levelSync = 0;
    int m_fadeIn = 0;
    int m_fadeOut = 0;
    int m_fadeInX = 0;
    int m_fadeOutX = 0;
    int m_dragged = -1;
    int m_level = 0;
    POINT m_lastMouse{};
    Font m_font;
    CSkinPart m_parts[kPartCount];
    Bitmap m_fader;
    Bitmap m_separator;
    bool m_created = false;
};
