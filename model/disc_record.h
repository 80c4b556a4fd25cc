#pragma once
// The two on-disk structures of a disc database file ("ZKDB"): the 128-byte
// header and the 640-byte record. Other programs read these files, so they are
// encoded field by field, little-endian, never copied as a struct.
#include <cstdint>

#include "model/disc_key.h"
#include "platform/core/types.h"

constexpr int kDiscDbHeaderSize = 128;
constexpr int kDiscRecordSize = 640;
constexpr std::int32_t kNoLink = -1;

// Record types.
enum : BYTE {
    kRecFree = 0,
    kRecDisc = 1,
    kRecAlbum = 2,
    kRecFolder = 3,
    kRecDiscTrack = 4,  // track of a disc
    kRecFileTrack = 5,  // track of any other record (a music file)
};

// Database kinds; only kDbKindMd turns the undo journal on.
enum : WORD { kDbKindCd = 0, kDbKindMd = 1, kDbKindFiles = 2 };

constexpr BYTE kNewGenre = 247;
constexpr WORD kNoLength = 0xFFFF;

constexpr int kTextWidth = 100;
constexpr int kJacketWidth = 64;
constexpr int kUrlWidth = 60;

struct DiscDbHeader {
    char magic[4] = {'Z', 'K', 'D', 'B'};
    std::int32_t headerSize = kDiscDbHeaderSize;
    std::int32_t version = 0x10000;
    std::int32_t created = 0;    // seconds since 1970-01-01 UTC
    std::int32_t allocated = 0;  // record slots; the index the next new slot takes
    WORD kind = kDbKindCd;
    WORD reserved22 = 0;
    std::int32_t firstTop = kNoLink;
    std::int32_t lastTop = kNoLink;
    std::int32_t freeHead = kNoLink;
    // Reserved in the format (-1). While a record is being moved between
    // chains it holds that record's index, so that an interrupted move can be
    // finished when the file is opened again.
    std::int32_t inTransit = kNoLink;
    BYTE reserved40[80] = {};
    std::int32_t freeCount = 0;
    std::int32_t reserved124 = 0;

    DiscDbHeader();
};

struct DiscRecord {
    BYTE type = kRecFree;
    BYTE reserved1 = 0;
    BYTE trackFlag = 0;
    BYTE reserved3 = 0;
    std::int32_t self = kNoLink;
    std::int32_t next = kNoLink;
    std::int32_t firstChild = kNoLink;
    std::int32_t lastChild = kNoLink;
    std::int32_t parent = kNoLink;
    BYTE genre = 0;
    BYTE attrB = 0;
    BYTE attrC = 0;
    BYTE reserved27 = 0;
    WORD childCount = 0;
    WORD trackNumber = 0;
    WORD length = 0;
    DiscKey key;
    char textA[kTextWidth] = {};
    char textB[kTextWidth] = {};
    char textC[kTextWidth] = {};
    char textD[kTextWidth] = {};
    char jacketSam[kJacketWidth] = {};
    char jacketOrg[kJacketWidth] = {};
    char url[kUrlWidth] = {};
    BYTE reserved628[12] = {};

    bool IsTrack() const { return type == kRecDiscTrack || type == kRecFileTrack; }
    bool IsContainer() const { return type >= kRecDisc && type <= kRecFolder; }
    bool IsLive() const { return type >= kRecDisc && type <= kRecFileTrack; }
};

void EncodeHeader(const DiscDbHeader& h, BYTE out[kDiscDbHeaderSize]);
void DecodeHeader(const BYTE in[kDiscDbHeaderSize], DiscDbHeader& h);
void EncodeRecord(const DiscRecord& r, BYTE out[kDiscRecordSize]);
void DecodeRecord(const BYTE in[kDiscRecordSize], DiscRecord& r);
// Only the fields before the key (type, links, child count, track number,
// length): what a walk along the links looks at. The key and the texts of r
// are left as they were.
void DecodeRecordHead(const BYTE in[kDiscRecordSize], DiscRecord& r);

// Byte offsets of the fields the searches look at in an encoded record.
enum : int {
    kRecOffType = 0,
    kRecOffGenre = 24,
    kRecOffKey = 34,
    kRecOffTextA = 40,
    kRecOffTextB = 140,
    kRecOffTextC = 240,
    kRecOffJacketSam = 440,
    kRecOffJacketOrg = 504,
};

// A record with every byte zero, as the free list and new records start.
inline DiscRecord ZeroedRecord() {
    DiscRecord r;
    r.self = r.next = r.firstChild = r.lastChild = r.parent = 0;
    return r;
}
