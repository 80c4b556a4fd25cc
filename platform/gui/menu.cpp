/*
 * Holds a popup menu as a plain list of items and builds Qt widgets from it only while it is being
 * tracked. The items come from a resource through LoadMenu and AddFrom, or one at a time through
 * AppendMenu and InsertMenu, and later calls reach them by position or by command id.
 * TrackPopupMenu has Fill copy them into a temporary QMenu, so a change to an item shows the next
 * time the menu opens. While a script is set, it answers in place of the widget and the calls are
 * recorded.
 */
#include "platform/gui/menu.h"

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QPixmap>
#include <QProxyStyle>
#include <QScreen>
#include <QShowEvent>

#include "platform/gui/menu_template.h"
#include "platform/gui/modal_run.h"
#include "platform/gui/placement.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/wnd.h"

namespace gui {
namespace {
std::function<UINT(const MenuTrackCall&)> g_script;
std::vector<MenuTrackCall> g_calls;
}  // namespace

void SetMenuScript(std::function<UINT(const MenuTrackCall&)> script) {
    g_script = std::move(script);
    // Cleared whether a script is set or removed, so each script starts with an empty record.
    g_calls.clear();
}

// This is the live record, not a copy: the next SetMenuScript empties it and further tracking adds
// to it.
const std::vector<MenuTrackCall>& MenuTrackCalls() {
    return g_calls;
}

}  // namespace gui

namespace {

// Failure needs a value of its own, since 0 is a valid former state: an item that was unchecked or
// enabled.
constexpr UINT kNotFound = static_cast<UINT>(-1);

// A long menu scrolls rather than running into columns across the screen;
// the rest comes from the program's style.
class ScrollingMenuStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_Menu_Scrollable) {
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// A popup menu that opens in the popup area, clear of the bar, stays there
// as Qt and the window system move it, and scrolls when it is taller than
// that area.
class PlacedMenu : public QMenu {
public:
    explicit PlacedMenu(QWidget* parent) : QMenu(parent) {
        auto* style = new ScrollingMenuStyle;
        // A widget does not take ownership of the style set on it; as a child of the menu, the
        // style is deleted along with it.
        style->setParent(this);
        setStyle(style);
    }
    // The size before sizeHint raises the height; TrackPopupMenu aligns the menu by this one.
    QSize NaturalSize() const { return QMenu::sizeHint(); }
    // Qt cuts and scrolls only a menu taller than the screen; one taller
    // than the popup area is made to ask for more, then cut to the area
    // once placed.
    QSize sizeHint() const override {
        QSize s = QMenu::sizeHint();
        const QScreen* on = screen();
        if (on != nullptr && s.height() > gui::PopupArea().Height()) {
            // With a popup area 1000 high on a screen of 1080, a menu of 1020 asks for 1081, just
            // enough for Qt to treat it as too tall.
            s.setHeight(std::max(s.height(), on->geometry().height() + 1));
        }
        return s;
    }

protected:
    void showEvent(QShowEvent* e) override {
        QMenu::showEvent(e);
        // A spontaneous show comes from the window system, as when a window is restored, and is no
        // new opening to place.
        if (!e->spontaneous()) {
            gui::KeepInPopupArea(this);
        }
    }
};

// Calls itself for submenus, whose widgets are children of the menu above and are deleted with it.
// Items keep their order, and a popup item without a menu behind it becomes an ordinary entry.
void Fill(QMenu* qm, const Menu& menu) {
    for (const Menu::Item& item : menu.Items()) {
        if (item.flags & MF_SEPARATOR) {
            qm->addSeparator();
            continue;
        }
        if ((item.flags & MF_POPUP) && item.sub) {
            // Made here rather than by QMenu, so that submenus also scroll and stay in the popup
            // area.
            QMenu* sub = new PlacedMenu(qm);
            sub->setTitle(ToQString(item.text));
            qm->addMenu(sub);
            sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
            Fill(sub, *item.sub);
            continue;
        }
        QAction* a = (item.flags & MF_BITMAP) && !item.bitmap.IsNull()
                         ? qm->addAction(QIcon(QPixmap::fromImage(item.bitmap.Image())), QString())
                         : qm->addAction(ToQString(item.text));
        // TrackPopupMenu reads the command back from here once the user has chosen.
        a->setData(item.id);
        // setChecked has no effect on an action that is not checkable, so this comes first. A
        // click may toggle the action, but the item's own flags change only through calls on the
        // menu.
        a->setCheckable(item.flags & MF_CHECKED);
        a->setChecked(item.flags & MF_CHECKED);
        a->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    }
}

}  // namespace

bool Menu::CreatePopupMenu() {
    m_items.clear();
    m_created = true;
    return true;
}

void Menu::AddFrom(const std::vector<MenuItemTemplate>& items) {
    for (const MenuItemTemplate& t : items) {
        Item item;
        item.flags = t.flags;
        item.id = t.id;
        item.text = t.text;
        if (t.flags & MF_POPUP) {
            // ownedSub keeps a resource's submenu alive, while sub is the pointer the rest of the
            // code reads; a submenu lent by the caller sets only sub. Copies of a menu therefore
            // share the submenus that came from a resource.
            item.ownedSub = std::make_shared<Menu>();
            item.ownedSub->CreatePopupMenu();
            item.ownedSub->AddFrom(t.items);
            item.sub = item.ownedSub.get();
        }
        m_items.push_back(std::move(item));
    }
}

bool Menu::LoadMenu(UINT id) {
    const MenuTemplate* t = ResourceStore::Get().LoadMenu(id);
    // Checked before anything is cleared, so a failed load leaves the present items as they were.
    if (!t) {
        return false;
    }
    CreatePopupMenu();
    AddFrom(t->items);
    return true;
}

void Menu::DestroyMenu() {
    m_items.clear();
    m_created = false;
}

bool Menu::AppendMenu(UINT flags, UINT_PTR idOrSub, const std::string& text) {
    return InsertMenu(static_cast<UINT>(m_items.size()), flags | MF_BYPOSITION, idOrSub, text);
}

// Adds the item directly, since InsertMenu has no way to carry a picture. The bitmap is copied
// into the item; with a null one Fill falls back to the text, which is empty here.
bool Menu::AppendMenu(UINT flags, UINT id, const Bitmap* bitmap) {
    Item item;
    item.flags = flags | MF_BITMAP;
    item.id = id;
    if (bitmap) {
        item.bitmap = *bitmap;
    }
    m_items.push_back(std::move(item));
    return true;
}

bool Menu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrSub, const std::string& text) {
    Item item;
    // MF_BYPOSITION only says how to read position, so it is not kept as part of the item's state.
    item.flags = flags & ~MF_BYPOSITION;
    item.text = text;
    if (flags & MF_POPUP) {
        // The same argument is a menu pointer for a popup and a command id for the rest, so a
        // popup's id stays 0.
        item.sub = reinterpret_cast<Menu*>(idOrSub);
    } else {
        item.id = static_cast<UINT>(idOrSub);
    }
    std::size_t at = m_items.size();
    if (flags & MF_BYPOSITION) {
        // A position past the end appends: 7 in a menu of 3 items becomes 3.
        at = std::min<std::size_t>(position, m_items.size());
    } else {
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            // Looks at this menu only, not its submenus, and passes over popups, whose id is no
            // command.
            if (m_items[i].id == position && !(m_items[i].flags & MF_POPUP)) {
                at = i;
                break;
            }
        }
    }
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return true;
}

Menu::Item* Menu::Find(UINT item, UINT flags) {
    return const_cast<Item*>(static_cast<const Menu*>(this)->Find(item, flags));
}

// A position counts within this menu only, while an id is also looked for in submenus, depth
// first, and the first match wins. Popups and separators are not matched by id. The pointer holds
// only until the items of the menu it points into change.
const Menu::Item* Menu::Find(UINT item, UINT flags) const {
    if (flags & MF_BYPOSITION) {
        return item < m_items.size() ? &m_items[item] : nullptr;
    }
    for (const Item& i : m_items) {
        if (!(i.flags & (MF_POPUP | MF_SEPARATOR)) && i.id == item) {
            return &i;
        }
        if (i.sub) {
            if (const Item* found = i.sub->Find(item, flags)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Unlike Find, does not enter submenus, and a popup can be removed only by position. A submenu
// lent by the caller is left alone; one from a resource goes with its last owner.
bool Menu::DeleteMenu(UINT position, UINT flags) {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const bool hit = (flags & MF_BYPOSITION)
                             ? i == position
                             : (m_items[i].id == position && !(m_items[i].flags & MF_POPUP));
        if (hit) {
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

// flags does two jobs: it says how to find the item and gives the new mark, so leaving out
// MF_CHECKED unchecks it.
UINT Menu::CheckMenuItem(UINT item, UINT flags) {
    Item* i = Find(item, flags);
    if (!i) {
        return kNotFound;
    }
    const UINT old = i->flags & MF_CHECKED;
    i->flags = (i->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}

UINT Menu::EnableMenuItem(UINT item, UINT flags) {
    Item* i = Find(item, flags);
    if (!i) {
        return kNotFound;
    }
    const UINT old = i->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, so flags with neither of them enables the item.
    i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT Menu::GetMenuState(UINT item, UINT flags) const {
    const Item* i = Find(item, flags);
    return i ? i->flags : kNotFound;
}

std::string Menu::GetMenuString(UINT item, UINT flags) const {
    const Item* i = Find(item, flags);
    return i ? i->text : std::string();
}

bool Menu::ModifyMenu(UINT item, UINT flags, UINT newId, const std::string& text) {
    Item* i = Find(item, flags);
    if (!i) {
        return false;
    }
    // The flags are replaced, not merged: a check mark or greying that the caller does not pass
    // again is lost.
    i->flags = flags & ~MF_BYPOSITION;
    i->id = newId;
    i->text = text;
    return true;
}

// Gives null for an item without a submenu as well as for a bad position. The menu stays owned by
// the item or by whoever lent it.
Menu* Menu::GetSubMenu(int position) const {
    if (position < 0 || position >= static_cast<int>(m_items.size())) {
        return nullptr;
    }
    return m_items[static_cast<std::size_t>(position)].sub;
}

UINT Menu::GetMenuItemID(int position) const {
    if (position < 0 || position >= static_cast<int>(m_items.size())) {
        return kNotFound;
    }
    const Item& i = m_items[static_cast<std::size_t>(position)];
    return (i.flags & MF_POPUP) ? kNotFound : i.id;
}

UINT Menu::TrackPopupMenu(UINT flags, int x, int y, Wnd* wnd, const RECT*) {
    UINT chosen = 0;
    if (gui::g_script) {
        gui::MenuTrackCall call{this, flags, x, y};
        gui::g_calls.push_back(call);
        // Runs a copy, because the script may itself call SetMenuScript, which would replace the
        // function while it is running.
        auto script = gui::g_script;
        chosen = script(call);
    } else {
        PlacedMenu qm(wnd);
        Fill(&qm, *this);
        const QSize s = qm.NaturalSize();
        // For a menu 200 wide and x = 500, centring starts it at 400 and right alignment at 300;
        // the vertical flags do the same with the height.
        if (flags & TPM_CENTERALIGN) {
            x -= s.width() / 2;
        } else if (flags & TPM_RIGHTALIGN) {
            x -= s.width();
        }
        if (flags & TPM_VCENTERALIGN) {
            y -= s.height() / 2;
        } else if (flags & TPM_BOTTOMALIGN) {
            y -= s.height();
        }
        const gui::ModalRun run([&qm] { qm.close(); });
        // If the run has already ended the menu is not opened at all, which counts as nothing
        // chosen, just as when the user dismisses it.
        QAction* a = run.Ended() ? nullptr : qm.exec(QPoint(x, y));
        if (a != nullptr) {
            chosen = a->data().toUInt();
        }
    }
    if (flags & TPM_RETURNCMD) {
        return chosen;
    }
    if (chosen != 0 && wnd) {
        // Posted rather than sent, so the command is handled after this call has returned and the
        // temporary menu is gone.
        wnd->PostMessage(WM_COMMAND, chosen, 0);
    }
    // Without TPM_RETURNCMD the result is 1 even when nothing was chosen, so it does not tell
    // whether a command was posted.
    return 1;
}
