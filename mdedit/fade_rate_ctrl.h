#pragma once
// The Rate strip of the Fade in and Fade out dialogs: 15 seconds of the track
// as 245 pixels, the fade drawn as a ramp between a start and an end handle,
// the two times as text, and four arrows that ask the dialog for a step of a
// tenth of a second. It only shows what the dialog tells it and reports what
// the user did (WM_USER+5); it never talks to the deck.
//
// The fade-in kind (0) counts from the left, the fade-out kind (1) is its
// mirror image. Handles are pixels 0-245 of the strip in both kinds.
#include <string>

#include "mdedit/fade_strip_ctrl.h"
#include "platform/gui/bitmap.h"
#include "ui/skin_part.h"

class CFadeRateCtrl : public CFadeStripCtrl {
public:
    static constexpr int kStrip = 245;
    static constexpr int kWindowUnits = 150000;  // 15 s in 0.1 ms
    static constexpr int kGap = 16;
    static constexpr int kStripLeft = 35;
    static constexpr int kRampTop = 109;
    static constexpr int kRampBottom = 162;
    // The held arrow repeats on this timer: first after kRepeatDelayMs,
    // then every kRepeatMs.
    static constexpr UINT_PTR kRepeatTimer = 0x5E3;
    static constexpr UINT kRepeatDelayMs = 800;
    static constexpr UINT kRepeatMs = 100;

    // Drag states and the arrows' order.
    enum Drag { kNone = 0, kStartHandle = 1, kEndHandle = 2 };
    enum Arrow { kEndPlus = 0, kEndMinus = 1, kStartPlus = 2, kStartMinus = 3 };

    CFadeRateCtrl(int kind, int curve);

    // A visible child over rect (the dialog's (0, 0)-(321, 210)); only the
    // parts it draws take the screen and the mouse, so the dialog's
    // background and the Start Point control around it stay visible.
    BOOL Create(const RECT& rect, Wnd* parent, UINT id = 0);
    using Wnd::Create;

    void SetStartTime(int t);
    void SetEndTime(int t);
    // A handle for a time measured from the dialog's reference point.
    void SetStartHandle(int t);
    void SetEndHandle(int t);
    void SetCurve(int curve);

    int GetKind() const { return m_kind; }
    int GetCurve() const { return m_curve; }
    int GetStartHandle() const { return m_start; }
    int GetEndHandle() const { return m_end; }
    int GetStartTime() const { return m_startTime; }
    int GetEndTime() const { return m_endTime; }
    RECT GetStartKnobRect() const { return m_startKnob.GetRect(); }
    RECT GetEndKnobRect() const { return m_endKnob.GetRect(); }
    RECT GetArrowRect(Arrow arrow) const { return m_arrows[arrow].GetRect(); }

    // The pixel of a time (clamped to the strip), and a time as the text
    // shows it: rounded to a tenth, "%d'%02d.%d".
    static int PixelOf(int kind, int t);
    static std::string TimeText(int t);
    // To the nearest 1000 units, half up.
    static int RoundTime(int t);

protected:
    void Paint(Dc* dc) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnTimer(UINT_PTR id) override;
    void OnCaptureChanged(Wnd* wnd) override;

private:
    // During a drag: the dragged handle by dx within its limits.
    void MoveHandle(int dx);
    void PlaceKnobs();
    void DrawRamp(Dc* dc);
    void DrawFullLevel(Dc* dc);
    void DrawTimes(Dc* dc);
    // The held arrow may step now (start - needs room to the left, end +
    // to the right).
    bool ArrowMayStep(int arrow) const;
    void PostArrowStep(int arrow);
    void EndArrow();

    int m_startTime = 0;
    int m_endTime = 0;
    RECT m_labelRect{24, 88, 174, 108};
    RECT m_endTextRect{190, 180, 280, 193};
    RECT m_startTextRect{35, 180, 125, 193};
    CSkinPart m_arrows[4];
    CSkinPart m_endKnob;
    CSkinPart m_startKnob;
    int m_curve;
    int m_drag = kNone;
    POINT m_dragPoint{};
    int m_kind;
    int m_start;
    int m_end;
    Bitmap m_frame;
    Bitmap m_sheet;
    Bitmap m_sheetMask;
    Bitmap m_curves[2];
    POINT m_frameAt{24, 100};
    bool m_moving = false;
    int m_heldArrow = -1;
    bool m_repeating = false;
};
