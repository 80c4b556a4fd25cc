#pragma once
// Deck A and the system unit of the simulated system, made as the program
// makes them at a start and offered each report as the main frame offers
// it, on a database file of the test's own; the program can be killed (the
// writes a limit stops never reach the file) and started again on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "model/disc_database.h"
#include "model/md_deck.h"
#include "model/system_unit.h"
#include "platform/core/messages.h"
#include "sim/simulator.h"
#include "tests/core/test_env.h"
#include "tests/doc/doc_test_support.h"
#include "tests/sim/sim_link.h"
#include "tests/sysunit/sysunit_support.h"

namespace mdtest {

// An empty MD database file of the test's own, made anew and closed.
inline std::filesystem::path FreshFile(const std::string& name) {
    const std::filesystem::path file = coretest::Root() / "dbs" / name;
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(file);
    CDiscDatabase db;
    EXPECT_EQ(db.Create(file, kDbKindMd), 0);
    return file;
}

class DeckRig : public simtest::SimLink {
public:
    // writes: how many writes reach the file during the first start's read
    // (-1: all).
    DeckRig(const sim::Scenario& scenario, const std::filesystem::path& file, long writes = -1)
        : SimLink(scenario, 10.0), main([this](UINT m, WPARAM w, LPARAM l) {
              if (m == WM_USER && unit && md) {
                  unit->OnNotify(w, l);
                  md->OnNotify(w, l);
              }
              return LRESULT{0};
          }) {
        doctest::UseProgramProfile();
        driver.SetNotifyWindow(main.Handle());
        driver.SetNotifyClasses(0xFF);
        EXPECT_EQ(CheckPresence(), 0);
        doc.mainWindow = main.Handle();
        unit = std::make_unique<CSystemUnit>(&driver, &doc);
        EXPECT_EQ(unit->Init(), 0);
        driver.SetNotifyMode(1);
        EXPECT_EQ(db.Open(file), 0);
        db.SetWriteLimit(writes);
        Start();
    }
    ~DeckRig() {
        md.reset();
        unit.reset();
        db.Close();
        driver.Close();
    }
    // The deck object made and read in, as at a start of the program.
    void Start() {
        md = std::make_unique<CMdDeck>(CMdDeck::kAddressA, &driver, &doc, unit.get(), &db, nullptr);
        EXPECT_EQ(md->Init(), 0);
        msg::PumpFor(200);
    }
    // Killed: the writes the limit stops never reach the file, and nothing
    // the program still holds does. Then started again on the file.
    void KillAndStart() {
        md.reset();
        const std::filesystem::path file = db.GetPath();
        db.Close();
        db.SetWriteLimit(-1);
        ASSERT_EQ(db.Open(file), 0);
        Start();
    }
    sim::MdDisc DeckDisc() { return simulator.GetState().mdA.discs.at(0); }

    CDiscDatabase db;
    sysunit::RecordingDoc doc;
    msg::QueueTarget main;
    std::unique_ptr<CSystemUnit> unit;
    std::unique_ptr<CMdDeck> md;
};

}  // namespace mdtest
