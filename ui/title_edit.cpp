/*
 * Turns what happens in a one-line title editor into commands posted to its parent and calls on
 * its owner pane, and chooses its colours. The edit type given at construction decides the Enter
 * and Tab commands, the colours and whether Up and Down post, and it helps decide which pastes are
 * handed on. Messages reach WindowProc first, which refuses changes or informs the pane before the
 * base class acts; keys and characters are then sorted in OnKeyDown and OnChar. One reading source
 * is shared by all editors.
 */
#include "ui/title_edit.h"

#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "platform/gui/key_state.h"
#include "platform/gui/shell.h"

namespace {

CTitleEdit::ReadingSource& Source() {
    static CTitleEdit::ReadingSource source;
    return source;
}

bool IsCaptionType(int type) {
    return type == 1 || type == 4;
}

bool IsYellowType(int type) {
    return type == 1 || type == 2 || type == 7;
}

// A COLORREF is laid out as 0x00BBGGRR, so 0x00F0FF is red 255, green 240 and blue 0.
constexpr COLORREF kYellow = 0x00F0FF;
constexpr COLORREF kGreen = 0x99FD2C;
constexpr COLORREF kGreenBack = 0xAC847C;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kDarkBlue = 0x954332;

}  // namespace

CTitleEdit::CTitleEdit(int editType)
    : m_type(editType),
      m_nextId(IsCaptionType(editType) ? 669 : 663),
      m_previousId(IsCaptionType(editType) ? 671 : 665),
      m_typeBrush(IsYellowType(editType) ? kYellow : kGreen) {}

void CTitleEdit::SetReadingSource(ReadingSource source) {
    Source() = std::move(source);
}

std::vector<std::string> CTitleEdit::SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && text[i] != '\r' && text[i] != '\n') {
            ++i;
        }
        // After a trailing line break the scan ends with i equal to start, so no empty line is
        // added: "a", CR, LF, CR, LF, "b", CR, LF gives just a and b.
        if (i > start) {
            lines.push_back(text.substr(start, i - start));
        }
    }
    return lines;
}

void CTitleEdit::PostCommand(UINT id) {
    if (Wnd* parent = GetParent()) {
        parent->PostMessage(WM_COMMAND, id, 0);
    }
}

void CTitleEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
    if (RefusesTyping()) {
        return;
    }
    switch (ch) {
        case 13:
            PostCommand(m_nextId);
            return;
        case 9:
            PostCommand((gui::GetAsyncKeyState(VK_SHIFT) & 0x8000) ? m_previousId : m_nextId);
            return;
        case 27:
            PostCommand(kCancelId);
            return;
        default:
            Edit::OnChar(ch, repeat, flags);
    }
}

void CTitleEdit::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
    if ((vk == VK_DELETE || vk == VK_BACK) && RefusesDeleting()) {
        return;
    }
    if (vk == VK_TAB && (gui::GetAsyncKeyState(VK_SHIFT) & 0x8000)) {
        // Shift+Tab types no character here: it is taken as the Tab it is.
        OnChar(9, repeat, flags);
        return;
    }
    if (IsYellowType(m_type)) {
        if (vk == VK_DOWN) {
            PostCommand(kDownId);
        } else if (vk == VK_UP) {
            PostCommand(kUpId);
        }
    }
    Edit::OnKeyDown(vk, repeat, flags);
}

Brush* CTitleEdit::OnCtlColorReflect(Dc* dc) {
    // Type 7 keeps its yellow look even when read-only; the other types turn white on dark blue.
    if (!m_editable && m_type != 7) {
        dc->SetTextColor(kWhite);
        dc->SetBkColor(kDarkBlue);
        return &m_backBrush;
    }
    if (IsYellowType(m_type)) {
        dc->SetTextColor(kBlack);
        dc->SetBkColor(kYellow);
    } else {
        dc->SetTextColor(kWhite);
        dc->SetBkColor(kGreenBack);
    }
    return &m_typeBrush;
}

void CTitleEdit::OfferFollowingLines() {
    gui::BeginWaitCursor();
    const std::vector<std::string> lines = SplitLines(gui::GetClipboardText());
    if (!lines.empty() && m_ownerPane &&
        (m_type == 2 || m_type == 5 || m_ownerPane->GetTitleListKind() == 2)) {
        m_ownerPane->PasteFollowingTitles(lines);
    }
    gui::EndWaitCursor();
}

LRESULT CTitleEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_editable && (message == WM_CUT || message == WM_PASTE || message == WM_CLEAR)) {
        return 1;
    }
    if (message == WM_PASTE && m_ownerWnd) {
        // The pane may show boxes or write titles that wait, and the editor can be deleted
        // meanwhile. The guarded pointer tells, and then neither members nor the base class may be
        // touched.
        QPointer<CTitleEdit> self = this;
        OfferFollowingLines();
        if (!self) {
            return 0;
        }
    }
    if (message == WM_IME_COMPOSITION && m_editable &&
        (lParam == kReadingResult || lParam == kReadingResultFull) && m_ownerPane) {
        const ReadingSource& source = Source();
        std::string reading = source ? source(*this) : std::string();
        // The reading is handed over before the base class handles the result, cut to 255 bytes.
        if (reading.size() > 255) {
            reading.resize(255);
        }
        m_ownerPane->AppendReading(reading);
    }
    return Edit::WindowProc(message, wParam, lParam);
}
