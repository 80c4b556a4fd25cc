#pragma once
// The typed face of one disc database file: discs, albums, folders and tracks,
// their fields, lookup by key, text and genre search, the track edits that
// follow the MD edits, and the one-level undo of the MD databases.
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/disc_db_file.h"

// Caller records: text members are byte arrays, zero-padded when shorter.
struct DiscInfo {
    BYTE genre = kNewGenre;
    BYTE attribute = 0;
    DiscKey key;
    char titleA[kTextWidth] = {};
    char titleB[kTextWidth] = {};
    char textC[kTextWidth] = {};
    char jacketSam[kJacketWidth] = {};
    char jacketOrg[kJacketWidth] = {};
    char url[kUrlWidth] = {};
};

struct AlbumInfo {
    BYTE genre = kNewGenre;
    DiscKey key;
    char name[kTextWidth] = {};  // stored in text B
    char textC[kTextWidth] = {};
    char jacketSam[kJacketWidth] = {};
    char jacketOrg[kJacketWidth] = {};
    char url[kUrlWidth] = {};
};

struct TrackInfo {
    BYTE attrB = 0;
    BYTE attrC = 0;
    WORD length = kNoLength;
    char titleA[256] = {};  // 100 bytes of each title are stored
    char titleB[256] = {};
};

// A whole track, as a music file's record holds it.
struct TrackFullInfo {
    BYTE flag = 0;  // a music file's emphasis
    BYTE attrB = 0;
    BYTE attrC = 0;
    BYTE genre = kNewGenre;
    WORD length = kNoLength;
    char titleA[256] = {};
    char titleB[256] = {};
    char textC[kTextWidth] = {};
    char textD[kTextWidth] = {};
    char url[kUrlWidth] = {};
};

// Fills a caller record's text member: cut to its width on a whole character.
void CopyText(char* field, std::size_t width, std::string_view text);
template <std::size_t N>
void CopyText(char (&field)[N], std::string_view text) {
    CopyText(field, N, text);
}

// Search flags.
enum : int {
    kSearchDiscs = 0x01,       // discs and albums: texts A and B
    kSearchDiscTracks = 0x02,  // tracks of discs: texts A and B
    kSearchFiles = 0x08,       // music files: texts A and B
    kSearchArtist = 0x10,      // discs, albums and music files: text C
    kSearchContains = 0x100,   // containment instead of equality
};

class CDiscDatabase : public CDiscDbFile {
public:
    CDiscDatabase() = default;
    ~CDiscDatabase() override = default;

    // Creating records.
    int AddDisc(const DiscInfo& info);
    int AddDisc2(int parent, const AlbumInfo& info);
    int AddChildRecord(int parent, const std::string& name);
    int InsertBlankTrack(int disc, int position);  // journaled
    // As InsertBlankTrack, but the record holds the whole track before it is
    // linked in: a cut leaves either no track or the whole one, never a
    // track without its fields. Journaled.
    int InsertTrack(int disc, int position, const TrackFullInfo& info);
    // A disc read cut off leaves the disc's record with fewer tracks than
    // the disc, or with a track inserted whose info was never written (no
    // length and no attributes, as InsertBlankTrack leaves it). The numbers
    // among 1..count of the tracks that read did not store; none where no
    // track is missing and none was stored either (a record made without a
    // read).
    int GetUnreadTracks(int disc, int count, std::vector<int>& tracks);
    // Stores what a read found of such a track, adding it where it is
    // missing; a title already stored (typed on the row) stays. Not
    // journaled, as a read is not.
    int CompleteTrack(int disc, int track, const TrackInfo& info);
    // A top-level record that an add cut off before its link was written
    // stands outside the top-level list, found by its key but never listed:
    // it is linked in at the end. Nothing is done to a list that is damaged.
    int ListDisc(int record);
    void SetCurrentRecord(int index) { m_currentRecord = index; }

    // Reading.
    int GetTrackCount(int record);
    int GetDiscGenre(int record);
    int GetDiscTitles(int record, std::string& a, std::string& b);
    int GetTrackTitles(int disc, int track, std::string& a, std::string& b);
    int GetDiscTextC(int record, std::string& text);
    int GetDiscText340(int record, std::string& text);
    int GetTrackText340(int disc, int track, std::string& text);
    int GetJacketSam(int record, std::string& name);
    int GetJacketOrg(int record, std::string& name);
    // The stored jacket names as files of the jacket folder: only their base
    // name counts, so a stored name never leads out of the folder. Empty when
    // no usable name is stored.
    int GetJacketSamPath(int record, const std::filesystem::path& folder,
                         std::filesystem::path& path);
    int GetJacketOrgPath(int record, const std::filesystem::path& folder,
                         std::filesystem::path& path);
    // 1 when a live record names the jacket file (by its base name, as the
    // jacket paths take it) as its small or full-size picture, 0 when none
    // does; the read error when the file cannot be read whole.
    int NamesJacket(const std::string& fileName);
    int GetUrl(int record, std::string& url);
    int GetDiscKey(int record, DiscKey* key);
    int GetTrackLength(int disc, int track);
    int GetTrackAttrB(int disc, int track);
    int GetTrackAttr26(int disc, int track);
    int GetTrackAttr2(int disc, int track);
    int GetLink(int record, int kind);
    int FindDiscByKey(const DiscKey* key);
    // Every record of a disc or album under the key, in index order.
    int FindDiscsByKey(const DiscKey* key, std::vector<int>& records);
    // Every record of a disc or album under a key of the same track numbers
    // whose total time (bytes 2-4: hours, minutes, seconds) is another than
    // key's by at most `seconds`, in index order.
    int FindDiscsNearKey(const DiscKey* key, int seconds, std::vector<int>& records);
    // Every disc record that holds `count` tracks under a key of the same
    // first track but another than key, in index order.
    int FindDiscsOfCountUnderOtherKey(const DiscKey* key, int count, std::vector<int>& records);
    // What a disc's track records hold, walked in their chain order, to be
    // set against what the disc itself reports.
    struct TrackChain {
        int entries = 0;             // records in the chain
        int childCount = 0;          // the disc record's own count
        bool numbered = true;        // numbered 1 to n in chain order
        long lengthSum = 0;          // seconds
        bool lengthMissing = false;  // a track at 0 s
        bool lengthUnknown = false;  // a track whose time the deck did not tell
    };
    int DescribeTracks(int disc, TrackChain& out);
    // The disc's count and last link fitted to its chain, its tracks
    // numbered 1 to n in chain order.
    int FitTracks(int disc);
    // A second record of the same disc goes: the owner's texts, genre,
    // jackets and URL it holds are kept where the record that stays has
    // none, then it is deleted.
    int MergeDiscInto(int from, int into);
    // Every other record under the key but those spare names is merged into
    // keep, where it is a leftover of the same disc: one whose disc titles,
    // texts, URL, jackets or genre differ from keep's where both hold them is
    // another disc's and stays as it is. withinUndo: inside the last
    // journaled edit, so that its undo stays and brings them back as they
    // stood before it. fits, where given, tells a record that holds the
    // disc's tracks: if keep does not, the first other one that does is
    // kept in its place and keep is merged into it, so that the record
    // found by the key holds what it counts. kept, where given, is set to
    // the record kept.
    int MergeOthersUnderKey(const DiscKey* key, int keep, const std::function<bool(int)>& spare,
                            bool withinUndo, const std::function<bool(int)>& fits = nullptr,
                            int* kept = nullptr);

    // Writing single fields. Texts are cut to the field's width on a whole
    // character. A record or track that is not there is left alone and its
    // code returned.
    int SetDiscGenre(int record, int genre);
    int SetDiscTitles(int record, const std::string& a, const std::string& b);   // journaled
    int SetDiscTitle(int record, int which, const std::string& text);            // journaled
    int SetTrackTitle(int disc, int track, int which, const std::string& text);  // journaled
    int SetDiscTextC(int record, const std::string& text);                       // journaled
    int SetDiscText340(int record, const std::string& text);
    int SetJacketSam(int record, const std::string& name);
    int SetJacketOrg(int record, const std::string& name);
    int SetUrl(int record, const std::string& url);
    int SetDiscKey(int record, const DiscKey* key);
    int SetTrackLength(int disc, int track, int seconds, int journal);
    int SetTrackAttr25(int disc, int track, int value);
    int SetTrackAttr2(int disc, int track, int value);
    int SetTrackInfo(int disc, int track, const TrackInfo* info, int journal);
    int SetTrackFull(int disc, int track, const TrackFullInfo* info, int journal);

    // Structure edits, all journaled.
    int MoveTrack(int disc, int from, int to);
    int MoveTrackToDisc(int source, int track, int target, int number);
    int DeleteTracks(int disc, const int* tracks);  // list ends with 0
    // The disc's tracks numbered 1 to n in their chain order; journaled
    // only when a number changes.
    int RenumberTracks(int disc);
    int MoveDisc(int record, int parent);
    int ClearDisc(int disc);
    int Undo();
    // A key written to the record outside the journal, ahead of the next
    // journaled edit (an MD edit the deck is still to make): that edit's
    // undo gives the record back `key`, under which it stood before, not the
    // one written ahead. kNoLink: none.
    void KeepKeyForNextUndo(int record, const DiscKey& key);

    // Search.
    int SearchText(int flags, const std::string& text);
    int SearchGenre(int genre);
    int GetSearchResult(int n, DiscRecord& rec);
    int GetResultCount() const { return int(m_results.size()); }
    // The record indexes of the last search's results, in their order.
    const std::vector<std::int32_t>& GetSearchResults() const { return m_results; }

private:
    class Journaled;
    // The track record as given, numbered position + 1 and linked in there;
    // the tracks from there on numbered one higher first.
    int InsertTrackRecord(int disc, int position, DiscRecord& rec);
    // Reads two distinct disc, album or folder records.
    int ReadTwoContainers(int a, int b, DiscRecord& ra, DiscRecord& rb);
    // Reads a record, lets change edit it and writes it back, within a
    // journaled edit when journal is set.
    template <class Read, class Change>
    int Edit(bool journal, Read read, Change change);
    template <class Change>
    int EditRecord(int record, bool journal, Change change);
    template <class Change>
    int EditTrack(int disc, int track, bool journal, Change change);
    template <class Match>
    int ScanRaw(Match match);
    int ReadTrack(int disc, int track, DiscRecord& rec) { return FindTrack(disc, track, rec); }
    // The record index of a disc (0 = the current one) and its record;
    // the index, or the error when either step fails.
    int ReadDisc(int disc, DiscRecord& rec);
    // A number field of a track; 0 when there is no such track.
    template <class Field>
    int TrackValue(int disc, int track, Field DiscRecord::*field);
    // Numbers the chain from start consecutively from first (or, with shift,
    // one higher each than it was); stops after the record stop when it comes.
    int Renumber(std::int32_t start, int first, std::int32_t stop, bool shift = false);
    // The parent's child count and last link made to agree with its chain,
    // which an insert cut off leaves a record longer.
    int FitChildLinks(int disc);
    int ChainOf(const DiscRecord& parent, std::vector<std::int32_t>& chain,
                std::vector<int>* numbers);
    int JacketPath(int record, bool small, const std::filesystem::path& folder,
                   std::filesystem::path& path);
    // The image KeepKeyForNextUndo asks for, into the journal just begun.
    void JournalKeptKey();
    std::int32_t m_keyKeptFor = kNoLink;
    DiscKey m_keptKey;
};
