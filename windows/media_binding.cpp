/*
 * Ties a media kind to one of the open document's disc databases and answers whether a record is a
 * folder or a disc. Rebind stores the looked-up pointer, which is null without an application, a
 * document or a known kind.
 */
#include "windows/media_binding.h"

#include "model/disc_database.h"
#include "model/orvalis_doc.h"
#include "ui/ui_app.h"

namespace {

BOOL HasType(CDiscDatabase* database, int record, int type) {
    DiscRecord rec;
    // The null and range checks come before the read. ReadRecord returns 0 on success, so an
    // unreadable record is neither folder nor disc, and FALSE from one test doesn't imply the
    // other type.
    if (database == nullptr || record < 0 || database->ReadRecord(record, rec) != 0) {
        return FALSE;
    }
    return rec.type == type ? TRUE : FALSE;
}

}  // namespace

CMediaBinding::CMediaBinding(int mediaKind) : m_mediaKind(mediaKind) {
    Rebind();
}

CMediaBinding::~CMediaBinding() = default;

void CMediaBinding::Rebind() {
    m_database = DatabaseOf(m_mediaKind);
}

CDiscDatabase* CMediaBinding::DatabaseOf(int mediaKind) {
    CUiApp* app = GetUiApp();
    COrvalisDoc* doc = app != nullptr ? app->GetDocument() : nullptr;
    if (doc == nullptr) {
        return nullptr;
    }
    switch (mediaKind) {
        case kMediaCd:
            return doc->GetDiscDatabase(COrvalisDoc::kDbCd);
        case kMediaMd:
            return doc->GetDiscDatabase(COrvalisDoc::kDbMdA);
        case kMediaPcCd:
            return doc->GetDiscDatabase(COrvalisDoc::kDbPcCd);
        default:
            return nullptr;
    }
}

BOOL CMediaBinding::IsFolderRecord(CDiscDatabase* database, int record) {
    return HasType(database, record, kRecFolder);
}

BOOL CMediaBinding::IsDiscRecord(CDiscDatabase* database, int record) {
    return HasType(database, record, kRecDisc);
}
