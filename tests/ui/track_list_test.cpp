// The track list: row words to states, colours and columns; the shared name
// cycle; press, Shift and Ctrl selection; the editor's Tab path; pasted
// lines; the reorder target; every drop outcome; the undo question; an edit
// closed while its title is written; pictures of a CD and an MD list.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/device_factory.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/update_hint.h"
#include "platform/gui/key_state.h"
#include "platform/gui/message_box.h"
#include "tests/doc/md_deck_access.h"
#include "tests/support/test_pictures.h"
#include "tests/ui/ui_test_support.h"
#include "ui/frame_animation.h"
#include "ui/list_pane_owner.h"
#include "ui/title_edit.h"
#include "ui/track_list_pane.h"
#include "ui/ui_app.h"

// After the deck access, whose names the Qt keyword macros would meet.
#include "platform/gui/test_input.h"

namespace {

using Pane = CTrackListPane;

// One disc as a scripted component keeps it.
struct Disc {
    struct Track {
        std::string first;   // text B
        std::string second;  // text A
        int seconds = 200;
        int attr = 0;
        WORD word = 0;
    };
    std::vector<Track> tracks;
    int playState = CComponent::kStateStopped;
    std::vector<std::pair<int, int>> played;  // (disc, track)
    std::vector<std::string> writes;          // "which:track:text"
    std::function<void()> duringWrite;
    int writeResult = 0;

    void Fill(int count) {
        tracks.clear();
        for (int i = 1; i <= count; ++i) {
            tracks.push_back({"B" + std::to_string(i), "A" + std::to_string(i), 60 * i + 5, 0, 0});
        }
    }
    Track* At(int track) {
        return track >= 1 && track <= static_cast<int>(tracks.size()) ? &tracks[track - 1]
                                                                      : nullptr;
    }
};

template <typename Base>
class Scripted : public Base {
public:
    template <typename... Args>
    explicit Scripted(Disc& d, Args&&... args) : Base(std::forward<Args>(args)...), m_d(d) {}
    int Init() override { return 0; }
    int GetTrackCount(int) override { return static_cast<int>(m_d.tracks.size()); }
    int GetCurrentDisc() override { return 1; }
    int IsDiscPresent(int) override { return 1; }
    int IsReady(int) override { return 1; }
    BYTE GetPlayState() override { return static_cast<BYTE>(m_d.playState); }
    WORD GetTrackWord(int track, int) override {
        Disc::Track* t = m_d.At(track);
        return t ? t->word : 0;
    }
    void SetTrackWord(int track, WORD word, int) override {
        if (Disc::Track* t = m_d.At(track)) {
            t->word = word;
        }
    }
    void GetTrackTitle(int flag, int track, std::string& out, int) override {
        Disc::Track* t = m_d.At(track);
        out = t ? (flag == CComponent::kTitleA ? t->second : t->first) : std::string();
    }
    int SetTrackTitle(int flag, int track, const std::string& text, int) override {
        m_d.writes.push_back(std::to_string(flag == CComponent::kTitleA ? 1 : 0) + ":" +
                             std::to_string(track) + ":" + text);
        if (m_d.duringWrite) {
            m_d.duringWrite();
        }
        if (m_d.writeResult != 0) {
            return m_d.writeResult;
        }
        if (Disc::Track* t = m_d.At(track)) {
            (flag == CComponent::kTitleA ? t->second : t->first) = text;
        }
        return 0;
    }
    int GetTrackLengthAndAttr(int, int track, int& attr) override {
        Disc::Track* t = m_d.At(track);
        attr = t ? t->attr : 0;
        return t ? t->seconds : 0x8000;
    }
    int GetTrackLength(int disc, int track) override {
        int attr = 0;
        return GetTrackLengthAndAttr(disc, track, attr);
    }
    void SetLastTrack(int last) { this->m_discKeys[0].bytes[1] = static_cast<BYTE>(last); }
    void SetSlotRead() { this->m_slotState[0] = CComponent::kSlotRead; }
    int PlayTrack(int disc, int track) override {
        m_d.played.emplace_back(disc, track);
        return 0;
    }

protected:
    Disc& m_d;
};

class Factory : public CDeviceFactory {
public:
    Disc cd, md, files;
    std::unique_ptr<CCdPlayer> NewCdPlayer(CommDriver* d, CUpdateSink* doc, CSystemUnit* s,
                                           CDiscDatabase* db) override {
        return std::make_unique<Scripted<CCdPlayer>>(cd, CCdPlayer::kAddress, d, doc, s, db);
    }
    std::unique_ptr<CMdDeck> NewMdDeck(int address, CommDriver* d, CUpdateSink* doc, CSystemUnit* s,
                                       CDiscDatabase* db, CRecRegistration* reg) override {
        return std::make_unique<Scripted<CMdDeck>>(md, address, d, doc, s, db, reg);
    }
    std::unique_ptr<CAudioFileDeck> NewAudioFileDeck(CommDriver* d, CUpdateSink* doc,
                                                     CSystemUnit* s, CDiscDatabase* db,
                                                     HWND) override {
        return std::make_unique<Scripted<CAudioFileDeck>>(files, CAudioFileDeck::kAddress, d, doc,
                                                          s, db, nullptr);
    }
};

class TestApp : public CUiApp {
public:
    TestApp() {
        doc.SetConnection(
            nullptr, COrvalisDoc::kPresentCd | COrvalisDoc::kPresentMdA | COrvalisDoc::kPresentMdB);
        EXPECT_EQ(doc.CreateComponents(), 0);
        SetUiApp(this);
    }
    ~TestApp() override { SetUiApp(nullptr); }
    COrvalisDoc* GetDocument() const override { return const_cast<COrvalisDoc*>(&doc); }
    CDubbingView* GetDubbingView() const override { return nullptr; }
    Wnd* GetMainWnd() const override { return nullptr; }
    Dialog* GetActiveDialog() const override { return nullptr; }
    void SetActiveDialog(Dialog*) override {}
    void DrawSkinFrame(Dc*, const RECT&) override {}
    BOOL PumpMessageWhileLButtonDown() override { return FALSE; }

    Factory factory;
    COrvalisDoc doc{&factory};
};

// The window that hosts the lists: it records what the lists ask of it and
// hands the editor's commands to its list, as a component window does.
class Host : public uitest::Canvas, public CListPaneOwner {
public:
    Host() : uitest::Canvas(480, 400) {}
    BOOL IsViewHidden() const override { return FALSE; }
    UINT_PTR* AnimationTimerSlot(int side) override { return &timers[side]; }
    void SetListWriteFlag(BYTE on) override { listWrite = on; }
    void SetTitleWriteFlag(BYTE on) override { titleWrite = on; }
    void SetDragCursorState(int state) override { cursor = state; }
    void UpdateCursor() override { ++cursorUpdates; }
    void ResetLists(int, int) override {}
    int GetNameMode(int) override { return nameMode; }
    void UpdateTransportButtons(int side) override { transport.push_back(side); }
    BOOL IsSynchroAnnounced() const override { return announced; }
    void SetSynchroAnnounced(BOOL on) override { announced = on; }
    int GetTargetUnit() override { return 2; }
    void OpenEraseDialog(int side) override { erase.push_back(side); }
    CItemPane* GetSourceItemPane() override { return nullptr; }
    void ShowDropFeedback(int x, int y, BOOL on, int zone) override {
        feedback.push_back({x, y, on, zone});
    }
    bool OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (list) {
            switch (LOWORD(wParam)) {
                case 663:
                case 675:
                    list->EndTitleEdit(FALSE, FALSE);
                    return true;
                case 665:
                case 673:
                    list->EndTitleEdit(FALSE, TRUE);
                    return true;
                case 956:
                    list->CancelTitleEdit();
                    return true;
                default:
                    break;
            }
        }
        return uitest::Canvas::OnCommand(wParam, lParam);
    }
    void OnTimer(UINT_PTR) override {}
    // Presses and releases reach the list, as a component window hands them on.
    void OnLButtonDown(UINT flags, POINT pt) override {
        if (list) {
            list->OnLButtonDown(flags, pt.x, pt.y);
        }
    }
    void OnLButtonUp(UINT flags, POINT pt) override {
        if (list) {
            list->OnLButtonUp(flags, pt.x, pt.y);
        }
    }

    CTrackListPane* list = nullptr;
    UINT_PTR timers[2] = {0, 0};
    BYTE listWrite = 0;
    BYTE titleWrite = 0;
    int cursor = 5;
    int cursorUpdates = 0;
    int nameMode = CListPane::kNameSecond;
    std::vector<int> transport;
    BOOL announced = FALSE;
    std::vector<int> erase;
    struct Feedback {
        int x, y;
        BOOL on;
        int zone;
    };
    std::vector<Feedback> feedback;
};

// A pane whose device answers come from the test.
class TestPane : public CTrackListPane {
public:
    using CTrackListPane::CTrackListPane;
    BOOL undo = FALSE;
    BOOL editable = TRUE;
    int regState = 0;
    int moveResult = 0;
    std::vector<std::pair<int, int>> mdMoves;
    std::vector<std::string> registrationWrites;
    std::vector<int> registered;
    BOOL drag = FALSE;
    DropOutcome dragOutcome;

protected:
    BOOL IsDiscEditable() override { return editable; }
    BOOL HasPendingUndo() override { return undo; }
    int WriteTitleWithRegistration(int which, int track, const std::string& text,
                                   int disc) override {
        registrationWrites.push_back(std::to_string(which) + ":" + std::to_string(track));
        return CListPane::SetTrackTitle(which, track, text, disc);
    }
    int MoveMdTrack(int from, int to) override {
        mdMoves.emplace_back(from, to);
        return moveResult;
    }
    int GetRegistrationState() override { return regState; }
    int RegisterTracks(CComponent*, int disc, int) override {
        registered.push_back(disc);
        return 0;
    }
    BOOL TrackDrag(const RECT&, UINT, int, int, DropOutcome* out) override {
        *out = dragOutcome;
        return drag;
    }
};

// Boxes answered from a script; each test sees only its own.
class Boxes {
public:
    explicit Boxes(int answer = IDOK) {
        gui::SetMessageBoxScript([this](const gui::MessageBoxCall&) { return m_answer; });
        m_answer = answer;
    }
    ~Boxes() { gui::SetMessageBoxScript(nullptr); }
    void Answer(int answer) { m_answer = answer; }
    size_t Count() const { return gui::MessageBoxCalls().size(); }
    std::string Last() const {
        return gui::MessageBoxCalls().empty() ? std::string() : gui::MessageBoxCalls().back().text;
    }

private:
    int m_answer;
};

class Keys {
public:
    Keys(bool ctrl, bool shift) {
        gui::SetKeyDown(VK_CONTROL, ctrl);
        gui::SetKeyDown(VK_SHIFT, shift);
    }
    ~Keys() {
        gui::SetKeyDown(VK_CONTROL, false);
        gui::SetKeyDown(VK_SHIFT, false);
    }
};

struct Fixture {
    explicit Fixture(int kind, int tracks = 8, int flags = 0x104) {
        // No key is held from whatever ran before.
        gui::SetKeyDown(VK_CONTROL, false);
        gui::SetKeyDown(VK_SHIFT, false);
        Disc& d = DiscOf(kind);
        d.Fill(tracks);
        pane = std::make_unique<TestPane>(kind, &host, flags);
        host.list = pane.get();
        pane->Create();
        pane->SetListRect(20, 20, 420, 20 + 16 * 12);
        pane->Rebind(1, FALSE);
    }
    Disc& DiscOf(int kind) {
        switch (kind) {
            case CComponentPane::kKindMd:
                return app.factory.md;
            case CComponentPane::kKindFiles:
                return app.factory.files;
            default:
                return app.factory.cd;
        }
    }
    Disc& disc() { return DiscOf(pane->GetKind()); }
    // The middle of a row's number column and of its title column.
    POINT NumberAt(int row) const {
        RECT r;
        pane->GetRowRect(row, &r);
        return {r.left + 20, r.top + 5};
    }
    POINT TitleAt(int row, int dy = 5) const {
        RECT r;
        pane->GetRowTitleRect(row, &r);
        return {r.left + 10, r.top + dy};
    }
    // A user's press and release at a point of the window.
    // The keys held come with it, as the window system sends them.
    static Qt::KeyboardModifiers Held() {
        Qt::KeyboardModifiers mods;
        if ((gui::GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0) {
            mods |= Qt::ShiftModifier;
        }
        if ((gui::GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0) {
            mods |= Qt::ControlModifier;
        }
        return mods;
    }
    void Press(POINT p) { gui::test::MouseDown(&host, p.x, p.y, false, Held()); }
    void Release(POINT p) { gui::test::MouseUp(&host, p.x, p.y, false, Held()); }
    // A key pressed in the open title editor (Return and Tab go on to the
    // next title, Shift+Tab back, Escape cancels); what the editor asks of
    // the window is done before it returns.
    void EditorKey(int vk, bool shift = false) {
        CTitleEdit* editor = pane->GetEditor();
        ASSERT_NE(editor, nullptr) << "no editor is open";
        const char* text = vk == VK_RETURN   ? "\r"
                           : vk == VK_TAB    ? "\t"
                           : vk == VK_ESCAPE ? "\x1b"
                                             : nullptr;
        gui::SetKeyDown(VK_SHIFT, shift);
        gui::test::Key(editor->Inner(), vk, shift ? nullptr : text,
                       shift ? Qt::ShiftModifier : Qt::NoModifier);
        gui::SetKeyDown(VK_SHIFT, false);
        gui::test::Pump();
    }
    std::vector<int> Selected() {
        std::vector<int> rows;
        for (int t = 1; t <= pane->GetTrackCount(); ++t) {
            if (disc().At(t)->word & CComponent::kTrackSelected) {
                rows.push_back(t);
            }
        }
        return rows;
    }

    TestApp app;
    Host host;
    std::unique_ptr<TestPane> pane;
};

using Rows = std::vector<int>;

TEST(TrackList, RowWordsStatesColoursAndColumns) {
    Fixture f(CComponentPane::kKindCd);
    struct WordCase {
        int word, state, strip;
    };
    const WordCase words[] = {
        {0, 0, 0},       {0x800, 3, 711}, {0x300, 1, 642}, {18, 1, 642},   {0x200, 2, 712},
        {0x100, 4, 713}, {0xB00, 3, 711}, {0x312, 0, 0},   {0x1000, 0, 0}, {0x400, 0, 0},
    };
    for (const WordCase& w : words) {
        EXPECT_EQ(f.pane->TrackWordToIcon(w.word), w.state) << std::hex << w.word;
        EXPECT_EQ(CTrackListPane::AnimationStripFor(w.word), w.strip) << std::hex << w.word;
    }
    const Pane::RowColours colours[] = {
        {0xAC847C, 0xFFFFFF, 0x954332}, {0x9DCA89, 0x000000, 0x99FD2C},
        {0x000AE6, 0x000000, 0x4343FA}, {0x0DBFF2, 0x000000, 0x00F0FF},
        {0x2D8AF2, 0x000000, 0x02A2FD},
    };
    for (int s = 0; s < Pane::kStateCount; ++s) {
        EXPECT_EQ(Pane::kRowColours[s].frame, colours[s].frame) << s;
        EXPECT_EQ(Pane::kRowColours[s].text, colours[s].text) << s;
        EXPECT_EQ(Pane::kRowColours[s].cell, colours[s].cell) << s;
    }

    // Columns of a row (10, 30, 410, 45) by kind: only MD and music files
    // keep a mode box before the time.
    struct ColumnCase {
        int kind;
        RECT title, mode;
    };
    const ColumnCase columns[] = {
        {CComponentPane::kKindCd, {47, 30, 367, 44}, {}},
        {CComponentPane::kKindPcCd, {47, 30, 367, 44}, {}},
        {CComponentPane::kKindMd, {47, 30, 336, 44}, {336, 30, 367, 45}},
        {CComponentPane::kKindFiles, {47, 30, 336, 44}, {336, 30, 367, 45}},
    };
    const RECT row{10, 30, 410, 45};
    for (const ColumnCase& c : columns) {
        CTrackListPane pane(c.kind, &f.host, 0x104);
        RECT icon, number, title, mode, time;
        pane.GetIconRect(&icon, &row);
        pane.GetNumberRect(&number, &row);
        pane.GetTitleRect(&title, &row);
        pane.GetModeRect(&mode, &row);
        pane.GetTimeRect(&time, &row);
        EXPECT_EQ(icon, (RECT{10, 30, 26, 45})) << c.kind;
        EXPECT_EQ(number, (RECT{26, 30, 50, 45})) << c.kind;
        EXPECT_EQ(title, c.title) << c.kind;
        EXPECT_EQ(mode, c.mode) << c.kind;
        EXPECT_EQ(time, (RECT{367, 30, 410, 45})) << c.kind;
    }
    std::string number;
    f.pane->FormatNumber(7, &number);
    EXPECT_EQ(number, "07");
    CTrackListPane md(CComponentPane::kKindMd, &f.host, 0x104);
    md.FormatNumber(7, &number);
    EXPECT_EQ(number, "007");
}

TEST(TrackList, NameModesShareOneCycleAndChangeTheRowHeight) {
    Fixture f(CComponentPane::kKindCd);
    CTrackListPane other(CComponentPane::kKindMd, &f.host, 0x104);
    other.Create();
    EXPECT_EQ(f.pane->GetNameMode(), CListPane::kNameSecond);  // a CD list starts so
    // Whichever list steps it, the cycle goes both, first, second.
    auto next = [](int mode) {
        return mode == CListPane::kNameBoth    ? CListPane::kNameFirst
               : mode == CListPane::kNameFirst ? CListPane::kNameSecond
                                               : CListPane::kNameBoth;
    };
    f.pane->CycleNameMode();
    int mode = f.pane->GetNameMode();
    for (int i = 0; i < 4; ++i) {
        CTrackListPane* list = i % 2 ? f.pane.get() : &other;
        list->CycleNameMode();
        EXPECT_EQ(list->GetNameMode(), next(mode)) << i;
        mode = list->GetNameMode();
    }
    f.pane->SetNameModeBoth();
    EXPECT_EQ(f.pane->GetRowHeight(), 32);
    EXPECT_EQ(f.pane->GetVisibleRows(), 6);
    f.pane->SetNameModeFirst();
    EXPECT_EQ(f.pane->GetRowHeight(), 16);
    EXPECT_EQ(f.pane->GetVisibleRows(), 12);
    // The PC drive shows its one title; the music files keep theirs.
    CTrackListPane pc(CComponentPane::kKindPcCd, &f.host, 0x104);
    pc.InitNameMode();
    EXPECT_EQ(pc.GetNameMode(), CListPane::kNameFirst);
}

TEST(TrackList, PressShiftAndCtrlSelection) {
    Fixture f(CComponentPane::kKindCd);
    f.Press(f.NumberAt(3));
    EXPECT_EQ(f.Selected(), (Rows{3}));
    EXPECT_EQ(f.pane->GetAnchorRow(), 3);
    {
        Keys shift(false, true);
        f.Press(f.NumberAt(6));
    }
    EXPECT_EQ(f.Selected(), (Rows{3, 4, 5, 6}));
    {
        // Two or more selected: the new range replaces the old.
        Keys shift(false, true);
        f.Press(f.NumberAt(2));
    }
    EXPECT_EQ(f.Selected(), (Rows{2, 3}));
    {
        // Ctrl waits for the release, then toggles only that track.
        Keys ctrl(true, false);
        f.Press(f.NumberAt(5));
        EXPECT_EQ(f.Selected(), (Rows{2, 3}));
        f.Release(f.NumberAt(5));
        EXPECT_EQ(f.Selected(), (Rows{2, 3, 5}));
        f.Press(f.NumberAt(3));
        f.Release(f.NumberAt(3));
        EXPECT_EQ(f.Selected(), (Rows{2, 5}));
    }
    EXPECT_EQ(f.pane->GetSelectedCount(), 2);
    // A press below the last track clears the selection.
    RECT r;
    f.pane->GetRowRect(10, &r);
    f.Press({r.left + 20, r.top + 3});
    EXPECT_EQ(f.Selected(), Rows{});
    EXPECT_EQ(f.pane->GetAnchorRow(), 0);
    {
        // Shift with nothing selected and no anchor: from track 1.
        Keys shift(false, true);
        f.Press(f.NumberAt(3));
    }
    EXPECT_EQ(f.Selected(), (Rows{1, 2, 3}));
    // Selecting keeps the mark bits of a word.
    f.disc().At(7)->word = 0x300 | 18;
    f.pane->SetSelection(7, 1);
    EXPECT_EQ(f.disc().At(7)->word, 0xB00);
    f.pane->SetSelection(0, 0);
    EXPECT_EQ(f.Selected(), Rows{});
    EXPECT_EQ(f.disc().At(7)->word, 0x300);
}

TEST(TrackList, TabWalksBothTitlesOfEachRowAndClosesAfterTheLast) {
    Fixture f(CComponentPane::kKindCd, 3);
    f.pane->SetNameModeBoth();
    f.Press(f.TitleAt(1));
    ASSERT_TRUE(f.pane->IsEditing());
    std::vector<std::pair<int, int>> visited;
    while (CTitleEdit* editor = f.pane->GetEditor()) {
        visited.emplace_back(f.pane->GetEditedRow(), f.pane->GetEditedLine());
        editor->SetWindowText("T" + std::to_string(visited.size()));
        f.EditorKey(VK_TAB);
        ASSERT_LE(visited.size(), 8u);
    }
    const std::vector<std::pair<int, int>> path = {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}};
    EXPECT_EQ(visited, path);
    EXPECT_EQ(f.pane->GetEditedRow(), 0);
    EXPECT_EQ(f.pane->GetEditedLine(), -1);
    const std::vector<std::string> writes = {"0:1:T1", "1:1:T2", "0:2:T3",
                                             "1:2:T4", "0:3:T5", "1:3:T6"};
    EXPECT_EQ(f.disc().writes, writes);
    EXPECT_EQ(f.host.titleWrite, 0);

    // Shift+Tab walks back: line 1 to line 0 of the row, line 0 to line 1
    // of the row above.
    f.Press(f.TitleAt(2, 20));
    ASSERT_EQ(f.pane->GetEditedLine(), 1);
    f.EditorKey(VK_TAB, true);
    EXPECT_EQ(f.pane->GetEditedRow(), 2);
    EXPECT_EQ(f.pane->GetEditedLine(), 0);
    f.EditorKey(VK_TAB, true);
    EXPECT_EQ(f.pane->GetEditedRow(), 1);
    EXPECT_EQ(f.pane->GetEditedLine(), 1);
    f.EditorKey(VK_ESCAPE);
    EXPECT_FALSE(f.pane->IsEditing());
}

TEST(TrackList, ReadingBecomesTheEmptySecondTitle) {
    Fixture f(CComponentPane::kKindCd, 3);
    f.disc().At(2)->second.clear();
    f.pane->SetNameModeBoth();
    f.Press(f.TitleAt(2));
    ASSERT_TRUE(f.pane->IsReadingPending());
    f.pane->AppendReading("yomi");
    f.pane->AppendReading("gana");
    f.pane->GetEditor()->SetWindowText("Kanji");
    f.pane->EndTitleEdit(TRUE, FALSE);
    const std::vector<std::string> writes = {"1:2:yomigana", "0:2:Kanji"};
    EXPECT_EQ(f.disc().writes, writes);
    EXPECT_FALSE(f.pane->IsEditing());
}

TEST(TrackList, MusicFileNamesOpenReadOnlyAndAreNotWritten) {
    Fixture f(CComponentPane::kKindFiles, 3);
    f.pane->SetNameModeBoth();
    f.Press(f.TitleAt(1, 20));
    ASSERT_TRUE(f.pane->IsEditing());
    EXPECT_FALSE(f.pane->GetEditor()->IsEditable());
    EXPECT_EQ(f.pane->GetEditor()->GetEditType(), 7);
    f.pane->EndTitleEdit(FALSE, FALSE);
    EXPECT_TRUE(f.disc().writes.empty());
    EXPECT_EQ(f.pane->GetEditedRow(), 2);  // moved on to the next row's title
    EXPECT_TRUE(f.pane->GetEditor()->IsEditable());
}

TEST(TrackList, PasteWritesTheFollowingRowsAndRefusesLongLines) {
    Boxes boxes;
    Fixture f(CComponentPane::kKindCd, 8);
    f.pane->SetNameModeFirst();
    f.pane->OpenTitleEditor(4, 0, TRUE);
    const std::string longLine(256, 'x');
    f.pane->PasteFollowingTitles({"four", "five", longLine, "seven", "eight", "nine"});
    const std::vector<std::string> writes = {"0:5:five", "0:7:seven", "0:8:eight"};
    EXPECT_EQ(f.disc().writes, writes);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last(), "The text string length exceeds the maximum limit.");
    EXPECT_EQ(f.host.listWrite, 0);
    // A line of exactly 255 bytes still fits.
    f.disc().writes.clear();
    f.pane->PasteFollowingTitles({"four", std::string(255, 'y')});
    EXPECT_EQ(f.disc().writes.size(), 1u);
    // The editor's own paste hands the lines on in one call.
    f.pane->SetNameModeBoth();
    f.pane->OpenTitleEditor(4, 0, TRUE);
    f.disc().writes.clear();
    f.pane->PasteFollowingTitles({"a", "b"});
    EXPECT_TRUE(f.disc().writes.empty());  // not in both-titles mode
}

TEST(TrackList, ReorderTargetByTheHalfOfTheRow) {
    Fixture f(CComponentPane::kKindMd, 8);
    struct Case {
        bool both;
        int dragged, target, offset, expected;
    };
    const Case cases[] = {
        // 16-pixel rows: upper part below 7.
        {false, 5, 4, 3, 4},   // the upper half of the row above: before it
        {false, 5, 6, 12, 6},  // the lower half of the row below: after it
        {false, 5, 6, 3, 5},   // the upper half of the row below: stays
        {false, 5, 4, 12, 5},  // the lower half of the row above: stays
        {false, 2, 8, 12, 8},  // never past the last track
        {false, 5, 1, 3, 1},
        {false, 5, 1, 7, 2},
        // 32-pixel rows: upper part below 15.
        {true, 5, 4, 14, 4},
        {true, 5, 4, 15, 5},
        {true, 5, 6, 14, 5},
        {true, 5, 6, 20, 6},
    };
    for (const Case& c : cases) {
        if (c.both) {
            f.pane->SetNameModeBoth();
        } else {
            f.pane->SetNameModeFirst();
        }
        const int h = c.both ? 32 : 16;
        const int y = f.pane->GetPaneRect().top + (c.target - 1) * h + c.offset;
        EXPECT_EQ(f.pane->AdjustReorderTarget(c.dragged, c.target, y), c.expected)
            << c.both << " " << c.dragged << "->" << c.target << " +" << c.offset;
    }
}

TEST(TrackList, DropOutcomes) {
    Boxes boxes;
    Fixture f(CComponentPane::kKindMd, 8, 0x104);
    CComponent* md = f.app.doc.GetMdDeckA();
    CComponent* cdDeck = f.app.doc.GetCdPlayer();
    const int rowY = f.pane->GetPaneRect().top + 16 * 3 + 12;  // lower half of row 4

    // Reordering within the deck.
    f.pane->OnDrop(2, {Pane::kZoneTrackList, 4, md, {50, rowY}});
    EXPECT_EQ(f.pane->mdMoves, (std::vector<std::pair<int, int>>{{2, 4}}));
    EXPECT_EQ(f.host.transport, (Rows{CListPaneOwner::kSourceSide}));
    f.pane->OnDrop(4, {Pane::kZoneTrackList, 4, md, {50, rowY}});
    EXPECT_EQ(f.pane->mdMoves.size(), 1u);  // onto itself
    f.pane->editable = FALSE;
    f.pane->OnDrop(2, {Pane::kZoneTrackList, 4, md, {50, rowY}});
    EXPECT_EQ(boxes.Last(), "This disc cannot be edited.");
    f.pane->editable = TRUE;
    f.disc().playState = CComponent::kStateRecordPause;
    f.pane->OnDrop(2, {Pane::kZoneTrackList, 4, md, {50, rowY}});
    EXPECT_NE(boxes.Last().find("recording-pause"), std::string::npos);
    f.disc().playState = CComponent::kStateStopped;
    f.pane->regState = 3;
    f.pane->OnDrop(2, {Pane::kZoneTrackList, 4, md, {50, rowY}});
    EXPECT_EQ(f.pane->mdMoves.size(), 1u);
    f.pane->regState = 0;
    f.pane->moveResult = CComponent::kErrNoTracks;
    const size_t before = boxes.Count();
    f.pane->OnDrop(2, {Pane::kZoneTrackList, 5, md, {50, rowY + 16}});
    EXPECT_EQ(boxes.Count(), before + 1);  // the deck's error is shown

    // A CD list reorders nothing, and asks no deck to move its tracks.
    Fixture cd(CComponentPane::kKindCd, 8);
    cd.pane->OnDrop(2, {Pane::kZoneTrackList, 4, cd.app.doc.GetCdPlayer(), {50, rowY}});
    EXPECT_TRUE(cd.pane->mdMoves.empty());

    // Onto deck A's caption: the synchro announcement once, then the
    // registration.
    const size_t boxesBefore = boxes.Count();
    cd.pane->OnDrop(2, {Pane::kZoneCaption, 1, cd.app.doc.GetMdDeckA(), {}});
    EXPECT_EQ(boxes.Count(), boxesBefore + 1);
    EXPECT_EQ(boxes.Last(), "Changing to Synchro-recording mode.");
    EXPECT_TRUE(cd.host.announced);
    EXPECT_EQ(cd.pane->registered, (Rows{1}));
    cd.pane->OnDrop(2, {Pane::kZoneCaption, 1, cd.app.doc.GetMdDeckA(), {}});
    EXPECT_EQ(boxes.Count(), boxesBefore + 1);
    EXPECT_EQ(cd.pane->registered.size(), 2u);
    cd.pane->OnDrop(2, {Pane::kZoneCaption, 0, cd.app.doc.GetMdDeckA(), {}});
    EXPECT_EQ(cd.pane->registered.size(), 2u);  // no result: nothing
    cd.pane->OnDrop(2, {Pane::kZoneCaption, 1, cd.app.doc.GetCdPlayer(), {}});
    EXPECT_EQ(cd.pane->registered.size(), 2u);  // onto itself: nothing
    // Onto another track list while that deck records: no announcement.
    cd.host.announced = FALSE;
    cd.app.factory.md.playState = CComponent::kStateRecording;
    cd.pane->OnDrop(2, {Pane::kZoneTrackList, 3, cd.app.doc.GetMdDeckA(), {}});
    EXPECT_FALSE(cd.host.announced);
    EXPECT_EQ(cd.pane->registered.size(), 3u);
    cd.app.factory.md.playState = CComponent::kStateStopped;

    // Onto the source panel while the deck records a registration.
    f.pane->regState = 4;
    f.pane->OnDrop(2, {Pane::kZoneSourcePanel, 1, md, {}});
    EXPECT_NE(boxes.Last().find("recording-pause"), std::string::npos);
    f.pane->regState = 0;

    // Onto the transport panel's erase buttons.
    f.pane->OnDrop(2, {Pane::kZoneTransport, 17, md, {7, 9}});
    EXPECT_EQ(f.host.erase, (Rows{CListPaneOwner::kSourceSide}));
    f.pane->OnDrop(2, {Pane::kZoneTransport, 12, md, {7, 9}});
    f.pane->OnDrop(2, {Pane::kZoneTransport, 18, cdDeck, {7, 9}});
    EXPECT_EQ(f.host.erase.size(), 1u);
    ASSERT_EQ(f.host.feedback.size(), 3u);
    EXPECT_EQ(f.host.feedback[2].zone, 1024);
    EXPECT_FALSE(f.host.feedback[2].on);
    EXPECT_EQ(f.host.feedback[2].x, 7);
    cd.pane->OnDrop(2, {Pane::kZoneTransport, 17, cd.app.doc.GetCdPlayer(), {7, 9}});
    EXPECT_TRUE(cd.host.erase.empty());  // a CD list erases nothing

    // A press that drags: the tracker's outcome is acted on, and the
    // window's cursor is put back.
    f.pane->drag = TRUE;
    f.pane->dragOutcome = {Pane::kZoneTrackList, 6, md, {50, rowY + 32}};
    f.Press(f.NumberAt(2));
    EXPECT_EQ(f.pane->mdMoves.back(), (std::pair<int, int>{2, 6}));
    EXPECT_EQ(f.host.cursor, -1);
    EXPECT_GE(f.host.cursorUpdates, 1);
}

TEST(TrackList, MdUndoIsKeptUnlessTheUserConsents) {
    Boxes boxes;
    Fixture f(CComponentPane::kKindMd, 4);
    auto* deck = static_cast<Scripted<CMdDeck>*>(f.app.doc.GetMdDeckA());
    deck->SetLastTrack(4);
    f.pane->undo = TRUE;
    // No, and a box that another box kept from showing (-1), both keep the
    // undo record: nothing is written and no editor opens.
    for (const int answer : {static_cast<int>(IDNO), -1}) {
        boxes.Answer(answer);
        const size_t shown = boxes.Count();
        f.Press(f.TitleAt(2));
        EXPECT_EQ(boxes.Count(), shown + 1) << answer;
        EXPECT_NE(boxes.Last().find("UNDO operation"), std::string::npos);
        EXPECT_EQ(gui::MessageBoxCalls().back().type & MB_DEFMASK, MB_DEFBUTTON2);
        EXPECT_TRUE(f.pane->registrationWrites.empty()) << answer;
        EXPECT_FALSE(f.pane->IsEditing()) << answer;
    }
    boxes.Answer(IDYES);
    f.Press(f.TitleAt(2));
    EXPECT_EQ(f.pane->registrationWrites, (std::vector<std::string>{"1:2"}));
    EXPECT_TRUE(f.pane->IsEditing());
    // While a registration runs past its start the deck is not asked.
    f.pane->CancelTitleEdit();
    f.pane->regState = 2;
    const size_t shown = boxes.Count();
    f.Press(f.TitleAt(3));
    EXPECT_EQ(boxes.Count(), shown);
    EXPECT_EQ(f.pane->registrationWrites.size(), 2u);
    EXPECT_TRUE(f.pane->IsEditing());
}

TEST(TrackList, AnEditClosedWhileItsTitleIsWrittenStaysClosed) {
    Boxes boxes;
    Fixture f(CComponentPane::kKindCd, 4);
    f.pane->SetNameModeFirst();
    f.Press(f.TitleAt(2));
    ASSERT_TRUE(f.pane->IsEditing());
    f.pane->GetEditor()->SetWindowText("new");
    // The write pumps messages; a hint that arrives meanwhile closes the
    // editor.
    CUpdateHint hint;
    hint.code = 16;
    f.disc().duringWrite = [&] { f.pane->OnUpdateHint(nullptr, 1, &hint); };
    f.EditorKey(VK_RETURN);
    EXPECT_FALSE(f.pane->IsEditing());
    EXPECT_EQ(f.pane->GetEditedRow(), 0);
    EXPECT_EQ(f.disc().writes, (std::vector<std::string>{"0:2:new"}));
    // A second commit during the write is refused.
    f.Press(f.TitleAt(3));
    f.disc().duringWrite = [&] { f.pane->EndTitleEdit(FALSE, FALSE); };
    f.pane->EndTitleEdit(FALSE, FALSE);
    EXPECT_EQ(f.disc().writes.size(), 2u);
    EXPECT_EQ(f.pane->GetEditedRow(), 4);
    f.disc().duringWrite = nullptr;
    // A failing write shows the component's text and ends the editing.
    f.disc().writeResult = CComponent::kErrNoTracks;
    f.pane->EndTitleEdit(FALSE, FALSE);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_FALSE(f.pane->IsEditing());
    EXPECT_EQ(f.pane->GetEditedRow(), 0);
}

TEST(TrackList, AnEditWhoseRowIsGoneClosesOnEnterAndAPressRechecksItsRow) {
    Boxes boxes;
    Fixture f(CComponentPane::kKindCd, 4);
    f.pane->SetNameModeFirst();
    // The disc shrinks under an open edit (a report that only recounts).
    auto shrinkTo = [&](int tracks) {
        f.disc().Fill(tracks);
        CUpdateHint hint;
        hint.code = 8;
        hint.extra[0] = 1;
        f.pane->OnUpdateHint(nullptr, 1, &hint);
    };
    // Return goes on, Shift+Tab back.
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back);
        f.disc().Fill(4);
        f.pane->Rebind(1, FALSE);
        f.Press(f.TitleAt(4));
        ASSERT_TRUE(f.pane->IsEditing());
        shrinkTo(2);
        ASSERT_EQ(f.pane->GetTrackCount(), 2);
        f.EditorKey(back ? VK_TAB : VK_RETURN, back);
        EXPECT_FALSE(f.pane->IsEditing());
        EXPECT_EQ(f.pane->GetEditedRow(), 0);
    }
    // A press on row 4 commits the edit of row 1; the write takes the disc
    // down to two tracks, so row 4 gets no editor.
    f.disc().Fill(4);
    f.pane->Rebind(1, FALSE);
    f.Press(f.TitleAt(1));
    ASSERT_TRUE(f.pane->IsEditing());
    f.pane->GetEditor()->SetWindowText("new");
    f.disc().duringWrite = [&] {
        f.disc().duringWrite = nullptr;
        shrinkTo(2);
    };
    f.Press(f.TitleAt(4));
    EXPECT_EQ(f.disc().writes.back(), "0:1:new");
    EXPECT_FALSE(f.pane->IsEditing());
    EXPECT_EQ(f.pane->GetEditedRow(), 0);
}

TEST(TrackList, DoubleClickPlaysOrAsksToEndTheRegistration) {
    Boxes boxes(IDCANCEL);
    Fixture cd(CComponentPane::kKindCd, 4);
    const POINT p = cd.NumberAt(3);
    EXPECT_EQ(cd.pane->PlayTrackAt(0, p.x, p.y), 0);
    EXPECT_EQ(cd.disc().played, (std::vector<std::pair<int, int>>{{1, 3}}));
    cd.pane->regState = 3;
    EXPECT_EQ(cd.pane->PlayTrackAt(0, p.x, p.y), 3);
    Fixture md(CComponentPane::kKindMd, 4);
    md.pane->regState = 1;
    EXPECT_EQ(md.pane->PlayTrackAt(0, p.x, p.y), 0);
    EXPECT_EQ(boxes.Last(), "Cancel the dubbing registration?");
    EXPECT_TRUE(md.disc().played.empty());
}

TEST(TrackList, PicturesOfACdAndAnMdList) {
    Fixture cd(CComponentPane::kKindCd, 4);
    cd.disc().At(2)->word = 0x800;
    cd.disc().At(3)->seconds = 0x8000;
    cd.pane->Draw(cd.host.dc());
    auto colour = [](COLORREF c) {
        return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) | 0xFF000000u;
    };
    RECT row1, row2, row5, title;
    cd.pane->GetRowRect(1, &row1);
    cd.pane->GetRowRect(2, &row2);
    cd.pane->GetRowRect(5, &row5);
    cd.pane->GetRowTitleRect(1, &title);
    // Title backgrounds by state, the time column, and a row past the disc
    // in the normal colours only.
    EXPECT_EQ(cd.host.At(title.right - 3, row1.top + 1), colour(0x954332));
    EXPECT_EQ(cd.host.At(title.right - 3, row2.top + 1), colour(0x00F0FF));
    EXPECT_EQ(cd.host.At(row1.right - 1, row1.top + 1), colour(0xAC847C));
    EXPECT_EQ(cd.host.At(row2.right - 1, row2.top + 1), colour(0x0DBFF2));
    EXPECT_EQ(cd.host.At(title.right - 3, row5.top + 1), colour(0x954332));
    // The CD title runs up to the time column.
    EXPECT_EQ(title.right, row1.right - 43);
    EXPECT_FALSE(
        testpictures::Save(cd.host.BackBuffer(), QStringLiteral("cd-track-list")).isEmpty());
    // A shorter disc drawn over it leaves no number in the rows it lacks.
    cd.disc().Fill(2);
    cd.pane->Rebind(1, FALSE);
    cd.pane->Draw(cd.host.dc());
    RECT row3, number, title3;
    cd.pane->GetRowRect(3, &row3);
    cd.pane->GetNumberRect(&number, &row3);
    cd.pane->GetTitleRect(&title3, &row3);
    for (int x = number.left; x < title3.left; ++x) {
        for (int y = row3.top; y < row3.bottom; ++y) {
            ASSERT_EQ(cd.host.At(x, y), colour(0xAC847C)) << x << "," << y;
        }
    }

    Fixture md(CComponentPane::kKindMd, 4);
    md.disc().At(1)->attr = 3;
    md.disc().At(4)->word = 0x200;
    md.pane->Draw(md.host.dc());
    RECT mode;
    md.pane->GetRowRect(1, &row1);
    md.pane->GetModeRect(&mode, &row1);
    EXPECT_EQ(mode.Width(), 31);
    std::string text;
    md.pane->GetModeText(&text, 1);
    EXPECT_EQ(text, "LP4");
    md.pane->GetModeText(&text, 2);
    EXPECT_EQ(text, "");
    // An empty-word mode box in its own colour with notched corners.
    EXPECT_EQ(md.host.At(mode.left + 3, mode.top + 3), colour(0x9D6164));
    EXPECT_EQ(md.host.At(mode.right - 1, mode.top), colour(0xAC847C));
    // The recording row animates in its slot.
    EXPECT_EQ(md.pane->GetAnimatedRow(), 4);
    EXPECT_NE(md.pane->GetAnimationSlot(), -1);
    EXPECT_EQ(md.host.timers[CListPaneOwner::kSourceSide], md.pane->GetAnimation()->GetTimerId());
    EXPECT_FALSE(
        testpictures::Save(md.host.BackBuffer(), QStringLiteral("md-track-list")).isEmpty());
    md.disc().At(4)->word = 0;
    md.pane->Draw(md.host.dc());
    EXPECT_EQ(md.pane->GetAnimation(), nullptr);
    EXPECT_EQ(md.host.timers[CListPaneOwner::kSourceSide], CTrackListPane::kNoTimer);
}

// The pane's registration hooks as they are, without a test's answers.
class HookPane : public CTrackListPane {
public:
    using CTrackListPane::CTrackListPane;
    using CTrackListPane::EndRegistration;
    using CTrackListPane::PrepareRecording;
    using CTrackListPane::RegisterTracks;
};

TEST(TrackList, TheRegistrationHooksReachTheController) {
    TestApp app;
    Host host;
    HookPane pane(CComponentPane::kKindCd, &host, 0x104);
    CRecRegistration* reg = app.doc.GetRecRegistration();
    auto* cd = static_cast<Scripted<CCdPlayer>*>(app.doc.GetCdPlayer());
    CMdDeck* md = app.doc.GetMdDeckA();
    app.factory.cd.Fill(4);
    app.factory.md.Fill(2);
    // Before the changer has read its disc the controller refuses.
    EXPECT_EQ(pane.RegisterTracks(cd, 1, 1), -8029);
    EXPECT_EQ(pane.PrepareRecording(0, "Take"), -8044);

    cd->SetSlotRead();
    DiscKey key;
    key.bytes[0] = 1;
    key.bytes[1] = 2;
    MdDeckTestAccess::Load(*md, 1, key, -1, 3000);
    MdDeckTestAccess::Current(*md, 1, 1);
    app.factory.cd.At(3)->word = CComponent::kTrackSelected;
    EXPECT_EQ(pane.RegisterTracks(cd, 1, 1), 0);
    EXPECT_EQ(reg->GetState(), CRecRegistration::kStateRegistered);
    EXPECT_EQ(reg->GetList(1)->GetWord(CRegTrackList::kColTrackWord, 3), 3);
    EXPECT_EQ(pane.PrepareRecording(1, "Take"), -8002);
    EXPECT_EQ(pane.EndRegistration(), 0);
    EXPECT_EQ(reg->GetState(), 0);
}

}  // namespace
