#include "model/disc_record.h"

#include <cstring>

namespace {

// Little-endian field writers and readers over a byte buffer, with the same
// calls, so that one list of fields serves both directions.
class Writer {
public:
    explicit Writer(BYTE* p) : m_p(p) {}
    void U8(BYTE v) { *m_p++ = v; }
    void U16(WORD v) {
        U8(BYTE(v));
        U8(BYTE(v >> 8));
    }
    void I32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) {
            U8(BYTE(u >> (8 * i)));
        }
    }
    void Bytes(const void* src, std::size_t n) {
        std::memcpy(m_p, src, n);
        m_p += n;
    }

private:
    BYTE* m_p;
};

class Reader {
public:
    explicit Reader(const BYTE* p) : m_p(p) {}
    void U8(BYTE& v) { v = *m_p++; }
    void U16(WORD& v) {
        BYTE lo = 0, hi = 0;
        U8(lo);
        U8(hi);
        v = WORD(lo | (WORD(hi) << 8));
    }
    void I32(std::int32_t& v) {
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i) {
            BYTE b = 0;
            U8(b);
            u |= std::uint32_t(b) << (8 * i);
        }
        v = static_cast<std::int32_t>(u);
    }
    void Bytes(void* dst, std::size_t n) {
        std::memcpy(dst, m_p, n);
        m_p += n;
    }

private:
    const BYTE* m_p;
};

// The header's fields in file order; Header is const for writing.
template <class Io, class Header>
void HeaderFields(Io& io, Header& h) {
    io.Bytes(h.magic, sizeof h.magic);
    io.I32(h.headerSize);
    io.I32(h.version);
    io.I32(h.created);
    io.I32(h.allocated);
    io.U16(h.kind);
    io.U16(h.reserved22);
    io.I32(h.firstTop);
    io.I32(h.lastTop);
    io.I32(h.freeHead);
    io.I32(h.inTransit);
    io.Bytes(h.reserved40, sizeof h.reserved40);
    io.I32(h.freeCount);
    io.I32(h.reserved124);
}

// The record's fields in file order; Record is const for writing.
template <class Io, class Record>
void RecordFields(Io& io, Record& rec) {
    io.U8(rec.type);
    io.U8(rec.reserved1);
    io.U8(rec.trackFlag);
    io.U8(rec.reserved3);
    io.I32(rec.self);
    io.I32(rec.next);
    io.I32(rec.firstChild);
    io.I32(rec.lastChild);
    io.I32(rec.parent);
    io.U8(rec.genre);
    io.U8(rec.attrB);
    io.U8(rec.attrC);
    io.U8(rec.reserved27);
    io.U16(rec.childCount);
    io.U16(rec.trackNumber);
    io.U16(rec.length);
    io.Bytes(rec.key.bytes, sizeof rec.key.bytes);
    io.Bytes(rec.textA, sizeof rec.textA);
    io.Bytes(rec.textB, sizeof rec.textB);
    io.Bytes(rec.textC, sizeof rec.textC);
    io.Bytes(rec.textD, sizeof rec.textD);
    io.Bytes(rec.jacketSam, sizeof rec.jacketSam);
    io.Bytes(rec.jacketOrg, sizeof rec.jacketOrg);
    io.Bytes(rec.url, sizeof rec.url);
    io.Bytes(rec.reserved628, sizeof rec.reserved628);
}

}  // namespace

DiscDbHeader::DiscDbHeader() {
    std::memset(reserved40, 0xFF, sizeof reserved40);
}

void EncodeHeader(const DiscDbHeader& h, BYTE out[kDiscDbHeaderSize]) {
    Writer w(out);
    HeaderFields(w, h);
}

void DecodeHeader(const BYTE in[kDiscDbHeaderSize], DiscDbHeader& h) {
    Reader r(in);
    HeaderFields(r, h);
}

void EncodeRecord(const DiscRecord& rec, BYTE out[kDiscRecordSize]) {
    Writer w(out);
    RecordFields(w, rec);
}

void DecodeRecord(const BYTE in[kDiscRecordSize], DiscRecord& rec) {
    Reader r(in);
    RecordFields(r, rec);
}
