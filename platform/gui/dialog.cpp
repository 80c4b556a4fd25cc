#include "platform/gui/dialog.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "platform/core/log.h"
#include "platform/gui/after_handlers.h"
#include "platform/gui/bitmap_button.h"
#include "platform/gui/button.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/edit.h"
#include "platform/gui/list_box.h"
#include "platform/gui/list_view.h"
#include "platform/gui/modal_run.h"
#include "platform/gui/placement.h"
#include "platform/gui/progress_ctrl.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/static_ctrl.h"

namespace {

std::map<std::string, Dialog::ControlFactory>& Factories() {
    static std::map<std::string, Dialog::ControlFactory> factories;
    return factories;
}

std::function<void(Dialog&)> g_modalHook;

// The system's dialog face colour.
constexpr COLORREF kDialogFace = 0xC0C0C0;

}  // namespace

Dialog::Dialog(UINT templateId, Wnd* parent) : m_templateId(templateId), m_parent(parent) {
    SetBackgroundColor(kDialogFace);
}

Dialog::~Dialog() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

void Dialog::RegisterControlClass(const std::string& name, ControlFactory factory) {
    Factories()[name] = std::move(factory);
}

void Dialog::SetModalHook(std::function<void(Dialog&)> hook) {
    g_modalHook = std::move(hook);
}

void Dialog::BindControl(UINT id, Wnd* control) {
    m_bound[id] = control;
}

Wnd* Dialog::MakeControl(const DlgItemTemplate& item) {
    if (auto it = m_bound.find(item.id); it != m_bound.end() && it->second) {
        return it->second;
    }
    std::unique_ptr<Wnd> made;
    const std::string& c = item.className;
    if (c == "BUTTON") {
        const DWORD kind = item.style & BS_TYPEMASK;
        if (kind == BS_OWNERDRAW || (item.style & BS_BITMAP)) {
            made = std::make_unique<BitmapButton>();
        } else {
            made = std::make_unique<Button>();
        }
    } else if (c == "EDIT") {
        made = std::make_unique<Edit>();
    } else if (c == "STATIC") {
        made = std::make_unique<StaticCtrl>();
    } else if (c == "LISTBOX") {
        made = std::make_unique<ListBox>();
    } else if (c == "COMBOBOX") {
        made = std::make_unique<ComboBox>();
    } else if (c == "SysListView32") {
        made = std::make_unique<ListView>();
    } else if (c == "msctls_progress32") {
        made = std::make_unique<ProgressCtrl>();
    } else if (auto f = Factories().find(c); f != Factories().end()) {
        made.reset(f->second());
    } else {
        made = std::make_unique<Wnd>();
    }
    m_owned.push_back(std::move(made));
    return m_owned.back().get();
}

namespace {

// The cell heights, at 96 dots per inch, of the faces the templates name,
// with the hinted heights of the faces the dialogs were laid out in. The
// faces standing in for them carry no such table, and their own height
// (14 for Arial 9) sets a template's controls a pixel in 15 higher than the
// places the windows draw their own parts at.
struct TemplateFaceHeight {
    const char* face;
    int points;
    int height;
};
constexpr TemplateFaceHeight kTemplateFaceHeights[] = {
    {"Arial", 9, 15},
    {"Arial", 10, 16},
    {"MS PGothic", 9, 12},
};

int TemplateCellHeight(const QFont& font, int measured) {
    const int px = font.pixelSize();
    if (px <= 0) {
        return measured;
    }
    const int points = (px * 72 + Font::kLogPixels / 2) / Font::kLogPixels;
    for (const TemplateFaceHeight& f : kTemplateFaceHeights) {
        if (points == f.points &&
            font.family().compare(QLatin1String(f.face), Qt::CaseInsensitive) == 0) {
            return MulDivRounded(f.height, Font::kLogPixels, 96);
        }
    }
    return measured;
}

}  // namespace

DialogBaseUnits Dialog::BaseUnitsOf(const Font& font) {
    const QFontMetrics metrics(font.QtFont());
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The widths stay as measured: the stand-in faces are metric-compatible
    // across.
    return {(letters / 26 + 1) / 2, TemplateCellHeight(font.QtFont(), metrics.height())};
}

bool Dialog::Build(Wnd* owner) {
    const DialogTemplate* t =
        m_ownTemplate ? &*m_ownTemplate : ResourceStore::Get().LoadDialog(m_templateId);
    if (!t) {
        logs::Write("dialog template " + std::to_string(m_templateId) + " is missing");
        return false;
    }
    // Controls of an earlier run of this dialog went with its window.
    m_owned.clear();
    // The template's font (Arial 9 on most of the system's dialogs) sets
    // the size of its dialog units.
    m_font.CreatePointFont(t->pointSize * 10, t->face);
    m_units = BaseUnitsOf(m_font);
    RECT r = ::MapDialogRect(t->rect, m_units);
    const int w = r.Width(), h = r.Height();
    if (t->style & DS_CENTERMOUSE) {
        // Centred on the pointer, kept on the screen it is on, then moved
        // by the placement rule.
        const QPoint at = QCursor::pos();
        QScreen* screen = QGuiApplication::screenAt(at);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        const int x =
            std::clamp(at.x() - w / 2, area.left(), std::max(area.left(), area.right() + 1 - w));
        const int y =
            std::clamp(at.y() - h / 2, area.top(), std::max(area.top(), area.bottom() + 1 - h));
        r = gui::PlaceByRule({x, y, x + w, y + h});
    } else if (t->style & DS_CENTER) {
        // Centred in the work area, then moved by the placement rule.
        r = gui::CentredOn({0, 0, w, h}, nullptr);
    } else {
        // The template's own place: from the owner's client origin, or on
        // the screen when the dialog has no owner.
        POINT origin{0, 0};
        if (owner) {
            owner->ClientToScreen(&origin);
        }
        r = {origin.x + r.left, origin.y + r.top, 0, 0};
    }
    r.right = r.left + w;
    r.bottom = r.top + h;
    // A template at (0, 0) that asks for no centring gives the dialog no
    // place of its own: unless its initialisation places it, it opens
    // centred on the window it is raised from.
    const bool placeless =
        !(t->style & (DS_CENTER | DS_CENTERMOUSE)) && t->rect.left == 0 && t->rect.top == 0;
    DWORD style = (t->style | WS_POPUP) & ~(WS_VISIBLE | WS_CHILD);
    if (!Create(owner, r, style, 0, t->exStyle | WS_EX_TOOLWINDOW, t->caption)) {
        return false;
    }
    HWND first = nullptr;
    for (const DlgItemTemplate& item : t->items) {
        Wnd* control = MakeControl(item);
        if (!control->Create(this, ::MapDialogRect(item.rect, m_units), item.style, item.id,
                             item.exStyle, item.text)) {
            logs::Write("dialog " + std::to_string(m_templateId) + ": control " +
                        std::to_string(item.id) + " was not created");
            continue;
        }
        if (auto* ctl = dynamic_cast<Control*>(control)) {
            ctl->SetFont(&m_font);
        }
        if (auto* b = dynamic_cast<Button*>(control); b && b->IsDefault()) {
            m_defId = item.id;
        }
        if (!first && (item.style & WS_TABSTOP)) {
            first = control->GetSafeHwnd();
        }
    }
    RECT before{};
    GetWindowRect(&before);
    const bool focusFirst = SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0) != 0;
    if (placeless && GetSafeHwnd()) {
        RECT now{};
        GetWindowRect(&now);
        if (now.left == before.left && now.top == before.top) {
            const RECT placed = gui::CentredOn(now, gui::RaisingWindow(owner));
            SetWindowPos(ZOrder::kNone, placed.left, placed.top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    for (QObject* o : children()) {
        if (auto* ctl = dynamic_cast<Control*>(o)) {
            ctl->RefreshColors();
        }
    }
    if (focusFirst && first) {
        if (Wnd* f = FromHandle(first)) {
            f->SetFocus();
        }
    }
    if (t->style & WS_VISIBLE) {
        ShowWindow(SW_SHOW);
    }
    return true;
}

int Dialog::DoModal() {
    Wnd* owner = m_parent ? m_parent->GetTopLevelParent() : nullptr;
    m_modal = true;
    m_ended = false;
    m_result = -1;
    if (!Build(owner)) {
        m_modal = false;
        return -1;
    }
    // A quit request ends it as its Cancel does, whether it runs already
    // or opens after the request.
    const gui::ModalRun run(
        [this] {
            SendMessage(WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), 0);
            if (!m_ended) {
                EndDialog(IDCANCEL);
            }
        },
        this);
    // Every other window of the program takes no input while the dialog
    // runs, whether the dialog was given an owner or not.
    std::vector<QPointer<Wnd>> disabled;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* wnd = dynamic_cast<Wnd*>(w);
        if (wnd != nullptr && wnd != this && wnd->GetSafeHwnd() && wnd->IsWindowEnabled()) {
            disabled.emplace_back(wnd);
        }
    }
    // The owner first, so that it is the last to come back.
    if (auto it = std::find(disabled.begin(), disabled.end(), QPointer<Wnd>(owner));
        it != disabled.end()) {
        std::rotate(disabled.begin(), it, it + 1);
    }
    for (const QPointer<Wnd>& w : disabled) {
        w->EnableWindow(false);
    }
    if (!m_ended) {
        ShowWindow(SW_SHOW);
        // A modal dialog takes the activation, as its keys go to it; without
        // a window manager nothing else gives it.
        if (GetSafeHwnd() && !m_ended) {
            activateWindow();
        }
        // A press on a window that takes no input while the dialog runs
        // activates that window where no window manager keeps the activation
        // on the dialog, and the keys would go to a window that takes none:
        // the activation goes back to the dialog (or to a box it opened) at
        // once. The innermost dialog running (the one still enabled) takes it
        // back, also from a window an outer dialog disabled before it opened.
        const QMetaObject::Connection reclaim = QObject::connect(
            qApp, &QGuiApplication::focusWindowChanged, this, gui::Counted([this](QWindow* now) {
                if (now == nullptr || m_ended || !GetSafeHwnd() || !isEnabled()) {
                    return;
                }
                const QList<QWidget*> tops = QApplication::topLevelWidgets();
                const bool dead = std::any_of(tops.begin(), tops.end(), [this, now](QWidget* w) {
                    return w != this && w->windowHandle() == now && !w->isEnabled() &&
                           dynamic_cast<Wnd*>(w) != nullptr;
                });
                if (!dead) {
                    return;
                }
                QTimer::singleShot(0, this, gui::Counted([this] {
                                       if (m_ended || !GetSafeHwnd()) {
                                           return;
                                       }
                                       QWidget* box = QApplication::activeModalWidget();
                                       (box != nullptr ? box : this)->activateWindow();
                                   }));
            }));
        if (g_modalHook) {
            QTimer::singleShot(0, this, gui::Counted([this] {
                                   if (g_modalHook && !m_ended) {
                                       g_modalHook(*this);
                                   }
                               }));
        }
        msg::GetPump().WaitWhilePumping([this] { return m_ended || !GetSafeHwnd(); }, -1);
        QObject::disconnect(reclaim);
    }
    // The windows come back before the dialog goes, the owner last, so that
    // it gets the activation.
    for (auto it = disabled.rbegin(); it != disabled.rend(); ++it) {
        if (*it) {
            (*it)->EnableWindow(true);
        }
    }
    if (GetSafeHwnd()) {
        ShowWindow(SW_HIDE);
        DestroyWindow();
    }
    m_modal = false;
    return m_result;
}

bool Dialog::CreateModeless(Wnd* parent) {
    if (parent) {
        m_parent = parent;
    }
    m_modal = false;
    m_ended = false;
    return Build(m_parent ? m_parent->GetTopLevelParent() : nullptr);
}

void Dialog::EndDialog(int result) {
    m_result = result;
    m_ended = true;
    if (!m_modal) {
        ShowWindow(SW_HIDE);
    }
    msg::WakePump();
}

bool Dialog::OnInitDialog() {
    return true;
}
void Dialog::OnOK() {
    EndDialog(IDOK);
}
void Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}
void Dialog::OnClose() {
    SendMessage(WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), 0);
}

LRESULT Dialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog() ? 1 : 0;
        case DM_SETDEFID:
            SetDefID(static_cast<UINT>(wParam));
            return 1;
        case DM_GETDEFID:
            return MAKELONG(static_cast<WORD>(m_defId), 0x534B);  // DC_HASDEFID
        case WM_COMMAND: {
            if (OnCommand(wParam, lParam)) {
                return 0;
            }
            const WORD id = LOWORD(wParam);
            const WORD code = HIWORD(wParam);
            if (code == BN_CLICKED && id == IDOK) {
                OnOK();
                return 0;
            }
            if (code == BN_CLICKED && id == IDCANCEL) {
                OnCancel();
                return 0;
            }
            return 0;
        }
        default:
            return Wnd::WindowProc(message, wParam, lParam);
    }
}

bool Dialog::PreTranslateKey(UINT message, UINT vk) {
    if (message != WM_KEYDOWN) {
        return false;
    }
    if (vk == VK_RETURN) {
        Wnd* target = GetDlgItem(m_defId);
        if (m_defId == IDOK || m_defId == IDCANCEL || (target && target->IsWindowEnabled())) {
            if (!target || target->IsWindowEnabled()) {
                SendMessage(WM_COMMAND, MAKELONG(static_cast<WORD>(m_defId), BN_CLICKED),
                            reinterpret_cast<LPARAM>(target ? target->GetSafeHwnd() : nullptr));
            }
        }
        return true;
    }
    if (vk == VK_ESCAPE) {
        Wnd* cancel = GetDlgItem(IDCANCEL);
        if (!cancel || cancel->IsWindowEnabled()) {
            SendMessage(WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED),
                        reinterpret_cast<LPARAM>(cancel ? cancel->GetSafeHwnd() : nullptr));
        }
        return true;
    }
    return false;
}

void Dialog::SetDefID(UINT id) {
    if (auto* old = dynamic_cast<Button*>(GetDlgItem(m_defId)); old && old->IsDefault()) {
        old->SetButtonStyle(BS_PUSHBUTTON);
    }
    m_defId = id;
    if (auto* now = dynamic_cast<Button*>(GetDlgItem(id))) {
        const DWORD kind = now->GetStyle() & BS_TYPEMASK;
        if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
            now->SetButtonStyle(BS_DEFPUSHBUTTON);
        }
    }
}

void Dialog::SetDlgItemText(UINT id, const std::string& text) {
    if (Wnd* w = GetDlgItem(id)) {
        w->SetWindowText(text);
    }
}

std::string Dialog::GetDlgItemText(UINT id) const {
    Wnd* w = GetDlgItem(id);
    return w ? w->GetWindowText() : std::string();
}

void Dialog::SetDlgItemInt(UINT id, int value) {
    SetDlgItemText(id, std::to_string(value));
}

int Dialog::GetDlgItemInt(UINT id) const {
    const std::string s = GetDlgItemText(id);
    return static_cast<int>(std::strtol(s.c_str(), nullptr, 10));
}

void Dialog::CheckDlgButton(UINT id, int check) {
    if (auto* b = dynamic_cast<Button*>(GetDlgItem(id))) {
        b->SetCheck(check);
    }
}

UINT Dialog::IsDlgButtonChecked(UINT id) const {
    auto* b = dynamic_cast<Button*>(GetDlgItem(id));
    return b ? static_cast<UINT>(b->GetCheck()) : 0;
}

void Dialog::CheckRadioButton(UINT first, UINT last, UINT check) {
    for (UINT id = first; id <= last; ++id) {
        CheckDlgButton(id, id == check ? BST_CHECKED : BST_UNCHECKED);
    }
}
