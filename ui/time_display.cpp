/*
 * Draws a component's time pane from what the component reports. Draw paints the whole pane into a
 * given DC, while SetMode, SetModeBitmap and OnUpdateHint repaint parts of it at once through
 * PaintWith. TimeAndCaption may change m_mode to follow the component's own time mode, so it has
 * to run before FormatTime, which puts the minus sign by m_mode. SetRect lays out the rectangles
 * that the drawing uses, so it has to come before the first paint.
 */
#include "ui/time_display.h"

#include <cstdio>

#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/update_hint.h"
#include "platform/gui/dc.h"
#include "platform/gui/wnd.h"
#include "ui/skin_image_set.h"
#include "ui/ui_app.h"

namespace {

// With no app, document or registration the answer is 0, as for a registration in state 0, so
// callers need no null checks. DubbingRunning looks for states above 1, TimeAndCaption for those
// below 0.
int RegistrationState() {
    CUiApp* app = GetUiApp();
    COrvalisDoc* doc = app ? app->GetDocument() : nullptr;
    CRecRegistration* reg = doc ? doc->GetRecRegistration() : nullptr;
    return reg ? reg->GetState() : 0;
}

// A dubbing run is under way while the registration is past its first state.
bool DubbingRunning() {
    return RegistrationState() > 1;
}

RECT Narrowed(const RECT& r) {
    return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}

}  // namespace

CTimeDisplay::CTimeDisplay(int kind, Wnd* owner, int flags) : CComponentPane(kind, owner, flags) {
    m_font.CreateFont(14, 400, false, false, "Arial");
    // Loading also fills m_bitmapRect, from which GetTextRect and DrawModeBitmap take the button's
    // size.
    LoadBitmapWithSize(m_modeBitmap, &m_bitmapRect, kBitmapNormal);
}

CTimeDisplay::~CTimeDisplay() = default;

void CTimeDisplay::SetRect(int left, int top, int right, int bottom) {
    m_displayRect = {left, top, right, bottom};
    // The label and the bar start at the left edge, the time is placed from the right. SetRect(0,
    // 0, 200, 30) gives a label from x 3 to 103, a time from 124 to 186 and a bar from 3 to 183.
    m_labelRect = {left + 3, top + 3, left + 103, top + 19};
    m_timeRect = {right - 76, top + 3, right - 14, top + 19};
    m_barRect = {left + 3, top + 20, right - 17, top + 27};
    if (m_owner && m_owner->GetSafeHwnd()) {
        m_owner->InvalidateRect(&m_barRect, true);
    }
}

// Follows the time rectangle and the width of the loaded bitmap: with the time ending at x 186 and
// a bitmap 11 wide, the area runs from 191 to 205.
void CTimeDisplay::GetTextRect(RECT* out) const {
    *out = {m_timeRect.right + 5, m_timeRect.top - 3, m_timeRect.right + m_bitmapRect.Width() + 8,
            m_timeRect.bottom + 3};
}

std::string CTimeDisplay::FormatTime(int seconds, int mode) {
    char text[32];
    // Negative seconds, which TimeAndCaption returns for a mode it does not know, show as dashes.
    if (seconds < 0) {
        std::snprintf(text, sizeof text, "--'--");
    } else if (seconds == 0) {
        // Zero has a text of its own, so a remaining time that has run out gets no minus sign.
        std::snprintf(text, sizeof text, "  0'00");
    } else {
        const int m = seconds / 60;
        const int s = seconds % 60;
        const bool remaining = mode == kRemain || mode == kTrackRemain || mode == kDiscRemain;
        // The three patterns pad the minutes so that the text keeps its length up to 999 minutes.
        // 125 seconds become "  -2'05" in a remain mode and "  2'05" in the others, before the
        // seconds sign is added.
        if (remaining) {
            std::snprintf(text, sizeof text,
                          m < 10    ? "  -%d'%02d"
                          : m < 100 ? " -%2d'%02d"
                                    : "-%3d'%02d",
                          m, s);
        } else {
            std::snprintf(text, sizeof text,
                          m < 10    ? "  %d'%02d"
                          : m < 100 ? " %2d'%02d"
                                    : "%3d'%02d",
                          m, s);
        }
    }
    return std::string(text) + "\"";
}

int CTimeDisplay::TimeAndCaption(std::string* caption) {
    CComponent* c = m_component;
    switch (m_mode) {
        case kTotal:
            *caption = "Total Time:";
            return c->GetTime(m_disc, 0);
        case kRemain:
            if (m_kind == kKindMd) {
                *caption = "Remain Time:";
                return c->GetTime(m_disc, 1);
            }
            // Kinds other than MD fall back to the total here, and m_mode changes too, so that
            // FormatTime puts no minus sign before a total.
            m_mode = kTotal;
            *caption = "Total Time:";
            return c->GetTime(m_disc, 0);
        case kElapsed:
        case kTrackRemain:
        case kDiscRemain: {
            if (m_kind == kKindMd && RegistrationState() < 0) {
                // Recording after the last track no track remains: the deck
                // counts the new one up, whatever its own time mode.
                *caption = "Elapsed Time:";
                return c->GetTime(m_disc, 3);
            }
            int seconds;
            if (m_kind == kKindFiles) {
                seconds = c->GetTime(m_disc, m_mode == kElapsed ? 3 : 4);
            } else {
                seconds = c->GetPlayTime();
            }
            // The component's time mode picks the caption and replaces m_mode, using the numbers
            // SetMode sends: 0 elapsed, 1 track remain, 4 disc remain. A mode changed elsewhere
            // thus appears at the next repaint.
            switch (c->GetTimeMode()) {
                case 0:
                    m_mode = kElapsed;
                    *caption = "Elapsed Time:";
                    break;
                case 1:
                    m_mode = kTrackRemain;
                    *caption = "Track Remain:";
                    break;
                case 4:
                    m_mode = kDiscRemain;
                    *caption = "Disc Remain:";
                    break;
                default:
                    caption->clear();
                    break;
            }
            return seconds;
        }
        default:
            caption->clear();
            return -1;
    }
}

void CTimeDisplay::DrawCaptionAndTime(Dc* dc) {
    const COLORREF oldText = dc->SetTextColor(kText);
    const COLORREF oldBk = dc->SetBkColor(kBackground);
    // The fill spans the pane's width and so covers the mode button; the button has to be drawn
    // again afterwards, as SetMode gets done through the hint it passes to OnUpdateHint.
    dc->FillSolidRect(
        {m_displayRect.left, m_displayRect.top, m_displayRect.right, m_timeRect.bottom},
        kBackground);
    std::string caption;
    std::string time;
    if (m_component) {
        const int seconds = TimeAndCaption(&caption);
        // For other kinds the time stays blank, though the call above has still set the caption
        // and perhaps m_mode.
        if (IsDiscOrFileKind(m_kind)) {
            time = FormatTime(seconds, m_mode);
        }
    }
    m_shownCaption = caption;
    m_shownTime = time;
    RECT label = Narrowed(m_labelRect);
    dc->DrawText(caption, &label, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    RECT timeRect = Narrowed(m_timeRect);
    dc->DrawText(time, &timeRect, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    dc->SetBkColor(oldBk);
    dc->SetTextColor(oldText);
}

void CTimeDisplay::DrawBar(Dc* dc) {
    if (m_kind != kKindMd) {
        // These kinds only have the bar's area cleared to the background; the rest leave it
        // untouched.
        if (m_kind == kKindCd || m_kind == kKindPcCd || m_kind == kKindFiles) {
            dc->FillSolidRect(m_barRect, kBackground);
        }
        return;
    }
    // Zeroed first, so a component that is not an MD deck leaves a total of 0. The bar is then
    // drawn empty and the division below is not reached.
    m_barTotal = m_barFirst = m_barSecond = 0;
    if (auto* deck = dynamic_cast<CMdDeck*>(m_component)) {
        deck->GetTimes(m_barTotal, m_barFirst, m_barSecond, m_disc);
    }
    dc->FillSolidRect(m_barRect, kBarBase);
    if (m_barTotal <= 0) {
        return;
    }
    // Marks past the total stop at the bar's end.
    const long long width = m_barRect.Width();
    auto at = [&](int value) {
        // The product is taken in long long because pixels times a large value could overflow an
        // int. On a bar from x 3 to 183 with a total of 3600, a mark at 900 falls at 3 + 180 * 900
        // / 3600 = 48.
        const long long x = m_barRect.left + width * value / m_barTotal;
        return static_cast<int>(std::clamp<long long>(x, m_barRect.left, m_barRect.right));
    };
    const int first = at(m_barFirst);
    dc->FillSolidRect({m_barRect.left, m_barRect.top, first, m_barRect.bottom}, kBarFirst);
    int end = first;
    // Both marks are measured from the bar's start, so the second colour covers just the stretch
    // between them. A second mark not past the first adds nothing, and the base colour resumes at
    // the first.
    if (m_barFirst < m_barSecond) {
        end = at(m_barSecond);
        dc->FillSolidRect({first, m_barRect.top, end, m_barRect.bottom}, kBarSecond);
    }
    dc->FillSolidRect({end, m_barRect.top, m_barRect.right, m_barRect.bottom}, kBarBase);
}

void CTimeDisplay::DrawModeBitmap(Dc* dc) {
    if (m_modeBitmap.IsNull()) {
        return;
    }
    Dc memory;
    memory.CreateCompatibleDC(dc);
    memory.SelectObject(&m_modeBitmap);
    dc->BitBlt(m_timeRect.right + 4, m_timeRect.top + 2, m_bitmapRect.Width(),
               m_bitmapRect.Height(), &memory, 0, 0, SRCCOPY);
}

void CTimeDisplay::Draw(Dc* dc) {
    Font* old = dc->SelectObject(&m_font);
    // Without a component nothing is painted, not even the background.
    if (m_component) {
        dc->FillSolidRect(m_displayRect, kBackground);
        DrawCaptionAndTime(dc);
        DrawBar(dc);
        DrawModeBitmap(dc);
    }
    dc->SelectObject(old);
}

// Does nothing until the owner has a window. The old font goes back in before the DC is released,
// so m_font does not stay selected in it.
template <typename F>
void CTimeDisplay::PaintWith(F paint) {
    if (!m_owner || !m_owner->GetSafeHwnd()) {
        return;
    }
    Dc* dc = m_owner->GetDC();
    Font* old = dc->SelectObject(&m_font);
    paint(dc);
    dc->SelectObject(old);
    m_owner->ReleaseDC(dc);
}

void CTimeDisplay::SetModeBitmap(int state) {
    static constexpr int kByState[] = {kBitmapNormal, kBitmapHover, kBitmapPressed};
    // Keeps the state asked for even where the bitmap differs: a state outside 0 to 2 shows the
    // normal bitmap, and an MD pane during dubbing shows the inactive one.
    m_buttonState = state;
    int id = state >= 0 && state <= 2 ? kByState[state] : kBitmapNormal;
    if (m_kind == kKindMd && DubbingRunning()) {
        id = kBitmapInactive;
    }
    m_bitmapId = id;
    m_modeBitmap.DeleteObject();
    LoadBitmapWithSize(m_modeBitmap, &m_bitmapRect, id);
    PaintWith([&](Dc* dc) { DrawModeBitmap(dc); });
}

void CTimeDisplay::SetMode(int mode) {
    if (m_component) {
        switch (mode) {
            case kElapsed:
                m_component->SetTimeMode(0);
                break;
            case kTrackRemain:
                m_component->SetTimeMode(1);
                break;
            case kDiscRemain:
                m_component->SetTimeMode(4);
                break;
            default:
                break;
        }
    }
    // Set after the component has its new mode, because the paint below reads that mode back and,
    // for the three play modes, lets it override this value.
    m_mode = mode;
    PaintWith([&](Dc* dc) { DrawCaptionAndTime(dc); });
    CUpdateHint hint;
    hint.target = CUpdateHint::kSystem;
    hint.code = 5;
    OnUpdateHint(nullptr, 0, &hint);
}

void CTimeDisplay::OnUpdateHint(CDocView*, LPARAM, const CUpdateHint* hint) {
    if (!hint) {
        return;
    }
    auto repaint = [&](bool bar) {
        PaintWith([&](Dc* dc) {
            DrawCaptionAndTime(dc);
            if (bar) {
                DrawBar(dc);
            }
            DrawModeBitmap(dc);
        });
    };
    switch (hint->code) {
        case 1:
            if (hint->value == 16 || hint->value == 19 || hint->value == 22) {
                if (m_kind == kKindMd && hint->value == 22) {
                    m_mode = kElapsed;
                }
                // The bitmap depends on the registration state, so it is chosen afresh before the
                // repaint.
                SetModeBitmap(kButtonNormal);
                repaint(true);
            }
            break;
        case 5:
            // The bar does not depend on the time mode, so a change of mode leaves it alone.
            repaint(false);
            break;
        case 6:
        case 7:
        case 9:
        case 13:
        case 14:
        case 16:
        case 20:
        case 22:
        case 25:
            repaint(true);
            break;
        case 100:
            SetViewMode(hint->value);
            break;
        default:
            break;
    }
}
