#pragma once
// The program's document on the simulated bus, served to the windows, and a
// window that carries one source panel the way a component window does: it
// draws it, relays its timers and takes the hints the panel hands its owner.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "model/cd_player.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"
#include "platform/core/messages.h"
#include "platform/gui/paint_dc.h"
#include "platform/gui/test_input.h"
#include "platform/gui/wnd.h"
#include "sim/scenario.h"
#include "tests/doc/doc_test_support.h"
#include "tests/sim/sim_link.h"
#include "ui/ui_app.h"
#include "windows/component_list.h"
#include "windows/source_panel.h"

namespace sourcerig {

inline sim::Scenario EveryInput() {
    sim::Scenario s;
    std::string error;
    EXPECT_EQ(sim::LoadScenario(std::string(TESSALY_SOURCE_DIR) + "/sim/scenarios/every-input.txt",
                                s, &error),
              0)
        << error;
    return s;
}

struct Hint {
    int target;
    int code;
    int value;
    bool operator==(const Hint&) const = default;
};

// The units' reports reach the document's objects as the main frame offers
// them: the system unit, the registration controller (which may claim one),
// the CD changer, MD deck A, the tuner.
struct System : simtest::SimLink, CUiApp, CDocView {
    explicit System(const sim::Scenario& scenario, double speed = 10.0)
        : SimLink(scenario, speed),
          main([this](UINT m, WPARAM w, LPARAM l) { return OnMessage(m, w, l); }) {
        doctest::UseProgramProfile();
        driver.SetNotifyWindow(main.Handle());
        driver.SetNotifyClasses(0xFF);
        EXPECT_EQ(CheckPresence(), 0);
        doc.SetMainWindow(main.Handle());
        doc.SetConnection(&driver, driver.GetAttendFlags());
        EXPECT_EQ(doc.CreateComponents(), 0);
        driver.SetNotifyMode(1);
        doc.AddView(this);
        SetUiApp(this);
    }
    ~System() override {
        SetUiApp(nullptr);
        doc.RemoveView(this);
        driver.SetNotifyMode(0);
    }
    LRESULT OnMessage(UINT m, WPARAM w, LPARAM l) {
        if (m != WM_USER) {
            return 0;
        }
        if (CSystemUnit* unit = doc.GetSystemUnit()) {
            unit->OnNotify(w, l);
        }
        if (CRecRegistration* reg = doc.GetRecRegistration();
            reg != nullptr && reg->OnNotify(w, l)) {
            return 0;
        }
        if (CCdPlayer* cd = doc.GetCdPlayer()) {
            cd->OnNotify(w, l);
        }
        if (CMdDeck* md = doc.GetMdDeckA()) {
            md->OnNotify(w, l);
        }
        if (CTunerUnit* tuner = doc.GetTuner()) {
            tuner->OnNotify(w, l);
        }
        return 0;
    }
    COrvalisDoc* GetDocument() const override { return const_cast<COrvalisDoc*>(&doc); }
    CDubbingView* GetDubbingView() const override { return nullptr; }
    Wnd* GetMainWnd() const override { return nullptr; }
    Dialog* GetActiveDialog() const override { return nullptr; }
    void SetActiveDialog(Dialog*) override {}
    void DrawSkinFrame(Dc*, const RECT&) override {}
    BOOL PumpMessageWhileLButtonDown() override { return FALSE; }
    void OnUpdate(CDocView*, LPARAM, const CUpdateHint* hint) override {
        if (hint != nullptr) {
            hints.push_back({hint->target, hint->code, hint->value});
        }
    }
    int CurrentFunction() {
        int current = 255;
        doc.GetSystemUnit()->GetCurrentFunction(current);
        return current;
    }
    bool HasHint(const Hint& h) const {
        for (const Hint& seen : hints) {
            if (seen == h) {
                return true;
            }
        }
        return false;
    }

    msg::QueueTarget main;
    COrvalisDoc doc;
    std::vector<Hint> hints;
};

// A window as tall as every row of the fullest list needs.
struct Host : Wnd, CDocView {
    explicit Host(int kind, int flags = 0x104, int cx = 200, int cy = 640) {
        SetClassStyle(CS_DBLCLKS);  // as a component window takes double clicks
        Create(nullptr, {0, 0, cx, cy}, WS_POPUP | WS_VISIBLE);
        panel = std::make_unique<CSourcePanel>(kind, this, flags);
        panel->Layout(0, 0, cx, cy);
        if (CItemPane* shown = panel->GetShownList()) {
            shown->ShowScrollBar(SW_SHOWNA);
        }
    }
    ~Host() override {
        panel.reset();
        DestroyWindow();
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The hints the panel hands its owner (the tabs).
    void OnUpdate(CDocView*, LPARAM, const CUpdateHint* hint) override {
        if (hint != nullptr) {
            hints.push_back({hint->target, hint->code, hint->value});
        }
    }
    void OnTimer(UINT_PTR id) override {
        if (id == CComponentList::kChangeTimer) {
            ++changeTimeouts;
        }
        if (panel) {
            panel->OnTimer(id);
        }
    }
    void OnPaint() override {
        PaintDc dc(this);
        if (panel) {
            panel->Draw(&dc);
        }
    }
    // Presses go to the panel, a double click to its shown list, as a
    // component window hands them on.
    void OnLButtonDown(UINT flags, POINT pt) override {
        if (panel) {
            panel->OnLButtonDown(flags, pt);
        }
    }
    void OnLButtonDblClk(UINT flags, POINT pt) override {
        if (CItemPane* shown = panel ? panel->GetShownList() : nullptr) {
            shown->OnLButtonDblClk(flags, pt.x, pt.y);
        }
    }

    CComponentList* List() const { return panel->GetComponentList(); }
    // The middle of a row (1-based), which must be shown.
    POINT RowPoint(int row) const {
        const ListItem* item = List()->GetItem(row);
        EXPECT_TRUE(item != nullptr && item->row != 0) << row;
        RECT r{};
        if (item != nullptr) {
            List()->GetRowRect(item->row, &r);
        }
        return {r.left + 40, (r.top + r.bottom) / 2};
    }
    int RowOf(int kind, int sub) const {
        const auto& rows = List()->GetRows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].kind == kind && rows[i].sub == sub) {
                return static_cast<int>(i) + 1;
            }
        }
        ADD_FAILURE() << "no row " << kind << "," << sub;
        return 0;
    }
    // A user's click, or double click, on a row.
    void Click(int row) { UserClicks(row, 1); }
    void DoubleClick(int row) { UserClicks(row, 2); }
    void UserClicks(int row, int count) {
        const POINT pt = RowPoint(row);
        EXPECT_TRUE(gui::test::UserClicks(this, pt.x, pt.y, count)) << row;
    }
    // The flags of every row, in row order.
    std::vector<int> Flags() const {
        std::vector<int> out;
        for (int row = 1; row <= static_cast<int>(List()->GetRows().size()); ++row) {
            out.push_back(List()->GetRowFlags(row));
        }
        return out;
    }
    QImage Shot() {
        RedrawWindow();
        return BackBuffer().copy(rect());
    }

    std::unique_ptr<CSourcePanel> panel;
    std::vector<Hint> hints;
    int changeTimeouts = 0;
};

}  // namespace sourcerig
