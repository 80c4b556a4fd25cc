// The caption row offscreen, over components the test plays: its label and
// titles by kind, slot count and name mode; the line a click opens; Enter
// and Shift+Tab walking between the two lines; an editor kept open while
// editing is barred; readings of several conversions becoming the second
// title; the unregistrable tracks of a music-file album; and pictures of
// the row idle, editing and highlighted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QFontMetrics>

#include "model/update_hint.h"
#include "platform/gui/font.h"
#include "platform/gui/key_state.h"
#include "platform/gui/message_box.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/test_input.h"
#include "tests/files/deck_test_support.h"
#include "tests/support/test_pictures.h"
#include "tests/ui/ui_test_support.h"
#include "ui/list_pane_owner.h"
#include "windows/caption_pane.h"

namespace {

// A disc component whose titles, slotCount and answers the test sets.
class FakeDisc : public CComponent {
public:
    FakeDisc() : CComponent(0x90, nullptr, nullptr, nullptr, nullptr) {}
    // Only the lowest bit of flag picks the title, so the index stays inside the two-element
    // array: flag 3 reads titles[1].
    void GetDiscTitle(int flag, std::string& out, int) override { out = titles[flag & 1]; }
    void GetDiscSubText(int, std::string& out, int) override { out = sub; }
    int SetDiscTitle(int flag, const std::string& text, int disc) override {
        // The attempt is logged before refuse is looked at, so a refused write also shows up in
        // writes while titles keeps its old text.
        writes.push_back({flag, text, disc});
        if (refuse != 0) {
            return refuse;
        }
        titles[flag & 1] = text;
        return 0;
    }
    int GetSlotCount() override { return slotCount; }
    int GetCurrentDisc() override { return current; }
    int IsDiscPresent(int) override { return 1; }
    int IsReady(int) override { return 1; }
    int GetSlotEntry(int) override { return 1; }
    int GetDiscDbIndex(int) override { return 7; }
    void GetErrorText(int code, std::string& text) override {
        // The code becomes part of the text, so a test can tell from a message box which answer of
        // SetDiscTitle reached it: -8029 gives "refused -8029".
        text = "refused " + std::to_string(code);
    }

    struct Write {
        int flag;
        std::string text;
        int disc;
        // Compares flag, text and disc together, which lets a test match the whole list of writes,
        // order included, in one EXPECT_EQ.
        bool operator==(const Write&) const = default;
    };
    // [0] the first title (text B), [1] the second (text A).
    std::string titles[2] = {"First", "Second"};
    std::string sub;
    int slotCount = 1;
    int current = 1;
    // Zero accepts a title; any other value is handed back by SetDiscTitle as its result and the
    // title stays unchanged.
    int refuse = 0;
    std::vector<Write> writes;
};

// The window around the row: it hands the editor's commands to it, as a
// component window does.
class Host : public uitest::Canvas, public CListPaneOwner {
public:
    Host() : uitest::Canvas(420, 80) {}
    BOOL IsViewHidden() const override { return FALSE; }
    UINT_PTR* AnimationTimerSlot(int) override { return &timer; }
    void SetListWriteFlag(BYTE) override {}
    // Keeps each value in call order, so a test can ask what the flag was left at by reading the
    // last one.
    void SetTitleWriteFlag(BYTE on) override { writing.push_back(on); }
    void SetDragCursorState(int) override {}
    void UpdateCursor() override {}
    void ResetLists(int, int which) override { resets.push_back(which); }
    // A fixed answer; the mode under test is set on the row itself, by Shown's constructor.
    int GetNameMode(int) override { return CCaptionPane::kNameFirst; }
    void UpdateTransportButtons(int side) override { transport.push_back(side); }
    BOOL IsSynchroAnnounced() const override { return announced; }
    void SetSynchroAnnounced(BOOL on) override { announced = on; }
    int GetTargetUnit() override { return 1; }
    void OpenEraseDialog(int) override {}
    CItemPane* GetSourceItemPane() override { return nullptr; }
    void ShowDropFeedback(int x, int y, BOOL on, int zone) override {
        feedback.push_back({x, y, on ? 1 : 0, zone});
    }
    // The command id is in the low word of wParam. The first two groups both end the edit and
    // differ only in the second argument of EndEdit; 956 drops the edit without writing. Other
    // ids, and every command while no row is set, go on to the canvas.
    bool OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (row != nullptr) {
            switch (LOWORD(wParam)) {
                case 669:
                case 675:
                    row->EndEdit(0, 0);
                    return true;
                case 671:
                case 673:
                    row->EndEdit(0, 1);
                    return true;
                case 956:
                    row->CancelEdit();
                    return true;
                default:
                    break;
            }
        }
        return uitest::Canvas::OnCommand(wParam, lParam);
    }

    // Not owned. Shown sets it once its row is built and clears it before the row is destroyed;
    // OnCommand tests it for null.
    CCaptionPane* row = nullptr;
    UINT_PTR timer = 0xFFFF;
    BOOL announced = FALSE;
    std::vector<BYTE> writing;
    std::vector<int> resets;
    std::vector<int> transport;
    std::vector<std::vector<int>> feedback;
};

// A row of a kind bound to the test's component and disc.
class Row : public CCaptionPane {
public:
    // Component and disc go straight into the inherited fields after the base constructor has run,
    // so a test can bind a disc number beyond the component's slot count, such as disc 12 with one
    // slot.
    Row(int kind, Wnd* owner, CComponent* component, int disc, int flags = 0x104)
        : CCaptionPane(kind, owner, flags) {
        m_component = component;
        m_disc = disc;
    }
};

// A row together with the window and component it points to, laid out and in the wanted name mode.
// Tests change disc_ after construction and drive the row through Click and Press, or call it
// directly.
struct Shown {
    explicit Shown(int kind, int mode = CCaptionPane::kNameFirst, int disc = 1)
        : row(kind, &host, &disc_, disc) {
        host.row = &row;
        row.SetRect(10, 20, 400, 51);
        switch (mode) {
            case CCaptionPane::kNameSecond:
                row.SetNameModeSecond();
                break;
            case CCaptionPane::kNameBoth:
                row.SetNameModeBoth();
                break;
            default:
                row.SetNameModeFirst();
                break;
        }
    }
    // This body runs before the members are destroyed, so the host cannot pass a late command to a
    // row that is gone.
    ~Shown() { host.row = nullptr; }
    // A click at the title's left, at y.
    void Click(int y) {
        const RECT& t = row.GetTitleRect();
        // Calls the row directly instead of sending a mouse message through the host. The x lies a
        // fixed 20 px inside the title, so y alone decides which line is hit.
        row.OnRowPress(0, t.left + 20, y);
    }
    void Press(UINT vk, const char* text, bool shift = false) {
        // A fatal assertion in a helper returns from the helper only; the calling test runs on.
        // Callers also have to fetch the editor again after a key, since the key may have closed
        // it or opened another.
        ASSERT_NE(row.GetEditor(), nullptr);
        // Shift is given both as key state and as the event's modifier, so the two agree for
        // whichever the editor reads. It is released before the pump, so what the pump delivers is
        // handled with Shift up and the next Press starts clean.
        gui::SetKeyDown(VK_SHIFT, shift);
        gui::test::Key(row.GetEditor()->Inner(), vk, text,
                       shift ? Qt::ShiftModifier : Qt::NoModifier);
        gui::SetKeyDown(VK_SHIFT, false);
        gui::test::Pump();
    }
    // Draws the row and returns the host's back buffer, which the tests sample pixel by pixel. The
    // picture saved under name is a separate grab that includes child windows, so the two can
    // differ while an editor is open. A failed save fails the test but still returns the image.
    QImage Picture(const char* name) {
        Dc* dc = host.GetDC();
        row.Draw(dc);
        host.ReleaseDC(dc);
        // A deep copy, so drawing done later does not alter a picture the test already holds.
        const QImage image = host.BackBuffer().copy(host.rect());
        // The picture with the editor, a child window over the row.
        const QImage shot = host.grab().toImage();
        EXPECT_FALSE(testpictures::Save(shot, QString::fromUtf8(name)).isEmpty()) << name;
        return image;
    }

    // The order of these members matters: the row is initialised with pointers to the host and the
    // component, so it has to be built after both, and it is destroyed before them.
    Host host;
    FakeDisc disc_;
    Row row;
};

TEST(CaptionPane, LabelAndTitleTextsFollowKindSlotsAndNameMode) {
    struct Case {
        int kind;
        int slotCount;
        int disc;
        int mode;
        const char* sub;
        const char* label;
        const char* first;
        const char* second;
        bool twoLines;
    };
    constexpr int F = CCaptionPane::kNameFirst;
    constexpr int S = CCaptionPane::kNameSecond;
    constexpr int B = CCaptionPane::kNameBoth;
    // A number is expected in the label when there are several slots: five slots and disc 3 read
    // "CD3", one slot plain "CD". Kind 10 carries its number with a single slot too, "AU12". A sub
    // text joins the first title after a slash, as in "First/Live".
    const Case cases[] = {
        {0, 5, 3, F, "", "CD3", "First", "", false},
        {0, 1, 1, S, "", "CD", "Second", "", false},
        {0, 5, 2, B, "", "CD2", "First", "Second", true},
        {1, 1, 1, F, "", "MD", "First", "", false},
        {1, 3, 2, B, "", "MD2", "First", "Second", true},
        {1, 1, 1, S, "", "MD", "Second", "", false},
        {9, 1, 1, F, "", "PCCD", "First", "", false},
        {9, 1, 1, F, "Live", "PCCD", "First/Live", "", false},
        // Not a music-file deck of the program: no album title to show.
        {10, 1, 12, F, "", "AU12", "", "", false},
        {10, 1, 12, B, "", "AU12", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.label << " mode " << c.mode << " sub " << c.sub);
        Shown shown(c.kind, c.mode, c.disc);
        // Set once the row already exists, so the expected texts come out only if the row asks the
        // component at the time of use and keeps nothing from construction.
        shown.disc_.slotCount = c.slotCount;
        shown.disc_.sub = c.sub;
        std::string first;
        std::string second;
        shown.row.GetTitles(first, second, &shown.disc_);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        // Comparing with FALSE turns the BOOL into a real bool first, so any non-zero answer
        // counts as true.
        EXPECT_EQ(shown.row.IsTwoLines() != FALSE, c.twoLines);
        // The label is drawn white on the row's fill, centred in its box.
        const QImage image = shown.Picture("caption_label_probe");
        bool white = false;
        const RECT& box = shown.row.GetLabelBox();
        for (int x = box.left; x < box.right; ++x) {
            for (int y = box.top; y < box.bottom; ++y) {
                // The mask drops the alpha byte, leaving only the colour. Blended pixels at the
                // edges of letters do not count; one pure white pixel in the box is enough.
                white = white || (image.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu;
            }
        }
        EXPECT_TRUE(white);
    }
    // The label texts themselves, by what the row draws into its box.
    Shown cd(0, CCaptionPane::kNameFirst, 3);
    cd.disc_.slotCount = 5;
    // Same kind, disc and layout as cd, differing only in the slot count, so a difference between
    // the two label boxes can come only from the label text. That is also why cd's box serves for
    // cutting both pictures.
    Shown single(0, CCaptionPane::kNameFirst, 3);
    const QImage five = cd.Picture("caption_label_cd3");
    const QImage one = single.Picture("caption_label_cd");
    const RECT& box = cd.row.GetLabelBox();
    EXPECT_NE(five.copy(box.left, box.top, box.right - box.left, box.bottom - box.top),
              one.copy(box.left, box.top, box.right - box.left, box.bottom - box.top));
    // Another kind: no component titles, the placeholder.
    Row other(5, nullptr, nullptr, 0);
    std::string first;
    std::string second;
    // Without a window or a component the row still has to answer, so GetTitles is given null here
    // and must not reach through it.
    other.GetTitles(first, second, nullptr);
    EXPECT_EQ(first, "####");
}

// "PCCD", wider than the label box, reads whole: none of its letters is cut
// by the box, and it ends before the title.
TEST(CaptionPane, TheWideLabelOfThePcCdReadsWhole) {
    Shown pc(9);
    const QImage image = pc.Picture("caption_label_pccd");
    const RECT& box = pc.row.GetLabelBox();
    const RECT& title = pc.row.GetTitleRect();
    // -1 stands for no white pixel found yet. Columns are scanned from left to right, so the first
    // hit fixes left and the last one leaves right at the rightmost column.
    int left = -1;
    int right = -1;
    // The scan begins 10 px before the box and runs on to the title, so that letters reaching past
    // the box on either side are measured too.
    for (int x = box.left - 10; x < title.left; ++x) {
        for (int y = box.top; y < box.bottom; ++y) {
            if ((image.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu) {
                left = left < 0 ? x : left;
                right = x;
            }
        }
    }
    Font font;
    // The reference width is measured in this font, so it has to stay the one the row draws its
    // label with; otherwise the comparison of widths fails though nothing is cut.
    font.CreateFont(14, FW_NORMAL, false, false, "Arial");
    const QRect whole = QFontMetrics(font.QtFont()).tightBoundingRect(QStringLiteral("PCCD"));
    ASSERT_GE(left, 0);
    // White in the first or last scanned column could mean that the text continues outside the
    // scan, which would make the measured width meaningless.
    EXPECT_GT(left, box.left - 10);
    EXPECT_LT(right, title.left - 1);
    // Both ends are columns that hold white, hence the + 1: columns 12 to 41 are 30 px wide.
    EXPECT_EQ(right - left + 1, whole.width());
}

TEST(CaptionPane, TheTextForTheEditorFollowsTheLine) {
    struct Case {
        int kind;
        int mode;
        int line;
        const char* sub;
        const char* text;
    };
    constexpr int F = CCaptionPane::kNameFirst;
    constexpr int S = CCaptionPane::kNameSecond;
    constexpr int B = CCaptionPane::kNameBoth;
    const Case cases[] = {
        {0, F, 0, "", "First"},  {0, S, 0, "", "Second"},         {1, B, 1, "", "First"},
        {1, B, 2, "", "Second"}, {9, S, 0, "Live", "First/Live"}, {10, F, 0, "", "First"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.mode << " " << c.line);
        Shown shown(c.kind, c.mode);
        shown.disc_.sub = c.sub;
        std::string text;
        shown.row.GetTitleForEdit(text, c.line);
        EXPECT_EQ(text, c.text);
    }
}

TEST(CaptionPane, AClickOpensTheLineUnderItAndTheKeysWalkBetweenTheLines) {
    // One line: the whole title.
    {
        Shown shown(0);
        shown.Click(30);
        ASSERT_NE(shown.row.GetEditor(), nullptr);
        EXPECT_EQ(shown.row.GetEditLine(), CCaptionPane::kSingleLine);
        EXPECT_EQ(shown.row.GetEditor()->GetDlgCtrlID(), static_cast<int>(CCaptionPane::kEditorId));
        EXPECT_EQ(shown.row.GetEditor()->GetLimitText(), CCaptionPane::kEditLimit);
        EXPECT_EQ(shown.row.GetEditor()->GetEditType(), 1);
        // Opening the editor asks the window to reset its lists exactly once, with 1 as the second
        // argument.
        EXPECT_EQ(shown.host.resets, std::vector<int>{1});
        shown.row.GetEditor()->SetWindowText("Renamed");
        // The key takes the whole path: the editor turns it into a command, Host::OnCommand calls
        // EndEdit, and EndEdit writes through SetDiscTitle.
        shown.Press(VK_RETURN, "\r");
        EXPECT_EQ(shown.row.GetEditor(), nullptr);
        EXPECT_EQ(shown.row.GetEditLine(), CCaptionPane::kNoLine);
        EXPECT_EQ(shown.disc_.writes, (std::vector<FakeDisc::Write>{{0, "Renamed", 1}}));
    }
    // Two lines: above the lowest 17 px the first title, within them the
    // second.
    Shown shown(1, CCaptionPane::kNameBoth);
    const RECT t = shown.row.GetTitleRect();
    // This click and the one at bottom - 17 sit on either side of the boundary. With a bottom of
    // 50, y 32 opens the upper line and y 33 the lower.
    shown.Click(t.bottom - 18);
    EXPECT_EQ(shown.row.GetEditLine(), CCaptionPane::kUpperLine);
    shown.row.CancelEdit();
    shown.Click(t.bottom - 17);
    EXPECT_EQ(shown.row.GetEditLine(), CCaptionPane::kLowerLine);
    EXPECT_EQ(shown.row.GetEditor()->GetWindowText(), "Second");
    shown.row.CancelEdit();
    EXPECT_TRUE(shown.disc_.writes.empty());

    // Enter on the first line writes it and opens the second; Shift+Tab
    // there writes it and goes back.
    shown.Click(t.top + 3);
    ASSERT_EQ(shown.row.GetEditLine(), CCaptionPane::kUpperLine);
    shown.row.GetEditor()->SetWindowText("One");
    shown.Press(VK_RETURN, "\r");
    ASSERT_NE(shown.row.GetEditor(), nullptr);
    EXPECT_EQ(shown.row.GetEditLine(), CCaptionPane::kLowerLine);
    EXPECT_EQ(shown.row.GetEditor()->GetWindowText(), "Second");
    shown.row.GetEditor()->SetWindowText("Two");
    shown.Press(VK_TAB, nullptr, true);
    ASSERT_NE(shown.row.GetEditor(), nullptr);
    EXPECT_EQ(shown.row.GetEditLine(), CCaptionPane::kUpperLine);
    EXPECT_EQ(shown.row.GetEditor()->GetWindowText(), "One");
    // Enter on the second line ends the walk.
    shown.Press(VK_RETURN, "\r");
    EXPECT_EQ(shown.row.GetEditLine(), CCaptionPane::kLowerLine);
    shown.Press(VK_RETURN, "\r");
    EXPECT_EQ(shown.row.GetEditor(), nullptr);
    EXPECT_EQ(shown.row.GetEditLine(), CCaptionPane::kNoLine);
    // One entry for each key that left a line: Enter, Shift+Tab, Enter, Enter. The last two repeat
    // texts the disc already holds, so leaving a line writes it even when nothing was changed.
    const std::vector<FakeDisc::Write> expected{
        {0, "One", 1}, {1, "Two", 1}, {0, "One", 1}, {1, "Two", 1}};
    EXPECT_EQ(shown.disc_.writes, expected);
    // Each end set the window's title-writing flag and cleared it again.
    ASSERT_FALSE(shown.host.writing.empty());
    EXPECT_EQ(shown.host.writing.back(), 0);

    // Esc writes nothing.
    shown.Click(t.top + 3);
    shown.row.GetEditor()->SetWindowText("Dropped");
    shown.Press(VK_ESCAPE, "\x1b");
    EXPECT_EQ(shown.row.GetEditor(), nullptr);
    // The log still holds the four writes of the walk, so the count is compared with those and not
    // with zero.
    EXPECT_EQ(shown.disc_.writes.size(), expected.size());
}

TEST(CaptionPane, AFailedWriteIsShownAndEndsTheEdit) {
    Shown shown(0, CCaptionPane::kNameBoth);
    std::vector<std::string> boxes;
    // The script answers in place of a real box, which would otherwise wait for a user. It refers
    // to the local boxes, so it has to be removed before the test returns.
    gui::SetMessageBoxScript([&boxes](const gui::MessageBoxCall& call) {
        boxes.push_back(call.text);
        return static_cast<int>(IDOK);
    });
    shown.disc_.refuse = -8029;
    shown.Click(shown.row.GetTitleRect().top + 3);
    shown.row.GetEditor()->SetWindowText("One");
    // Enter on the upper line would normally go on to the lower one. The refused write has to stop
    // that walk, leaving no editor and no line.
    shown.Press(VK_RETURN, "\r");
    gui::SetMessageBoxScript(nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{"refused -8029"});
    EXPECT_EQ(shown.row.GetEditor(), nullptr);
    EXPECT_EQ(shown.row.GetEditLine(), CCaptionPane::kNoLine);
    EXPECT_EQ(shown.disc_.titles[0], "First");
}

TEST(CaptionPane, WhileEditingIsBarredTheEditorStaysOpenAndWritesNothing) {
    Shown shown(0);
    CUpdateHint barred;
    // Code 24 carries the permission to edit in its value: 0 bars editing, 1 allows it again.
    barred.code = 24;
    barred.value = 0;
    shown.row.OnUpdateHint(nullptr, 0, &barred);
    shown.Click(30);
    ASSERT_NE(shown.row.GetEditor(), nullptr);
    EXPECT_FALSE(shown.row.GetEditor()->IsEditable());
    // An editor exists but does not count as an active edit, so GetEditor and IsEditActive are not
    // interchangeable.
    EXPECT_EQ(shown.row.IsEditActive(), 0);
    // Ending the edit is ignored while editing is barred, and the editor survives the call.
    shown.row.EndEdit(1, 0);
    EXPECT_NE(shown.row.GetEditor(), nullptr);
    // A hint that would end the edit leaves it too.
    CUpdateHint tracks;
    tracks.code = 16;
    shown.row.OnUpdateHint(nullptr, 0, &tracks);
    EXPECT_NE(shown.row.GetEditor(), nullptr);

    CUpdateHint allowed;
    allowed.code = 24;
    allowed.value = 1;
    shown.row.OnUpdateHint(nullptr, 0, &allowed);
    // Lifting the bar does not close the editor by itself; it only lets the next ending hint
    // through.
    EXPECT_NE(shown.row.GetEditor(), nullptr);
    // The same hint that was ignored above now closes the editor. It writes nothing, whereas an
    // editor opened while editing was allowed writes its title on this code.
    shown.row.OnUpdateHint(nullptr, 0, &tracks);
    EXPECT_EQ(shown.row.GetEditor(), nullptr);
    // The read-only editor only showed the title.
    EXPECT_TRUE(shown.disc_.writes.empty());
}

TEST(CaptionPane, TheReadingsOfEveryConversionBecomeTheSecondTitle) {
    Shown shown(1, CCaptionPane::kNameBoth);
    // Readings are collected only while the disc has no second title, so the default one has to go
    // before the editor opens.
    shown.disc_.titles[1].clear();
    std::string reading;
    // The source is set for the whole class and refers to a local string, so it has to be reset
    // before the test ends or later editors would read a dead variable.
    CTitleEdit::SetReadingSource([&reading](const CTitleEdit&) { return reading; });
    shown.Click(shown.row.GetTitleRect().top + 3);
    ASSERT_NE(shown.row.GetEditor(), nullptr);
    EXPECT_TRUE(shown.row.IsReadingPending());
    for (const char* part : {"\x82\xa0", "\x82\xa2"}) {
        reading = part;
        // Each message stands for one finished conversion. SendMessage returns after it has been
        // handled, so reading can be replaced safely in the next round, and the row appends the
        // parts in order.
        shown.row.GetEditor()->SendMessage(WM_IME_COMPOSITION, 0, CTitleEdit::kReadingResult);
    }
    EXPECT_EQ(shown.row.GetReadingText(), "\x82\xa0\x82\xa2");
    shown.row.GetEditor()->SetWindowText("\x88\xa4");
    shown.row.EndEdit(1, 0);
    CTitleEdit::SetReadingSource(nullptr);
    // The second title, made from the collected readings, is written before the typed first title.
    // Both come from a single EndEdit on the upper line.
    const std::vector<FakeDisc::Write> expected{{1, "\x82\xa0\x82\xa2", 1}, {0, "\x88\xa4", 1}};
    EXPECT_EQ(shown.disc_.writes, expected);
    EXPECT_FALSE(shown.row.IsReadingPending());

    // With a second title already there, no reading is kept.
    shown.Click(shown.row.GetTitleRect().top + 3);
    // The write above has filled titles[1], so this time the click finds a second title in place.
    EXPECT_FALSE(shown.row.IsReadingPending());
    shown.row.CancelEdit();
}

TEST(CaptionPane, HintsEndTheEditOrSetTheViewMode) {
    struct Case {
        int code;
        bool ends;
    };
    const Case cases[] = {{6, true},  {7, true},  {13, true}, {14, true}, {16, true},
                          {22, true}, {25, true}, {3, false}, {21, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Each code gets a fresh row and component, so the editor state and the number of writes
        // belong to that code alone.
        Shown shown(0);
        shown.Click(30);
        CUpdateHint hint;
        hint.code = c.code;
        shown.row.OnUpdateHint(nullptr, 0, &hint);
        EXPECT_EQ(shown.row.GetEditor() == nullptr, c.ends);
        // A hint that ends the edit also saves it: the untouched title is written once. The other
        // codes leave both the editor and the disc alone.
        EXPECT_EQ(shown.disc_.writes.size(), c.ends ? 1u : 0u);
    }
    Shown shown(0);
    CUpdateHint library;
    library.code = 100;
    // For code 100 the value itself becomes the row's view mode.
    library.value = 2;
    shown.row.OnUpdateHint(nullptr, 0, &library);
    EXPECT_EQ(shown.row.GetViewMode(), 2);
}

TEST(CaptionPane, DropTargetAndPresses) {
    Shown shown(0);
    shown.disc_.current = 4;
    // The answer is the component's current disc, 4, and not disc 1, to which the row is bound.
    EXPECT_EQ(shown.row.GetDropDisc(30, 30), 4);
    // 0xFFFF in either coordinate alone is enough to give no disc.
    EXPECT_EQ(shown.row.GetDropDisc(0xFFFF, 30), 0);
    EXPECT_EQ(shown.row.GetDropDisc(30, 0xFFFF), 0);
    // A press outside the label box and title clears the pressed disc.
    shown.row.OnRowPress(0, shown.row.GetTitleRect().left + 5, 30);
    EXPECT_EQ(shown.row.GetPressedDisc(), 1);
    // The press on the title opened an editor. It is closed here so that the check at the end
    // speaks only about the press outside.
    shown.row.CancelEdit();
    shown.row.OnRowPress(0, 395, 30);
    EXPECT_EQ(shown.row.GetPressedDisc(), 0);
    EXPECT_EQ(shown.row.GetEditor(), nullptr);
}

TEST(CaptionPane, PicturesOfTheRowIdleEditingAndHighlighted) {
    constexpr QRgb kTextBack = 0xFF324395u;  // RGB (50, 67, 149)
    constexpr QRgb kEditBack = 0xFFFFF000u;  // RGB (255, 240, 0)
    constexpr QRgb kFill = 0xFF7C84ACu;      // RGB (124, 132, 172)
    {
        Shown shown(0);
        const QImage idle = shown.Picture("caption_one_line_idle");
        const RECT& t = shown.row.GetTitleRect();
        // The sample lies at the right end of the title, clear of the short text at its left, so
        // it shows the background colour.
        EXPECT_EQ(idle.pixel(t.right - 2, t.top + 1), kTextBack);
        EXPECT_EQ(idle.pixel(t.right + 4, t.top + 1), kFill);
        shown.Click(30);
        const QImage editing = shown.Picture("caption_one_line_editing");
        // This picture is what the row drew itself, without the child window, so the editing
        // colour here is the row's own work.
        EXPECT_EQ(editing.pixel(t.right - 2, t.top + 1), kEditBack);
        EXPECT_EQ(editing.pixel(t.right - 2, t.bottom - 2), kEditBack);
        shown.row.CancelEdit();

        // Redraws the row without its editor, so the highlight goes over the idle look and taking
        // it off can be compared with the idle colours.
        shown.Picture("caption_one_line_before_highlight");
        shown.row.ShowDropHighlight(30, 30, TRUE);
        // No Draw call comes in between: ShowDropHighlight has to reach the host's back buffer on
        // its own, both when it is switched on and when it is switched off.
        const QImage frame = shown.host.BackBuffer().copy(shown.host.rect());
        EXPECT_FALSE(testpictures::Save(frame, QStringLiteral("caption_drop_highlight")).isEmpty());
        const RECT& r = shown.row.GetRect();
        EXPECT_EQ(frame.pixel(r.left, r.top), 0xFFFF8040u);
        // The right and bottom edges are exclusive, so the frame's last pixel lies one before
        // them.
        EXPECT_EQ(frame.pixel(r.right - 1, r.bottom - 1), 0xFFFF8040u);
        shown.row.ShowDropHighlight(30, 30, FALSE);
        const QImage off = shown.host.BackBuffer().copy(shown.host.rect());
        EXPECT_EQ(off.pixel(r.left, r.top), kFill);
        // Taking the highlight off has to bring back the title area as well as the fill under the
        // frame.
        EXPECT_EQ(off.pixel(t.left, t.top), kTextBack);
    }
    {
        Shown shown(1, CCaptionPane::kNameBoth);
        const QImage idle = shown.Picture("caption_two_lines_idle");
        const RECT& t = shown.row.GetTitleRect();
        // Whole-number division rounds down: with a top of 22 and a bottom of 49 the middle is 35.
        const int middle = (t.top + t.bottom) / 2;
        EXPECT_EQ(idle.pixel(t.right - 2, t.top + 1), kTextBack);
        EXPECT_EQ(idle.pixel(t.right - 2, middle + 2), kTextBack);
        // The fill shows between the two lines.
        EXPECT_EQ(idle.pixel(t.right - 2, middle), kFill);
        // 5 px above the bottom falls within the lowest 17 px, which belong to the second title.
        shown.Click(t.bottom - 5);
        ASSERT_EQ(shown.row.GetEditLine(), CCaptionPane::kLowerLine);
        const QImage editing = shown.Picture("caption_two_lines_editing");
        // The upper line takes the editing colours; the lower one is the
        // editor with a 2-px strip above it.
        EXPECT_EQ(editing.pixel(t.right - 2, t.top + 1), kEditBack);
        EXPECT_EQ(editing.pixel(t.right - 2, middle + 1), kEditBack);
        shown.row.CancelEdit();
    }
}

// ---- The music files' unregistrable tracks --------------------------------

class FilesRow : public CCaptionPane {
public:
    // Bound like Row but without an owner window, so the check has to work with the deck alone.
    FilesRow(CComponent* deck, int album) : CCaptionPane(kKindFiles, nullptr, 0x104) {
        m_component = deck;
        m_disc = album;
    }
};

using filetest::DeckTest;

TEST_F(DeckTest, CaptionRefusesAnAlbumWithATrackThatCannotBeRegistered) {
    std::vector<std::string> boxes;
    gui::SetMessageBoxScript([&boxes](const gui::MessageBoxCall& call) {
        boxes.push_back(call.text);
        return static_cast<int>(IDOK);
    });
    const int to = deck->AddFileAlbum(album);
    // The 4000 track is what makes this album fail; the second album below, with two files of
    // 60000, passes without a box.
    AddAll(to, {{"long.wav", 60000}, {"short.wav", 4000}});
    deck->OpenAlbum(to);
    // The opening of the album has to be dispatched before the check, which relies on what the
    // deck knows of its tracks.
    rig.Dispatch(*deck);
    FilesRow row(deck.get(), to);
    EXPECT_TRUE(row.CheckUnregistrable(to));
    EXPECT_EQ(boxes, std::vector<std::string>{res::LoadString(63260)});

    // A file gone from its folder: it cannot be told apart, whatever its
    // length.
    boxes.clear();
    const int other = deck->AddFileAlbum(album);
    AddAll(other, {{"a.wav", 60000}, {"b.wav", 60000}});
    deck->OpenAlbum(other);
    rig.Dispatch(*deck);
    FilesRow fine(deck.get(), other);
    EXPECT_FALSE(fine.CheckUnregistrable(other));
    EXPECT_TRUE(boxes.empty());
    std::filesystem::remove(Music() / "b.wav");
    // Selecting the album again after the removal lets the deck notice the missing file; the
    // assertion below confirms it before the row is asked.
    deck->SelectAlbum(other);
    ASSERT_EQ(deck->IsTrackFileMissing(1), 1);
    EXPECT_TRUE(fine.CheckUnregistrable(other));
    // A missing file has a message of its own, different from the one for the 4000 track, and
    // again exactly one box appears.
    EXPECT_EQ(boxes, std::vector<std::string>{res::LoadString(63181)});
    gui::SetMessageBoxScript(nullptr);
}

}  // namespace
