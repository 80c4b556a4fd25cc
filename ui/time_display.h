#pragma once
// The pane that shows a disc's time: a caption ("Total Time:" ...), the time
// right-aligned, the mode button beside it and, for MD, a bar of the disc's
// use.
#include <string>

#include "platform/gui/bitmap.h"
#include "platform/gui/font.h"
#include "platform/gui/geometry.h"
#include "ui/component_pane.h"

class CDocView;
struct CUpdateHint;

class CTimeDisplay : public CComponentPane {
public:
    // Time modes.
    static constexpr int kTotal = 0;
    static constexpr int kRemain = 1;
    static constexpr int kElapsed = 2;
    static constexpr int kTrackRemain = 3;
    static constexpr int kDiscRemain = 4;
    // Mode button states and their bitmaps (11 x 10).
    static constexpr int kButtonNormal = 0;
    static constexpr int kButtonHover = 1;
    static constexpr int kButtonPressed = 2;
    static constexpr int kBitmapNormal = 554;
    static constexpr int kBitmapHover = 619;
    static constexpr int kBitmapPressed = 620;
    static constexpr int kBitmapInactive = 957;
    // Colours.
    static constexpr COLORREF kBackground = 0xAC847C;
    static constexpr COLORREF kBarBase = 0x954332;
    static constexpr COLORREF kBarFirst = 0x9DCA89;
    static constexpr COLORREF kBarSecond = 0x000AE6;
    static constexpr COLORREF kText = 0xFFFFFF;

    CTimeDisplay(int kind, Wnd* owner, int flags);
    ~CTimeDisplay() override;

    void SetRect(int left, int top, int right, int bottom);
    // The mode button's hot rectangle, for the owner's hit tests.
    void GetTextRect(RECT* out) const;
    void SetModeBitmap(int state);
    void SetMode(int mode);
    void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint);
    void Draw(Dc* dc) override;

    int GetMode() const { return m_mode; }
    int GetButtonState() const { return m_buttonState; }
    int GetModeBitmapId() const { return m_bitmapId; }
    const RECT& GetLabelRect() const { return m_labelRect; }
    const RECT& GetTimeRect() const { return m_timeRect; }
    const RECT& GetBarRect() const { return m_barRect; }
    // The caption and the time text drawn last.
    const std::string& GetShownCaption() const { return m_shownCaption; }
    const std::string& GetShownTime() const { return m_shownTime; }
    // The time text of a number of seconds in a time mode (with the seconds
    // sign), as the display shows it.
    static std::string FormatTime(int seconds, int mode);

private:
    // Works out the caption and the seconds for the current mode (which the
    // component's own time mode may change).
    int TimeAndCaption(std::string* caption);
    void DrawCaptionAndTime(Dc* dc);
    void DrawBar(Dc* dc);
    void DrawModeBitmap(Dc* dc);
    // Paints through a client DC of the owner with the font selected.
    template <typename F>
    void PaintWith(F paint);

    Font m_font;
    std::string m_shownCaption;
    std::string m_shownTime;
    RECT m_displayRect;
    RECT m_labelRect;
    RECT m_timeRect;
    RECT m_barRect;
    RECT m_bitmapRect;
    Bitmap m_modeBitmap;
    int m_bitmapId = kBitmapNormal;
    int m_mode = kTotal;
    int m_barTotal = 0;
    int m_barFirst = 0;
    int m_barSecond = 0;
    int m_buttonState = kButtonNormal;
};
