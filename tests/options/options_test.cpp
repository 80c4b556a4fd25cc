// The web search's query URL (the encoding as a table, the service number,
// the prefixes opened) and its dialog's browser call; the Options dialog's
// stored tab, its ticks and choices, and that only its own OK button stores
// anything and tells the views.
#include <gtest/gtest.h>

#include <QImage>

#include "tests/support/test_pictures.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/options_dlg.h"
#include "app/web_search_dlg.h"
#include "model/genre_table.h"
#include "model/update_hint.h"
#include "model/update_sink.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/gui/message_box.h"
#include "platform/gui/shell.h"
#include "platform/gui/test_input.h"
#include "tests/core/test_env.h"
#include "tests/model/genre_fixture.h"

namespace {

namespace fs = std::filesystem;

// It ends in the open query parameter, so an expected URL is this text with the encoded keyword
// right behind it.
constexpr char kPrefix[] = "https://search.example.org/bin/search?p=";

// Deletes the whole profile key, so a test sees only what it writes itself. It has to come before
// a test's first WriteProfile call, which it would otherwise undo.
void FreshProfile() {
    reg::Registry::Instance().DeleteKey(reg::Hive::CurrentUser, profile::kTessalyRoot);
}

// Both members are byte strings: the keyword goes in as raw double-byte text, and the encoded form
// is plain ASCII.
struct UrlCase {
    std::string keyword;
    std::string encoded;
};

TEST(WebSearchUrl, EncodesTheKeywordForAQuery) {
    FreshProfile();
    // No SearchEngine is written here, so with that entry absent the address has to come from
    // URL0.
    profile::WriteProfileString("Option", "URL0", kPrefix);
    const UrlCase cases[] = {
        {"", ""},
        {"A b", "A+b"},
        {"  ", "++"},
        // Two double-byte characters: four groups, lower-case digits.
        {"\x82\xa0\x8c\xea", "%82%a0%8c%ea"},
        {"x\x82\xa0y", "x%82%a0y"},
        // Query delimiters and DEL are escaped, other punctuation stays.
        {"R&B", "R%26B"},
        {"a=b%c+d?e#f", "a%3db%25c%2bd%3fe%23f"},
        {"\x7f", "%7f"},
        {"(live)!*'~.-_/:;", "(live)!*'~.-_/:;"},
        // Half-width katakana, control bytes, a lead byte without its trail.
        {"\xb1\xb2", "%b1%b2"},
        {"\t\r\n", "%09%0d%0a"},
        {"ab\x82", "ab%82"},
    };
    for (const UrlCase& c : cases) {
        std::string url;
        // An empty keyword is no failure: the call still returns true and the URL is the bare
        // prefix.
        EXPECT_TRUE(CWebSearchDlg::BuildSearchUrl(c.keyword, url)) << c.keyword;
        EXPECT_EQ(url, kPrefix + c.encoded) << c.keyword;
    }
}

TEST(WebSearchUrl, TakesTheChosenServiceAndOpensOnlyWebAddresses) {
    FreshProfile();
    profile::WriteProfileString("Option", "URL0", "http://zero/?q=");
    profile::WriteProfileString("Option", "URL1", "https://one/?q=");
    profile::WriteProfileString("Option", "URL2", "HTTPS://two/?q=");
    // The numbers 0 to 2 pick their own entry, while 3, -1 and 99 lie outside the range and all
    // fall back to URL0. The upper-case HTTPS of URL2 is accepted and handed on unchanged, so the
    // check of the prefix ignores case.
    const struct {
        int engine;
        std::string url;
    } services[] = {{0, "http://zero/?q=k"}, {1, "https://one/?q=k"},  {2, "HTTPS://two/?q=k"},
                    {3, "http://zero/?q=k"}, {-1, "http://zero/?q=k"}, {99, "http://zero/?q=k"}};
    for (const auto& s : services) {
        profile::WriteProfileInt("Option", "SearchEngine", s.engine);
        std::string url;
        EXPECT_TRUE(CWebSearchDlg::BuildSearchUrl("k", url)) << s.engine;
        EXPECT_EQ(url, s.url) << s.engine;
    }
    // Service 1 is chosen while URL0 still holds a working address, so a refused prefix must fail
    // outright and not fall back to service 0.
    profile::WriteProfileInt("Option", "SearchEngine", 1);
    for (const char* prefix : {"", "one", "file:///etc/passwd?", "javascript:alert(1)//",
                               "-http://x/?q=", "httpx://x/"}) {
        profile::WriteProfileString("Option", "URL1", prefix);
        // The old text shows that a refusal also empties the caller's string, so no earlier URL
        // can be opened by mistake.
        std::string url = "old";
        EXPECT_FALSE(CWebSearchDlg::BuildSearchUrl("k", url)) << prefix;
        EXPECT_EQ(url, "") << prefix;
    }
}

// Runs a dialog of type D with steps inside its loop; unless the steps end
// it themselves, it is cancelled after them.
template <typename D>
int RunModal(D& dialog, const std::function<void(D&)>& steps, bool endsItself = false) {
    // Keeps the steps to a single run, however often the hook is called, and tells afterwards
    // whether they ran.
    bool ran = false;
    Dialog::SetModalHook([&](Dialog& d) {
        // The hook is set for the Dialog class as a whole, so a dialog of another type that opens
        // meanwhile is passed over here.
        auto* dlg = dynamic_cast<D*>(&d);
        if (!dlg || ran) {
            return;
        }
        // Set before the steps and not after them, so that a hook call made while they are still
        // running returns at once and does not start them again.
        ran = true;
        steps(*dlg);
        // With endsItself set, nothing here closes the dialog: the steps must do so, or DoModal
        // gets no end from this side.
        if (!endsItself) {
            dlg->EndDialog(IDCANCEL);
        }
    });
    const int result = dialog.DoModal();
    // The hook's lambda refers to locals of this function, so it must be gone before they are.
    Dialog::SetModalHook(nullptr);
    // The steps hold expectations of their own. Without this check a dialog that never reached the
    // hook would pass with none of them tried.
    EXPECT_TRUE(ran);
    return result;
}

// Lets shell calls succeed for as long as the object lives. The destructor takes the script away
// again, also when a failed ASSERT leaves the test early.
struct ShellRecord {
    ShellRecord() {
        gui::SetShellScript([](const gui::ShellCall&) { return true; });
    }
    ~ShellRecord() { gui::SetShellScript(nullptr); }
};

TEST(WebSearchDialog, OpensTheQueryInTheBrowserOnSearchOnly) {
    FreshProfile();
    profile::WriteProfileString("Option", "URL2", "https://two/?query=");
    profile::WriteProfileInt("Option", "SearchEngine", 2);
    ShellRecord shell;
    {
        CWebSearchDlg dlg;
        EXPECT_EQ(RunModal<CWebSearchDlg>(
                      dlg,
                      [](CWebSearchDlg& d) {
                          // The spaces must arrive as plus signs and the ampersand as %26. A bare
                          // one would end the query parameter after "Note".
                          d.GetKeywordField().SetText("Blue Note & Co");
                          gui::test::ClickItem(&d, IDOK);
                      },
                      true),
                  IDOK);
    }
    // An ASSERT, since the lines below index the first call and must not run on an empty list.
    ASSERT_EQ(gui::ShellCalls().size(), 1u);
    EXPECT_EQ(gui::ShellCalls()[0].kind, gui::ShellCall::kOpen);
    EXPECT_EQ(gui::ShellCalls()[0].target, "https://two/?query=Blue+Note+%26+Co");

    CWebSearchDlg cancelled;
    EXPECT_EQ(RunModal<CWebSearchDlg>(cancelled,
                                      [](CWebSearchDlg& d) {
                                          d.GetKeywordField().SetText("x");
                                          gui::test::ClickItem(&d, IDCANCEL);
                                      }),
              IDCANCEL);
    // The list still holds the call of the first dialog, so a count of 1 means that the cancelled
    // one added nothing.
    EXPECT_EQ(gui::ShellCalls().size(), 1u);
}

// No browser to start: a box says so, and the dialog still ends.
TEST(WebSearchDialog, SaysSoWhenNoWebBrowserCanBeStarted) {
    FreshProfile();
    profile::WriteProfileString("Option", "URL0", "https://zero/?p=");
    profile::WriteProfileInt("Option", "SearchEngine", 0);
    // Answers that the start failed. The attempt is recorded all the same, which is why one call
    // with its full URL is expected below.
    gui::SetShellScript([](const gui::ShellCall&) { return false; });
    std::vector<std::string> boxes;
    // Stands in for the user: it keeps the text of the box and answers OK, so the dialog can go on
    // to its end.
    gui::SetMessageBoxScript([&boxes](const gui::MessageBoxCall& call) {
        boxes.push_back(call.text);
        return IDOK;
    });
    CWebSearchDlg dlg;
    EXPECT_EQ(RunModal<CWebSearchDlg>(
                  dlg,
                  [](CWebSearchDlg& d) {
                      d.GetKeywordField().SetText("Kind of Blue");
                      gui::test::ClickItem(&d, IDOK);
                  },
                  true),
              IDOK);
    ASSERT_EQ(gui::ShellCalls().size(), 1u);
    EXPECT_EQ(gui::ShellCalls()[0].target, "https://zero/?p=Kind+of+Blue");
    EXPECT_EQ(boxes,
              (std::vector<std::string>{"No web browser could be started to open the page."}));
    // This script writes to the local vector of boxes, so it is removed before the vector goes out
    // of scope.
    gui::SetMessageBoxScript(nullptr);
    gui::SetShellScript(nullptr);
}

TEST(WebSearchDialog, TakesAKeywordOfThirtyBytesAtMost) {
    CWebSearchDlg dlg;
    std::string ascii;
    std::string mixed;
    RunModal<CWebSearchDlg>(dlg, [&](CWebSearchDlg& d) {
        CColorEdit& edit = d.GetKeywordField().GetEdit();
        edit.SetFocus();
        for (int i = 0; i < 32; ++i) {
            // Typed key by key, since the limit is about input: of the 32 presses the last two
            // must leave no trace.
            gui::test::Key(&edit, 'K', "k");
        }
        ascii = d.GetKeywordField().GetText();
        d.GetKeywordField().SetText({});
        // 29 bytes, then a double-byte character that would make 31.
        for (int i = 0; i < 29; ++i) {
            gui::test::Key(&edit, 'K', "k");
        }
        gui::test::Key(&edit, 0, "\xe3\x81\x82");
        // The character is refused whole. Its first byte alone would still fit as the thirtieth,
        // but would leave a lead byte without its trail.
        mixed = d.GetKeywordField().GetText();
    });
    EXPECT_EQ(ascii, std::string(30, 'k'));
    EXPECT_EQ(mixed, std::string(29, 'k'));
}

// A system unit whose flags, inputs and names the test sets.
class FakeUnit : public COptionsUnit {
public:
    DWORD GetFlags() const override { return flags; }
    int GetConfiguration() const override { return configuration; }
    // Two inputs are kept: function 9 has its own, and whatever other function is asked for shares
    // the file one.
    int GetInputCode(int function) const override { return function == 9 ? pcCd : file; }
    // The new input is stored as well as logged, so a second dialog in the same test opens with
    // what the first one stored.
    int SetInputCode(int function, int input) override {
        (function == 9 ? pcCd : file) = input;
        set.push_back({function, input});
        return 0;
    }
    // The name carries the function's number, so a test can tell from an entry's text which
    // function it was fetched for.
    int GetFunctionName(int function, std::string& text) const override {
        text = "Input " + std::to_string(function);
        return 0;
    }
    int GetCurrentFunction() const override { return current; }
    // Only logs the request. The current function stays as the test set it.
    int SelectFunction(int function) override {
        selected.push_back(function);
        return 0;
    }

    // Without the two bits of 0x30000 no input can be changed. The lower bits, 0x1F00 together,
    // decide which inputs the dialog lists.
    DWORD flags = 0x30000 | 0x400 | 0x800 | 0x1000 | 0x100 | 0x200;
    int configuration = 2;
    // With the default flags and configuration the dialog lists inputs 9, 10 and 11, so 10 ticks
    // the second File Media row and 9 the first PC CD row.
    int file = 10;
    int pcCd = 9;
    int current = 0;
    // Each stored pair of function and input, in the order of the calls; empty means that the
    // dialog changed nothing.
    std::vector<std::pair<int, int>> set;
    std::vector<int> selected;
};

// Keeps a copy of each hint, so a test can count how often the views were told. The other
// overrides answer that there is no window and no device.
class HintSink : public CUpdateSink {
public:
    void UpdateAllViews(const CUpdateHint& hint) override { hints.push_back(hint); }
    HWND GetMainWindow() override { return nullptr; }
    bool HasDevice(DeviceSlot) override { return false; }
    void StopDevice(DeviceSlot) override {}
    BOOL SelectMdInput(int) override { return FALSE; }
    std::vector<CUpdateHint> hints;
};

class OptionsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        FreshProfile();
        // GoogleTest makes a new fixture object for each test, so the counter is static to go on
        // counting. Each test thereby gets a folder of its own, untouched by the genres an earlier
        // one changed.
        static int n = 0;
        folder = coretest::Root() / ("options-" + std::to_string(++n));
        fs::create_directories(folder);
        // The folder must exist and be seeded before the genre table is made on it.
        genretest::SeedGenres(folder);
        genres = std::make_unique<CGenreTable>(folder);
        // The dialog gets plain pointers to members of this fixture. TearDown withdraws them while
        // the members still exist.
        COptionsDlg::SetForTest(&unit, genres.get(), &doc);
    }
    void TearDown() override { COptionsDlg::SetForTest(nullptr, nullptr, nullptr); }

    // Each run makes a new dialog, so what it shows comes from the profile, the unit and the genre
    // table and not from an earlier run. The result is DoModal's: IDCANCEL when RunModal ended the
    // dialog.
    int Run(const std::function<void(COptionsDlg&)>& steps, bool endsItself = false) {
        COptionsDlg dlg;
        return RunModal<COptionsDlg>(
            dlg,
            [&steps](COptionsDlg& d) {
                d.RedrawWindow();
                steps(d);
            },
            endsItself);
    }
    // A user's press and release at a point of the dialog.
    static void Press(COptionsDlg& d, POINT pt) {
        EXPECT_TRUE(gui::test::UserClicks(&d, pt.x, pt.y, 1));
        d.RedrawWindow();
    }
    // Presses five pixels inside the mark's top left corner, with the rectangle read at that
    // moment and not written down in the tests.
    static void PressMark(COptionsDlg& d, CSkinPart& mark) {
        const RECT r = mark.GetRect();
        Press(d, POINT{r.left + 5, r.top + 5});
    }
    // This button has an id of its own. A click on IDOK, which is what Enter sends, is a different
    // thing and stores nothing.
    static void PressOk(COptionsDlg& d) { gui::test::ClickItem(&d, COptionsDlg::kOkButtonId); }

    fs::path folder;
    std::unique_ptr<CGenreTable> genres;
    FakeUnit unit;
    HintSink doc;
};

TEST_F(OptionsDialog, OpensOnTheStoredTabAndStoresTheOneShowingAtOk) {
    // Only 0, 1 and 2 are tabs. A stored number above or below them opens the first.
    const struct {
        int stored;
        int shown;
    } tabs[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {5, 0}, {-1, 0}};
    for (const auto& t : tabs) {
        profile::WriteProfileInt("Option", "DefaultTab", t.stored);
        int shown = -1;
        Run([&shown](COptionsDlg& d) { shown = d.GetCurrentTab(); });
        EXPECT_EQ(shown, t.shown) << t.stored;
    }
    // The loop left -1 stored, so this dialog opens on tab 0 and the 1 found afterwards can only
    // come from the press on the tab.
    EXPECT_EQ(Run(
                  [](COptionsDlg& d) {
                      Press(d, POINT{150, 60});  // the Search Engine tab
                      PressOk(d);
                  },
                  true),
              IDOK);
    // The default of -1 makes a missing entry fail as well.
    EXPECT_EQ(profile::GetProfileInt("Option", "DefaultTab", -1), 1);
}

// The three tabs stand on their page, and OK and Cancel below it.
TEST_F(OptionsDialog, TheTabsLieOnTheirPageAndTheButtonsBelowIt) {
    Run([](COptionsDlg& d) {
        // Handles what is still pending, so that the picture is taken of the settled dialog.
        gui::test::Pump();
        const QImage shot = d.grab().toImage();
        EXPECT_FALSE(testpictures::Save(shot, "options-dialog").isEmpty());
        // The page: 279 x 155 at (24, 50), its tabs along its top 20 rows.
        const QRect page(24, 50, 279, 155);
        // QRect's bottom is its last row, here 50 + 155 - 1 = 204, so a button has to start at row
        // 205 or lower.
        for (const UINT id : {UINT{COptionsDlg::kOkButtonId}, UINT{IDCANCEL}}) {
            const Wnd* button = d.GetDlgItem(id);
            // Inside the lambda a failed ASSERT leaves only the lambda. RunModal then still ends
            // the dialog.
            ASSERT_NE(button, nullptr);
            EXPECT_GT(button->y(), page.bottom()) << id;
            EXPECT_LE(button->y() + button->height(), d.height()) << id;
        }
        // The last tab's right edge: a column of the outline colour in the
        // tab row, inside the page.
        int lastEdge = -1;
        // Goes from left to right and keeps the latest match, so the column left at the end is the
        // rightmost one.
        for (int x = page.left(); x <= page.right(); ++x) {
            bool edge = true;
            // Rows 56 to 67 only, clear of the top and bottom of the tab row. The column counts as
            // an edge only if all twelve pixels have the outline colour.
            for (int y = page.top() + 6; y < page.top() + 18; ++y) {
                edge = edge && (shot.pixel(x, y) & 0xFFFFFFu) == 0x505050u;
            }
            if (edge) {
                lastEdge = x;
            }
        }
        // With no edge found, lastEdge is still -1 and fails here. A good one lies in columns 225
        // to 301.
        EXPECT_GT(lastEdge, page.left() + 200);
        EXPECT_LT(lastEdge, page.right());
    });
}

TEST_F(OptionsDialog, ListsTheCandidateInputsOfTheUnit) {
    // Flags and configuration work together: with the same 0x1F00, configuration 1 lists five
    // inputs and configuration 2 leaves out 12 and 13. The 0x0800 bit alone gives just input 10,
    // and no bits give an empty list.
    const struct {
        DWORD flags;
        int configuration;
        std::vector<int> inputs;
    } rows[] = {
        {0x30000 | 0x1F00, 2, {9, 10, 11}},
        {0x30000 | 0x1F00, 1, {9, 10, 11, 12, 13}},
        {0x30000 | 0x0300, 0, {12, 13}},
        {0x30000 | 0x0800, 2, {10}},
        {0x30000, 1, {}},
    };
    for (const auto& r : rows) {
        unit.flags = r.flags;
        unit.configuration = r.configuration;
        std::vector<int> inputs;
        std::vector<int> fileTicks;
        std::vector<int> pcCdTicks;
        Run([&](COptionsDlg& d) {
            for (int i = 0; i < d.GetEntryCount(); ++i) {
                inputs.push_back(d.GetAudioFileEntry(i).inputCode);
                // Both columns must list the same inputs in the same order.
                EXPECT_EQ(d.GetPcCdEntry(i).inputCode, inputs.back());
                EXPECT_EQ(d.GetAudioFileEntry(i).name,
                          "Input " + std::to_string(d.GetAudioFileEntry(i).labelFunction));
                fileTicks.push_back(d.GetAudioFileEntry(i).selected);
                pcCdTicks.push_back(d.GetPcCdEntry(i).selected);
            }
        });
        EXPECT_EQ(inputs, r.inputs) << r.flags;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            // The ticks follow the input code and not the row. In the list of 12 and 13 neither
            // stored input occurs, so nothing is ticked.
            EXPECT_EQ(fileTicks[i], inputs[i] == 10 ? 1 : 0);
            EXPECT_EQ(pcCdTicks[i], inputs[i] == 9 ? 1 : 0);
        }
    }
}

TEST_F(OptionsDialog, TicksOneInputAColumnOrNone) {
    unit.current = 10;
    // Ticking the third File Media input unticks the second; the PC CD
    // column is its own. The current function is selected again.
    Run([](COptionsDlg& d) {
        // Index 2 is the third row, input 11. The unit starts with 10, the second row.
        PressMark(d, d.GetAudioFileMark(2));
        EXPECT_TRUE(d.GetAudioFileMark(2).IsPressed());
        EXPECT_FALSE(d.GetAudioFileMark(1).IsPressed());
        EXPECT_EQ(d.GetAudioFileEntry(1).selected, 0);
        EXPECT_EQ(d.GetPcCdEntry(0).selected, 1);
        PressOk(d);
    });
    EXPECT_EQ(unit.file, 11);
    EXPECT_EQ(unit.pcCd, 9);
    EXPECT_EQ(unit.selected, std::vector<int>{10});

    // Pressing the ticked one again leaves the column empty: 255.
    unit.selected.clear();
    Run([](COptionsDlg& d) {
        // The first dialog stored 11, so this mark is already ticked on opening and the press
        // takes the tick away.
        PressMark(d, d.GetAudioFileMark(2));
        PressMark(d, d.GetPcCdMark(0));
        EXPECT_FALSE(d.GetAudioFileMark(2).IsPressed());
        EXPECT_EQ(d.GetAudioFileEntry(2).selected, 0);
        PressOk(d);
    });
    EXPECT_EQ(unit.file, 255);
    EXPECT_EQ(unit.pcCd, 255);
    // The unit's current function is still 10, yet with both columns empty nothing is selected
    // again.
    EXPECT_TRUE(unit.selected.empty());
}

TEST_F(OptionsDialog, WithoutThePcFunctionsOkChangesNoInput) {
    // The inputs are still listed, but the bits of 0x30000 are missing, so a press on a mark has
    // no effect.
    unit.flags = 0x1F00;
    Run([](COptionsDlg& d) {
        PressMark(d, d.GetAudioFileMark(0));
        EXPECT_EQ(d.GetAudioFileEntry(0).selected, 0);
        PressOk(d);
    });
    EXPECT_TRUE(unit.set.empty());
    // The views are told once even though no input was stored.
    ASSERT_EQ(doc.hints.size(), 1u);
}

TEST_F(OptionsDialog, ChoosesOneSearchServiceThatCannotBeUnchosen) {
    profile::WriteProfileInt("Option", "DefaultTab", 1);
    // A number that names no service is shown as service 0, the same fallback the query URL uses.
    profile::WriteProfileInt("Option", "SearchEngine", 7);
    Run([](COptionsDlg& d) {
        EXPECT_EQ(d.GetSearchEngine(), 0);
        // Unlike an input mark, the chosen service stays chosen when it is pressed again.
        PressMark(d, d.GetEngineMark(0));
        EXPECT_EQ(d.GetSearchEngine(), 0);
        EXPECT_TRUE(d.GetEngineMark(0).IsPressed());
        PressMark(d, d.GetEngineMark(2));
        EXPECT_EQ(d.GetSearchEngine(), 2);
        EXPECT_TRUE(d.GetEngineMark(2).IsPressed());
        EXPECT_FALSE(d.GetEngineMark(0).IsPressed());
        PressOk(d);
    });
    EXPECT_EQ(profile::GetProfileInt("Option", "SearchEngine", -1), 2);
    EXPECT_EQ(SearchEngineNames(), (std::vector<std::string>{"Yahoo!", "Go / Infoseek", "Lycos"}));
}

TEST_F(OptionsDialog, StoresOnlyFromItsOwnOkButtonAndTellsTheViews) {
    profile::WriteProfileInt("Option", "DefaultTab", 2);
    profile::WriteProfileInt("Option", "SearchEngine", 1);
    // Enter, Cancel: nothing stored, nobody told.
    for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL)}) {
        EXPECT_EQ(Run([id](COptionsDlg& d) {
                      // The second round checks the first as well: had Enter stored anything, the
                      // field would now open with "Changed".
                      EXPECT_EQ(d.GetGenreField(0).GetText(), "Field Recordings");
                      d.GetGenreField(0).SetText("Changed");
                      PressMark(d, d.GetAudioFileMark(0));
                      // Moves to another tab, so the 2 still stored below shows that the tab is
                      // not kept either.
                      Press(d, POINT{50, 60});
                      gui::test::ClickItem(&d, id);
                  }),
                  IDCANCEL);
    }
    std::string name;
    genres->GetUserGenre(0, name);
    EXPECT_EQ(name, "Field Recordings");
    EXPECT_EQ(profile::GetProfileInt("Option", "DefaultTab", -1), 2);
    EXPECT_TRUE(unit.set.empty());
    EXPECT_TRUE(doc.hints.empty());

    EXPECT_EQ(Run(
                  [](COptionsDlg& d) {
                      d.GetGenreField(0).SetText("Changed");
                      d.GetGenreField(5).SetText("Sixth");
                      PressOk(d);
                  },
                  true),
              IDOK);
    genres->GetUserGenre(0, name);
    EXPECT_EQ(name, "Changed");
    genres->GetUserGenre(5, name);
    EXPECT_EQ(name, "Sixth");
    // One hint covers the whole store, although two genres were changed.
    ASSERT_EQ(doc.hints.size(), 1u);
    EXPECT_EQ(doc.hints[0].target, CUpdateHint::kSystem);
    EXPECT_EQ(doc.hints[0].code, 10);
    // The service was not touched, and storing leaves it at 1.
    EXPECT_EQ(profile::GetProfileInt("Option", "SearchEngine", -1), 1);
}

}  // namespace
