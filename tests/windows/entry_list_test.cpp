// The program list and the disc list offscreen: row states and colours, the
// shared name cycle, click, Ctrl and Shift selection, the editor's Tab walk,
// pasted lines, the erase and drop checks of File Media entries, the hint
// tables, double clicks, the disc list's refusals of empty and not-current
// slots and the undo question; pictures of a changer's slots and of a File
// Media folder's entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/device_factory.h"
#include "model/disc_database.h"
#include "model/disc_record.h"
#include "model/doc_view.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/update_hint.h"
#include "platform/core/folders.h"
#include "platform/core/messages.h"
#include "platform/gui/key_state.h"
#include "platform/gui/message_box.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/test_input.h"
#include "tests/support/test_pictures.h"
#include "tests/ui/ui_test_support.h"
#include "ui/item_pane.h"
#include "ui/list_pane_owner.h"
#include "ui/title_edit.h"
#include "ui/track_list_pane.h"
#include "ui/ui_app.h"
#include "tests/windows/panel_rig.h"
#include "windows/disc_list_pane.h"
#include "windows/disc_panel.h"
#include "windows/transport_panel.h"
#include "windows/program_list_pane.h"

namespace fs = std::filesystem;

namespace {

// Checks the list panes by sending clicks and keys to an offscreen window and reading back rows,
// selection, titles, hints and message boxes. FilesRig and SlotsRig each build a TestApp, whose
// document gets its CD and MD units from a factory of scripted devices, then a Host window and a
// pane brought up by Rebind. Input goes to the Host, which passes it to its list. What the pane
// does in return lands in the Host's vectors, in Slots::writes or in TestApp::hints. These logs
// grow until cleared, so a test empties them just before the step it checks.
constexpr int kCd = CComponentPane::kKindCd;
constexpr int kMd = CComponentPane::kKindMd;
constexpr int kFiles = CComponentPane::kKindFiles;

// A changer of five slots as the test sets them.
struct Slots {
    // The defaults give a loaded slot that has been read. present and entry answer two different
    // queries, so present 1 with entry 0 is a disc not read yet, and 0 with 0 is an empty slot or
    // an open tray.
    struct Slot {
        std::string first;   // text B
        std::string second;  // text A
        int present = 1;
        int entry = 1;
        std::string jacket;
    };
    // Keyed by slot number from 1. For a missing key the getters answer "-No Disc-", not present
    // and no entry, whereas a successful title write to it creates the slot with the loaded
    // defaults.
    std::map<int, Slot> discs;
    // The slot that disc number 0 stands for in IsDiscPresent and GetSlotEntry.
    int current = 1;
    int count = 5;
    std::vector<std::string> writes;  // "flag:disc:text"
    // A value other than 0 makes SetDiscTitle log the attempt, leave the title as it was and
    // return this value.
    int writeResult = 0;
};

// Replaces the slot queries of a unit class with answers from a Slots table. The table is held by
// reference, so it must outlive the unit.
template <typename Base>
class Scripted : public Base {
public:
    // Forwarding a pack lets one constructor serve both unit classes, whose argument lists differ:
    // the MD deck takes a CRecRegistration that the CD player does not.
    template <typename... Args>
    explicit Scripted(Slots& s, Args&&... args) : Base(std::forward<Args>(args)...), m_s(s) {}
    // Reports success without running the base class's start-up, so the unit works with the null
    // driver that TestApp connects.
    int Init() override { return 0; }
    int GetSlotCount() override { return m_s.count; }
    int GetCurrentDisc() override { return m_s.current; }
    int IsReady(int) override { return 1; }
    // Disc 0 is looked up as the current slot; a slot not in the table counts as having no disc.
    int IsDiscPresent(int disc) override {
        auto it = m_s.discs.find(disc == 0 ? m_s.current : disc);
        return it != m_s.discs.end() ? it->second.present : 0;
    }
    int GetSlotEntry(int disc) override {
        auto it = m_s.discs.find(disc == 0 ? m_s.current : disc);
        return it != m_s.discs.end() ? it->second.entry : 0;
    }
    // Unlike the two queries above, this looks up the number as given, without turning 0 into the
    // current slot. A nonzero flag picks the second title.
    void GetDiscTitle(int flag, std::string& out, int disc) override {
        auto it = m_s.discs.find(disc);
        out = it == m_s.discs.end() ? "-No Disc-" : (flag ? it->second.second : it->second.first);
    }
    // The call is logged before the result is decided, so a refused write shows up in the log too.
    // Writing "Vier" as the second title of slot 4 gives "1:4:Vier".
    int SetDiscTitle(int flag, const std::string& text, int disc) override {
        m_s.writes.push_back(std::to_string(flag) + ":" + std::to_string(disc) + ":" + text);
        if (m_s.writeResult != 0) {
            return m_s.writeResult;
        }
        (flag ? m_s.discs[disc].second : m_s.discs[disc].first) = text;
        return 0;
    }
    void GetJacketSamPath(std::string& out, int disc) override {
        auto it = m_s.discs.find(disc);
        out = it == m_s.discs.end() ? std::string() : it->second.jacket;
    }
    // Empties the caller's string whatever the slot, so only GetJacketSamPath can name a picture.
    void GetJacketOrgPath(std::string& out, int) override { out.clear(); }

private:
    Slots& m_s;
};

// Gives the document scripted units in place of real ones. The CD player reads cd, and a deck
// reads md whatever its address.
class Factory : public CDeviceFactory {
public:
    Slots cd, md;
    std::unique_ptr<CCdPlayer> NewCdPlayer(CommDriver* d, CUpdateSink* doc, CSystemUnit* s,
                                           CDiscDatabase* db) override {
        return std::make_unique<Scripted<CCdPlayer>>(cd, CCdPlayer::kAddress, d, doc, s, db);
    }
    std::unique_ptr<CMdDeck> NewMdDeck(int address, CommDriver* d, CUpdateSink* doc, CSystemUnit* s,
                                       CDiscDatabase* db, CRecRegistration* reg) override {
        return std::make_unique<Scripted<CMdDeck>>(md, address, d, doc, s, db, reg);
    }
};

// The document with a music-file database of the test's own, and the hints
// it broadcast.
class TestApp : public CUiApp, public CDocView {
public:
    // The database folder is removed before CreateComponents, so record numbers start afresh and
    // entries of an earlier test do not turn up in the lists. The view is added afterwards, so
    // hints sent while the components are made are not kept.
    TestApp() {
        std::error_code ec;
        // The overload with an error code does not throw, and a folder that is not there yet is no
        // failure.
        fs::remove_all(COrvalisDoc::DatabaseFolder(), ec);
        // The flags alone say which units to make; no driver is behind them.
        doc.SetConnection(nullptr, COrvalisDoc::kPresentCd | COrvalisDoc::kPresentMdA);
        EXPECT_EQ(doc.CreateComponents(), 0);
        doc.AddView(this);
        SetUiApp(this);
    }
    // The view is taken off and the global application pointer cleared while this object is still
    // whole; both would otherwise point at a dead object in the next test.
    ~TestApp() override {
        doc.RemoveView(this);
        SetUiApp(nullptr);
    }
    COrvalisDoc* GetDocument() const override { return const_cast<COrvalisDoc*>(&doc); }
    CDubbingView* GetDubbingView() const override { return nullptr; }
    Wnd* GetMainWnd() const override { return nullptr; }
    Dialog* GetActiveDialog() const override { return nullptr; }
    void SetActiveDialog(Dialog*) override {}
    void DrawSkinFrame(Dc*, const RECT&) override {}
    BOOL PumpMessageWhileLButtonDown() override { return FALSE; }
    // Records the request and answers IDCANCEL, so no dialog opens and the caller sees one that
    // was dismissed. items ends at the first 0 and may be null; its numbers are copied, so the log
    // does not depend on the caller's array.
    int RunPanelDialog(UINT idd, const PanelDialogArgs& args) override {
        std::vector<int> items;
        for (const int* r = args.items; r != nullptr && *r != 0; ++r) {
            items.push_back(*r);
        }
        dialogs.push_back({idd, args.deckCode, items});
        return IDCANCEL;
    }
    // Keeps a copy, since the pointer need not stay valid after the call. An update without a hint
    // is not logged.
    void OnUpdate(CDocView*, LPARAM, const CUpdateHint* hint) override {
        if (hint) {
            hints.push_back(*hint);
        }
    }
    // Looks through the hints gathered since the last clear, in any order. A negative extra
    // matches anything: Sent(20, 105, 1, 255) accepts whatever stands in extra[1].
    bool Sent(int target, int code, int value, int extra0 = -1, int extra1 = -1) const {
        for (const CUpdateHint& h : hints) {
            if (h.target == target && h.code == code && h.value == value &&
                (extra0 < 0 || h.extra[0] == extra0) && (extra1 < 0 || h.extra[1] == extra1)) {
                return true;
            }
        }
        return false;
    }

    struct DialogCall {
        UINT idd;
        int deckCode;
        std::vector<int> items;
    };
    // Declared before doc, which is given its address and whose units read its tables, so it is
    // built first and destroyed last.
    Factory factory;
    COrvalisDoc doc{&factory};
    std::vector<CUpdateHint> hints;
    std::vector<DialogCall> dialogs;
};

// The File Media tree of the source panel, filled from the music-file
// database: the "FileMedia" root and every entry under it.
class FileTree : public CItemPane {
public:
    FileTree(Wnd* owner, CDiscDatabase* db) : CItemPane(kFiles, owner, 0x102), m_db(db) {
        SetRecordSource(db);
    }
    // Takes a snapshot of the database: entries added or moved later do not appear until Fill runs
    // again. The root is expanded at the end, which gives the top-level entries their rows.
    void Fill() {
        DeleteAllItems();
        // The root has no database record and carries -1, the same number that FilesRig::Show
        // takes for the disc list.
        const int root = InsertItem(-1, kAsLastChild, 1, 0, -1, "FileMedia", kFiles);
        AddChildren(root, 0, true);
        ExpandItem(root);
    }
    int GetCurrentItemLevel() override { return GetItemLevel(FindItemByRow(m_currentRow)); }
    int GetCurrentRecord() override { return GetItemRecord(FindItemByRow(m_currentRow)); }
    // Items are counted from 1, so 0 can mean that the record is not in the tree. Select uses the
    // result without a check and therefore needs a record that Fill has inserted.
    int ItemOfRecord(int record) const {
        for (int i = 1; i <= GetCount(); ++i) {
            if (GetItem(i)->record == record) {
                return i;
            }
        }
        return 0;
    }
    // Makes the record's item current, expanding its folder.
    void Select(int record) {
        const int item = ItemOfRecord(record);
        if (IsItemExpanded(item) == 0) {
            ExpandItem(item);
        }
        // The row is read after any expansion, because row numbers depend on which items are open.
        m_currentRow = GetItem(item)->row;
    }

private:
    // Link 3 leads to a folder's first entry and link 4 to the next entry beside it; a negative
    // link ends the walk. At the top level first is itself the first entry, so the walk starts on
    // it and not on its link 3.
    void AddChildren(int parent, int first, bool topLevel) {
        for (int r = topLevel ? first : m_db->GetLink(first, 3); r >= 0; r = m_db->GetLink(r, 4)) {
            std::string a;
            std::string b;
            m_db->GetDiscTitles(r, a, b);
            const int item = InsertItem(parent, kAsLastChild, 0, 0, r, b, kFiles);
            DiscRecord rec;
            // Only a record that can be read and is a folder is descended into. For the test
            // library that puts Rock, Jazz and Old under Shelf, while Old stays empty.
            if (m_db->ReadRecord(r, rec) == 0 && rec.type == kRecFolder) {
                AddChildren(item, r, false);
            }
        }
    }
    CDiscDatabase* m_db;
};

// The window that hosts the lists: it records what they ask of it and hands
// its presses, releases and double clicks and the editor's commands to its
// list, as a component window does.
class Host : public uitest::Canvas, public CListPaneOwner {
public:
    Host() : uitest::Canvas(560, 460) {
        SetClassStyle(CS_DBLCLKS);  // as a component window takes double clicks
    }
    BOOL IsViewHidden() const override { return FALSE; }
    UINT_PTR* AnimationTimerSlot(int) override { return &timer; }
    void SetListWriteFlag(BYTE on) override { listWrite = on; }
    void SetTitleWriteFlag(BYTE) override {}
    void SetDragCursorState(int) override {}
    void UpdateCursor() override {}
    void ResetLists(int, int) override {}
    // Gives whatever the test has put in nameMode, the first title by default.
    int GetNameMode(int) override { return nameMode; }
    void UpdateTransportButtons(int side) override { transport.push_back(side); }
    BOOL IsSynchroAnnounced() const override { return FALSE; }
    void SetSynchroAnnounced(BOOL) override {}
    int GetTargetUnit() override { return 2; }
    void OpenEraseDialog(int) override {}
    CItemPane* GetSourceItemPane() override { return tree; }
    void ShowDropFeedback(int x, int y, BOOL on, int zone) override {
        feedback.push_back({x, y, on, zone});
    }
    // The array ends at the first 0. Record 0 is My Album, so it could not be passed here; the
    // erase checks refuse a selection holding it before this is called.
    void EraseRecords(int side, const int* records) override {
        std::vector<int> list;
        for (const int* r = records; *r != 0; ++r) {
            list.push_back(*r);
        }
        erased.push_back({side, list});
    }
    void MakeRecordCurrent(int record, int flags) override { made.push_back({record, flags}); }
    void SelectComponentDisc(int disc) override { selectedDiscs.push_back(disc); }
    // The list pointer is tested because the Host exists before its pane does; input without a
    // list is dropped.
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
    void OnLButtonDblClk(UINT flags, POINT pt) override {
        if (list) {
            list->OnLButtonDblClk(flags, pt.x, pt.y);
        }
    }
    // Turns the editor's commands into calls on the list: 663 ends the edit and walks forward, 665
    // walks backward, 956 drops the edit. FALSE as the first argument lets the next title open,
    // where the tests pass TRUE to close the editor for good.
    bool OnCommand(WPARAM wParam, LPARAM) override {
        if (list) {
            switch (LOWORD(wParam)) {
                case 663:
                    list->EndTitleEdit(FALSE, FALSE);
                    return true;
                case 665:
                    list->EndTitleEdit(FALSE, TRUE);
                    return true;
                case 956:
                    list->CancelTitleEdit();
                    return true;
                default:
                    break;
            }
        }
        return false;
    }

    struct Feedback {
        int x, y;
        BOOL on;
        int zone;
    };
    // Neither pointer is owned. The rig sets them once its panes exist, and tree stays null for a
    // changer's list.
    CListPane* list = nullptr;
    CItemPane* tree = nullptr;
    UINT_PTR timer = 0xFFFF;
    BYTE listWrite = 0;
    int nameMode = CListPane::kNameFirst;
    std::vector<int> transport;
    std::vector<Feedback> feedback;
    // One pair for each request: the side, then the record numbers in the order given.
    std::vector<std::pair<int, std::vector<int>>> erased;
    std::vector<std::pair<int, int>> made;
    std::vector<int> selectedDiscs;
};

// Message boxes answered by the test, their texts kept.
struct Boxes {
    // The script is a single global one that captures this object, so only one Boxes can be in
    // force at a time and it must not be moved. The answer is the button that each box returns.
    explicit Boxes(int answer = IDOK) : m_answer(answer) {
        gui::SetMessageBoxScript([this](const gui::MessageBoxCall& call) {
            texts.push_back(call.text);
            return m_answer;
        });
    }
    // Clears the script and does not bring back an earlier one, which is why a test that needs
    // several answers gives each its own scope.
    ~Boxes() { gui::SetMessageBoxScript(nullptr); }
    // Compares with the text loaded for the id, so a check names the message by number and does
    // not depend on its wording.
    bool Said(UINT id) const {
        const std::string text = res::LoadString(id);
        for (const std::string& t : texts) {
            if (t == text) {
                return true;
            }
        }
        return false;
    }
    std::vector<std::string> texts;
    int m_answer;
};

// A user's clicks (2: a double click) at a point of the host, with the keys
// held.
void UserClicks(Host& host, POINT p, int count = 1, Qt::KeyboardModifiers keys = {}) {
    // A click that does not go through is reported with its point, and the test carries on.
    EXPECT_TRUE(gui::test::UserClicks(&host, p.x, p.y, count, 120, keys)) << p.x << "," << p.y;
}

Qt::KeyboardModifiers Keys(bool ctrl, bool shift) {
    Qt::KeyboardModifiers keys;
    if (ctrl) {
        keys |= Qt::ControlModifier;
    }
    if (shift) {
        keys |= Qt::ShiftModifier;
    }
    return keys;
}

// A list pane whose device answers and drags the test gives.
template <typename Base>
class Testable : public Base {
public:
    using Base::Base;
    // Takes the answer from the field, so a test can have an undo record pending without editing a
    // deck.
    BOOL HasPendingUndo() override { return undo; }
    // Returns at once with the drop the test has set, without following the mouse. StartDrag
    // therefore runs from the press to the drop in one call, and bands keeps the rectangle it
    // would have dragged.
    BOOL TrackDrag(const RECT& band, UINT, int, int, typename Base::DropOutcome* out) override {
        bands.push_back(band);
        *out = drop;
        return TRUE;
    }
    using Base::OnDrop;
    BOOL undo = FALSE;
    // Must be filled in before StartDrag, which acts on it as the place where the mouse was let
    // go.
    typename Base::DropOutcome drop;
    std::vector<RECT> bands;
};

// The music files: "My Album", a folder holding two albums and a
// sub-folder, an album at the top; record numbers by name.
struct Library {
    // My Album is taken to be record 0, made with the fresh database. AddFileAlbum puts the new
    // album in the same folder as the album passed, so these start at the top level and MoveDisc
    // then takes three entries into the shelf. The order of the moves gives the rows Rock, Jazz,
    // Old; the top level is left with My Album, Shelf, Top.
    explicit Library(COrvalisDoc& doc) : deck(*doc.GetAudioFileDeck()) {
        db = doc.GetDiscDatabase(COrvalisDoc::kDbFiles);
        EXPECT_NE(db, nullptr);
        my = 0;
        folder = deck.AddFolder();
        rock = deck.AddFileAlbum(my);
        jazz = deck.AddFileAlbum(my);
        sub = deck.AddFolder();
        top = deck.AddFileAlbum(my);
        EXPECT_EQ(db->MoveDisc(rock, folder), 0);
        EXPECT_EQ(db->MoveDisc(jazz, folder), 0);
        EXPECT_EQ(db->MoveDisc(sub, folder), 0);
        Title(folder, "Shelf");
        Title(rock, "Rock");
        Title(jazz, "Jazz");
        Title(sub, "Old");
        Title(top, "Top");
        deck.Init();
    }
    // Both titles get the same text, so a list reads the same in whichever name mode it is.
    void Title(int record, const std::string& text) { db->SetDiscTitles(record, text, text); }
    // Returns the second of the two texts, the one FileTree shows.
    std::string TitleOf(int record) {
        std::string a;
        std::string b;
        db->GetDiscTitles(record, a, b);
        return b;
    }
    // A picture of size (w, h) as the record's small jacket.
    void Jacket(int record, const std::string& name, int w, int h, QRgb colour) {
        std::error_code ec;
        // The database folder was wiped at the start of the test, so the jacket folder may have to
        // be made. A failure here shows when the picture is saved.
        fs::create_directories(deck.GetJacketFolder(), ec);
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        for (int y = 0; y < h; y += 4) {
            for (int x = 0; x < w; ++x) {
                image.setPixel(x, y, 0xFFFFFFFF);
            }
        }
        // A failed ASSERT leaves only this method, so the record keeps no name of a picture that
        // was not written, though the calling test goes on.
        ASSERT_TRUE(
            image.save(QString::fromStdString((deck.GetJacketFolder() / name).string()), "BMP"));
        // Only the file name is stored; the folder is the deck's jacket folder.
        db->SetJacketSam(record, name);
    }

    CAudioFileDeck& deck;
    CDiscDatabase* db = nullptr;
    int my = 0, folder = -1, rock = -1, jazz = -1, sub = -1, top = -1;
};

// A File Media window's list with the tree at its left, the tree's current
// item the folder (program list) or the root (disc list).
template <typename Pane>
struct FilesRig {
    // The tree is filled and made known to the host before the pane is created. The pane has no
    // rows to test until Show is called.
    explicit FilesRig(int flags = 0x102)
        : lib(app.doc), tree(&host, lib.db), pane(kFiles, &host, flags) {
        tree.CRowList::Create({0, 40, 100, 440}, &host, 0x916C7A, 16, 0);
        tree.SetListRect(0, 40, 100, 440, FALSE);
        tree.Fill();
        host.tree = &tree;
        host.list = &pane;
        pane.SetKind(kFiles);
        pane.SetViewMode(1);
        pane.Create();
        pane.SetListRect(105, 40, 540, 440);
    }
    // Sets the tree's current item and the pane's record to the same place. A negative record
    // means the FileMedia root, which is row 1 of the tree.
    void Show(int record) {
        if (record < 0) {
            tree.SetCurrentRow(1);
        } else {
            tree.Select(record);
        }
        pane.Rebind(record, FALSE);
    }
    // 80 pixels in lies past the number cell and the jacket, on the title. With rows 32 pixels
    // high, the default of 8 hits the upper half and so the first title; 24 would hit the second.
    POINT TitleAt(int row, int dy = 8) {
        RECT r;
        pane.GetRowRect(row, &r);
        return {r.left + 80, r.top + dy};
    }
    // A point in the number cell, where a click selects the row and does not open the title
    // editor.
    POINT NumberAt(int row) {
        RECT r;
        pane.GetRowRect(row, &r);
        return {r.left + 10, r.top + 10};
    }
    void Click(int row, bool ctrl = false, bool shift = false) {
        UserClicks(host, NumberAt(row), 1, Keys(ctrl, shift));
    }
    // Asks row by row and not through GetSelectedCount, so a test can compare the two.
    std::vector<int> Selected() {
        std::vector<int> rows;
        for (int r = 1; r <= pane.GetRowCount(); ++r) {
            if (pane.IsRowSelected(r)) {
                rows.push_back(r);
            }
        }
        return rows;
    }

    // The order of these members matters: lib is built from app's document, tree from host and
    // lib's database, and pane from host. They are destroyed in the reverse order.
    TestApp app;
    Library lib;
    Host host;
    FileTree tree;
    Testable<Pane> pane;
};

// A changer's disc list on its canvas.
struct SlotsRig {
    // The table is filled before Rebind so that the pane starts with all slot states: 1 and 5
    // loaded, 2 empty, 3 with its tray open, 4 present but without an entry. Slot 1 stays the
    // current one, which decides what an MD list lets the user edit.
    explicit SlotsRig(int kind = kCd) : pane(kind, &host, 0x104) {
        Slots& s = kind == kCd ? app.factory.cd : app.factory.md;
        s.discs[1] = {"Abbey", "ABBEY", 1, 1, {}};
        s.discs[2] = {"-No Disc-", "-No Disc-", 0, 0, {}};
        s.discs[3] = {"-Tray Open-", "-Tray Open-", 0, 0, {}};
        s.discs[4] = {"-Unloaded Disc-", "-Unloaded Disc-", 1, 0, {}};
        s.discs[5] = {"Blue", "", 1, 1, {}};
        host.list = &pane;
        pane.SetKind(kind);
        pane.Create();
        pane.SetListRect(105, 40, 540, 440);
        pane.Rebind(1, FALSE);
    }
    // The table behind the pane's unit; changing it changes what the unit answers from then on.
    Slots& unit() { return pane.GetKind() == kCd ? app.factory.cd : app.factory.md; }
    POINT TitleAt(int row, int dy = 8) {
        RECT r;
        pane.GetRowRect(row, &r);
        return {r.left + 80, r.top + dy};
    }
    void PressTitle(int row, int dy = 8) { UserClicks(host, TitleAt(row, dy)); }

    TestApp app;
    Host host;
    Testable<CDiscListPane> pane;
};

// Swaps red and blue, since a COLORREF holds red in its low byte and a QRgb holds blue there, and
// sets full alpha. 0xAC847C becomes 0xFF7C84AC.
QRgb Rgb(COLORREF c) {
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// ---------------------------------------------------------------------------

TEST(EntryList, RowWordsGiveTheStatesOfTheColourTable) {
    FilesRig<CProgramListPane> f;
    // The bits are not simply looked up one by one. 0x800 wins over 0x100, so 0x900 still gives 3;
    // 0x100 and 0x200 give 4 and 2 alone but 1 together; 0x400 and 0x1000 give 0, as if no bit
    // were set.
    struct Case {
        DWORD word;
        int state;
    } const cases[] = {{0, 0},     {0x800, 3}, {0x900, 3}, {0x100, 4},
                       {0x200, 2}, {0x300, 1}, {0x400, 0}, {0x1000, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(f.pane.RowWordToIcon(c.word), c.state) << std::hex << c.word;
    }
    struct Row {
        int row;
        ListRowColour colours;
    } const rows[] = {{0, {0xAC847C, 0xFFFFFF, 0x954332}},  {3, {0x0DBFF2, 0x000000, 0x00F0FF}},
                      {5, {0x916C7A, 0xFFFFFF, 0x916C7A}},  {10, {0x916C7A, 0xC18A9E, 0x916C7A}},
                      {12, {0x8F878A, 0xFFFFFF, 0x7B5C64}}, {14, {0xA78D94, 0xFFFFFF, 0xA78D94}}};
    for (const Row& r : rows) {
        EXPECT_EQ(ListRowColours[r.row].frame, r.colours.frame) << r.row;
        EXPECT_EQ(ListRowColours[r.row].text, r.colours.text) << r.row;
        EXPECT_EQ(ListRowColours[r.row].cell, r.colours.cell) << r.row;
    }
    EXPECT_EQ(CTrackListPane::kRowColours, ListRowColours);
}

TEST(EntryList, TheNameCycleIsOneForEveryListAndNothingForTheFileMediaDiscList) {
    FilesRig<CProgramListPane> f;
    // Wherever the shared counter stands, three steps go both, first, second.
    std::vector<int> modes;
    // The fourth step shows that the cycle comes round to where it began.
    for (int i = 0; i < 4; ++i) {
        f.pane.CycleNameMode();
        modes.push_back(f.pane.GetNameMode());
    }
    const std::vector<int> order{CListPane::kNameBoth, CListPane::kNameFirst,
                                 CListPane::kNameSecond};
    // Finds where the cycle stood, as the shared counter keeps its place between tests. If the
    // first mode seen is the first title, at is 1 and the modes expected are first, second, both,
    // first.
    int at = 0;
    while (at < 3 && order[static_cast<std::size_t>(at)] != modes[0]) {
        ++at;
    }
    ASSERT_LT(at, 3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(modes[static_cast<std::size_t>(i)],
                  order[static_cast<std::size_t>((at + i) % 3)]);
    }

    // The File Media disc list keeps its first title outside the Disc
    // Library, whatever it is asked; the changer's list follows.
    FilesRig<CDiscListPane> d;
    // Three requests, the last of them for the second titles, must all leave the mode alone.
    d.pane.CycleNameMode();
    d.pane.SetNameModeBoth();
    d.pane.SetNameModeSecond();
    EXPECT_EQ(d.pane.GetNameMode(), CListPane::kNameFirst);
    // View mode 2 lifts the restriction, and the next request is followed.
    d.pane.SetViewMode(2);
    d.pane.SetNameModeBoth();
    EXPECT_EQ(d.pane.GetNameMode(), CListPane::kNameBoth);
}

TEST(EntryList, ClickCtrlAndShiftSelect) {
    FilesRig<CProgramListPane> f;
    f.Show(f.lib.folder);
    ASSERT_EQ(f.pane.GetRowCount(), 3);
    // One click and the state expected after it. The anchor moves to the row of a plain or Ctrl
    // click even when Ctrl takes that row out of the selection; a Shift click leaves an anchor
    // that is set.
    struct Step {
        int row;
        bool ctrl;
        bool shift;
        std::vector<int> selected;
        int anchor;
    };
    // The last case shows the range rule: with rows 1 and 2 selected and the anchor at 2, a Shift
    // click on 3 gives 2 and 3, so row 1 is dropped and not kept beside the new range.
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } const cases[] = {
        {"click replaces", {{1, false, false, {1}, 1}, {3, false, false, {3}, 3}}},
        {"ctrl adds and removes at the release",
         {{1, false, false, {1}, 1}, {3, true, false, {1, 3}, 3}, {1, true, false, {3}, 1}}},
        {"shift without anchor or selection selects from the top",
         {{3, false, true, {1, 2, 3}, 1}}},
        {"shift from the anchor", {{2, false, false, {2}, 2}, {3, false, true, {2, 3}, 2}}},
        {"shift after two or more replaces the range",
         {{1, false, false, {1}, 1}, {2, true, false, {1, 2}, 2}, {3, false, true, {2, 3}, 2}}},
    };
    for (const Case& c : cases) {
        // Clears the selection and the anchor, so a case does not start from the anchor the one
        // before it left.
        f.pane.ResetSelection();
        ASSERT_TRUE(f.Selected().empty()) << c.name;
        for (const Step& s : c.steps) {
            f.Click(s.row, s.ctrl, s.shift);
            EXPECT_EQ(f.Selected(), s.selected) << c.name << " row " << s.row;
            EXPECT_EQ(f.pane.GetSelectedCount(), static_cast<int>(s.selected.size())) << c.name;
            EXPECT_EQ(f.pane.GetAnchorRow(), s.anchor) << c.name;
        }
    }
    // A Ctrl press alone changes nothing: the toggle waits for the release.
    f.pane.ResetSelection();
    {
        // Press and release are sent apart so that the selection can be read between them.
        const POINT p = f.NumberAt(2);
        gui::test::MouseDown(&f.host, p.x, p.y, false, Qt::ControlModifier);
        EXPECT_TRUE(f.Selected().empty());
        gui::test::MouseUp(&f.host, p.x, p.y, false, Qt::ControlModifier);
    }
    EXPECT_EQ(f.Selected(), std::vector<int>{2});
    // A press below the rows clears the selection.
    RECT last;
    f.pane.GetRowRect(3, &last);
    UserClicks(f.host, {last.left + 10, last.bottom + 20});
    EXPECT_TRUE(f.Selected().empty());
    // Row 0 means that there is no anchor.
    EXPECT_EQ(f.pane.GetAnchorRow(), 0);
}

TEST(EntryList, TheTabWalkGoesByRowOrByLineAndStopsAtTheEnds) {
    SlotsRig s;
    // Slots 2 to 4 get discs here, because a slot without an entry opens no editor and the walk
    // needs each of them to.
    s.unit().discs[2] = {"Two", "TWO", 1, 1, {}};
    s.unit().discs[3] = {"Three", "", 1, 1, {}};
    s.unit().discs[4] = {"Four", "FOUR", 1, 1, {}};
    // The single-title walk over five slots.
    s.pane.OpenTitleEditor(4, 0, TRUE);
    ASSERT_TRUE(s.pane.IsEditing());
    EXPECT_EQ(s.pane.GetEditor()->GetWindowText(), "Four");
    // FALSE, FALSE is what the forward command sends. From row 4 it opens row 5 and selects it;
    // from row 5, the last, it closes the editor and leaves row 0 and line -1.
    s.pane.EndTitleEdit(FALSE, FALSE);
    EXPECT_EQ(s.pane.GetEditedRow(), 5);
    EXPECT_TRUE(s.pane.IsRowSelected(5));
    s.pane.EndTitleEdit(FALSE, FALSE);
    EXPECT_FALSE(s.pane.IsEditing());
    EXPECT_EQ(s.pane.GetEditedRow(), 0);
    EXPECT_EQ(s.pane.GetEditedLine(), -1);
    s.pane.OpenTitleEditor(2, 0, TRUE);
    // Backward from row 2 opens row 1, and from row 1 it closes the editor.
    s.pane.EndTitleEdit(FALSE, TRUE);
    EXPECT_EQ(s.pane.GetEditedRow(), 1);
    s.pane.EndTitleEdit(FALSE, TRUE);
    EXPECT_FALSE(s.pane.IsEditing());

    // Both titles: line 0, line 1, then the next row; backwards the other way.
    s.pane.SetNameModeBoth();
    struct Step {
        BOOL backward;
        int row;
        int line;
    } const steps[] = {{FALSE, 4, 1}, {FALSE, 5, 0}, {FALSE, 5, 1}, {FALSE, 0, -1}};
    s.pane.OpenTitleEditor(4, 0, TRUE);
    for (const Step& st : steps) {
        s.pane.EndTitleEdit(FALSE, st.backward);
        EXPECT_EQ(s.pane.GetEditedRow(), st.row);
        EXPECT_EQ(s.pane.GetEditedLine(), st.line);
    }
    // Going backward, a row is entered at its second line: from 2/0 to 1/1, then 1/0, then the
    // editor closes.
    const Step back[] = {{TRUE, 1, 1}, {TRUE, 1, 0}, {TRUE, 0, -1}};
    s.pane.OpenTitleEditor(2, 0, TRUE);
    for (const Step& st : back) {
        s.pane.EndTitleEdit(FALSE, st.backward);
        EXPECT_EQ(s.pane.GetEditedRow(), st.row);
        EXPECT_EQ(s.pane.GetEditedLine(), st.line);
    }
    // A press in the lower half of a row opens its second title; what was
    // typed there is written as the slot's second title.
    s.PressTitle(4, 24);
    ASSERT_TRUE(s.pane.IsEditing());
    EXPECT_EQ(s.pane.GetEditedLine(), 1);
    EXPECT_EQ(s.pane.GetEditor()->GetWindowText(), "FOUR");
    // Only the write that follows is to be compared; the walks above may have left others in the
    // log.
    s.unit().writes.clear();
    s.pane.GetEditor()->SetWindowText("Vier");
    s.pane.EndTitleEdit(TRUE, FALSE);
    EXPECT_EQ(s.unit().writes, std::vector<std::string>{"1:4:Vier"});
    // A title written to a slot must also be announced, so that other views can show it.
    EXPECT_TRUE(s.app.Sent(21, 21, 0));
    // The first title of a slot without a second one takes the reading typed
    // with it as the second.
    s.PressTitle(3, 8);
    // Slot 3 has no second title, which is why the editor collects a reading here.
    ASSERT_TRUE(s.pane.IsReadingPending());
    s.pane.AppendReading("suri-");
    s.pane.GetEditor()->SetWindowText("Drei");
    s.unit().writes.clear();
    s.pane.EndTitleEdit(TRUE, FALSE);
    // The order is part of the check: the reading goes out as the second title before the first
    // title is written.
    EXPECT_EQ(s.unit().writes, (std::vector<std::string>{"1:3:suri-", "0:3:Drei"}));
}

TEST(EntryList, PastedLinesRetitleTheFollowingRowsAndATooLongOneIsRefused) {
    SlotsRig s;
    s.unit().discs[2] = {"Two", "", 1, 1, {}};
    s.unit().discs[3] = {"Three", "", 1, 1, {}};
    s.unit().discs[4] = {"Four", "", 1, 1, {}};
    s.pane.OpenTitleEditor(1, 0, TRUE);
    ASSERT_TRUE(s.pane.IsEditing());
    Boxes boxes;
    s.unit().writes.clear();
    // The first line belongs to the row being edited and is not written here; the others go to
    // rows 2, 3, 4 and 5. The limit is 255 characters, so the 256 for row 3 are refused and the
    // 255 for row 4 are written. "beyond" would need a sixth row and is dropped.
    s.pane.PasteFollowingTitles(
        {"first", "second", std::string(256, 'x'), std::string(255, 'y'), "fifth", "beyond"});
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.Said(61332));
    EXPECT_EQ(s.unit().writes, (std::vector<std::string>{
                                   "0:2:second", "0:4:" + std::string(255, 'y'), "0:5:fifth"}));
    // The refused row keeps its title, and the rows after it are written all the same.
    EXPECT_EQ(s.unit().discs[3].first, "Three");
    // Not in the both-names mode.
    s.pane.SetNameModeBoth();
    s.pane.OpenTitleEditor(1, 0, TRUE);
    s.unit().writes.clear();
    s.pane.PasteFollowingTitles({"a", "b"});
    EXPECT_TRUE(s.unit().writes.empty());
}

TEST(EntryList, TheEraseChecksRefuseBeforeTheDialog) {
    FilesRig<CDiscListPane> f;
    // An album two folders down.
    const int deep = f.lib.deck.AddFileAlbum(f.lib.my);
    ASSERT_EQ(f.lib.db->MoveDisc(deep, f.lib.sub), 0);
    f.Show(-1);
    // My Album, Shelf, Top at the top level.
    ASSERT_EQ(f.pane.GetRowCount(), 3);
    CAudioFileDeck& deck = f.lib.deck;
    // Rows are those of the top level: 1 My Album, 2 Shelf, 3 Top. My Album anywhere in the
    // selection gives the same refusal as an empty selection and stops the whole erase, not just
    // its own row.
    struct Case {
        const char* name;
        int current;  // the deck's album
        std::vector<int> rows;
        UINT refusal;  // 0: the dialog opens
    };
    const Case cases[] = {
        {"the current album", f.lib.top, {3}, 63159},
        {"a folder holding the current album", f.lib.rock, {2}, 63159},
        {"a folder whose sub-folder holds it", deep, {2}, 63159},
        {"a folder and an album", f.lib.my, {2, 3}, 0},
        {"nothing selected", f.lib.top, {}, 63160},
        {"My Album first", f.lib.top, {1, 2}, 63160},
        {"My Album after others", f.lib.rock, {3, 1}, 63160},
    };
    for (const Case& c : cases) {
        // The album open in the deck decides the refusal, so it is set before the selection is
        // made.
        deck.OpenAlbum(c.current);
        f.pane.ResetSelection();
        for (int row : c.rows) {
            f.pane.SetSelection(row, 1);
        }
        f.host.erased.clear();
        f.app.hints.clear();
        Boxes boxes;
        // 17 is one of the two buttons that erase; 16, tried further down, is not.
        f.pane.EraseSelected(17);
        if (c.refusal != 0) {
            EXPECT_TRUE(boxes.Said(c.refusal)) << c.name;
            EXPECT_TRUE(f.host.erased.empty()) << c.name;
            EXPECT_FALSE(f.app.Sent(20, 105, 1, 255)) << c.name;
        } else {
            EXPECT_TRUE(boxes.texts.empty()) << c.name;
            ASSERT_EQ(f.host.erased.size(), 1u) << c.name;
            // The records arrive in row order, Shelf then Top, as record numbers and not as rows.
            EXPECT_EQ(f.host.erased[0].second, (std::vector<int>{f.lib.folder, f.lib.top}));
            EXPECT_TRUE(f.app.Sent(20, 105, 1, 255)) << c.name;
        }
    }
    // Only the two erase buttons erase.
    f.host.erased.clear();
    f.pane.EraseSelected(16);
    EXPECT_TRUE(f.host.erased.empty());
    // A drag onto the ERASE button of this list's component erases; the
    // button's feedback goes off either way.
    deck.OpenAlbum(f.lib.my);
    f.pane.ResetSelection();
    f.pane.SetSelection(3, 1);
    // The outcome names the zone, the button, the deck whose list it lies in and the point. The
    // deck must be the pane's own for the drop to erase.
    f.pane.drop = {CEntryListPane::kZoneTransport, 17, &deck, {300, 300}};
    const POINT p = f.NumberAt(3);
    f.pane.StartDrag(0, p.x, p.y);
    ASSERT_EQ(f.host.erased.size(), 1u);
    EXPECT_EQ(f.host.erased[0].second, std::vector<int>{f.lib.top});
    ASSERT_EQ(f.host.feedback.size(), 1u);
    EXPECT_EQ(f.host.feedback[0].zone, 1024);
    EXPECT_FALSE(f.host.feedback[0].on);
    // The disc list's band is 15 pixels narrower than the list.
    ASSERT_EQ(f.pane.bands.size(), 1u);
    EXPECT_EQ(f.pane.bands[0].right, 540 - 15);
    EXPECT_EQ(f.pane.bands[0].bottom - f.pane.bands[0].top, 32);
}

TEST(EntryList, DropsMoveEntriesOnlyIntoAFolder) {
    FilesRig<CDiscListPane> f;
    f.Show(-1);
    // A drop is aimed at a row of the tree, while the selection counts rows of the list. The tree
    // also has the root as row 1, so its rows are looked up and not assumed.
    const int shelfRow = f.tree.GetItem(f.tree.ItemOfRecord(f.lib.folder))->row;
    const int topRow = f.tree.GetItem(f.tree.ItemOfRecord(f.lib.top))->row;
    struct Case {
        const char* name;
        int dropRow;
        std::vector<int> rows;
        UINT refusal;
    };
    // The target is checked before the selection: My Album dropped on an album gives the refusal
    // for the target, 63171, and gives its own, 63170, only over a folder.
    const Case cases[] = {
        {"onto the FileMedia root", 1, {3}, 63171},
        {"onto an album", topRow, {1}, 63171},
        {"a folder", shelfRow, {2}, 63169},
        {"My Album", shelfRow, {3, 1}, 63170},
    };
    for (const Case& c : cases) {
        f.pane.ResetSelection();
        for (int row : c.rows) {
            f.pane.SetSelection(row, 1);
        }
        Boxes boxes;
        f.pane.DropOnEntry(c.dropRow, &f.lib.deck);
        EXPECT_TRUE(boxes.Said(c.refusal)) << c.name;
        // Link 2 is the folder an entry lies in, -1 at the top level. Top must stay there even in
        // the {3, 1} case, where it could have moved by itself: one refused entry stops the whole
        // drop.
        EXPECT_EQ(f.lib.db->GetLink(f.lib.top, 2), -1) << c.name;
        EXPECT_EQ(f.lib.db->GetLink(f.lib.my, 2), -1) << c.name;
    }
    // Top into the shelf.
    f.pane.ResetSelection();
    f.pane.SetSelection(3, 1);
    f.app.hints.clear();
    Boxes boxes;
    // Goes through StartDrag this time, so the way from the source panel zone to DropOnEntry is
    // covered as well.
    f.pane.drop = {CEntryListPane::kZoneSourcePanel, shelfRow, &f.lib.deck, {50, 50}};
    const POINT p = f.NumberAt(3);
    f.pane.StartDrag(0, p.x, p.y);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(f.lib.db->GetLink(f.lib.top, 2), f.lib.folder);
    EXPECT_TRUE(f.app.Sent(20, 105, 1, 255));
    // A drop on another component's list only rebuilds.
    f.app.hints.clear();
    // A null deck stands for a list of another component: no entry is moved and no box appears,
    // but the rebuild hint is still sent.
    f.pane.DropOnEntry(shelfRow, nullptr);
    EXPECT_TRUE(f.app.Sent(20, 105, 1, 255));
}

// A drop line is drawn in the program list, never in the disc list: in the
// upper part of a row it lies under the row above.
TEST(EntryList, OnlyTheProgramListDrawsADropLine) {
    RECT row2;
    {
        FilesRig<CDiscListPane> d;
        d.Show(-1);
        d.pane.GetRowRect(2, &row2);
        d.pane.DrawDropLineAt(row2.left + 50, row2.top + 20, TRUE);
        // -1 means that no drop line is set.
        EXPECT_EQ(d.pane.GetDropRow(), -1);
    }
    FilesRig<CProgramListPane> p;
    p.Show(p.lib.folder);
    p.pane.GetRowRect(2, &row2);
    // 20 pixels down is in the lower half of the row, so the line goes under row 2 itself; 5
    // pixels down, in the upper half, puts it under row 1.
    p.pane.DrawDropLineAt(row2.left + 50, row2.top + 20, TRUE);
    EXPECT_EQ(p.pane.GetDropRow(), 2);
    EXPECT_EQ(p.host.At(row2.left + 50, row2.bottom), Rgb(0x4080FF));
    p.pane.DrawDropLineAt(row2.left + 50, row2.top + 5, TRUE);
    EXPECT_EQ(p.pane.GetDropRow(), 1);
    // Moving the line must also wipe the old one: the pixel under row 2 is back in the frame
    // colour.
    EXPECT_EQ(p.host.At(row2.left + 50, row2.bottom), Rgb(0xAC847C));
}

TEST(EntryList, HintsRefreshTheRowsAsEachListsTableSays) {
    // Whether a hint makes each list count its rows again. The value and the first extra matter as
    // much as the code: code 1 with value 17 reaches only the disc list, and code 105 recounts
    // with 255 but not with 10.
    struct Case {
        int code;
        int value;
        int extra;
        bool programRecounts;
        bool discRecounts;
    } const cases[] = {
        {1, 0, 0, true, true},     {1, 16, 0, true, true},     {1, 17, 0, false, true},
        {8, 0, 0, false, true},    {21, 0, 0, false, true},    {7, 0, 0, false, false},
        {101, 0, 0, false, true},  {105, 1, 10, false, false}, {105, 1, 255, true, true},
        {100, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        CUpdateHint hint;
        hint.target = 20;
        hint.code = c.code;
        hint.value = c.value;
        hint.extra[0] = c.extra;
        {
            // Each case gets a new rig, so the extra entry can be counted only because of that
            // case's hint. The scope ends this rig before the disc list's rig wipes the database
            // folder and takes over the application pointer.
            FilesRig<CProgramListPane> p;
            p.Show(p.lib.folder);
            ASSERT_EQ(p.pane.GetRowCount(), 3);
            // One more entry, unseen until a hint recounts.
            const int extra = p.lib.deck.AddFileAlbum(p.lib.rock);
            ASSERT_EQ(p.lib.db->GetLink(extra, 2), p.lib.folder);
            p.pane.OnUpdateHint(nullptr, 0, &hint);
            EXPECT_EQ(p.pane.GetRowCount(), c.programRecounts ? 4 : 3) << c.code << "/" << c.value;
        }
        FilesRig<CDiscListPane> d;
        d.Show(-1);
        ASSERT_EQ(d.pane.GetRowCount(), 3);
        // The disc list shows the top level, so here a folder made at the top is the fourth entry.
        d.lib.deck.AddFolder();
        d.pane.OnUpdateHint(nullptr, 0, &hint);
        EXPECT_EQ(d.pane.GetRowCount(), c.discRecounts ? 4 : 3) << c.code << "/" << c.value;
    }
    // 24 cancels an edit and sets the editable flag from its value.
    SlotsRig s;
    s.pane.OpenTitleEditor(1, 0, TRUE);
    // The value is left at its default, which switches editing off.
    CUpdateHint off;
    off.code = 24;
    s.pane.OnUpdateHint(nullptr, 0, &off);
    EXPECT_FALSE(s.pane.IsEditing());
    EXPECT_FALSE(s.pane.IsEditingAllowed());
    s.PressTitle(1);
    ASSERT_TRUE(s.pane.IsEditing());
    // The press still opens the editor, but its text cannot be changed.
    EXPECT_FALSE(s.pane.GetEditor()->IsEditable());
}

TEST(EntryList, DoubleClicksMakeAnEntryOrASlotCurrent) {
    FilesRig<CProgramListPane> f;
    f.Show(f.lib.folder);
    // Rock, Jazz, Old under the shelf; the sub-folder opens as the album.
    f.app.hints.clear();
    // One double click must do all of this: open the album in the deck, tell the host, move the
    // tree's current item, send the hint and leave nothing selected.
    UserClicks(f.host, f.TitleAt(2), 2);
    EXPECT_EQ(f.lib.deck.GetShownAlbum(), f.lib.jazz);
    ASSERT_EQ(f.host.made.size(), 1u);
    EXPECT_EQ(f.host.made[0].first, f.lib.jazz);
    EXPECT_EQ(f.tree.GetCurrentRecord(), f.lib.jazz);
    EXPECT_TRUE(f.app.Sent(20, 104, 0));
    EXPECT_TRUE(f.Selected().empty());

    // Expanded folders above the entry shift its row in the tree.
    FilesRig<CDiscListPane> d;
    d.Show(-1);
    // With the shelf closed, Top is row 5 of the tree; open, its three entries push Top to row 8.
    // The pane must find the entry by its record and not by counting rows from the top.
    d.tree.ExpandItem(d.tree.ItemOfRecord(d.lib.folder));
    UserClicks(d.host, d.TitleAt(3), 2);
    EXPECT_EQ(d.tree.GetCurrentRecord(), d.lib.top);
    EXPECT_EQ(d.lib.deck.GetShownAlbum(), d.lib.top);

    // A changer's slot: the component list makes the disc current.
    SlotsRig s;
    UserClicks(s.host, s.TitleAt(5), 2);
    EXPECT_EQ(s.host.selectedDiscs, std::vector<int>{5});
}

TEST(EntryList, TheDiscListRefusesEmptyAndNotCurrentSlotsAndAsksBeforeTheUndoGoes) {
    SlotsRig s;
    // Both ways in are tried, a press and a direct call, so the refusal cannot sit in the mouse
    // handling alone.
    for (int row : {2, 3, 4}) {
        s.PressTitle(row);
        EXPECT_FALSE(s.pane.IsEditing()) << row;
        s.pane.OpenTitleEditor(row, 0, TRUE);
        EXPECT_FALSE(s.pane.IsEditing()) << row;
    }
    s.PressTitle(1);
    ASSERT_TRUE(s.pane.IsEditing());
    EXPECT_EQ(s.pane.GetEditor()->GetWindowText(), "Abbey");
    s.pane.GetEditor()->SetWindowText("Road");
    s.pane.EndTitleEdit(TRUE, FALSE);
    EXPECT_EQ(s.unit().writes, std::vector<std::string>{"0:1:Road"});

    // MD: only the current slot; an undo record asks first, and No (or a
    // box that could not be shown) keeps it and opens nothing.
    SlotsRig m(kMd);
    // Slot 5 holds a disc that has been read, but slot 1 is the current one. A CD changer does
    // open such a slot.
    m.PressTitle(5);
    EXPECT_FALSE(m.pane.IsEditing());
    m.pane.undo = TRUE;
    // IDNO is the user's No; -1 is the result of a box that failed to appear. Only a clear Yes may
    // open the editor, since editing gives up the undo record.
    for (int answer : {static_cast<int>(IDNO), -1}) {
        Boxes boxes(answer);
        m.PressTitle(1);
        EXPECT_TRUE(boxes.Said(63262));
        EXPECT_FALSE(m.pane.IsEditing());
    }
    // Stays in force to the end of the test, so a box raised by the cancelled edit would be
    // answered as well.
    Boxes yes(IDYES);
    m.PressTitle(1);
    EXPECT_TRUE(m.pane.IsEditing());
    // A slot entry gone while editing cancels without a write.
    m.unit().discs[1].entry = 0;
    m.unit().writes.clear();
    m.pane.EndTitleEdit(TRUE, FALSE);
    EXPECT_FALSE(m.pane.IsEditing());
    EXPECT_TRUE(m.unit().writes.empty());
}

TEST(EntryList, AFileMediaEntryIsRetitledInItsRecord) {
    FilesRig<CProgramListPane> f;
    f.Show(f.lib.folder);
    f.host.nameMode = CListPane::kNameFirst;
    UserClicks(f.host, f.TitleAt(1));
    ASSERT_TRUE(f.pane.IsEditing());
    EXPECT_EQ(f.pane.GetEditor()->GetWindowText(), "Rock");
    f.pane.GetEditor()->SetWindowText("Rock and Roll");
    f.app.hints.clear();
    // Enter: written, and the next entry opens.
    gui::test::Key(f.pane.GetEditor(), VK_RETURN, "\r");
    // The key's command takes effect only once messages are pumped, so the test waits for the next
    // row to open, for 20000 at most.
    EXPECT_TRUE(msg::GetPump().WaitWhilePumping([&] { return f.pane.GetEditedRow() == 2; }, 20000));
    EXPECT_EQ(f.lib.TitleOf(f.lib.rock), "Rock and Roll");
    std::string a;
    std::string b;
    f.lib.db->GetDiscTitles(f.lib.rock, a, b);
    // Both texts are replaced, not only the one the list shows.
    EXPECT_EQ(a, "Rock and Roll");
    // The first extra is 10 and not 255: a new title does not change the number of rows, so the
    // lists need not count again.
    EXPECT_TRUE(f.app.Sent(20, 105, 1, 10, 1));
    EXPECT_TRUE(f.app.Sent(21, 21, 0));
    EXPECT_EQ(f.pane.GetEditedRow(), 2);
    // Esc leaves the title.
    ASSERT_TRUE(f.pane.IsEditing());
    f.pane.GetEditor()->SetWindowText("Cool");
    gui::test::Key(f.pane.GetEditor(), VK_ESCAPE, "\x1b");
    // Closing by Esc also waits for the pump. The typed "Cool" must not reach the record.
    EXPECT_TRUE(msg::GetPump().WaitWhilePumping([&] { return !f.pane.IsEditing(); }, 20000));
    EXPECT_EQ(f.lib.TitleOf(f.lib.jazz), "Jazz");
}

TEST(EntryList, PicturesOfADiscListAndOfAProgramList) {
    {
        SlotsRig s;
        s.pane.SetNameModeBoth();
        const fs::path jacket = fs::temp_directory_path() / "entry_jacket.bmp";
        // A 60 x 40 picture fitted into a box 24 wide is scaled by 0.4 to 24 x 16, which leaves 4
        // black lines above and 4 below.
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(0xFF2060C0u);
        ASSERT_TRUE(image.save(QString::fromStdString(jacket.string()), "BMP"));
        s.unit().discs[1].jacket = jacket.string();
        s.pane.SetSelection(5, 1);
        // The pane draws into the host's buffer, which is what the saved picture and the pixel
        // checks read.
        s.pane.Draw(s.host.dc());
        const QString path = testpictures::Save(s.host.BackBuffer(), "entry_list_discs");
        EXPECT_FALSE(path.isEmpty());
        RECT r1;
        s.pane.GetRowRect(1, &r1);
        // The number cell in A of the normal state, the selected row's in its A.
        EXPECT_EQ(s.host.At(r1.left + 2, r1.top + 2), Rgb(0xAC847C));
        RECT r5;
        s.pane.GetRowRect(5, &r5);
        EXPECT_EQ(s.host.At(r5.left + 2, r5.top + 2), Rgb(0x0DBFF2));
        EXPECT_EQ(s.host.At(r5.right - 2, r5.top + 4), Rgb(0x00F0FF));
        // Slot 1's jacket, fitted and centred in the box: 24 x 16.
        EXPECT_EQ(s.host.At(r1.left + 25 + 15, r1.top + 14), Rgb(0xC06020));
        // 4 pixels down is inside the box but above the centred picture, so the black ground
        // shows.
        EXPECT_EQ(s.host.At(r1.left + 25 + 15, r1.top + 4), 0xFF000000u);
    }
    FilesRig<CProgramListPane> f;
    // One square jacket and one taller than wide, so both ways of fitting appear in the picture.
    f.lib.Jacket(f.lib.rock, "rock.bmp", 200, 200, 0xFF10A040u);
    f.lib.Jacket(f.lib.jazz, "jazz.bmp", 120, 300, 0xFFC03030u);
    f.Show(f.lib.folder);
    f.pane.SetSelection(2, 1);
    f.pane.Draw(f.host.dc());
    const QString path = testpictures::Save(f.host.BackBuffer(), "entry_list_program");
    EXPECT_FALSE(path.isEmpty());
    RECT r3;
    f.pane.GetRowRect(3, &r3);
    // The folder's image in place of a jacket.
    QImage folder = f.host.BackBuffer().copy(r3.left + 28, r3.top + 2, 24, 24);
    Bitmap expected;
    ASSERT_TRUE(expected.LoadBitmap(919));
    // Both images are brought to one format first, as a difference in format alone would make them
    // unequal.
    EXPECT_EQ(folder.convertToFormat(QImage::Format_RGB32),
              expected.Image().convertToFormat(QImage::Format_RGB32));
}

TEST(EntryList, TheEraseButtonOfAFileMediaWindowOpensTheEraseDialogWithTheSelectedEntries) {
    TestApp app;
    Library lib(app.doc);
    // This tree has a canvas of its own and no Host, since here the real component window from
    // panelrig owns the lists.
    uitest::Canvas treeOwner(120, 400);
    FileTree tree(&treeOwner, lib.db);
    tree.CRowList::Create({0, 0, 100, 400}, &treeOwner, 0x916C7A, 16, 0);
    tree.Fill();
    tree.Select(lib.folder);
    panelrig::Rig rig(kFiles, 0x102, &tree);
    CDiscPanel* display = rig.view->GetDisplayPanel();
    ASSERT_NE(display, nullptr);
    // The display panel must be showing its program list, because the erase button works on the
    // selection of the list in view.
    display->SelectActiveList();
    ASSERT_EQ(display->GetListMode(), CDiscPanel::kProgramList);
    CProgramListPane* list = display->GetProgramList();
    list->Rebind(lib.folder, FALSE);
    ASSERT_EQ(list->GetRowCount(), 3);
    list->SetSelection(1, 1);
    list->SetSelection(3, 1);
    CTransportPanel* transport = rig.view->GetTransportPanel();
    ASSERT_NE(transport, nullptr);
    transport->OpenEraseDialog(nullptr);
    // The application records the request in place of opening a dialog, so the test can read which
    // entries were handed over.
    ASSERT_EQ(app.dialogs.size(), 1u);
    EXPECT_EQ(app.dialogs[0].idd, 104u);
    EXPECT_EQ(app.dialogs[0].deckCode, 11);
    // Rows 1 and 3 are Rock and the sub-folder Old; Jazz, between them, was not selected and must
    // be missing.
    EXPECT_EQ(app.dialogs[0].items, (std::vector<int>{lib.rock, lib.sub}));
    // A refused selection opens nothing.
    list->SetSelection(0, 0);
    Boxes boxes;
    transport->OpenEraseDialog(nullptr);
    EXPECT_EQ(app.dialogs.size(), 1u);
    EXPECT_TRUE(boxes.Said(63160));
}

}  // namespace
