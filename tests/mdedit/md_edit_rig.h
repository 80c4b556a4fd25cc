#pragma once
// The whole program against the simulated system with MD deck A on the MD
// function, and a way to run one of the MD edit dialogs modally with a script
// that plays the user from inside its loop.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "platform/gui/dialog.h"
#include "platform/gui/test_input.h"
#include "tests/app/app_test_support.h"
#include "tests/windows/program_rig.h"

namespace mdtest {

using Bytes = std::vector<std::uint8_t>;

// The result of a dialog the test had to end itself.
constexpr int kStuck = 999;

struct Track {
    std::uint32_t seconds;
    std::string title;
    std::uint8_t mode = 0;
};

// A QX-A230 on the MD function with one disc in deck A; the deck stands on
// `track` (0: none) in `state` at `positionS`.
inline sim::Scenario MdScenario(const std::vector<Track>& tracks, int track = 0,
                                std::uint8_t state = 16, std::uint32_t positionS = 0) {
    sim::Scenario s = apptest::ModelScenario("QX-A230", sim::Transport::kSerial);
    s.system.state[0] = 0x04;
    sim::MdDisc md;
    md.slot = 1;
    md.titleA = "Morning Mix";
    md.recordableS = 600;
    for (const Track& t : tracks) {
        md.tracks.push_back({t.seconds, t.mode, t.title, {}});
    }
    s.mdA.discs = {md};
    s.mdA.info[1] = 1;
    s.mdA.status[1] = 1;
    s.mdA.status[2] = static_cast<std::uint8_t>(track);
    s.mdA.status[4] = state;
    s.mdA.positionS = positionS;
    return s;
}

inline std::vector<Track> FourTracks() {
    return {{200, "Sunrise"}, {210, "Coffee"}, {220, "Bus"}, {230, "Rain"}};
}

// A request frame to deck A as it goes out on the line.
inline Bytes ToDeck(Bytes opAndArgs) {
    Bytes frame{static_cast<std::uint8_t>(opAndArgs.size() + 3), 0x00, 0x60, 0xB0};
    frame.insert(frame.end(), opAndArgs.begin(), opAndArgs.end());
    return frame;
}

struct Program : wintest::Program {
    explicit Program(const sim::Scenario& scenario, std::size_t tracks)
        : wintest::Program(scenario) {
        md = app.GetDocument() != nullptr ? app.GetDocument()->GetMdDeckA() : nullptr;
        EXPECT_NE(md, nullptr);
        if (md != nullptr) {
            EXPECT_TRUE(PumpUntil([&] {
                return md->GetTrackCount(md->GetCurrentDisc()) == static_cast<int>(tracks);
            }));
        }
    }
    sim::CSimulator& Sim() { return system.simulator; }
    std::size_t Mark() { return Sim().Log().Size(); }
    // The requests to deck A from `from` on, without their frame heads.
    std::vector<Bytes> SentToDeck(std::size_t from) {
        std::vector<Bytes> out;
        const auto& records = Sim().Log().Records();
        for (std::size_t i = from; i < records.size(); ++i) {
            const auto& r = records[i];
            if (r.direction == sim::Direction::kFromProgram && r.bytes.size() > 4 &&
                r.bytes[3] == 0xB0) {
                out.emplace_back(r.bytes.begin() + 4, r.bytes.end());
            }
        }
        return out;
    }
    // How many requests to deck A from `from` on begin with these bytes.
    std::size_t CountSent(const Bytes& prefix, std::size_t from = 0) {
        std::size_t n = 0;
        for (const Bytes& sent : SentToDeck(from)) {
            n += sent.size() >= prefix.size() &&
                         std::equal(prefix.begin(), prefix.end(), sent.begin())
                     ? 1
                     : 0;
        }
        return n;
    }
    // Waits for such a request; false when none came.
    bool WaitSent(const Bytes& prefix, std::size_t from = 0, int ms = kPatienceMs) {
        return PumpUntil([&] { return CountSent(prefix, from) > 0; }, ms);
    }
    std::vector<std::string> DeckTitles() {
        std::vector<std::string> out;
        const sim::Scenario state = Sim().GetState();
        for (const sim::MdTrack& t : state.mdA.discs.at(0).tracks) {
            out.push_back(t.titleA);
        }
        return out;
    }
    std::vector<std::uint32_t> DeckLengths() {
        std::vector<std::uint32_t> out;
        const sim::Scenario state = Sim().GetState();
        for (const sim::MdTrack& t : state.mdA.discs.at(0).tracks) {
            out.push_back(t.seconds);
        }
        return out;
    }
    // The titles the program holds for the current disc (from its record).
    std::vector<std::string> ProgramTitles() {
        std::vector<std::string> out;
        const int disc = md->GetCurrentDisc();
        for (int t = 1; t <= md->GetTrackCount(disc); ++t) {
            std::string title;
            md->GetTrackTitle(1, t, title, disc);
            out.push_back(title);
        }
        return out;
    }
    void Select(std::initializer_list<int> tracks) {
        const int disc = md->GetCurrentDisc();
        for (int t = 1; t <= md->GetTrackCount(disc); ++t) {
            WORD w = static_cast<WORD>(md->GetTrackWord(t, disc) & ~CComponent::kTrackSelected);
            for (int s : tracks) {
                if (s == t) {
                    w |= CComponent::kTrackSelected;
                }
            }
            md->SetTrackWord(t, w, disc);
        }
    }
    // Runs the dialog modally; `script` runs once from its loop. A dialog
    // still open 20 s after the script ends with kStuck.
    int Run(Dialog& dlg, const std::function<void(Dialog&)>& script) {
        Dialog::SetModalHook([&](Dialog& d) {
            if (&d == &dlg) {
                script(d);
            }
        });
        QPointer<Dialog> guard(&dlg);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            if (guard && guard->IsModal()) {
                guard->EndDialog(kStuck);
            }
        });
        watchdog.start(20000);
        const int result = dlg.DoModal();
        Dialog::SetModalHook(nullptr);
        return result;
    }
    // Waits until the program's clock moved on by ms.
    void PumpFor(int ms) { msg::PumpFor(ms); }

    CMdDeck* md = nullptr;
};

// Presses a dialog's button as the user does.
inline void Press(Dialog& d, UINT id) {
    gui::test::ClickItem(&d, id);
}

}  // namespace mdtest
