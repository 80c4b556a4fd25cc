#pragma once
// Helpers of the document and component tests: the string table served
// from the source tree, a disc database in the test's folder filled with
// discs and tracks, and a view that records the hints it is shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/disc_database.h"
#include "model/doc_view.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "tests/core/string_table.h"
#include "tests/core/test_env.h"

namespace doctest {

namespace fs = std::filesystem;

using coretest::StringTable;

// The profile of the program, in the test's own hive folder.
inline void UseProgramProfile() {
    coretest::Root();
    reg::Registry::Instance().Reset();
    profile::SetRoot(profile::kTessalyRoot);
}

struct TrackSpec {
    std::string a;
    std::string b;
    int seconds;
    int attrB = 0;
};

// A disc database file of its own in the test's folder.
class TestDb {
public:
    explicit TestDb(const std::string& name, int kind = kDbKindCd)
        : m_path(coretest::Root() / "dbs" / name) {
        fs::create_directories(m_path.parent_path());
        fs::remove(m_path);
        EXPECT_EQ(db.Create(m_path, kind), 0);
        EXPECT_EQ(db.Open(m_path), 0);
    }
    // A disc record with its tracks numbered from 1; returns its index.
    int AddDisc(const std::string& a, const std::string& b, const std::vector<TrackSpec>& tracks,
                BYTE first = 1) {
        DiscInfo info;
        CopyText(info.titleA, a);
        CopyText(info.titleB, b);
        info.key.bytes[0] = first;
        info.key.bytes[1] = static_cast<BYTE>(tracks.size());
        const int disc = db.AddDisc(info);
        EXPECT_GE(disc, 0);
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const int number = static_cast<int>(i) + 1;
            EXPECT_GE(db.InsertBlankTrack(disc, number - 1), 0);
            TrackInfo t;
            CopyText(t.titleA, tracks[i].a);
            CopyText(t.titleB, tracks[i].b);
            t.length = static_cast<WORD>(tracks[i].seconds);
            t.attrB = static_cast<BYTE>(tracks[i].attrB);
            EXPECT_EQ(db.SetTrackInfo(disc, number, &t, 0), 0);
        }
        return disc;
    }

    CDiscDatabase db;

private:
    fs::path m_path;
};

struct SeenHint {
    int target, code, value;
    int extra0;
    bool operator==(const SeenHint&) const = default;
};

inline void PrintTo(const SeenHint& h, std::ostream* os) {
    *os << "(" << h.target << ", " << h.code << ", " << h.value << "; " << h.extra0 << ")";
}

// A view that keeps the hints it was shown and what it was told with them.
class RecordingView : public CDocView {
public:
    void OnUpdate(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override {
        senders.push_back(sender);
        lHints.push_back(lHint);
        if (hint != nullptr) {
            hints.push_back({hint->target, hint->code, hint->value, hint->extra[0]});
        }
        if (onUpdate) {
            onUpdate();
        }
    }
    std::vector<SeenHint> hints;
    std::vector<CDocView*> senders;
    std::vector<LPARAM> lHints;
    std::function<void()> onUpdate;
};

}  // namespace doctest
