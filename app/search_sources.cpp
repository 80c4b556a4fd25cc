/*
 * Gathers what a search needs into one struct of plain pointers and a flag word. Current() fills
 * it by going from application to document to system unit and leaves null or 0 wherever one of
 * them is absent, so callers must test what they get.
 */
#include "app/search_sources.h"

#include "app/orvalis_app.h"
#include "model/disc_database.h"
#include "model/system_unit.h"

namespace {
const CSearchSources* g_test = nullptr;
}  // namespace

int CSearchSources::CdFlags() const {
    // Bit 0x1 stays where it is and bit 0x10000 moves down to 0x2: flags 0x10001 give 3, 0x10000
    // alone gives 2.
    return ((systemFlags & 0x1) ? 0x1 : 0) | ((systemFlags & 0x10000) ? 0x2 : 0);
}

CDiscDatabase* CSearchSources::Database(int db) const {
    if (db < 0 || db >= COrvalisDoc::kDbCount) {
        return nullptr;
    }
    CDiscDatabase* d = databases[static_cast<std::size_t>(db)];
    return d && d->IsOpen() ? d : nullptr;
}

CSearchSources CSearchSources::Current() {
    if (g_test) {
        return *g_test;
    }
    CSearchSources s;
    COrvalisApp* app = GetApp();
    if (!app) {
        return s;
    }
    s.genres = app->GetGenreTable();
    if (COrvalisDoc* doc = app->GetDocument()) {
        for (int db = 0; db < COrvalisDoc::kDbCount; ++db) {
            s.databases[static_cast<std::size_t>(db)] = doc->GetDiscDatabase(db);
        }
        if (CSystemUnit* unit = doc->GetSystemUnit()) {
            s.systemFlags = unit->GetFlags();
        }
        s.document = doc;
    }
    return s;
}

void CSearchSources::SetForTest(const CSearchSources* sources) {
    g_test = sources;
}
