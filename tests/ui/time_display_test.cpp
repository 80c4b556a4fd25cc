// The pane base and the time display: kinds, hint targets and view modes;
// the time texts per mode, the captions' fall-backs, the layout, the MD bar
// and a picture of the whole display, against a document whose components
// answer from a script.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/device_factory.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/tuner_unit.h"
#include "model/update_hint.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/resource_store.h"
#include "tests/ui/ui_test_support.h"
#include "ui/component_pane.h"
#include "ui/time_display.h"
#include "ui/ui_app.h"

namespace {

// What a scripted component answers.
struct Script {
    int times[5] = {300, 120, 0, 45, 75};  // GetTime's which 0 to 4
    int playTime = 200;
    int timeMode = 0;
    int currentDisc = 2;
    std::vector<std::pair<int, int>> asked;  // (disc, which)
    std::vector<int> modesSet;
};

template <typename Base>
class Scripted : public Base {
public:
    template <typename... Args>
    explicit Scripted(Script& s, Args&&... args) : Base(std::forward<Args>(args)...), m_s(s) {}
    // Answers 0 without calling the base, so creating the components needs no device.
    int Init() override { return 0; }
    int GetTime(int disc, int which) override {
        m_s.asked.emplace_back(disc, which);
        return m_s.times[which];
    }
    int GetPlayTime() override { return m_s.playTime; }
    int GetCurrentDisc() override { return m_s.currentDisc; }
    // The base method is bypassed, but m_timeMode is still set, so the component's state matches
    // what it was given. this-> is required because the member comes from a base that depends on
    // the template argument.
    int SetTimeMode(int mode) override {
        m_s.modesSet.push_back(mode);
        this->m_timeMode = mode;
        return 0;
    }

protected:
    // Held by reference: the Script belongs to the factory and must outlive the component, and
    // what a test clears in it takes effect at once.
    Script& m_s;
};

class ScriptedMd : public Scripted<CMdDeck> {
public:
    using Scripted<CMdDeck>::Scripted;
    int bar[3] = {0, 0, 0};
    // The last argument is ignored. The numbers are read at each call, so a test can change bar
    // between two draws.
    void GetTimes(int& total, int& first, int& second, int) override {
        total = bar[0];
        first = bar[1];
        second = bar[2];
    }
};

class ScriptedFactory : public CDeviceFactory {
public:
    Script cd, md, files;
    // Not owned. It points to the deck A handed over to the caller of NewMdDeck, so it is valid
    // only as long as that deck lives, and stays null if no deck A is made.
    ScriptedMd* mdDeck = nullptr;

    std::unique_ptr<CCdPlayer> NewCdPlayer(CommDriver* d, CUpdateSink* doc, CSystemUnit* s,
                                           CDiscDatabase* db) override {
        return std::make_unique<Scripted<CCdPlayer>>(cd, CCdPlayer::kAddress, d, doc, s, db);
    }
    std::unique_ptr<CMdDeck> NewMdDeck(int address, CommDriver* d, CUpdateSink* doc, CSystemUnit* s,
                                       CDiscDatabase* db, CRecRegistration* reg) override {
        auto deck = std::make_unique<ScriptedMd>(md, address, d, doc, s, db, reg);
        if (address == CMdDeck::kAddressA) {
            mdDeck = deck.get();
        }
        return deck;
    }
    std::unique_ptr<CAudioFileDeck> NewAudioFileDeck(CommDriver* d, CUpdateSink* doc,
                                                     CSystemUnit* s, CDiscDatabase* db,
                                                     HWND) override {
        return std::make_unique<Scripted<CAudioFileDeck>>(files, CAudioFileDeck::kAddress, d, doc,
                                                          s, db, nullptr);
    }
};

// The application as the panes see it: a document with a CD changer, MD
// deck A and the music files, and no windows.
class TestApp : public CUiApp, public CDubbingView {
public:
    explicit TestApp(int presence = COrvalisDoc::kPresentCd | COrvalisDoc::kPresentMdA) {
        // presence decides which components CreateComponents makes, so it has to be set first. The
        // application registers itself last, once the document is complete.
        doc.SetConnection(nullptr, presence);
        EXPECT_EQ(doc.CreateComponents(), 0);
        SetUiApp(this);
    }
    // The registration is withdrawn before the members are destroyed, so the global pointer does
    // not outlive the document.
    ~TestApp() override { SetUiApp(nullptr); }
    COrvalisDoc* GetDocument() const override { return const_cast<COrvalisDoc*>(&doc); }
    CDubbingView* GetDubbingView() const override {
        return dubbing ? const_cast<TestApp*>(this) : nullptr;
    }
    Wnd* GetMainWnd() const override { return nullptr; }
    Dialog* GetActiveDialog() const override { return nullptr; }
    void SetActiveDialog(Dialog*) override {}
    void DrawSkinFrame(Dc*, const RECT&) override {}
    BOOL PumpMessageWhileLButtonDown() override { return FALSE; }
    int GetKind() const override { return 9; }
    int GetTargetKind() const override { return 1; }

    bool dubbing = false;
    // Declared before doc, so it is built first and destroyed last: the components in doc refer to
    // the scripts in here until they are gone.
    ScriptedFactory factory;
    COrvalisDoc doc{&factory};
};

TEST(ComponentPane, KindsFlagsAndTheirTables) {
    TestApp app;
    uitest::Canvas owner;
    // Bit 0x100 marks the source side and the low bits give the view mode, 4 meaning mode 0. Disc
    // 2 comes from the script's currentDisc.
    CComponentPane cd(CComponentPane::kKindCd, &owner, 0x100 | 4);
    EXPECT_EQ(cd.Component(), app.doc.GetCdPlayer());
    EXPECT_EQ(cd.GetDisc(), 2);
    EXPECT_TRUE(cd.IsSourceSide());
    EXPECT_EQ(cd.GetViewMode(), 0);
    EXPECT_EQ(cd.GetDubbingSourceKind(), 255);  // not a dubbing pane
    CComponentPane tuner(CComponentPane::kKindTuner, &owner, 0x200 | 0x20000);
    EXPECT_EQ(tuner.Component(), nullptr);
    EXPECT_EQ(tuner.GetDisc(), 0);  // no tuner in this system
    EXPECT_FALSE(tuner.IsSourceSide());
    EXPECT_EQ(tuner.GetDubbingSourceKind(), 255);  // no dubbing view yet
    // The same pane answered 255 a moment ago. The view is looked up at each call, so it now
    // passes on the 9 and 1 that TestApp returns.
    app.dubbing = true;
    EXPECT_EQ(tuner.GetDubbingSourceKind(), 9);
    EXPECT_EQ(tuner.GetDubbingTargetKind(), 1);
    // SetKind also changes which component the pane finds, so one object can turn from the absent
    // tuner to MD deck A.
    EXPECT_EQ(tuner.SetKind(CComponentPane::kKindMd), 0);
    EXPECT_EQ(tuner.Component(), app.doc.GetMdDeckA());
    EXPECT_EQ(tuner.SetDisc(4), 4);

    struct KindCase {
        int kind, target;
        BOOL disc, discOrFile, withTuner;
    };
    // The three predicates widen from left to right: kind 10 fails only the first, kind 2 passes
    // only the last. Kinds 5 and 255 pass none and get target 3, which kind 1 also has.
    const KindCase kinds[] = {
        {0, 1, TRUE, TRUE, TRUE},      {1, 3, TRUE, TRUE, TRUE},    {2, 6, FALSE, FALSE, TRUE},
        {9, 10, TRUE, TRUE, TRUE},     {10, 11, FALSE, TRUE, TRUE}, {5, 3, FALSE, FALSE, FALSE},
        {255, 3, FALSE, FALSE, FALSE},
    };
    for (const KindCase& k : kinds) {
        EXPECT_EQ(CComponentPane::KindToHintTarget(k.kind), k.target) << k.kind;
        EXPECT_EQ(CComponentPane::IsDiscKind(k.kind), k.disc) << k.kind;
        EXPECT_EQ(CComponentPane::IsDiscOrFileKind(k.kind), k.discOrFile) << k.kind;
        EXPECT_EQ(CComponentPane::IsDiscFileOrTunerKind(k.kind), k.withTuner) << k.kind;
    }
    struct ModeCase {
        int flags, mode, setMode, flagsAfter;
    };
    // Low bits 4, 2 and 1 stand for modes 0, 1 and 2. In 0x103 two of them are set and bit 1 wins,
    // giving mode 2; with none set the mode is 0. SetViewMode replaces the low bits and keeps
    // 0x100 or 0x200; the unknown mode 7 leaves the low bits clear.
    const ModeCase modes[] = {
        {0x104, 0, 2, 0x101}, {0x102, 1, 0, 0x104}, {0x101, 2, 1, 0x102},
        {0x103, 2, 7, 0x100}, {0x200, 0, 2, 0x201},
    };
    for (const ModeCase& m : modes) {
        CComponentPane pane(CComponentPane::kKindCd, &owner, m.flags);
        EXPECT_EQ(pane.GetViewMode(), m.mode) << std::hex << m.flags;
        pane.SetViewMode(m.setMode);
        EXPECT_EQ(pane.GetFlags(), m.flagsAfter) << std::hex << m.flags;
    }
}

TEST(ComponentPane, TunerPaneShowsItsBandAsTheDisc) {
    TestApp app(COrvalisDoc::kPresentTuner);
    uitest::Canvas owner;
    ASSERT_NE(app.doc.GetTuner(), nullptr);
    CComponentPane tuner(CComponentPane::kKindTuner, &owner, 0x104);
    EXPECT_EQ(tuner.GetDisc(), app.doc.GetTuner()->GetBand() + 1);
    EXPECT_EQ(CComponentPane::GetTunerUnit(), app.doc.GetTuner());
    EXPECT_EQ(CComponentPane::GetStationDatabase(), app.doc.GetStationDatabase());
    // Component stays null although a tuner exists; the tuner is reached through GetTunerUnit
    // instead.
    EXPECT_EQ(tuner.Component(), nullptr);
}

TEST(TimeDisplay, TimeTextsPerMode) {
    struct Case {
        int seconds, mode;
        const char* text;
    };
    // Minutes are not split into hours: 125 * 60 + 5 is 125'05". Modes 1, 3 and 4 put a minus in
    // front, except at 0, and negative input gives dashes. Minutes are padded to three places, or
    // to four with the minus.
    const Case cases[] = {
        {125 * 60 + 5, 1, "-125'05\""},
        {7 * 60 + 3, 2, "  7'03\""},
        {-1, 0, "--'--\""},
        {-30, 3, "--'--\""},
        {0, 1, "  0'00\""},
        {0, 0, "  0'00\""},
        {59, 3, "  -0'59\""},
        {65 * 60 + 1, 0, " 65'01\""},
        {99 * 60 + 59, 4, " -99'59\""},
        {100 * 60, 2, "100'00\""},
        {9 * 60, 0, "  9'00\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CTimeDisplay::FormatTime(c.seconds, c.mode), c.text) << c.seconds;
    }
}

TEST(TimeDisplay, ModesAskTheComponentAndFallBackWhereTheKindHasNone) {
    TestApp app;
    uitest::Canvas owner(300, 100);
    struct Case {
        int kind;
        int componentMode;
        int mode;              // asked for
        int shown;             // the mode it ends in
        int which;             // GetTime's which, or -1 for the play time
        std::vector<int> set;  // time modes the component was given
    };
    // Modes 2, 3 and 4 set the component's own time mode to 0, 1 or 4; modes 0 and 1 set none. For
    // these modes the CD answers through GetPlayTime, the files through GetTime with which 3 or 4.
    const Case cases[] = {
        {CComponentPane::kKindCd, 0, 1, 0, 0, {}},  // no remaining time on a CD pane
        {CComponentPane::kKindMd, 0, 1, 1, 1, {}},
        {CComponentPane::kKindCd, 0, 2, 2, -1, {0}},
        {CComponentPane::kKindCd, 1, 3, 3, -1, {1}},
        {CComponentPane::kKindCd, 4, 4, 4, -1, {4}},
        {CComponentPane::kKindFiles, 0, 2, 2, 3, {0}},
        {CComponentPane::kKindFiles, 1, 3, 3, 4, {1}},
    };
    for (const Case& c : cases) {
        Script& s = c.kind == CComponentPane::kKindCd   ? app.factory.cd
                    : c.kind == CComponentPane::kKindMd ? app.factory.md
                                                        : app.factory.files;
        // One application serves all rows, so what earlier rows recorded has to go first.
        s.asked.clear();
        s.modesSet.clear();
        CTimeDisplay display(c.kind, &owner, 0x104);
        display.SetRect(10, 10, 210, 40);
        display.SetMode(c.mode);
        EXPECT_EQ(display.GetMode(), c.shown) << c.kind << " mode " << c.mode;
        EXPECT_EQ(s.modesSet, c.set) << c.kind << " mode " << c.mode;
        if (c.which >= 0) {
            ASSERT_FALSE(s.asked.empty());
            // Only the last request is compared, so a mode change may ask more than once. The 2 is
            // the script's current disc.
            EXPECT_EQ(s.asked.back(), std::make_pair(2, c.which)) << c.kind << " mode " << c.mode;
        } else {
            EXPECT_TRUE(s.asked.empty()) << c.kind << " mode " << c.mode;
        }
    }
    // A component time mode the display does not know leaves the mode as it
    // was asked.
    app.factory.cd.modesSet.clear();
    CTimeDisplay display(CComponentPane::kKindCd, &owner, 0x104);
    display.SetRect(10, 10, 210, 40);
    display.SetMode(2);
    // The component's mode is changed without telling the display; the hint with code 5 then makes
    // it look. 7 matches no display mode, so 2 stays.
    app.doc.GetCdPlayer()->SetTimeMode(7);
    CUpdateHint hint;
    hint.code = 5;
    display.OnUpdateHint(nullptr, 1, &hint);
    EXPECT_EQ(display.GetMode(), 2);
}

TEST(TimeDisplay, LayoutAndTheModeButtonsHotRectangle) {
    TestApp app;
    uitest::Canvas owner(300, 100);
    CTimeDisplay display(CComponentPane::kKindCd, &owner, 0x104);
    display.SetRect(10, 20, 210, 50);
    // The label starts 3 pixels inside the left and top edges. The bar leaves 17 pixels at the
    // right, 210 - 17 = 193, so it is 180 pixels wide, the width the picture test counts with.
    EXPECT_EQ(display.GetLabelRect(), (RECT{13, 23, 113, 39}));
    EXPECT_EQ(display.GetTimeRect(), (RECT{134, 23, 196, 39}));
    EXPECT_EQ(display.GetBarRect(), (RECT{13, 40, 193, 47}));
    RECT hot;
    display.GetTextRect(&hot);
    EXPECT_EQ(hot, (RECT{201, 20, 215, 42}));  // the 11-pixel button
    display.SetModeBitmap(CTimeDisplay::kButtonHover);
    EXPECT_EQ(display.GetModeBitmapId(), 619);
    display.SetModeBitmap(CTimeDisplay::kButtonPressed);
    EXPECT_EQ(display.GetModeBitmapId(), 620);
    // A stop returns the button to normal.
    CUpdateHint hint;
    hint.code = 1;
    hint.value = 16;
    display.OnUpdateHint(nullptr, 1, &hint);
    EXPECT_EQ(display.GetButtonState(), CTimeDisplay::kButtonNormal);
    EXPECT_EQ(display.GetModeBitmapId(), 554);
}

// A COLORREF keeps red in its low byte, a QRgb in bits 16 to 23, so the bytes are taken out one by
// one: 0x0000FF becomes 0xFFFF0000. qRgb also sets the alpha to 0xFF, as the canvas pixels have
// it.
QRgb Rgb(COLORREF c) {
    return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

TEST(TimeDisplay, PictureOfAnMdDisplayWithItsBar) {
    TestApp app;
    uitest::Canvas owner(300, 100);
    // Both marks count from the start of the bar. On 180 pixels 25 of 100 is 45, so the first part
    // covers x 13 to 57; 50 of 100 is 90, so the second runs from 58 to 102.
    app.factory.mdDeck->bar[0] = 100;
    app.factory.mdDeck->bar[1] = 25;
    app.factory.mdDeck->bar[2] = 50;
    CTimeDisplay display(CComponentPane::kKindMd, &owner, 0x104);
    display.SetRect(10, 20, 210, 50);
    ClientDc dc(&owner);
    display.Draw(&dc);
    EXPECT_EQ(owner.At(10, 20), Rgb(CTimeDisplay::kBackground));
    EXPECT_EQ(owner.At(209, 49), Rgb(CTimeDisplay::kBackground));
    EXPECT_TRUE(owner.Untouched(210, 50));
    // Bar 180 wide: a quarter first part, a quarter second part, the rest base.
    EXPECT_EQ(owner.At(13, 43), Rgb(CTimeDisplay::kBarFirst));
    EXPECT_EQ(owner.At(57, 43), Rgb(CTimeDisplay::kBarFirst));
    EXPECT_EQ(owner.At(58, 43), Rgb(CTimeDisplay::kBarSecond));
    EXPECT_EQ(owner.At(102, 46), Rgb(CTimeDisplay::kBarSecond));
    EXPECT_EQ(owner.At(103, 40), Rgb(CTimeDisplay::kBarBase));
    EXPECT_EQ(owner.At(192, 46), Rgb(CTimeDisplay::kBarBase));
    // The mode button at the time's right.
    Bitmap button;
    ASSERT_TRUE(button.LoadBitmap(554));
    // The button's origin is 210 - 14 + 4 = 200 across and 20 + 5 = 25 down. The alpha bits are
    // forced on so that the loaded bitmap compares equal to the opaque canvas.
    EXPECT_EQ(owner.At(200, 25), button.Image().pixel(0, 0) | 0xFF000000u);
    EXPECT_EQ(owner.At(210 - 14 + 4 + 10, 25 + 9), button.Image().pixel(10, 9) | 0xFF000000u);
    // White text somewhere in the caption and in the time.
    auto hasText = [&](const RECT& r) {
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                if (owner.At(x, y) == 0xFFFFFFFFu) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(hasText(display.GetLabelRect()));
    EXPECT_TRUE(hasText(display.GetTimeRect()));
    // Marks past the total stop at the bar's end; a total of 0 is all base.
    app.factory.mdDeck->bar[1] = 500;
    app.factory.mdDeck->bar[2] = 900;
    display.Draw(&dc);
    EXPECT_EQ(owner.At(192, 43), Rgb(CTimeDisplay::kBarFirst));
    EXPECT_EQ(owner.At(193, 43), Rgb(CTimeDisplay::kBackground));
    // The marks are still 500 and 900, so the total of 0 alone turns the bar to its base color; it
    // cannot serve as a divisor.
    app.factory.mdDeck->bar[0] = 0;
    display.Draw(&dc);
    EXPECT_EQ(owner.At(13, 43), Rgb(CTimeDisplay::kBarBase));
    EXPECT_EQ(owner.At(192, 43), Rgb(CTimeDisplay::kBarBase));
}

TEST(TimeDisplay, HintsRepaintWhatTheirCodeSays) {
    TestApp app;
    uitest::Canvas owner(300, 100);
    CTimeDisplay display(CComponentPane::kKindMd, &owner, 0x104);
    display.SetRect(10, 20, 210, 50);
    struct Case {
        int code, value;
        bool caption, bar;
    };
    const Case cases[] = {
        {1, 16, true, true}, {1, 17, false, false}, {5, 0, true, false},  {6, 0, true, true},
        {9, 0, true, true},  {25, 0, true, true},   {8, 0, false, false}, {100, 2, false, false},
    };
    for (const Case& c : cases) {
        // Each row needs a fresh pattern, otherwise paint from the row before would count as a
        // repaint.
        owner.Pattern();
        CUpdateHint hint;
        hint.code = c.code;
        hint.value = c.value;
        display.OnUpdateHint(nullptr, 1, &hint);
        // (12, 22) lies in the display's background just outside the label rectangle, so it
        // changes with a caption repaint whatever the text is. (20, 43) lies inside the bar.
        EXPECT_EQ(!owner.Untouched(12, 22), c.caption) << c.code << "/" << c.value;
        EXPECT_EQ(!owner.Untouched(20, 43), c.bar) << c.code << "/" << c.value;
    }
    // The value of code 100 became the view mode: the last row set mode 2 without painting either
    // area.
    EXPECT_EQ(display.GetViewMode(), 2);  // from the last hint
    // An MD record pause switches the display to the elapsed time (which
    // the deck's own time mode then names).
    app.doc.GetMdDeckA()->SetTimeMode(0);
    CUpdateHint pause;
    pause.code = 1;
    pause.value = 22;
    display.OnUpdateHint(nullptr, 1, &pause);
    EXPECT_EQ(display.GetMode(), CTimeDisplay::kElapsed);
}

TEST(TimeDisplay, WithoutAComponentNothingIsPainted) {
    uitest::Canvas owner(300, 100);
    CTimeDisplay display(CComponentPane::kKindCd, &owner, 0x104);  // no application at all
    display.SetRect(10, 20, 210, 50);
    ClientDc dc(&owner);
    display.Draw(&dc);
    // No TestApp exists here, so the pane finds no application and no component. Not even the
    // background is filled, and the corner keeps what the canvas held before.
    EXPECT_TRUE(owner.Untouched(10, 20));
    EXPECT_TRUE(owner.Untouched(20, 43));
}

}  // namespace
