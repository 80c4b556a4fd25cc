#pragma once
// The edit control ("EDIT"): single or multi-line, read-only, with a limit
// counted in code-page bytes. Cut, copy, paste and delete, from the keys or
// the context menu, arrive as WM_CUT, WM_COPY, WM_PASTE and WM_CLEAR, so a
// control can refuse them; the default handling carries them out.
#include "platform/gui/control.h"

enum : LPARAM { GCS_RESULTREADSTR = 0x0200, GCS_RESULTSTR = 0x0800 };

class QLineEdit;
class QPlainTextEdit;

class Edit : public Control {
public:
    void SetWindowText(const std::string& text) override;
    std::string GetWindowText() const override;
    // 0 removes the limit. Text beyond it is refused, cut at a whole character.
    void LimitText(int bytes);
    int GetLimitText() const { return m_limit; }
    void SetReadOnly(bool readOnly = true);
    // Positions count characters (a line break is one); (0, -1) selects
    // all, (n, -1) from n to the end, (-1, 0) nothing.
    void SetSel(int start, int end);
    // Where the selection starts, or the caret when nothing is selected.
    int GetSelStart() const;
    void ReplaceSel(const std::string& text);
    int GetLineCount() const;
    // Where a line starts; -1 past the last line.
    int LineIndex(int line) const;
    int GetTextLength() const;
    void ScrollCaret();
    void SetColors(COLORREF text, COLORREF back);
    // The input method's last result and its reading (the kana typed before
    // conversion), in code-page bytes; WM_IME_COMPOSITION with
    // GCS_RESULTSTR | GCS_RESULTREADSTR tells the control that they changed.
    const std::string& GetCompositionResult() const { return m_result; }
    const std::string& GetCompositionReading() const { return m_reading; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateInner() override;
    UINT CtlColorMessage() const override { return WM_CTLCOLOREDIT; }
    bool WantsAllKeys() const override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void OnSetFocus(Wnd* old) override;
    void OnKillFocus(Wnd* next) override;

private:
    void Changed();
    void ShowContextMenu(const QPoint& globalPos);
    bool IsReadOnly() const;
    QString Text() const;

    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_multi = nullptr;
    int m_limit = 0;
    bool m_inChange = false;
    QString m_last;
    QString m_preeditReading;
    std::string m_result;
    std::string m_reading;
};
