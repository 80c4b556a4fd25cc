#pragma once
// The base of the standard controls: a window whose face is a Qt widget
// filling it. Keys reach the control's own WM_KEYDOWN and WM_CHAR handlers
// first (after the dialog keys of its ancestors), and the widget acts on a
// key only when those handlers leave it to the default handling.
#include <functional>
#include <string>

#include <QPointer>

#include "platform/gui/wnd.h"

class Brush;
class Dc;
class Font;

class Control : public Wnd {
public:
    bool Create(Wnd* parent, const RECT& rect, DWORD style, UINT id = 0, DWORD exStyle = 0,
                const std::string& text = {}) override;
    void SetFont(const Font* font);
    // Asks the parent (WM_CTLCOLOR...) for the text and background colours,
    // then the control itself, and shows them.
    void RefreshColors();
    QWidget* Inner() const { return m_inner; }

protected:
    Control();
    // Makes the Qt widget of the control, a child of this window; nullptr for
    // a control that draws itself.
    virtual QWidget* CreateInner() = 0;
    virtual UINT CtlColorMessage() const { return WM_CTLCOLORSTATIC; }
    // The control's own colours (the framework's reflected WM_CTLCOLOR): set
    // the DC's colours and return the background brush, or nullptr.
    virtual Brush* OnCtlColorReflect(Dc* dc);
    // true for a control that takes Enter, Esc and Tab itself.
    virtual bool WantsAllKeys() const { return false; }
    // Sends the notification code to the parent as WM_COMMAND.
    void Notify(WORD code);
    // Where text goes in a sorted list of count items (after its equals):
    // the order of the list and combo boxes, names compared without case.
    static int SortedPlace(int count, const std::function<std::string(int)>& textAt,
                           const std::string& text);

    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnSetFocus(Wnd* old) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QPointer<QWidget> m_inner;
    bool m_defaultKey = false;
};
