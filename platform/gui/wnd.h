#pragma once
// The base of every window of the system: a QWidget whose Qt input arrives as
// the system's window messages through one WindowProc, with a back buffer
// that keeps whatever was drawn until something draws over it.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include "platform/core/messages.h"
#include "platform/gui/geometry.h"
#include "platform/gui/gui_defs.h"
#include "platform/gui/menu_template.h"

class Dc;
class QTimer;
struct SendState;
class Rgn;

// Files dropped on a window (WM_DROPFILES's wParam).
struct DropFiles;
using HDROP = DropFiles*;
UINT DragQueryFileCount(HDROP drop);
// The index'th dropped file's path in code-page bytes.
std::string DragQueryFile(HDROP drop, UINT index);
// Where the files were dropped, in the window's client coordinates.
bool DragQueryPoint(HDROP drop, POINT* pt);

class Wnd : public QWidget, public msg::Target {
public:
    Wnd();
    ~Wnd() override;

    // Creates the window: a child of parent with WS_CHILD (rect in the
    // parent's client coordinates), else a top-level window owned by parent
    // (rect on the screen); WS_POPUP makes it frameless.
    virtual bool Create(Wnd* parent, const RECT& rect, DWORD style, UINT id = 0, DWORD exStyle = 0,
                        const std::string& text = {});
    bool DestroyWindow();
    HWND GetSafeHwnd() const { return m_hwnd; }
    static Wnd* FromHandle(HWND hwnd);
    DWORD GetStyle() const { return m_style; }
    DWORD GetExStyle() const { return m_exStyle; }
    // The class style: with CS_DBLCLKS a second quick press comes as
    // WM_LBUTTONDBLCLK, without it as another WM_LBUTTONDOWN.
    UINT GetClassStyle() const { return m_classStyle; }
    UINT GetDlgCtrlID() const { return m_id; }
    void SetDlgCtrlID(UINT id) { m_id = id; }
    // The parent of a child window, the owner of a top-level one.
    Wnd* GetParent() const;
    Wnd* GetOwner() const { return GetParent(); }
    Wnd* GetTopLevelParent();
    Wnd* GetDlgItem(UINT id) const;

    // Messages.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void Post(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Timers by id; ticks arrive as WM_TIMER. The interval is in the
    // system's milliseconds (see clk::).
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
    bool KillTimer(UINT_PTR id);
    bool StartTimer(UINT_PTR id, UINT elapseMs) override { return SetTimer(id, elapseMs) != 0; }
    bool StopTimer(UINT_PTR id) override { return KillTimer(id); }

    // Mouse capture: while set, every mouse message goes to this window.
    Wnd* SetCapture();
    static bool ReleaseCapture();
    static Wnd* GetCapture();

    // Geometry, in client coordinates of the parent for child windows and of
    // the screen for top-level ones.
    void MoveWindow(int x, int y, int w, int h, bool repaint = true);
    void MoveWindow(const RECT& r, bool repaint = true) {
        MoveWindow(r.left, r.top, r.Width(), r.Height(), repaint);
    }
    bool SetWindowPos(ZOrder z, int x, int y, int cx, int cy, UINT flags);
    void GetClientRect(RECT* r) const;
    RECT GetClientRect() const;
    void GetWindowRect(RECT* r) const;  // on the screen
    void ClientToScreen(POINT* p) const;
    void ClientToScreen(RECT* r) const;
    void ScreenToClient(POINT* p) const;
    void ScreenToClient(RECT* r) const;
    void CenterWindow(Wnd* alternate = nullptr);
    bool ShowWindow(int cmd);
    bool IsWindowVisible() const { return isVisible(); }
    bool EnableWindow(bool enable = true);
    bool IsWindowEnabled() const { return isEnabled(); }
    Wnd* SetFocus();
    static Wnd* GetFocus();
    // The window that the mouse was last over (or the capture).
    static Wnd* GetMouseWindow();
    // The active top-level window of the program, or null.
    static Wnd* GetActiveWindow();
    Wnd* SetActiveWindow();
    // The innermost window at a point of the screen, or null.
    static Wnd* WindowFromPoint(POINT screenPt);
    void SetForegroundWindow();
    void BringWindowToTop();
    virtual void SetWindowText(const std::string& text);
    virtual std::string GetWindowText() const;
    // The window's shape; nullptr restores the rectangle. Not owned.
    int SetWindowRgn(const Rgn* rgn, bool redraw = true);
    void DragAcceptFiles(bool accept = true);
    // Keys of this top-level window's table become WM_COMMAND (high word 1)
    // before they reach the focus window. Not owned; nullptr removes it.
    void SetAccelerators(const std::vector<Accel>* table) { m_accel = table; }

    // Drawing.
    Dc* GetDC();
    Dc* GetWindowDC() { return GetDC(); }
    int ReleaseDC(Dc* dc);
    void Invalidate(bool erase = true);
    void InvalidateRect(const RECT* r, bool erase = true);
    void InvalidateRgn(const Rgn* rgn, bool erase = true);
    void ValidateRect(const RECT* r);
    void UpdateWindow();
    void RedrawWindow() {
        Invalidate(true);
        UpdateWindow();
    }
    // The colour WM_ERASEBKGND fills with by default.
    void SetBackgroundColor(COLORREF c) { m_background = c; }
    COLORREF GetBackgroundColor() const { return m_background; }
    QImage& BackBuffer() { return m_buffer; }
    // Called by PaintDc: takes the pending paint region and erase flag.
    QRegion BeginPaintRegion(bool* erase);

protected:
    // Handlers; the defaults do what the system's default handling does.
    virtual int OnCreate() { return 0; }
    virtual void OnDestroy() {}
    virtual void PostNcDestroy() {}
    virtual void OnLButtonDown(UINT flags, POINT pt);
    virtual void OnLButtonUp(UINT flags, POINT pt);
    virtual void OnLButtonDblClk(UINT flags, POINT pt);
    virtual void OnRButtonDown(UINT flags, POINT pt);
    virtual void OnRButtonUp(UINT flags, POINT pt);
    virtual void OnMouseMove(UINT flags, POINT pt);
    virtual bool OnMouseWheel(UINT flags, short delta, POINT screenPt);
    virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT vk, UINT repeat, UINT flags);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnTimer(UINT_PTR id);
    virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnShowWindow(bool show, UINT status);
    virtual void OnClose();
    virtual bool OnSetCursor(Wnd* wnd, UINT hitTest, UINT message);
    virtual void OnDropFiles(HDROP drop);
    virtual void OnContextMenu(Wnd* wnd, POINT screenPt);
    virtual bool OnEraseBkgnd(Dc* dc);
    virtual void OnPaint();
    virtual void OnSetFocus(Wnd* old);
    virtual void OnKillFocus(Wnd* next);
    virtual void OnCaptureChanged(Wnd* wnd);
    // Keys before dispatch (accelerators, dialog keys); true when consumed.
    virtual bool PreTranslateKey(UINT message, UINT vk);

    // Qt's side.
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

    // Controls whose input goes to an inner Qt widget report its focus here.
    void NoteFocusIn();
    // Forwards a key that an inner Qt widget left alone to the dialog keys
    // of this window's ancestors; true when one took it.
    bool OfferKeyToAncestors(UINT message, UINT vk);

    bool m_destroying = false;
    // Changes the style bits under mask, as a control's own style message does.
    void SetStyleBits(DWORD mask, DWORD bits) { m_style = (m_style & ~mask) | (bits & mask); }
    // Set by the constructor of a class that registers its own class style.
    void SetClassStyle(UINT style) { m_classStyle = style; }

private:
    void RouteMouse(UINT message, QMouseEvent* e);
    void SyncBuffer();
    void SchedulePaint();
    void DoPaint();
    void ReportGeometry();
    void NcDrag(int hit, POINT screenPt);
    static void EndNcDrag();

    HWND m_hwnd = nullptr;
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    UINT m_classStyle = 0;
    UINT m_id = 0;
    QImage m_buffer;
    QRegion m_invalid;
    bool m_erase = false;
    bool m_paintQueued = false;
    bool m_dropFiles = false;
    COLORREF m_background = 0xFFFFFF;
    std::map<UINT_PTR, QTimer*> m_timers;
    QSize m_reportedSize{-1, -1};
    QPoint m_reportedPos{-100000, -100000};
    // A caption or size-grip drag run without the window manager.
    std::string m_text;
    // The owner of a top-level window; not its Qt parent, so that disabling
    // the owner leaves the owned windows usable.
    QPointer<Wnd> m_owner;
    const std::vector<Accel>* m_accel = nullptr;
    // Sends from other threads still waiting; ended when the window goes, so
    // that no sender waits for a window that will never answer.
    std::mutex m_sendMutex;
    std::vector<std::weak_ptr<SendState>> m_pendingSends;
    bool m_closing = false;

    friend class WndAccess;
};
