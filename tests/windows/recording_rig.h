#pragma once
// The whole program with its Recording Window opened from the bar, driven
// as a user drives a dub: the changer's tracks picked, and the buttons of
// the deck's side pressed at their places.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/cd_player.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "sim/simulator.h"
#include "tests/windows/program_rig.h"
#include "windows/dubbing_win.h"
#include "windows/transport_panel.h"

namespace wintest {

// Codes of the deck's side buttons.
constexpr int kTargetAdd = 23;
constexpr int kTargetRec = 19;
constexpr int kTargetStop = 4;

inline POINT Middle(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Stop on the deck's side pressed during a run as a user presses it, again
// if the window dropped the click: while the run takes in a finished track
// (its title is written then) the window is busy and drops clicks, and
// nothing outside it shows when. A press counts once the program has asked
// the changer to stop; false when three did not.
template <class P>
bool PressStopDuringRun(P& p, CDubbingWin* view) {
    const sim::FrameMatch changerStop = [](const sim::FrameRecord& r) {
        return r.direction == sim::Direction::kFromProgram && r.bytes.size() > 4 &&
               r.bytes[3] == 0x90 && r.bytes[4] == 0x01;
    };
    for (int press = 0; press < 3; ++press) {
        const std::size_t mark = p.system.simulator.Log().Size();
        p.PressTarget(view, kTargetStop);
        if (p.PumpUntil([&] { return p.system.simulator.Log().Find(changerStop, mark) >= 0; },
                        5000)) {
            return true;
        }
    }
    return false;
}

struct RecordingProgram : Program {
    explicit RecordingProgram(const sim::Scenario& s) : Program(s) {}

    CMdDeck* Md() const { return app.GetDocument()->GetMdDeckA(); }
    CRecRegistration* Reg() const { return app.GetDocument()->GetRecRegistration(); }
    sim::MdDisc Deck() { return system.simulator.GetState().mdA.discs[0]; }

    // The Recording Window opened from the bar once the changer's disc (of
    // cdTracks tracks) and the MD are read.
    CDubbingWin* OpenRecording(int cdTracks) {
        PressToolbar(COrvalisView::kRowRecWindow);
        CDiscWinBase* rec = app.m_pRecWindow;
        auto* view = rec != nullptr ? dynamic_cast<CDubbingWin*>(rec->m_pView) : nullptr;
        EXPECT_NE(view, nullptr);
        if (view == nullptr) {
            return nullptr;
        }
        CComponent* cd = app.GetDocument()->GetCdPlayer();
        EXPECT_TRUE(PumpUntil([&] { return cd->GetTrackCount(1) == cdTracks; }, 15000))
            << "the CD was not read";
        EXPECT_TRUE(PumpUntil([&] { return Md()->GetSlotEntry(1) != 0; }, 15000))
            << "the MD was not read";
        RECT r;
        rec->GetWindowRect(&r);
        rec->MoveWindow(r.left, r.top, 800, 405);
        Settle();
        view->SyncCurrentDiscs();
        return view;
    }
    // A press and release on a shown button of the deck's side.
    void PressTarget(CDubbingWin* view, int code) {
        CTransportPanel* buttons = view->GetTargetTransportPanel();
        ASSERT_EQ(buttons->IsButtonShown(code), 1) << code;
        const POINT m = Middle(buttons->GetButton(code).GetRect());
        ASSERT_TRUE(gui::test::UserClicks(view, m.x, m.y, 1));
        Settle();
    }
    // The changer's tracks picked and ADD pressed: the texts of the boxes.
    std::vector<std::string> Add(CDubbingWin* view, std::initializer_list<int> picked) {
        CComponent* cd = app.GetDocument()->GetCdPlayer();
        for (int t = 1; t <= cd->GetTrackCount(1); ++t) {
            WORD w = static_cast<WORD>(cd->GetTrackWord(t, 1) & ~CComponent::kTrackSelected);
            for (int s : picked) {
                w = s == t ? static_cast<WORD>(w | CComponent::kTrackSelected) : w;
            }
            cd->SetTrackWord(t, w, 1);
        }
        answers.boxes.clear();
        answers.box = {IDOK, IDOK};
        PressTarget(view, kTargetAdd);
        std::vector<std::string> texts;
        for (const auto& box : answers.boxes) {
            texts.push_back(box.text);
        }
        return texts;
    }
};

}  // namespace wintest
