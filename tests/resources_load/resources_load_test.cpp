// The program's own tables as the GUI layer's loaders serve them: every id
// that a table lists comes back, with every style and key name known, and
// every control's label fits its rectangle in its template's font.
#include "platform/gui/resource_store.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

#include <QFontMetrics>

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/gui_init.h"
#include "platform/gui/qt_text.h"

namespace {

QByteArray Read(const QString& name) {
    QFile file(":/tessaly/" + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// The rows of a tab-separated table, comments left out.
std::vector<QStringList> Rows(const QString& name) {
    std::vector<QStringList> rows;
    for (const QByteArray& line : Read(name).split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        rows.push_back(QString::fromUtf8(line).split('\t'));
    }
    return rows;
}

QJsonArray JsonArray(const QString& name, const char* key) {
    return QJsonDocument::fromJson(Read(name)).object().value(key).toArray();
}

class ResourceLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char arg0[] = "resources_load_tests";
        static char* argv[] = {arg0, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
        // The faces that stand in for the templates' fonts.
        gui::Init();
    }
    ResourceStore& store = ResourceStore::Get();
};

TEST_F(ResourceLoad, EveryStringIdLoads) {
    auto rows = Rows("strings.tsv");
    ASSERT_GT(rows.size(), 300u);
    for (const QStringList& row : rows) {
        const UINT id = row[0].toUInt();
        EXPECT_TRUE(store.HasString(id)) << id;
    }
    EXPECT_EQ(res::LoadString(63000 + 17), "Rock");
}

TEST_F(ResourceLoad, EveryBitmapLoadsAtItsTableSize) {
    auto rows = Rows("bitmaps.tsv");
    ASSERT_GT(rows.size(), 300u);
    for (const QStringList& row : rows) {
        const UINT id = row[0].toUInt();
        const QImage image = store.LoadBitmapImage(id);
        ASSERT_FALSE(image.isNull()) << id;
        EXPECT_EQ(image.width(), row[1].toInt()) << id;
        EXPECT_EQ(image.height(), row[2].toInt()) << id;
        EXPECT_EQ(image.depth() == 1, row[3] == "mono") << id;
    }
}

TEST_F(ResourceLoad, EveryCursorLoadsWithItsHotSpot) {
    for (const QStringList& row : Rows("cursors.tsv")) {
        const auto cursor = store.LoadCursorImage(row[0].toUInt());
        ASSERT_FALSE(cursor.image.isNull()) << row[0].toStdString();
        EXPECT_EQ(cursor.hotX, row[1].toInt());
        EXPECT_EQ(cursor.hotY, row[2].toInt());
    }
}

void ExpectStylesKnown(const QJsonArray& styles, const std::string& where) {
    for (const auto& style : styles) {
        QString name = style.toString();
        if (name.startsWith("NOT "))
            name = name.mid(4);
        DWORD value = 0;
        EXPECT_TRUE(ResourceStore::StyleValue(name.toStdString(), &value))
            << where << ": " << name.toStdString();
    }
}

TEST_F(ResourceLoad, EveryDialogLoadsWithKnownStyles) {
    const QJsonArray dialogs = JsonArray("dialogs.json", "dialogs");
    ASSERT_GT(dialogs.size(), 30);
    for (const auto& value : dialogs) {
        const QJsonObject dialog = value.toObject();
        const UINT id = dialog["id"].toInt();
        const DialogTemplate* loaded = store.LoadDialog(id);
        ASSERT_NE(loaded, nullptr) << id;
        const QJsonArray controls = dialog["controls"].toArray();
        EXPECT_EQ(loaded->items.size(), static_cast<size_t>(controls.size())) << id;
        const std::string where = "dialog " + std::to_string(id);
        ExpectStylesKnown(dialog["style"].toArray(), where);
        for (const auto& control : controls)
            ExpectStylesKnown(control.toObject()["style"].toArray(), where);
    }
}

// A label as it shows: "&&" is one ampersand, a single "&" marks the next
// letter and takes no room.
QString Shown(const std::string& text) {
    const QString q = ToQString(text);
    QString shown;
    for (int i = 0; i < q.size(); ++i) {
        if (q[i] == QLatin1Char('&') && i + 1 < q.size())
            ++i;
        shown += q[i];
    }
    return shown;
}

// Room a control's frame and mark take from its rectangle, in pixels: a push
// button's bevel and focus frame, a check box's or radio button's mark with
// its gap, a group box's caption inset on both sides.
constexpr int kPushFrame = 8;
constexpr int kMarkAndGap = 20;
constexpr int kGroupInset = 16;

TEST_F(ResourceLoad, EveryControlsTextFitsItsRectangleInItsTemplatesFont) {
    for (const auto& value : JsonArray("dialogs.json", "dialogs")) {
        const UINT id = value.toObject()["id"].toInt();
        const DialogTemplate* t = store.LoadDialog(id);
        ASSERT_NE(t, nullptr) << id;
        Font font;
        font.CreatePointFont(t->pointSize * 10, t->face);
        const DialogBaseUnits units = Dialog::BaseUnitsOf(font);
        const QFontMetrics metrics(font.QtFont());
        for (const DlgItemTemplate& item : t->items) {
            const QString text = Shown(item.text);
            if (text.isEmpty())
                continue;
            const RECT r = MapDialogRect(item.rect, units);
            int roomX = r.Width();
            QRect needed;  // the text's extent as the control lays it out
            if (item.className == "BUTTON") {
                const DWORD kind = item.style & BS_TYPEMASK;
                if (kind == BS_OWNERDRAW || (item.style & BS_BITMAP))
                    continue;
                roomX -= kind == BS_GROUPBOX                                 ? kGroupInset
                         : kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON ? kPushFrame
                                                                             : kMarkAndGap;
                needed = metrics.boundingRect(QRect(0, 0, 10000, 10000), 0, text);
            } else if (item.className == "STATIC") {
                const DWORD type = item.style & SS_TYPEMASK;
                if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT)
                    continue;
                // Word-wrapped, as the label shows it.
                needed = metrics.boundingRect(QRect(0, 0, roomX, 10000), Qt::TextWordWrap, text);
            } else {
                continue;  // edits, lists and the program's own controls hold data, not labels
            }
            const std::string what = "dialog " + std::to_string(id) + " control " +
                                     std::to_string(static_cast<int>(item.id)) + " \"" +
                                     text.toStdString() + "\"";
            EXPECT_LE(needed.width(), roomX) << what << " is clipped across";
            EXPECT_LE(needed.height(), r.Height()) << what << " is clipped down";
        }
    }
}

TEST_F(ResourceLoad, EveryMenuAndTheAcceleratorsLoad) {
    for (const auto& value : JsonArray("menus.json", "menus")) {
        const UINT id = value.toObject()["id"].toInt();
        const MenuTemplate* menu = store.LoadMenu(id);
        ASSERT_NE(menu, nullptr) << id;
        EXPECT_FALSE(menu->items.empty()) << id;
    }
    const auto* accels = store.LoadAccelerators(705);
    ASSERT_NE(accels, nullptr);
    EXPECT_FALSE(accels->empty());
    for (const Accel& accel : *accels)
        EXPECT_NE(accel.cmd, 0);
}

}  // namespace
