// The text tables as the program embeds them: string table, dialog templates,
// menus and accelerators. Read directly, so these checks do not depend on the
// loaders that serve them.
#include "platform/core/text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// A missing resource is reported with ADD_FAILURE because an ASSERT cannot be used in a function
// that returns a value. The caller goes on with empty bytes and has to notice that itself, which
// the tests do through their checks for minimum size or non-empty arrays.
QByteArray ReadResource(const char* name) {
    QFile file(QString(":/tessaly/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing resource " << name;
        return {};
    }
    return file.readAll();
}

// Text that does not parse gives an empty object after the failure is recorded. Looking up a name
// in it gives an undefined value, whose toArray() is empty, so a test that only looped over it
// would do nothing.
QJsonObject ReadJson(const char* name) {
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(ReadResource(name), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << name << ": " << error.errorString().toStdString() << " at " << error.offset;
    EXPECT_TRUE(doc.isObject()) << name;
    return doc.object();
}

// A text survives the trip into code page 932 and back unchanged.
bool FitsCodePage(const std::string& utf8) {
    return cp932::ToUtf8(cp932::FromUtf8(utf8)) == utf8;
}

// Undoes the table's escapes (\n \r \t \\); anything else after a backslash is an error.
std::optional<std::string> Unescape(const std::string& text) {
    // Reads left to right and uses up both characters of an escape at once. The four characters a,
    // backslash, n, b become three: a, a line feed and b. Two backslashes followed by n become one
    // backslash and a plain n, because the second backslash is already spent.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Steps on to the character after the backslash. A backslash at the very end has none, and
        // without this check the switch below would look past the text.
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

struct StringTable {
    std::map<int, std::string> texts;
};

// A bad line is reported and skipped and the reading goes on, so one run shows the bad lines
// together. The counter goes up before the skips, so blank lines and comments count and the number
// matches the one an editor shows.
StringTable ReadStrings() {
    StringTable table;
    const QList<QByteArray> lines = ReadResource("strings.tsv").split('\n');
    int number = 0;
    for (const QByteArray& raw : lines) {
        ++number;
        const std::string line = raw.toStdString();
        SCOPED_TRACE("strings.tsv line " + std::to_string(number) + ": " + line);
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        // Without a tab, find returns npos and substr takes the whole line. That does no harm,
        // because the next condition refuses the line before the id is used.
        const std::string idText = line.substr(0, tab);
        // Up to five digits and nothing else keeps std::stoi from throwing: the largest value that
        // gets through is 99999. An id such as 70000 therefore reaches the range check below and
        // is reported there.
        if (tab == std::string::npos || idText.empty() || idText.size() > 5 ||
            idText.find_first_not_of("0123456789") != std::string::npos) {
            ADD_FAILURE() << "not id<TAB>text";
            continue;
        }
        const int id = std::stoi(idText);
        EXPECT_GE(id, 1);
        EXPECT_LE(id, 65535);  // string ids are 16-bit
        // Only the first tab separates, so a further raw tab would stay part of the text.
        const std::optional<std::string> text = Unescape(line.substr(tab + 1));
        if (!text) {
            ADD_FAILURE() << "bad escape";
            continue;
        }
        EXPECT_FALSE(text->empty());
        // QString replaces invalid byte sequences while decoding, so bytes that were not valid
        // UTF-8 come back different.
        EXPECT_TRUE(QString::fromStdString(*text).toStdString() == *text) << "not UTF-8";
        EXPECT_TRUE(FitsCodePage(*text)) << "loses characters in code page 932";
        // For a repeated id emplace keeps the first text and returns false, which is what reports
        // the duplicate.
        EXPECT_TRUE(table.texts.emplace(id, *text).second) << "duplicate id " << id;
    }
    return table;
}

TEST(StringTableText, EveryLineParsesOnceAndFitsTheCodePage) {
    const StringTable table = ReadStrings();
    // Guards against a table that is missing or nearly empty, for which the checks made line by
    // line would have little or nothing to look at.
    EXPECT_GT(table.texts.size(), 300u);
}

TEST(StringTableText, GenreNamesCoverIds0To147) {
    const StringTable table = ReadStrings();
    // Genre n has string id 63000 + n, so the loop covers 148 ids, from 63000 to 63147.
    for (int genre = 0; genre <= 147; ++genre) {
        EXPECT_TRUE(table.texts.count(63000 + genre)) << "genre " << genre;
    }
    // The Japanese messages keep their double-byte text through the code page.
    const std::string jp = cp932::FromUtf8(table.texts.at(63186));
    // The cast matters where char is signed: a lead byte is above 0x7F and would otherwise arrive
    // as a negative number.
    EXPECT_TRUE(cp932::IsLeadByte(static_cast<unsigned char>(jp[0])));
}

// --- dialog templates ---

bool HasKnownPrefix(const QString& style) {
    // The prefixes are checked here instead of whole names, so a misspelt ending still passes. A
    // leading "NOT " is taken off first, so "NOT WS_VISIBLE" is judged as "WS_VISIBLE".
    static const QStringList kPrefixes = {"WS_",  "DS_",  "BS_",  "ES_", "SS_",
                                          "LBS_", "CBS_", "LVS_", "PBS_"};
    QString name = style;
    if (name.startsWith("NOT "))
        name = name.mid(4);
    for (const QString& prefix : kPrefixes) {
        // The size comparison refuses a bare prefix such as "WS_" with no name after it.
        if (name.startsWith(prefix) && name.size() > prefix.size())
            return true;
    }
    return false;
}

// Callers need this before they loop, because toArray() turns a value of another type into an
// empty array and the loop would then pass without checking anything. An empty array is accepted.
bool IsStringArray(const QJsonValue& value) {
    if (!value.isArray())
        return false;
    for (const QJsonValue& v : value.toArray()) {
        if (!v.isString())
            return false;
    }
    return true;
}

// x, y, width, height, all whole numbers.
std::optional<std::vector<int>> ReadRect(const QJsonValue& value) {
    // A missing value or one of another type becomes an empty array here, so the size check
    // refuses it as well.
    const QJsonArray a = value.toArray();
    if (a.size() != 4)
        return std::nullopt;
    std::vector<int> r;
    for (const QJsonValue& v : a) {
        // toInt() gives 0 for a number that is not whole, so 2.5 is compared with 0 and refused.
        if (!v.isDouble() || v.toDouble() != v.toInt())
            return std::nullopt;
        r.push_back(v.toInt());
    }
    return r;
}

// The ASSERT checks guard values that the following lines depend on, such as a rectangle about to
// be dereferenced, and a failure there ends the whole test. The EXPECT checks let the loop go on
// to the remaining controls and dialogs.
TEST(DialogTemplates, ControlsLieInsideTheirDialogsWithUniqueIds) {
    const QJsonObject root = ReadJson("dialogs.json");
    const QJsonArray dialogs = root.value("dialogs").toArray();
    ASSERT_FALSE(dialogs.isEmpty());
    static const std::set<QString> kClasses = {
        "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "SysListView32", "msctls_progress32"};
    std::set<int> dialogIds;
    for (const QJsonValue& dv : dialogs) {
        const QJsonObject dialog = dv.toObject();
        // A missing id becomes -1 and fails the check for a positive id below.
        const int id = dialog.value("id").toInt(-1);
        SCOPED_TRACE("dialog " + std::to_string(id));
        EXPECT_GT(id, 0);
        EXPECT_TRUE(dialogIds.insert(id).second) << "duplicate dialog id";
        ASSERT_TRUE(dialog.value("caption").isString());
        EXPECT_TRUE(FitsCodePage(dialog.value("caption").toString().toStdString()));
        const QJsonObject font = dialog.value("font").toObject();
        EXPECT_FALSE(font.value("face").toString().isEmpty());
        EXPECT_GT(font.value("size").toInt(), 0);
        ASSERT_TRUE(IsStringArray(dialog.value("style")));
        for (const QJsonValue& s : dialog.value("style").toArray()) {
            EXPECT_TRUE(HasKnownPrefix(s.toString())) << s.toString().toStdString();
        }
        const auto rect = ReadRect(dialog.value("rect"));
        ASSERT_TRUE(rect.has_value());
        const int width = (*rect)[2];
        const int height = (*rect)[3];
        EXPECT_GT(width, 0);
        EXPECT_GT(height, 0);

        ASSERT_TRUE(dialog.value("controls").isArray());
        // Control ids need to be unique only within one dialog, so the set starts empty for each.
        std::set<int> controlIds;
        for (const QJsonValue& cv : dialog.value("controls").toArray()) {
            const QJsonObject control = cv.toObject();
            // The fallback is 0 here and not -1, because -1 is an allowed control id and would
            // hide a missing one.
            const int cid = control.value("id").toInt(0);
            SCOPED_TRACE("control " + std::to_string(cid));
            EXPECT_NE(cid, 0);
            // -1 marks statics that nothing addresses; they may repeat.
            if (cid != -1) {
                EXPECT_TRUE(controlIds.insert(cid).second) << "duplicate control id";
            }
            const QString cls = control.value("class").toString();
            EXPECT_TRUE(kClasses.count(cls)) << cls.toStdString();
            const auto r = ReadRect(control.value("rect"));
            ASSERT_TRUE(r.has_value());
            const int x = (*r)[0], y = (*r)[1], w = (*r)[2], h = (*r)[3];
            EXPECT_GT(w, 0);
            EXPECT_GT(h, 0);
            EXPECT_GE(x, 0);
            EXPECT_GE(y, 0);
            // Control positions count from the dialog's own corner, so only its width and height
            // matter. In a dialog 60 wide, a control at x 10 may be 50 wide but not 51.
            EXPECT_LE(x + w, width);
            EXPECT_LE(y + h, height);
            ASSERT_TRUE(control.value("text").isString());
            const QString text = control.value("text").toString();
            EXPECT_TRUE(FitsCodePage(text.toStdString()));
            ASSERT_TRUE(IsStringArray(control.value("style")));
            const QJsonArray styles = control.value("style").toArray();
            for (const QJsonValue& s : styles) {
                EXPECT_TRUE(HasKnownPrefix(s.toString())) << s.toString().toStdString();
            }
            // A bitmap static names its bitmap as "#<id>".
            if (styles.contains(QJsonValue("SS_BITMAP"))) {
                EXPECT_EQ(cls, "STATIC");
                bool ok = false;
                // The order of the conditions matters: toInt sets ok, and only then is ok read.
                // "#842" gives 842 and passes, while "#" alone or "#abc" gives 0 and fails.
                EXPECT_TRUE(text.startsWith('#') && text.mid(1).toInt(&ok) > 0 && ok)
                    << text.toStdString();
            }
        }
    }
}

// --- menus and accelerators ---

void CheckItems(const QJsonArray& items, const std::string& path) {
    // The set belongs to one call, and each submenu gets a call of its own. A command may
    // therefore appear again in another submenu, but not twice side by side.
    std::set<int> commands;
    EXPECT_FALSE(items.isEmpty()) << path << " is empty";
    for (const QJsonValue& iv : items) {
        const QJsonObject item = iv.toObject();
        // A separator is skipped before the other checks, so it needs neither text nor command. It
        // still counts as an entry for the check for an empty menu above.
        if (item.value("separator").toBool())
            continue;
        const QString text = item.value("text").toString();
        const std::string where = path + " / " + text.toStdString();
        EXPECT_FALSE(text.isEmpty()) << where;
        EXPECT_TRUE(FitsCodePage(text.toStdString())) << where;
        const bool hasCommand = item.contains("id");
        const bool hasSubmenu = item.contains("items");
        // Exactly one of the two must be there: with both or neither the flags are equal and the
        // check fails.
        EXPECT_NE(hasCommand, hasSubmenu) << where << ": needs a command id or a submenu";
        if (hasCommand) {
            const int id = item.value("id").toInt(0);
            EXPECT_GT(id, 0) << where;
            EXPECT_LE(id, 0xFFFF) << where;
            EXPECT_TRUE(commands.insert(id).second) << where << ": command twice in one menu";
        }
        // The recursion hands down the path built so far, so a failure deep inside reads like
        // "menu 12 / File / Open". An empty submenu is caught at the start of the nested call.
        if (hasSubmenu)
            CheckItems(item.value("items").toArray(), where);
        static const std::set<QString> kFlags = {"CHECKED", "GRAYED", "DISABLED"};
        // Flags are optional: a missing list turns into an empty array and the loop does not run.
        for (const QJsonValue& f : item.value("flags").toArray()) {
            EXPECT_TRUE(kFlags.count(f.toString())) << where;
        }
    }
}

TEST(MenuTables, EveryItemHasACommandOrASubmenu) {
    const QJsonObject root = ReadJson("menus.json");
    const QJsonArray menus = root.value("menus").toArray();
    ASSERT_FALSE(menus.isEmpty());
    std::set<int> ids;
    for (const QJsonValue& mv : menus) {
        const QJsonObject menu = mv.toObject();
        const int id = menu.value("id").toInt(-1);
        EXPECT_GT(id, 0);
        EXPECT_TRUE(ids.insert(id).second) << "duplicate menu " << id;
        // Menus are used through their pop-ups: every top-level entry is one.
        for (const QJsonValue& p : menu.value("items").toArray()) {
            // This applies to the top level only; CheckItems accepts plain commands at any depth.
            EXPECT_TRUE(p.toObject().contains("items")) << "menu " << id;
        }
        CheckItems(menu.value("items").toArray(), "menu " + std::to_string(id));
    }
}

TEST(MenuTables, AcceleratorTable705IsPresentAndWellFormed) {
    const QJsonObject root = ReadJson("menus.json");
    bool found705 = false;
    std::set<int> ids;
    for (const QJsonValue& av : root.value("accelerators").toArray()) {
        const QJsonObject table = av.toObject();
        const int id = table.value("id").toInt(-1);
        EXPECT_TRUE(ids.insert(id).second) << "duplicate accelerator table " << id;
        // The earlier result is kept in the expression, so a later table with another id does not
        // reset it.
        found705 = found705 || id == 705;
        const QJsonArray keys = table.value("keys").toArray();
        EXPECT_FALSE(keys.isEmpty());
        // The key and its flags together make a binding, so the same key may appear again with
        // other flags.
        std::set<std::pair<QString, QStringList>> seen;
        for (const QJsonValue& kv : keys) {
            const QJsonObject key = kv.toObject();
            const QString name = key.value("key").toString();
            EXPECT_FALSE(name.isEmpty());
            // A virtual key is a single letter or digit, or a VK_ name.
            EXPECT_TRUE((name.size() == 1 && name[0].isLetterOrNumber() && !name[0].isLower()) ||
                        name.startsWith("VK_"))
                << name.toStdString();
            QStringList flags;
            static const std::set<QString> kFlags = {"VIRTKEY", "CONTROL", "SHIFT", "ALT"};
            for (const QJsonValue& f : key.value("flags").toArray()) {
                EXPECT_TRUE(kFlags.count(f.toString())) << f.toString().toStdString();
                flags << f.toString();
            }
            // Sorting makes the order of the flags irrelevant: CONTROL with SHIFT and SHIFT with
            // CONTROL become the same list and are caught as one binding.
            flags.sort();
            EXPECT_TRUE(seen.emplace(name, flags).second)
                << "key bound twice: " << name.toStdString();
            // A missing command becomes 0 and fails here too.
            EXPECT_GT(key.value("cmd").toInt(0), 0);
        }
    }
    EXPECT_TRUE(found705);
}

}  // namespace
