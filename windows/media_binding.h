#pragma once
// A media kind of the Disc Library (1 CD, 2 MD, 5 PC CD) tied to the disc
// database that holds its discs, and the record tests the Disc Library's
// panes make on such a database.
#include "platform/core/types.h"

class CDiscDatabase;

class CMediaBinding {
public:
    static constexpr int kMediaCd = 1;
    static constexpr int kMediaMd = 2;
    static constexpr int kMediaPcCd = 5;

    explicit CMediaBinding(int mediaKind);
    virtual ~CMediaBinding();

    // Takes the database of the kind from the document anew.
    void Rebind();
    // Binds another media kind and its database (the hint of a new medium).
    void SetMediaKind(int mediaKind) {
        m_mediaKind = mediaKind;
        Rebind();
    }
    int GetMediaKind() const { return m_mediaKind; }
    CDiscDatabase* GetDatabase() const { return m_database; }

    // The document's database of a media kind: the CD changer's, the first
    // MD deck's, the PC CD-ROM drive's; null for any other kind or without
    // a document.
    static CDiscDatabase* DatabaseOf(int mediaKind);
    // FALSE without a database or when the record cannot be read.
    static BOOL IsFolderRecord(CDiscDatabase* database, int record);
    static BOOL IsDiscRecord(CDiscDatabase* database, int record);

private:
    int m_mediaKind;
    CDiscDatabase* m_database = nullptr;
};
