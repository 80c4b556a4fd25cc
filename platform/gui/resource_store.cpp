/*
 * Reads strings, dialogs, menus, accelerators, bitmaps and cursors from files under one root
 * directory and hands them out by numeric id. The tables are parsed on the first request and kept
 * until SetRoot drops them, while images are read again at each call. One mutex guards the root
 * and the tables: a lookup takes it, fills the table if needed, then searches. The functions that
 * fill a table rely on that lock being held, so they read m_root directly instead of calling
 * Root(), which locks too.
 */
#include "platform/gui/resource_store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/core/log.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"

namespace {

struct Named {
    const char* name;
    DWORD value;
};

// Lookup goes by name alone, and the same bit serves different control classes: BS_LEFT,
// ES_NOHIDESEL and LBS_NOINTEGRALHEIGHT are all 0x0100. Nothing here checks that a style suits the
// class it is used with.
constexpr Named kStyles[] = {
    {"WS_OVERLAPPED", WS_OVERLAPPED},
    {"WS_POPUP", WS_POPUP},
    {"WS_CHILD", WS_CHILD},
    {"WS_VISIBLE", WS_VISIBLE},
    {"WS_DISABLED", WS_DISABLED},
    {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
    {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
    {"WS_CAPTION", WS_CAPTION},
    {"WS_BORDER", WS_BORDER},
    {"WS_DLGFRAME", WS_DLGFRAME},
    {"WS_VSCROLL", WS_VSCROLL},
    {"WS_HSCROLL", WS_HSCROLL},
    {"WS_SYSMENU", WS_SYSMENU},
    {"WS_THICKFRAME", WS_THICKFRAME},
    {"WS_GROUP", WS_GROUP},
    {"WS_TABSTOP", WS_TABSTOP},
    {"WS_MINIMIZEBOX", WS_MINIMIZEBOX},
    {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
    {"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW},
    {"WS_EX_TOPMOST", WS_EX_TOPMOST},
    {"WS_EX_ACCEPTFILES", WS_EX_ACCEPTFILES},
    {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW},
    {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE},
    {"WS_EX_TRANSPARENT", WS_EX_TRANSPARENT},
    {"DS_MODALFRAME", DS_MODALFRAME},
    {"DS_CENTER", DS_CENTER},
    {"DS_CENTERMOUSE", DS_CENTERMOUSE},
    {"DS_SETFONT", DS_SETFONT},
    {"DS_3DLOOK", 0x0004},
    {"DS_FIXEDSYS", 0x0008},
    {"DS_SETFOREGROUND", 0x0200},
    {"DS_CONTROL", 0x0400},
    {"DS_SYSMODAL", 0x0002},
    {"DS_ABSALIGN", 0x0001},
    {"BS_PUSHBUTTON", BS_PUSHBUTTON},
    {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
    {"BS_CHECKBOX", BS_CHECKBOX},
    {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
    {"BS_RADIOBUTTON", BS_RADIOBUTTON},
    {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
    {"BS_GROUPBOX", BS_GROUPBOX},
    {"BS_OWNERDRAW", BS_OWNERDRAW},
    {"BS_BITMAP", BS_BITMAP},
    {"BS_LEFT", 0x0100},
    {"BS_RIGHT", 0x0200},
    {"BS_CENTER", 0x0300},
    {"BS_FLAT", 0x8000},
    {"BS_MULTILINE", 0x2000},
    {"BS_PUSHLIKE", 0x1000},
    {"ES_LEFT", ES_LEFT},
    {"ES_CENTER", ES_CENTER},
    {"ES_RIGHT", ES_RIGHT},
    {"ES_MULTILINE", ES_MULTILINE},
    {"ES_PASSWORD", ES_PASSWORD},
    {"ES_AUTOVSCROLL", ES_AUTOVSCROLL},
    {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
    {"ES_READONLY", ES_READONLY},
    {"ES_WANTRETURN", ES_WANTRETURN},
    {"ES_NUMBER", ES_NUMBER},
    {"ES_NOHIDESEL", 0x0100},
    {"ES_UPPERCASE", 0x0008},
    {"SS_LEFT", SS_LEFT},
    {"SS_CENTER", SS_CENTER},
    {"SS_RIGHT", SS_RIGHT},
    {"SS_BITMAP", SS_BITMAP},
    {"SS_NOTIFY", SS_NOTIFY},
    {"SS_CENTERIMAGE", SS_CENTERIMAGE},
    {"SS_SUNKEN", SS_SUNKEN},
    {"SS_LEFTNOWORDWRAP", 0x000C},
    {"SS_NOPREFIX", 0x0080},
    {"SS_ETCHEDFRAME", 0x0012},
    {"SS_BLACKFRAME", 0x0007},
    {"SS_REALSIZEIMAGE", 0x0800},
    {"LBS_NOTIFY", LBS_NOTIFY},
    {"LBS_SORT", LBS_SORT},
    {"LBS_MULTIPLESEL", LBS_MULTIPLESEL},
    {"LBS_EXTENDEDSEL", LBS_EXTENDEDSEL},
    {"LBS_NOINTEGRALHEIGHT", 0x0100},
    {"LBS_HASSTRINGS", 0x0040},
    {"LBS_OWNERDRAWFIXED", 0x0010},
    {"CBS_SIMPLE", CBS_SIMPLE},
    {"CBS_DROPDOWN", CBS_DROPDOWN},
    {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
    {"CBS_SORT", CBS_SORT},
    {"CBS_AUTOHSCROLL", 0x0040},
    {"CBS_HASSTRINGS", 0x0200},
    {"LVS_REPORT", LVS_REPORT},
    {"LVS_SINGLESEL", LVS_SINGLESEL},
    {"LVS_SHOWSELALWAYS", LVS_SHOWSELALWAYS},
    {"LVS_NOSORTHEADER", LVS_NOSORTHEADER},
    {"LVS_SORTASCENDING", 0x0010},
    {"PBS_SMOOTH", PBS_SMOOTH},
};

// Function keys and single characters are absent here because VirtualKeyValue computes them.
constexpr Named kKeys[] = {
    {"VK_BACK", VK_BACK},     {"VK_TAB", VK_TAB},         {"VK_RETURN", VK_RETURN},
    {"VK_SHIFT", VK_SHIFT},   {"VK_CONTROL", VK_CONTROL}, {"VK_MENU", VK_MENU},
    {"VK_ESCAPE", VK_ESCAPE}, {"VK_SPACE", VK_SPACE},     {"VK_PRIOR", VK_PRIOR},
    {"VK_NEXT", VK_NEXT},     {"VK_END", VK_END},         {"VK_HOME", VK_HOME},
    {"VK_LEFT", VK_LEFT},     {"VK_UP", VK_UP},           {"VK_RIGHT", VK_RIGHT},
    {"VK_DOWN", VK_DOWN},     {"VK_INSERT", VK_INSERT},   {"VK_DELETE", VK_DELETE},
};

// A file that cannot be opened reads as empty, so the JSON and cursor loaders end up with an empty
// table instead of an error.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

// Templates hold code-page 932 bytes, while JSON strings arrive as QString; UTF-8 is the step
// between.
std::string Cp(const QString& s) {
    return cp932::FromUtf8(s.toStdString());
}

// ORs the named bits together. A value that is not an array counts as an empty list and gives 0.
// An unknown name is logged with its place and adds no bits, so the rest of the dialog still
// loads.
DWORD Styles(const QJsonValue& v, const std::string& where) {
    DWORD out = 0;
    for (const QJsonValue& item : v.toArray()) {
        const std::string name = item.toString().toStdString();
        DWORD value = 0;
        if (!ResourceStore::StyleValue(name, &value)) {
            logs::Write("resources: unknown style " + name + " in " + where);
        }
        out |= value;
    }
    return out;
}

// "NOT WS_VISIBLE" in a control's style list removes a style the control
// would have by default.
DWORD Removed(const QJsonValue& v) {
    DWORD out = 0;
    for (const QJsonValue& item : v.toArray()) {
        const QString s = item.toString();
        if (s.startsWith(QStringLiteral("NOT "))) {
            DWORD value = 0;
            // StyleValue sets 0 for a name it does not know, so such an entry removes nothing.
            ResourceStore::StyleValue(s.mid(4).toStdString(), &value);
            out |= value;
        }
    }
    return out;
}

// The JSON holds x, y, width and height, but RECT holds edges: [10, 20, 50, 14] becomes {10, 20,
// 60, 34}. Missing or non-numeric entries count as 0.
RECT Rect(const QJsonValue& v) {
    const QJsonArray a = v.toArray();
    const int x = a.size() > 0 ? a[0].toInt() : 0;
    const int y = a.size() > 1 ? a[1].toInt() : 0;
    const int w = a.size() > 2 ? a[2].toInt() : 0;
    const int h = a.size() > 3 ? a[3].toInt() : 0;
    return {x, y, x + w, y + h};
}

// Builds one menu level and calls itself for submenus, so the nesting of the JSON becomes the
// nesting of the templates. Flag names other than the three tested are ignored.
std::vector<MenuItemTemplate> MenuItems(const QJsonArray& items) {
    std::vector<MenuItemTemplate> out;
    for (const QJsonValue& v : items) {
        const QJsonObject o = v.toObject();
        MenuItemTemplate item;
        // A separator carries only its flag; any text, id or submenu given with it is not read.
        if (o.value(QStringLiteral("separator")).toBool()) {
            item.flags = MF_SEPARATOR;
            out.push_back(item);
            continue;
        }
        item.text = Cp(o.value(QStringLiteral("text")).toString());
        item.id = static_cast<UINT>(o.value(QStringLiteral("id")).toInt());
        for (const QJsonValue& f : o.value(QStringLiteral("flags")).toArray()) {
            const QString name = f.toString();
            if (name == QStringLiteral("CHECKED")) {
                item.flags |= MF_CHECKED;
            } else if (name == QStringLiteral("GRAYED")) {
                item.flags |= MF_GRAYED;
            } else if (name == QStringLiteral("DISABLED")) {
                item.flags |= MF_DISABLED;
            }
        }
        // The presence of the key decides, not its content: an empty "items" array still makes the
        // entry a popup.
        if (o.contains(QStringLiteral("items"))) {
            item.flags |= MF_POPUP;
            item.items = MenuItems(o.value(QStringLiteral("items")).toArray());
        }
        out.push_back(std::move(item));
    }
    return out;
}

}  // namespace

ResourceStore& ResourceStore::Get() {
    static ResourceStore store;
    return store;
}

// Clearing the tables makes the next lookup read from the new root. It also destroys the
// templates, so pointers obtained earlier from LoadDialog, LoadMenu or LoadAccelerators must not
// be used after this call.
void ResourceStore::SetRoot(const QString& root) {
    std::lock_guard lock(m_mutex);
    m_root = root;
    m_strings.reset();
    m_dialogs.reset();
    m_menus.reset();
    // The accelerators have no loaded mark of their own; resetting m_menus is what makes both be
    // read again.
    m_accels.clear();
    m_hotSpots.reset();
}

QString ResourceStore::Root() const {
    std::lock_guard lock(m_mutex);
    return m_root;
}

// Writes *value on every path, so value must not be null. A name starting with "NOT " yields 0 but
// returns true: Styles then adds nothing and logs nothing for "NOT WS_VISIBLE", and Removed
// handles the entry. Matching is exact, including case.
bool ResourceStore::StyleValue(const std::string& name, DWORD* value) {
    for (const auto& s : kStyles) {
        if (name == s.name) {
            *value = s.value;
            return true;
        }
    }
    *value = 0;
    return name.rfind("NOT ", 0) == 0;
}

// Tries the table of names, then function keys, then a single character, and gives 0 when none
// fits.
int ResourceStore::VirtualKeyValue(const std::string& name) {
    for (const auto& k : kKeys) {
        if (name == k.name) {
            return static_cast<int>(k.value);
        }
    }
    // "VK_F5" leaves "5" after the prefix and gives VK_F1 + 4. Text that is no number makes atoi
    // return 0, which the range test turns away.
    if (name.size() > 4 && name.rfind("VK_F", 0) == 0) {
        const int n = std::atoi(name.c_str() + 4);
        if (n >= 1 && n <= 24) {
            return VK_F1 + n - 1;
        }
    }
    if (name.size() == 1) {
        const char c = name[0];
        // Virtual-key codes of letters are those of the capitals, so 'a' (97) becomes 65; digits
        // already equal their codes.
        return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
    }
    return 0;
}

void ResourceStore::LoadStrings() {
    const QByteArray data = ReadAll(m_root + QStringLiteral("/strings.tsv"));
    // The length is passed along with the pointer, so a zero byte inside the file does not cut the
    // text short.
    m_strings =
        strtab::Parse(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
}

std::string ResourceStore::LoadString(UINT id) {
    std::lock_guard lock(m_mutex);
    if (!m_strings) {
        LoadStrings();
    }
    // An unknown id gives an empty string; HasString tells that apart from an entry whose text is
    // empty. The string is returned by value and so outlives a later SetRoot.
    auto it = m_strings->find(id);
    return it == m_strings->end() ? std::string() : it->second;
}

bool ResourceStore::HasString(UINT id) {
    std::lock_guard lock(m_mutex);
    if (!m_strings) {
        LoadStrings();
    }
    return m_strings->count(id) != 0;
}

// Only Root() takes the lock, so decoding does not hold up other lookups. Id 120 reads
// bitmaps/120.png under the root; a missing file gives a null QImage.
QImage ResourceStore::LoadBitmapImage(UINT id) {
    return QImage(Root() + QStringLiteral("/bitmaps/%1.png").arg(id));
}

void ResourceStore::LoadDialogs() {
    // The table exists before the file is read, so a missing or malformed file leaves it empty but
    // loaded, and it is not tried again until SetRoot.
    m_dialogs.emplace();
    const QJsonDocument doc =
        QJsonDocument::fromJson(ReadAll(m_root + QStringLiteral("/dialogs.json")));
    for (const QJsonValue& dv : doc.object().value(QStringLiteral("dialogs")).toArray()) {
        const QJsonObject d = dv.toObject();
        DialogTemplate t;
        // The id is the key of the table: when two dialogs share one, the later replaces the
        // earlier.
        t.id = static_cast<UINT>(d.value(QStringLiteral("id")).toInt());
        const std::string where = "dialog " + std::to_string(t.id);
        t.caption = Cp(d.value(QStringLiteral("caption")).toString());
        const QJsonObject font = d.value(QStringLiteral("font")).toObject();
        // Without a font object the template keeps its own defaults; with one, a missing face
        // becomes Arial and a missing size 9.
        if (!font.isEmpty()) {
            t.face = Cp(font.value(QStringLiteral("face")).toString(QStringLiteral("Arial")));
            t.pointSize = font.value(QStringLiteral("size")).toInt(9);
        }
        t.style = Styles(d.value(QStringLiteral("style")), where);
        t.exStyle = Styles(d.value(QStringLiteral("exstyle")), where);
        t.rect = Rect(d.value(QStringLiteral("rect")));
        for (const QJsonValue& cv : d.value(QStringLiteral("controls")).toArray()) {
            const QJsonObject c = cv.toObject();
            DlgItemTemplate item;
            item.id = static_cast<UINT>(c.value(QStringLiteral("id")).toInt());
            item.className = c.value(QStringLiteral("class")).toString().toStdString();
            item.rect = Rect(c.value(QStringLiteral("rect")));
            item.text = Cp(c.value(QStringLiteral("text")).toString());
            // Controls start as visible children. The removal is applied last, so a NOT entry wins
            // wherever it stands in the list: ["NOT WS_VISIBLE", "WS_TABSTOP"] gives WS_CHILD |
            // WS_TABSTOP.
            item.style = (WS_CHILD | WS_VISIBLE | Styles(c.value(QStringLiteral("style")), where)) &
                         ~Removed(c.value(QStringLiteral("style")));
            item.exStyle = Styles(c.value(QStringLiteral("exstyle")), where);
            t.items.push_back(std::move(item));
        }
        (*m_dialogs)[t.id] = std::move(t);
    }
}

// The pointer leads into the stored table and stays good after the lock is released, until
// SetRoot; nullptr means there is no such dialog.
const DialogTemplate* ResourceStore::LoadDialog(UINT id) {
    std::lock_guard lock(m_mutex);
    if (!m_dialogs) {
        LoadDialogs();
    }
    auto it = m_dialogs->find(id);
    return it == m_dialogs->end() ? nullptr : &it->second;
}

// Fills m_menus and m_accels from one document, so whichever of LoadMenu and LoadAccelerators
// comes first loads both.
void ResourceStore::LoadMenus() {
    m_menus.emplace();
    m_accels.clear();
    const QJsonDocument doc =
        QJsonDocument::fromJson(ReadAll(m_root + QStringLiteral("/menus.json")));
    for (const QJsonValue& mv : doc.object().value(QStringLiteral("menus")).toArray()) {
        const QJsonObject m = mv.toObject();
        MenuTemplate t;
        t.id = static_cast<UINT>(m.value(QStringLiteral("id")).toInt());
        t.items = MenuItems(m.value(QStringLiteral("items")).toArray());
        (*m_menus)[t.id] = std::move(t);
    }
    for (const QJsonValue& av : doc.object().value(QStringLiteral("accelerators")).toArray()) {
        const QJsonObject a = av.toObject();
        std::vector<Accel> table;
        for (const QJsonValue& kv : a.value(QStringLiteral("keys")).toArray()) {
            const QJsonObject k = kv.toObject();
            Accel accel;
            accel.key = static_cast<WORD>(
                VirtualKeyValue(k.value(QStringLiteral("key")).toString().toStdString()));
            accel.cmd = static_cast<WORD>(k.value(QStringLiteral("cmd")).toInt());
            for (const QJsonValue& f : k.value(QStringLiteral("flags")).toArray()) {
                const QString name = f.toString();
                // Each name contributes one bit and an unknown one contributes 0: ["VIRTKEY",
                // "CONTROL"] gives FVIRTKEY | FCONTROL.
                accel.flags |= name == QStringLiteral("VIRTKEY")   ? FVIRTKEY
                               : name == QStringLiteral("SHIFT")   ? FSHIFT
                               : name == QStringLiteral("CONTROL") ? FCONTROL
                               : name == QStringLiteral("ALT")     ? FALT
                                                                   : 0;
            }
            table.push_back(accel);
        }
        m_accels[static_cast<UINT>(a.value(QStringLiteral("id")).toInt())] = std::move(table);
    }
}

const MenuTemplate* ResourceStore::LoadMenu(UINT id) {
    std::lock_guard lock(m_mutex);
    if (!m_menus) {
        LoadMenus();
    }
    auto it = m_menus->find(id);
    return it == m_menus->end() ? nullptr : &it->second;
}

const std::vector<Accel>* ResourceStore::LoadAccelerators(UINT id) {
    std::lock_guard lock(m_mutex);
    // Tests m_menus because an empty m_accels may simply mean that the file defines no
    // accelerators.
    if (!m_menus) {
        LoadMenus();
    }
    auto it = m_accels.find(id);
    return it == m_accels.end() ? nullptr : &it->second;
}

// Reads tab-separated lines of id, x and y: "5", "3", "7" puts the hot spot of cursor 5 at (3, 7).
void ResourceStore::LoadCursors() {
    m_hotSpots.emplace();
    const QByteArray data = ReadAll(m_root + QStringLiteral("/cursors.tsv"));
    for (const QByteArray& raw : data.split('\n')) {
        // Splitting on the newline leaves an empty last piece when the file ends with one; lines
        // starting with '#' are comments.
        if (raw.isEmpty() || raw.startsWith('#')) {
            continue;
        }
        const QList<QByteArray> f = raw.split('\t');
        // Shorter lines are skipped and fields past the third ignored. Trimming also drops the
        // carriage return that a CRLF file leaves on the last field.
        if (f.size() >= 3) {
            (*m_hotSpots)[f[0].trimmed().toUInt()] = {f[1].trimmed().toInt(),
                                                      f[2].trimmed().toInt()};
        }
    }
}

ResourceStore::CursorImage ResourceStore::LoadCursorImage(UINT id) {
    // The lock lives in an inner block because Root() below takes the same mutex, and so the image
    // is decoded without holding it.
    CursorImage c;
    {
        std::lock_guard lock(m_mutex);
        if (!m_hotSpots) {
            LoadCursors();
        }
        auto it = m_hotSpots->find(id);
        // A cursor without a line in the table keeps the default hot spot of CursorImage, and its
        // image is still loaded.
        if (it != m_hotSpots->end()) {
            c.hotX = it->second.first;
            c.hotY = it->second.second;
        }
    }
    c.image = QImage(Root() + QStringLiteral("/cursors/%1.png").arg(id));
    return c;
}
