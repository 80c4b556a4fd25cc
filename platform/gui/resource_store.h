#pragma once
// What a Windows program keeps in its executable: the string table, bitmaps,
// dialog templates, menus, accelerators and cursors by id, read from a Qt
// resource root (":/tessaly" unless a test points it at its own set).
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include "platform/gui/dialog_template.h"
#include "platform/gui/menu_template.h"

class ResourceStore {
public:
    static ResourceStore& Get();

    // Forgets everything loaded from the previous root.
    void SetRoot(const QString& root);
    QString Root() const;

    // Code-page bytes; empty when the id is missing.
    std::string LoadString(UINT id);
    bool HasString(UINT id);
    // A null image when missing; 1-bit images are the monochrome bitmaps.
    QImage LoadBitmapImage(UINT id);
    // nullptr when missing.
    const DialogTemplate* LoadDialog(UINT id);
    const MenuTemplate* LoadMenu(UINT id);
    const std::vector<Accel>* LoadAccelerators(UINT id);
    struct CursorImage {
        QImage image;
        int hotX = 0;
        int hotY = 0;
    };
    CursorImage LoadCursorImage(UINT id);

    // Style and key names of the tables; 0 (and false) when unknown.
    static bool StyleValue(const std::string& name, DWORD* value);
    static int VirtualKeyValue(const std::string& name);

private:
    void LoadStrings();
    void LoadDialogs();
    void LoadMenus();
    void LoadCursors();

    mutable std::mutex m_mutex;
    QString m_root = QStringLiteral(":/tessaly");
    std::optional<std::map<UINT, std::string>> m_strings;
    std::optional<std::map<UINT, DialogTemplate>> m_dialogs;
    std::optional<std::map<UINT, MenuTemplate>> m_menus;
    std::map<UINT, std::vector<Accel>> m_accels;
    std::optional<std::map<UINT, std::pair<int, int>>> m_hotSpots;
};

namespace res {
// Shorthand for the string table.
inline std::string LoadString(UINT id) {
    return ResourceStore::Get().LoadString(id);
}
}  // namespace res
