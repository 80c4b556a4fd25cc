#pragma once
// A component window view bound to a kind whose source panel's shown list
// is a test source list: the item it reports and the rows it offers are the
// test's.
#include <gtest/gtest.h>

#include <vector>

#include "model/disc_record.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "windows/component_list.h"
#include "windows/disc_win.h"
#include "windows/disc_win_base.h"

namespace panelrig {

// A Recording Window frame that makes no view of its own: the test's view
// goes in.
struct EmptyFrame : CDiscWinBase {
    explicit EmptyFrame(int flags) : CDiscWinBase(flags) {}
    int OnCreate() override { return 0; }
};

inline void ClearProfile() {
    reg::Registry::Instance().DeleteKey(reg::Hive::CurrentUser, profile::kTessalyRoot);
}

class TestSourceList : public CComponentList {
public:
    TestSourceList() : CComponentList(0, nullptr, 0x104) {}
    int GetItemDbState(int) override { return state; }
    int GetCurrentItemLevel() override { return level; }
    BOOL CanChooseRow(int kind) override {
        asked.push_back(kind);
        return refused == kind ? FALSE : TRUE;
    }
    void SetRows(std::vector<Row> rows) { m_rows = std::move(rows); }

    int state = kRecDisc;
    int level = 1;
    int refused = -1;
    std::vector<int> asked;
};

class SourceWin : public CDiscWin {
public:
    CItemPane* GetSourceItemPane() override { return source; }
    CItemPane* source = nullptr;
};

// flags 0x104 the single window, 0x204 the dubbing window's source side.
struct Rig {
    explicit Rig(int kind, int flags = 0x104, CItemPane* list = nullptr, bool clear = true,
                 int cx = 500, int cy = 405) {
        if (clear) {
            ClearProfile();
        }
        // A frame without a view of its own takes this one.
        EXPECT_TRUE(frame.CreateFrame(nullptr, "Recording Window"));
        view = new SourceWin();
        view->source = list;
        EXPECT_TRUE(view->CreateView(&frame, flags & 0xFFFF));
        frame.m_pView = view;
        view->SetComponent(0, kind);
        view->Layout(SIZE_RESTORED, cx, cy);
        frame.ShowWindow(SW_SHOW);
    }
    ~Rig() { frame.DestroyWindow(); }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    EmptyFrame frame{0x204};
    SourceWin* view = nullptr;
};

}  // namespace panelrig
