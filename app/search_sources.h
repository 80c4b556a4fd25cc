#pragma once
// What the database search reads of the program: the document's five disc
// databases, the genre table, the system unit's flag word and the document
// that hears of a chosen result. Taken from the application object; tests
// put their own in place.
#include <array>

#include "model/orvalis_doc.h"

class CDiscDatabase;
class CGenreTable;
class CUpdateSink;

struct CSearchSources {
    std::array<CDiscDatabase*, COrvalisDoc::kDbCount> databases{};
    CGenreTable* genres = nullptr;
    DWORD systemFlags = 0;
    CUpdateSink* document = nullptr;

    // The CD function's bit and the PC CD function's bit of the flag word as
    // 0x1 and 0x2.
    int CdFlags() const;
    // The database of index db when it is there and open, else null.
    CDiscDatabase* Database(int db) const;

    // The application's, or the test's while one is set.
    static CSearchSources Current();
    // Not owned; nullptr goes back to the application's.
    static void SetForTest(const CSearchSources* sources);
};
