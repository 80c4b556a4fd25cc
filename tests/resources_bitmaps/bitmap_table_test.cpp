// The generator's reading of the skin tables: a bad line is refused with its
// line number instead of drawing something wrong.
#include <gtest/gtest.h>

#include "resources/generator/bitmap_table.h"

namespace {

// Five input lines give four entries because the line starting with # makes none. The closing
// quote in the 908 row matters: the space inside "Internet Search" must not end the argument.
TEST(BitmapTable, ReadsIdsSizesKindsAndLooks) {
    skin::BitmapTable t;
    ASSERT_TRUE(t.ParseBitmaps(
        "# comment\n"
        "598\t12\t16\tcolor\t[button glyph=down rows=2] drop arrow\n"
        "706\t15\t30\tskin\t[icon glyph=dot] row icon\n"
        "843\t16\t16\tmono\t[mask of=842] mask\n"
        "908\t56\t26\tcolor\t[title text=\"Internet Search\"] the words; 32 x 14 units\n"))
        << t.Error();
    ASSERT_EQ(t.Bitmaps().size(), 4u);
    const skin::BitmapEntry* e = t.Find(908);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->look, "title");
    EXPECT_EQ(e->Arg("text"), "Internet Search");
    EXPECT_EQ(e->what, "the words; 32 x 14 units");
    // The second arguments, 4 and -1, differ from the numbers in the table, so these two checks
    // pass only if the value really came out of the brackets.
    EXPECT_EQ(t.Find(598)->IntArg("rows", 4), 2);
    EXPECT_EQ(t.Find(706)->kind, skin::BitmapKind::kSkin);
    EXPECT_EQ(t.Find(843)->IntArg("of", -1), 842);
    EXPECT_EQ(t.Find(1), nullptr);
}

TEST(BitmapTable, RefusesMalformedLinesWithTheirLineNumber) {
    struct Case {
        const char* text;
        // The expected texts are compared whole, so a change of wording in the parser must be made
        // here too. The 2 x 3 skin row has an even width and an odd height, so it is the height
        // that has to halve.
        const char* error;
    } cases[] = {
        {"1\t2\t3\tcolor\n", "line 1: expected 5 tab-separated fields"},
        {"x\t2\t3\tcolor\t[fill] a\n", "line 1: bad id or size"},
        {"1\t0\t3\tcolor\t[fill] a\n", "line 1: bad id or size"},
        {"1\t2\t3\tpaint\t[fill] a\n", "line 1: kind is not color, mono or skin"},
        {"1\t2\t3\tskin\t[icon] a\n", "line 1: a skin bitmap holds two equal halves"},
        {"1\t2\t4\tcolor\tno look\n", "line 1: description does not start with a [look ...]"},
        {"1\t2\t4\tcolor\t[title text=\"open] a\n",
         "line 1: description does not start with a [look ...]"},
        {"# c\n1\t2\t4\tcolor\t[fill] a\n1\t2\t4\tcolor\t[fill] b\n", "line 3: duplicate id"},
    };
    for (const Case& c : cases) {
        // A new table for each case keeps id 1, which nearly all cases use, from being refused as
        // a duplicate of an earlier case.
        skin::BitmapTable t;
        EXPECT_FALSE(t.ParseBitmaps(c.text)) << c.text;
        EXPECT_EQ(t.Error(), c.error) << c.text;
    }
}

TEST(BitmapTable, ReadsCursorsAndRefusesBadOnes) {
    skin::BitmapTable t;
    ASSERT_TRUE(t.ParseCursors("# c\n752\t1\t1\tmove\n751\t15\t15\tsplitter\n"));
    ASSERT_EQ(t.Cursors().size(), 2u);
    // Index 1 holds 751 although 752 came first, so entries keep the order of the lines and are
    // not sorted by id.
    EXPECT_EQ(t.Cursors()[1].id, 751);
    EXPECT_EQ(t.Cursors()[1].hotX, 15);
    skin::BitmapTable bad;
    EXPECT_FALSE(bad.ParseCursors("752\t1\tmove\n"));
    EXPECT_EQ(bad.Error(), "line 1: expected id, hot x, hot y, text");
}

}  // namespace
